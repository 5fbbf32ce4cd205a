/*
 * Cuts text that exceeds a limit and marks the cut with one extra character.
 */
#include "data/MessageBox.h"

QString shortenedForBox(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = qMax<qsizetype>(0, limit);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
