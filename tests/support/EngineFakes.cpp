/*
 * Keeps the state of a reminder window that comes into being on first use, and turns its recorded
 * writes into lines of text. After discard() the next use starts a new window with fresh contents,
 * while the counters run on.
 */
#include "support/EngineFakes.h"

void RecordingReminderView::use()
{
    if (exists)
        return;
    exists = true;
    ++creations;
    visible = false;
    caption = QStringLiteral("Messages");
    timeoutCaption.clear();
    writes.clear();
    plainLines.clear();
    m_left = 0;
    m_top = 0;
    m_width = DesignClientWidth + BorderWidth;
    m_height = DesignClientHeight + TitleAndBorderHeight;
    frameLeft = 96;
    frameTop = 384;
    m_red = m_green = m_blue = 0;
    m_bold = false;
}

void RecordingReminderView::discard()
{
    // Discarding an absent window does not create it first.
    exists = false;
    visible = false;
    ++discards;
}

QStringList RecordingReminderView::canvasLines() const
{
    QStringList lines{QString()};
    for (const auto& w : writes) {
        QString& line = lines.last();
        // Columns count from 1. With "A" on the line, a write at column 5 is padded with three
        // spaces; a following write at column 3 would overlap and so starts a new line.
        const auto start = w.column - 1;
        if (line.size() > start)
            lines.append(QString());
        QString& target = lines.last();
        if (target.size() < start)
            target += QString(start - target.size(), QLatin1Char(' '));
        target += w.text;
        if (w.endsLine)
            lines.append(QString());
    }
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
