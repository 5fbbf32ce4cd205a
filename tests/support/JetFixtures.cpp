/*
 * Describes a set of Jet database files by name and has JetWriter write them to disk. names()
 * lists the fixtures, fixture() turns a name into tables, links and header settings, and
 * writeFixture() saves the result as a file of that name. Most fixtures start from the same eight
 * columns of Schedules and change one thing, so that a failing test points at that one difference.
 * The values in a row go by position and must follow the order of the columns they are given with.
 */
#include "support/JetFixtures.h"

#include <QDir>

namespace JetFixtures {

namespace {

using JetWriter::Column;
using JetWriter::Database;
using JetWriter::Table;
using JetWriter::Type;

// Days counted from 30 December 1899, the day 0 of Date/Time values; the fraction is the time of
// day, so adding 9.5 / 24 gives 09:30.
constexpr double Jan5th1997 = 35435;

// The table as the old program made it: the stamps as text.
QList<Column> textColumns(bool compressed = false)
{
    // The order here is relied on elsewhere: dateColumns() and several fixtures change or remove
    // columns by index. The compressed flag is set on the Text columns only, not on the memo.
    return {{QStringLiteral("MsgFlag"), Type::YesNo},
            {QStringLiteral("RunWindow"), Type::Text, compressed},
            {QStringLiteral("MessageTxt"), Type::Memo},
            {QStringLiteral("StartTime"), Type::Text, compressed},
            {QStringLiteral("RepeatTime"), Type::Text, compressed},
            {QStringLiteral("EndTime"), Type::Text, compressed},
            {QStringLiteral("CycleNo"), Type::Long},
            {QStringLiteral("CyclePeriod"), Type::Text, compressed}};
}

// The same with the stamps as Date/Time columns, as a user who changed the column types in Access has them.
QList<Column> dateColumns()
{
    QList<Column> columns = textColumns();
    // Indexes 3, 4 and 5 are StartTime, RepeatTime and EndTime.
    columns[3].type = Type::DateTime;
    columns[4].type = Type::DateTime;
    columns[5].type = Type::DateTime;
    return columns;
}

Table schedules(const QList<Column>& columns, const QList<QVariantList>& rows)
{
    return {QStringLiteral("Schedules"), columns, rows};
}

// An invalid QVariant stands for a NULL field, which the rows keep apart from an empty string.
const QVariant Null;

QString smile(const QString& before)
{
    // QString holds UTF-16, so this one character takes two QChars, and they must stay next to
    // each other in this order.
    return before + QChar(0xd83d) + QChar(0xde00) + QStringLiteral(" ok"); // U+1F600
}

QList<QVariantList> textRows()
{
    // Each row brings its own difficulty: a line break in the memo; quotes, leading spaces and a
    // two-digit year; a German month name and no AM or PM; seconds; a NULL flag and start; the
    // years 69 and 29; a French month name. The second row has empty strings and a zero where
    // others have NULL, so a reader that mixes these up shows itself.
    return {
        {true, "Normal window", "Take the pills\r\nwith water", "05-Jan-1997 09:30 AM", "01:00", "05-Jan-1997 06:00 PM",
         1, "days"},
        {false, "Minimized", "\"C:\\Program Files\\Backup\\backup.exe\" /all", "  05-Jan-45 09:30 AM", Null, "", 0, ""},
        {true, Null, "  padded  ", QString::fromUtf8("05-M\u00e4r-1997 09:30"), Null, Null, Null, Null},
        {true, "", "seconds", "05-Jan-1997 09:30:15 AM", "00:30", Null, 2, "months"},
        {Null, "Normal window", "no start", Null, Null, Null, Null, Null},
        {true, Null, "years outside 30 to 68", "05-Jan-69 09:30 AM", Null, "05-Jan-29 09:30 AM", Null, Null},
        {true, Null, "another language, two-digit year", QString::fromUtf8("05-D\u00e9c-45 09:30"), Null, Null, Null,
         Null},
    };
}

QList<QVariantList> dateRows()
{
    // In a negative value the fraction still counts forward from midnight: -1.25 is 29 December
    // 1899 at 06:00, and -18201.25 is 1 March 1850 at 06:00. Day 2958465 is 31 December 9999, the
    // last that Date/Time can hold, so its end stamp is 23:59 on that day. The value 0.75 is 18:00
    // on day 0, and a repeat of 1.0 / 24 is one hour.
    return {
        {true, "Normal window", "morning", Jan5th1997 + 9.5 / 24, 1.0 / 24, Jan5th1997 + 18.0 / 24, 1, "days"},
        {true, Null, "before 1900", -18201.25, Null, -1.25, Null, Null},
        {true, Null, "in 9999", 2958465.5, 0.5, 2958465 + (23 * 60 + 59) / 1440.0, Null, Null},
        {true, Null, "day 0", 0.75, Null, Null, Null, Null},
        {true, Null, "seconds", Jan5th1997 + (9 * 3600 + 30 * 60 + 15) / 86400.0, Null, Null, Null, Null},
        {false, "Maximized", "blank stamps", Null, Null, Null, 3, "years"},
    };
}

} // namespace

QString longMemo()
{
    // Just under 4 MB of UTF-8: lines with CR LF and a two-byte character, so that a cut anywhere would show.
    const QString line = QStringLiteral("Line of a long note, caf\u00e9 %1\r\n");
    QString memo;
    // The counter is padded to six digits, so each line has 34 characters and 35 bytes of UTF-8.
    // The loop stops after 114,706 lines, which with the closing words makes 4,014,717 bytes,
    // below 4 MiB (4,194,304). The closing words show whether the end of the memo was kept.
    for (int i = 0; memo.size() < 3900000; ++i)
        memo += line.arg(i, 6, 10, QLatin1Char('0'));
    return memo + QStringLiteral("the end");
}

QString tooLongMemo()
{
    // Each of these characters takes two bytes in UTF-8, so the total is 4,200,007 bytes, just
    // above 4 MiB, although the count of characters is far below it.
    return QString(2100000, QChar(0x00e9)) + QStringLiteral("the end"); // 4.2 MB of UTF-8
}

QStringList names()
{
    // Each name here has its branch in fixture(); a new one must be added in both places.
    return {QStringLiteral("text-stamps"),
            QStringLiteral("text-stamps-compressed"),
            QStringLiteral("date-stamps"),
            QStringLiteral("long-memos"),
            QStringLiteral("memo-too-long"),
            QStringLiteral("other-columns"),
            QStringLiteral("missing-columns"),
            QStringLiteral("wrong-types"),
            QStringLiteral("empty-table"),
            QStringLiteral("password"),
            QStringLiteral("password-of-a-repeated-pair"),
            QStringLiteral("password-one-character"),
            QStringLiteral("ace"),
            QStringLiteral("ace-version-byte"),
            QStringLiteral("no-schedules"),
            QStringLiteral("linked-schedules"),
            QStringLiteral("only-a-link"),
            QStringLiteral("unusual-characters"),
            QStringLiteral("looping-memo"),
            QStringLiteral("looping-memo-repaired")};
}

Database fixture(const QString& name)
{
    // A name that matches no branch leaves this database without tables or links, and no error is
    // reported.
    Database d;
    if (name == QLatin1String("text-stamps")) {
        // Same rows as in the compressed fixture below, so the two should read alike.
        d.tables << schedules(textColumns(), textRows());
    } else if (name == QLatin1String("text-stamps-compressed")) {
        d.tables << schedules(textColumns(true), textRows());
    } else if (name == QLatin1String("date-stamps")) {
        d.tables << schedules(dateColumns(), dateRows());
    } else if (name == QLatin1String("long-memos")) {
        const QString page = QStringLiteral("one page \u00e9 ").repeated(100);         // 1,100 characters
        const QString pages = QStringLiteral("many pages\r\n\u20ac ").repeated(10000); // 140,000 characters
        d.tables << schedules(textColumns(),
                              {{true, Null, "short", "05-Jan-1997 09:30 AM", Null, Null, Null, Null},
                               {true, Null, page, "05-Jan-1997 09:30 AM", Null, Null, Null, Null},
                               {true, Null, pages, "05-Jan-1997 09:30 AM", Null, Null, Null, Null},
                               {true, Null, longMemo(), "05-Jan-1997 09:30 AM", Null, Null, Null, Null}});
    } else if (name == QLatin1String("memo-too-long")) {
        d.tables << schedules(textColumns(),
                              {{true, Null, "short", "05-Jan-1997 09:30 AM", Null, Null, Null, Null},
                               {true, Null, tooLongMemo(), "05-Jan-1997 09:30 AM", Null, Null, Null, Null}});
    } else if (name == QLatin1String("other-columns")) {
        // The columns in another order and other letter cases, two more of the user's own, CycleNo as text.
        d.tables << Table{QStringLiteral("SCHEDULES"),
                          {{QStringLiteral("Owner"), Type::Text},
                           {QStringLiteral("messagetxt"), Type::Memo},
                           {QStringLiteral("MSGFLAG"), Type::Long},
                           {QStringLiteral("StartTime"), Type::Text},
                           {QStringLiteral("Created"), Type::DateTime},
                           {QStringLiteral("cycleno"), Type::Text},
                           {QStringLiteral("CyclePeriod"), Type::Text},
                           {QStringLiteral("EndTime"), Type::Text},
                           {QStringLiteral("RepeatTime"), Type::DateTime},
                           {QStringLiteral("RunWindow"), Type::Text}},
                          {{"Ann", "hello", 5, "05-Jan-1997 09:30 AM", Jan5th1997, "2", "days", Null, 1.5 / 24, Null},
                           {"Bob", "bye", 0, "06-Jan-1997 10:00 AM", Null, Null, Null, Null, Null, "Minimized"}}};
    } else if (name == QLatin1String("missing-columns")) {
        QList<Column> columns = textColumns();
        // The higher index goes first, because removing column 0 would shift CycleNo from 6 to 5.
        // Six columns remain, matching the six values of the row.
        columns.removeAt(6);
        columns.removeAt(0);
        d.tables << schedules(columns, {{"Normal window", "hello", "05-Jan-1997 09:30 AM", Null, Null, Null}});
    } else if (name == QLatin1String("wrong-types")) {
        QList<Column> columns = textColumns();
        // RunWindow becomes a date and StartTime a binary object, types that cannot be read as the
        // text expected there; the other columns keep their usual types.
        columns[1].type = Type::DateTime;
        columns[3].type = Type::Ole;
        d.tables << schedules(columns, {{true, Jan5th1997, "hello", QByteArray("\x01\x02", 2), Null, Null, 1, "days"}});
    } else if (name == QLatin1String("empty-table")) {
        d.tables << schedules(textColumns(), {});
    } else if (name.startsWith(QLatin1String("password"))) {
        // One branch serves the three password names, with the same single row. The passwords
        // differ in length and pattern: six letters, the pair xy ten times over (20 characters),
        // and one letter, which is also what any other name with this prefix gets.
        d.tables << schedules(textColumns(), textRows().mid(0, 1));
        d.password = name == QLatin1String("password")                      ? QStringLiteral("secret")
                     : name == QLatin1String("password-of-a-repeated-pair") ? QStringLiteral("xy").repeated(10)
                                                                            : QStringLiteral("a");
        d.created = 40123.75;
    } else if (name == QLatin1String("ace")) {
        d.tables << schedules(textColumns(), textRows().mid(0, 1));
        // The two ace fixtures set different marks: this one the name together with version 2, the
        // next only version 3, so each mark can be tested by itself.
        d.aceName = true;
        d.version = 2;
    } else if (name == QLatin1String("ace-version-byte")) {
        d.tables << schedules(textColumns(), textRows().mid(0, 1));
        d.version = 3;
    } else if (name == QLatin1String("no-schedules")) {
        // Neither table is called Schedules; Schedules2 has the right columns and a row, so a
        // search that compares only the start of a name would wrongly take it.
        d.tables << Table{QStringLiteral("Items"), {{QStringLiteral("Text"), Type::Text}}, {{"a"}}}
                 << Table{QStringLiteral("Schedules2"), textColumns(), textRows().mid(0, 1)};
    } else if (name == QLatin1String("linked-schedules")) {
        d.tables << Table{QStringLiteral("Items"), {{QStringLiteral("Text"), Type::Text}}, {{"a"}}};
        // Schedules exists only as a link to a table in another file, beside an ordinary local
        // table. The next fixture has the same link and no local table at all.
        d.links << JetWriter::Link{QStringLiteral("Schedules"), QStringLiteral("C:\\Reminders\\TWell.mdb"),
                                   QStringLiteral("Schedules")};
    } else if (name == QLatin1String("only-a-link")) {
        d.links << JetWriter::Link{QStringLiteral("Schedules"), QStringLiteral("C:\\Reminders\\TWell.mdb"),
                                   QStringLiteral("Schedules")};
    } else if (name == QLatin1String("unusual-characters")) {
        // A character outside the BMP (a surrogate pair in UTF-16) inline, in text and across long-value pages;
        // an unpaired surrogate, which no encoding can hold; letters of other scripts.
        d.tables << schedules(
            textColumns(true),
            {{true, "Normal window", smile(QStringLiteral("smile ")), "05-Jan-1997 09:30 AM", Null, Null, Null, Null},
             {true, Null, QStringLiteral("broken ") + QChar(0xd800) + QStringLiteral(" here"), "05-Jan-1997 09:30 AM",
              Null, Null, Null, Null},
             {true, smile(QStringLiteral("window ")), smile(QStringLiteral("long ").repeated(2000)),
              "05-Jan-1997 09:30 AM", Null, Null, Null, Null},
             {true, QString::fromUtf8("\u901a\u5e38"), QString::fromUtf8("\u0416\u03a9 \u00fc"), "05-Jan-1997 09:30 AM",
              Null, Null, Null, Null}});
    } else if (name.startsWith(QLatin1String("looping-memo"))) {
        // The text has 22 characters repeated 300 times, 6,600 in all, enough to need a chain of
        // pages. Both looping-memo names get this same row.
        d.tables << schedules(textColumns(), {{true, Null, QStringLiteral("a note over two pages ").repeated(300),
                                               "05-Jan-1997 09:30 AM", Null, Null, Null, Null}});
        // Only this name gets the damage; the repaired one is the same database with its chain
        // intact, so a difference in reading comes from the loop alone.
        if (name == QLatin1String("looping-memo"))
            d.damage = JetWriter::Damage::MemoChainLoops;
    }
    return d;
}

QString writeFixture(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".mdb"));
    // A null string tells the caller that the file could not be written.
    return JetWriter::write(path, fixture(name)) ? path : QString();
}

} // namespace JetFixtures
