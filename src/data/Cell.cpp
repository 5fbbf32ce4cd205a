/*
 * Turns a cell into display text and supplies the one shared empty string that textValue() can
 * return by reference.
 */
#include "data/Cell.h"

QString Cell::toText() const
{
    switch (m_kind) {
    case Kind::Text:
        return m_text;
    case Kind::Number:
        return QString::number(m_number, 'g', 15);
    case Kind::Boolean:
        return m_boolean ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

const QString& Cell::noText()
{
    static const QString none;
    return none;
}
