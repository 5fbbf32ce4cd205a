/*
 * Translates between the values SQLite holds for a schedule row and the cells the program works
 * with, and turns database errors into sentences for the user. Reading and writing are two
 * switches over the same column positions, so a rule changed in one usually needs its counterpart
 * changed in the other. Both lean on the same helpers for boolean and number texts, and text that
 * fits neither reading is kept as text. Error wording goes first by SQLite's result code and falls
 * back on the message.
 */
#include "data/RecordStore.h"

#include "data/ScheduleSnapshot.h"

#include <cmath>

namespace {

QString textOfNumber(double n)
{
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 comes out as
    // 0.3.
    return QString::number(n, 'g', 15);
}

QString textOfVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return textOfNumber(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

bool isNumericVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The boolean texts that other tools store in MsgFlag: Access exports True/False and -1/0, SQLite tools 1/0.
bool booleanOfText(const QString& text, bool* flag)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *flag = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *flag = false;
        return true;
    }
    // Any finite number counts here, so -1 gives true and 0.0 gives false; on other text flag is
    // left untouched.
    double n = 0;
    if (RecordStore::parseNumberText(t, &n)) {
        *flag = n != 0;
        return true;
    }
    return false;
}

// The 9.0e15 bound stays below 2^53, up to which a double holds every whole number exactly, so the
// cast loses nothing. 2.5 and anything beyond the bound stay doubles.
QVariant numberValue(double n)
{
    // Whole numbers go in as integers, so the file holds 3 and not 3.0 for a cycle of three.
    if (std::abs(n) < 9.0e15 && n == std::trunc(n))
        return QVariant(static_cast<qlonglong>(n));
    return QVariant(n);
}

QString sqlReason(const QSqlError& error)
{
    QString detail = error.databaseText();
    if (detail.isEmpty())
        detail = error.text();
    bool ok = false;
    // Extended result codes carry the primary code in their low byte: 261, a kind of SQLITE_BUSY,
    // masks to 5. Without a numeric code ok stays false and only the text decides.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    QString plain;
    if (ok) {
        switch (code) {
        case 3:  // SQLITE_PERM
        case 23: // SQLITE_AUTH
            plain = QStringLiteral("access to the file is denied");
            break;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            plain = QStringLiteral("the file is locked by another program");
            break;
        case 10:
            plain = QStringLiteral("the file cannot be read");
            break; // SQLITE_IOERR
        case 11:
            plain = QStringLiteral("the database is damaged");
            break; // SQLITE_CORRUPT
        case 14:
            plain = QStringLiteral("the file cannot be opened");
            break; // SQLITE_CANTOPEN
        case 26:
            plain = QStringLiteral("the file is not a database");
            break; // SQLITE_NOTADB
        default:
            break;
        }
    }
    // A missing table or column comes with SQLite's general error code, which has no sentence
    // above, so it has to be recognised by its message.
    if (plain.isEmpty()) {
        if (const QString words = RecordStore::plainSchemaReason(detail); !words.isEmpty())
            return words;
    }
    if (plain.isEmpty())
        return detail;
    // SQLite's own text for code 26, "file is not a database", already ends the plain sentence, so
    // it is not repeated in parentheses. Code 5 gives "the file is locked by another program
    // (database is locked)".
    if (detail.isEmpty() || plain.endsWith(detail))
        return plain;
    return QStringLiteral("%1 (%2)").arg(plain, detail);
}

} // namespace

namespace RecordStore {

QString plainSchemaReason(const QString& detail)
{
    if (detail.startsWith(QLatin1String("no such table")))
        return QStringLiteral("the file holds no table Schedules");
    if (detail.startsWith(QLatin1String("no such column"))) {
        // From "no such column: RunWindow" this takes RunWindow. With no colon indexOf gives -1,
        // so mid(0) returns the whole message; the test below catches that and names no column.
        QString column = detail.mid(detail.indexOf(QLatin1Char(':')) + 1).trimmed();
        const QString expected = QStringLiteral("MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, "
                                                "CycleNo, CyclePeriod");
        if (column.isEmpty() || detail.indexOf(QLatin1Char(':')) < 0)
            return QStringLiteral("the table Schedules does not have the expected columns (%1)").arg(expected);
        return QStringLiteral("the table Schedules does not have the expected columns (%1): %2 is missing")
            .arg(expected, column);
    }
    return QString();
}

QString reasonOf(const QSqlError& error)
{
    return sqlReason(error);
}

bool parseNumberText(const QString& text, double* number)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return false;
    *number = n;
    return true;
}

Cell cellFromValue(int column, const QVariant& value)
{
    // Null is settled before the column is looked at, because a null QVariant would convert to 0
    // or empty text and read as a real value.
    if (!value.isValid() || value.isNull())
        return Cell::null();
    switch (column) {
    case Col::MsgFlag:
    case Col::Enabled: {
        if (isNumericVariant(value))
            return Cell::boolean(value.toDouble() != 0);
        const QString text = textOfVariant(value);
        bool flag = false;
        if (booleanOfText(text, &flag))
            return Cell::boolean(flag);
        // Unrecognised text is kept, so that valueFromCell can write the same text back.
        return Cell::text(text);
    }
    case Col::CycleNo: {
        if (isNumericVariant(value))
            return Cell::number(value.toDouble());
        const QString text = textOfVariant(value);
        double n = 0;
        if (parseNumberText(text, &n))
            return Cell::number(n);
        return Cell::text(text);
    }
    case Col::StartTime:
    case Col::RepeatTime:
    case Col::EndTime:
        // A date column converted from an Access database, or written by another tool, delivers the stamp itself
        // as a number (days since 30 December 1899);
        // its decimal text would be no date text at all.
        if (isNumericVariant(value) && value.typeId() != QMetaType::Bool)
            return Cell::number(value.toDouble());
        if (value.typeId() == QMetaType::QString)
            return Cell::text(value.toString());
        return Cell::text(textOfVariant(value));
    default:
        if (value.typeId() == QMetaType::QString)
            return Cell::text(value.toString());
        return Cell::text(textOfVariant(value));
    }
}

QVariant valueFromCell(int column, const Cell& cell)
{
    if (cell.isEmpty() || cell.isNull())
        return QVariant();
    switch (column) {
    case Col::MsgFlag:
    case Col::Enabled:
        switch (cell.kind()) {
        case Cell::Kind::Boolean:
            return QVariant(qlonglong(cell.booleanValue() ? 1 : 0));
        case Cell::Kind::Number:
            return QVariant(qlonglong(cell.numberValue() != 0 ? 1 : 0));
        default: {
            bool flag = false;
            if (booleanOfText(cell.textValue(), &flag))
                return QVariant(qlonglong(flag ? 1 : 0));
            // Blank text is stored as NULL, so it reads back as null and not as text.
            if (cell.textValue().trimmed().isEmpty())
                return QVariant();
            return QVariant(cell.textValue());
        }
        }
    case Col::CycleNo:
        switch (cell.kind()) {
        case Cell::Kind::Number:
            return numberValue(cell.numberValue());
        case Cell::Kind::Boolean:
            return QVariant(qlonglong(cell.booleanValue() ? 1 : 0));
        default: {
            double n = 0;
            if (parseNumberText(cell.textValue(), &n))
                return numberValue(n);
            if (cell.textValue().trimmed().isEmpty())
                return QVariant();
            return QVariant(cell.textValue());
        }
        }
    case Col::StartTime:
    case Col::RepeatTime:
    case Col::EndTime:
        // Bound as a double even when whole, without the integer step that CycleNo takes through
        // numberValue.
        if (cell.isNumber())
            return QVariant(cell.numberValue());
        return QVariant(cell.toText());
    default:
        return QVariant(cell.toText());
    }
}

} // namespace RecordStore
