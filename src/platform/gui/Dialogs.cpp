#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>

QString QtMessageBox::shownText(const QString& text)
{
    // The program's texts break their lines with CR LF; a plain-text label breaks at LF and would show the CR.
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Every line is shortened on its own, so that a long name or reason never hides the sentence after it.
    QStringList lines = unified.split(QLatin1Char('\n'));
    constexpr qsizetype MaxLines = 40;
    if (lines.size() > MaxLines) {
        // The last line is the one that says what happened ("Program could not be executed.").
        const QString last = lines.last();
        lines = lines.mid(0, MaxLines - 2);
        lines << QString(QChar(0x2026)) << last;
    }
    // A box wraps at blanks only; a run of characters without one wider than the box would be cut off at its
    // edge, so long lines are broken every 100 characters.
    constexpr qsizetype BreakEvery = 100;
    QStringList shown;
    for (const QString& line : lines) {
        const QString shortened = shortenedForBox(line);
        qsizetype from = 0;
        do {
            qsizetype take = qMin(BreakEvery, shortened.size() - from);
            if (from + take < shortened.size() && shortened.at(from + take - 1).isHighSurrogate())
                --take;
            shown << shortened.mid(from, take);
            from += take;
        } while (from < shortened.size());
    }
    return shown.join(QLatin1Char('\n'));
}

void QtMessageBox::show(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, QString(), QMessageBox::Ok);
    // Texts come from the schedule table, from what the user typed and from file names: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text));
    box.exec();
}

ProgramFileFilter::ProgramFileFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ProgramFileFilter::sort(int column, Qt::SortOrder order)
{
    if (sourceModel())
        sourceModel()->sort(column, order);
}

bool ProgramFileFilter::accepts(const QFileInfo& info)
{
    if (info.isDir())
        return true;
    return info.isFile() && info.isExecutable();
}

void ProgramFileFilter::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    invalidateFilter();
}

bool ProgramFileFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_active)
        return true;
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files)
        return true;
    return accepts(files->fileInfo(files->index(sourceRow, 0, sourceParent)));
}

void QtFileDialog::prepare(QFileDialog& dialog, const QStringList& filters)
{
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString programs = programsFilter();
    if (filters.contains(programs)) {
        // Only Qt's own dialog takes a filter model; a platform dialog would list every file under the
        // programs entry. The patterns behind the entries say nothing here, so only their names are shown.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        auto* filter = new ProgramFileFilter(&dialog);
        dialog.setProxyModel(filter);
        // Qt names the selected entry as the list shows it, which is without its patterns here.
        const QString shown = programs.left(programs.indexOf(QLatin1String(" (")));
        QObject::connect(&dialog, &QFileDialog::filterSelected, filter, [filter, &dialog, programs, shown] {
            const QString selected = dialog.selectedNameFilter();
            filter->setActive(selected == programs || selected == shown);
        });
        filter->setActive(filters.first() == programs);
    }
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
}

std::optional<QString> QtFileDialog::getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                                     const QStringList& filters)
{
    QFileDialog dialog(parent, title, folder);
    prepare(dialog, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}
