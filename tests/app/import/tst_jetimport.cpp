// tickwell --import: the cells of genuine Access 97 and 2000 files as mdb-export reads them, the Date/Time texts,
// the refusals of the real program (each leaving the Access file byte for byte as it was), and the import of a
// table into a missing or empty schedule file.
#include "app/import/JetImport.h"
#include "app/import/JetReader.h"
#include "data/AccessFile.h"
#include "data/ScheduleSnapshot.h"
#include "support/JetFixtures.h"
#include "support/JetWriter.h"
#include "support/ScheduleDataFixtures.h"
#include "time/DateParser.h"
#include "time/DateStamp.h"

#include <QtSql>
#include <QtTest>
#include <sys/wait.h>

using ScheduleDataFixtures::execSql;
using ScheduleDataFixtures::fileHash;
using ScheduleDataFixtures::writeFile;
using Kind = JetReader::Value::Kind;

namespace {

// The path is built from the environment variable TICKWELL_SOURCE_DIR, which whoever runs the
// tests has to set. If it is unset the path begins at the root, /tests/fixtures/jet/, and the
// tests that read genuine files stop at their first open or copy.
QString jetFixture(const char* name)
{
    return qEnvironmentVariable("TICKWELL_SOURCE_DIR") + QStringLiteral("/tests/fixtures/jet/") + QLatin1String(name);
}

// mdb-export's CSV: fields separated by commas, texts in double quotes with "" for a quote, line breaks kept.
QList<QStringList> parseCsv(const QString& text)
{
    // The parser is one pass over the characters with a single state, inside quotes or outside.
    // Commas and line breaks divide fields and rows only outside quotes, so a memo with line
    // breaks stays one field.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The doubled quote has to be tested before the single one, or its first half would
            // end the field. For example "a ""b""" gives a "b": each inner pair adds one quote and
            // skips a character, and the last quote closes the field.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            row << (wasQuoted ? field : field);
            field.clear();
            wasQuoted = false;
        } else if (c == u'\n') {
            // A row is complete only at an unquoted line break. The break after the last record
            // therefore adds no empty row, and the caller can count on one entry for the header
            // and one for each record.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    return rows;
}

struct Run
{
    // -1 is not among the exit codes the tests expect (0 for an import, 2 for a refusal), so a run
    // that hung or crashed fails the comparison instead of passing for a refusal.
    int code = -1;
    QString out;
    QString err;
};

// The real program, without a display: the import must not need one.
Run runProgram(const QStringList& arguments, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables gone and the platform forced to xcb, a program that started a
    // GUI application would abort for want of an X server. A successful run thus shows that the
    // import takes the path without a GUI.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The data folder is moved into the test's own directory, so that the program does not look
    // for a schedule in the data folder of the user who runs the tests.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("TICKWELL_BINARY_DIR") + QStringLiteral("/src/tickwell"), arguments);
    // After two minutes the wait is given up and a default Run with code -1 is returned. The
    // QProcess destructor then kills the program, so that it does not outlive the test.
    if (!process.waitForFinished(120000))
        return {};
    // exitCode() means nothing after a crash, so it is used only for a normal exit; a crash is
    // reported as -1. The output streams are returned in either case, for the failure message.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The lines of one section of the import's summary (after its heading, up to the next heading), without their
// indentation.
QStringList summarySection(const QString& out, const QString& heading)
{
    QStringList lines;
    bool in = false;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("  "))) {
            if (in)
                lines << line.mid(2);
        } else {
            in = line.startsWith(heading);
        }
    }
    return lines;
}

JetReader::Value text(const QString& t)
{
    JetReader::Value v;
    v.kind = Kind::Text;
    v.text = t;
    return v;
}
// Dates share the number field with plain numbers: a Date/Time cell is its OLE day number with
// kind Date, so the same 0.5 is one half or 12 o'clock depending on the kind alone.
JetReader::Value number(double n, Kind kind = Kind::Number)
{
    JetReader::Value v;
    v.kind = kind;
    v.number = n;
    return v;
}
JetReader::Value null()
{
    return JetReader::Value();
}

using ColumnList = QList<QPair<QString, int>>;

// Libmdb's type codes, as the reader reports them.
constexpr int Bool = 0x01, Long = 0x04, DateTime = 0x08, Text = 0x0a, Ole = 0x0b, Memo = 0x0c;

// Builds by hand what the reader would return, so that importTable can be tested without an Access
// file or a child process. The caller must give each row as many cells as there are columns, in
// the same order.
JetReader::Table schedulesTable(const ColumnList& columns, const QList<QList<JetReader::Value>>& rows)
{
    JetReader::Table t;
    t.opened = true;
    // The table is spelled in lower case on purpose: the import has to accept it as Schedules
    // whatever the case.
    t.tables = {QStringLiteral("Other"), QStringLiteral("schedules")};
    t.name = QStringLiteral("schedules");
    for (const auto& c : columns)
        t.columns.append({c.first, c.second, JetReader::typeName(c.second)});
    t.rows = rows;
    return t;
}

// The tests change these columns by position (0 msgflag, 1 RunWindow, 3 StartTime, 6 CycleNo), so
// a new column belongs at the end. The lower-case msgflag checks that names match without regard
// to case, and Owner is a column the schedule has no place for, which the summary must name.
const ColumnList DateColumns = {{"msgflag", Bool},       {"RunWindow", Text},      {"MessageTxt", Memo},
                                {"StartTime", DateTime}, {"RepeatTime", DateTime}, {"EndTime", DateTime},
                                {"CycleNo", Long},       {"CyclePeriod", Text},    {"Owner", Text}};

// The rows of the file's table Schedules, as stored, in rowid order.
QList<QVariantList> storedRows(const QString& path)
{
    // If the file cannot be opened or the query fails, the list stays empty; callers notice
    // through the row count they compare. Rowid order is the order of insertion here, which lets a
    // test match rows by index.
    QList<QVariantList> rows;
    {
        // The database handle and the query live in this inner block because removeDatabase()
        // wants no object left that uses the connection. Without the block Qt would warn that the
        // connection is still in use, and the next call would reuse its name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, CycleNo, "
                                  "CyclePeriod FROM Schedules ORDER BY rowid"));
            while (q.next()) {
                QVariantList row;
                // The eight cells follow the order of the SELECT, and the tests address them by
                // that index: 3 is StartTime, 5 is EndTime, 6 is CycleNo. Changing the query means
                // changing those indexes too.
                for (int c = 0; c < 8; ++c)
                    row << q.value(c);
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and takes the rows for a test from
// the slot of the same name ending in _data. Because the class with Q_OBJECT stands in a source
// file, its moc output has to be included at the end.
class TestJetImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stampText_data();
    void stampText();
    void cellsReadAsMdbExportReadsThem_data();
    void cellsReadAsMdbExportReadsThem();
    void refusalsLeaveTheAccessFileAlone_data();
    void refusalsLeaveTheAccessFileAlone();
    void tableImportsWhole();
    void badColumnsAreNamed_data();
    void badColumnsAreNamed();
    void onlyAMissingOrEmptyTargetIsFilled();
    void importsThroughLibmdb_data();
    void importsThroughLibmdb();
    void passwordFlag_data();
    void passwordFlag();
    void readerThatHangsIsStopped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls init() before each test function and again before each data row, so every row
// starts with an empty directory. Replacing the pointer deletes the previous directory with all
// its files; no test may rely on what another one left.
void TestJetImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJetImport::stampText_data()
{
    QTest::addColumn<double>("ole");
    QTest::addColumn<QString>("expected");
    // Day numbers count from 30-Dec-1899, so 35435 is 05-Jan-1997, and the fraction is the part of
    // the day: 9.5 / 24 is 09:30. Seconds appear in the text only when they are not zero.
    QTest::newRow("morning") << 35435 + 9.5 / 24 << "05-Jan-1997 09:30 AM";
    QTest::newRow("evening") << 35435 + 21.75 / 24 << "05-Jan-1997 09:45 PM";
    QTest::newRow("midnight") << 35435.0 << "05-Jan-1997 12:00 AM";
    QTest::newRow("noon") << 35435.5 << "05-Jan-1997 12:00 PM";
    QTest::newRow("with seconds") << 35435 + (9 * 3600 + 30 * 60 + 15) / 86400.0 << "05-Jan-1997 09:30:15 AM";
    // The missing 0.0000001 day is less than a hundredth of a second. The time must be rounded
    // before the day is split off, or the text would pair the old date with a time of 24:00.
    QTest::newRow("a hair before midnight") << 35435.9999999 << "06-Jan-1997 12:00 AM";
    QTest::newRow("day 0 is the time alone") << 0.75 << "06:00 PM";
    // In OLE dates the fraction counts forward from midnight even when the day is negative. So
    // -1.25 is day -1, 29-Dec-1899, plus a quarter of a day, 06:00 AM, and not 1.25 days before
    // day 0.
    QTest::newRow("the day before day 0, the OLE way") << -1.25 << "29-Dec-1899 06:00 AM";
    QTest::newRow("before 1900") << -18201.25 << "01-Mar-1850 06:00 AM";
    // Day 2958465 is the last one with a four-digit year. From 2958466 on the result is the empty
    // text, which tells the import that no stamp can name this value.
    QTest::newRow("in 9999") << 2958465.5 << "31-Dec-9999 12:00 PM";
    QTest::newRow("after 9999") << 2958466.0 << "";
}

void TestJetImport::stampText()
{
    QFETCH(double, ole);
    QFETCH(QString, expected);
    const QString got = JetImport::stampText(ole);
    QCOMPARE(got, expected);
    // The program reads the text back as the same minute (OLE -1.25 is Tickwell's -0.75).
    if (!got.isEmpty() && std::trunc(ole) != 0) {
        const std::optional<DateStamp> back = ParseStamp(got);
        QVERIFY2(back.has_value(), qPrintable(got));
        // Turns the OLE number into a plain sum of day and fraction: -1.25 has day -1 and fraction
        // 0.25, which makes -0.75. For days after 0 the number is unchanged.
        const double day = std::trunc(ole);
        const double tickwell = day + std::fabs(ole - day);
        // One second of tolerance allows for the rounding in the text: 35435.9999999 comes back as
        // 35436, about 0.009 seconds away.
        QVERIFY2(std::fabs(*back - tickwell) < 1.0 / 86400, qPrintable(QString::number(*back, 'f', 8)));
    }
}

void TestJetImport::cellsReadAsMdbExportReadsThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::newRow("Jet 3, every simple type") << jetFixture("testV1997.mdb") << "Table1";
    QTest::newRow("Jet 3, memos in long-value pages") << jetFixture("test2V1997.mdb") << "MSP_PROJECTS";
    QTest::newRow("Jet 4, memos in long-value pages") << jetFixture("test2V2000.mdb") << "MSP_PROJECTS";
    QTest::newRow("Jet 3, RC4-encoded pages") << jetFixture("db97-enc.mdb") << "Table1";
}

void TestJetImport::cellsReadAsMdbExportReadsThem()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    // The hash is taken before either reader has touched the fixture, which is opened in place in
    // the source tree and not copied. The comparison at the end shows that reading did not alter
    // it.
    const QByteArray before = fileHash(file);
    const JetReader::Table read = JetReader::readTable(file, table.toLower()); // found without regard to case
    // The name asked for was in lower case, but the name reported has to be the one in the file,
    // since later messages and the export below use that spelling.
    QVERIFY2(read.opened, qPrintable(read.error));
    QCOMPARE(read.name, table);

    QProcess exporter;
    // The date format is fixed here because the texts are compared literally further down; it must
    // stay the same as the one used for the Date cells. Binary contents are stripped, as they have
    // no comparable text.
    exporter.start(QStringLiteral("mdb-export"), {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                                  QStringLiteral("-b"), QStringLiteral("strip"), file, table});
    QVERIFY(exporter.waitForFinished(60000));
    QCOMPARE(exporter.exitCode(), 0);
    const QList<QStringList> csv = parseCsv(QString::fromUtf8(exporter.readAllStandardOutput()));
    // The first CSV row holds the column names, so two rows are the least that includes a record.
    // Without this check an export that printed nothing would crash the test at csv.first().
    QVERIFY(csv.size() >= 2);
    QCOMPARE(csv.first().size(), read.columns.size());
    for (qsizetype c = 0; c < read.columns.size(); ++c)
        QCOMPARE(read.columns.at(c).name, csv.first().at(c));
    QCOMPARE(read.rows.size(), csv.size() - 1);

    int compared = 0;
    for (qsizetype r = 0; r < read.rows.size(); ++r) {
        for (qsizetype c = 0; c < read.columns.size(); ++c) {
            // OLE objects and binaries hold no item; mdb-export strips them.
            if (read.columns.at(c).type == Ole || read.columns.at(c).type == 0x09)
                continue;
            const JetReader::Value& v = read.rows.at(r).at(c);
            const QString& expected = csv.at(r + 1).at(c);
            const QString where = QStringLiteral("row %1 column %2 (%3)")
                                      .arg(r)
                                      .arg(read.columns.at(c).name, read.columns.at(c).typeName);
            switch (v.kind) {
            case Kind::Null:
                // CSV as parsed here does not tell an empty cell from an empty text, so a null is
                // matched against an empty field.
                QVERIFY2(expected.isEmpty(), qPrintable(where + QStringLiteral(": ") + expected));
                break;
            case Kind::Text:
                QVERIFY2(v.text == expected, qPrintable(where));
                ++compared;
                break;
            case Kind::Number: {
                bool ok = false;
                const double e = expected.toDouble(&ok);
                QVERIFY2(ok, qPrintable(where + QStringLiteral(": ") + expected));
                // The tolerance is relative for large values and absolute below 1, because the
                // exporter prints numbers as decimal text. For 2000000 a difference of 0.002 would
                // pass, for 0.5 only one of 0.000000001.
                QVERIFY2(std::fabs(v.number - e) <= 1e-9 * qMax(1.0, std::fabs(e)),
                         qPrintable(where + QStringLiteral(": ") + QString::number(v.number) + " vs " + expected));
                ++compared;
                break;
            }
            case Kind::Date: {
                // From the stored day number itself, not libmdb's text.
                const double day = std::floor(v.number);
                // The seconds are rounded, not cut, because most times of day have no exact binary
                // fraction. For 35435.5 the day is 35435 and the rest 43200 seconds, which gives
                // 1997-01-05 12:00:00; a cut could lose a second.
                const qint64 seconds = std::llround((v.number - day) * 86400);
                const QDateTime at = QDateTime(QDate(1899, 12, 30).addDays(qint64(day)), QTime(0, 0)).addSecs(seconds);
                QCOMPARE(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected);
                ++compared;
                break;
            }
            }
        }
    }
    // Nulls and skipped binaries are not counted, so this fails for a table in which no real value
    // was ever compared.
    QVERIFY(compared > 0);
    QCOMPARE(fileHash(file), before);
}

void TestJetImport::refusalsLeaveTheAccessFileAlone_data()
{
    // The kind selects how the test builds its input file; the reason is a piece of the message
    // expected on stderr. A reason that ends in a line break also pins the end of the message, so
    // that a longer list of tables or columns would not match.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not an Access file") << "text"
                                        << "is not an Access (Jet) database file";
    QTest::newRow("Access 2007 file") << "ace"
                                      << "is an Access 2007 or later (.accdb) file";
    QTest::newRow("later version byte under the Jet name") << "jet-v5"
                                                           << "is an Access 2007 or later (.accdb) file";
    QTest::newRow("no table Schedules") << "jet"
                                        << "has no table Schedules; its tables: Table1, Table2, Table3, Table4";
    QTest::newRow("Jet 3 with a database password") << "password3"
                                                    << "has a database password";
    QTest::newRow("Jet 4 with a database password") << "password4"
                                                    << "has a database password";
    // This row and the next are the counterpart of the password rows: unaltered files must get
    // past the password check and be refused only for their tables. They would fail if the mask or
    // the page encoding were mistaken for a password.
    QTest::newRow("Jet 4 without a password: no table Schedules") << "jet4"
                                                                  << "its tables: MSP_PROJECTS";
    QTest::newRow("encoded pages without a password: no table Schedules") << "enc"
                                                                          << "its tables: Table1\n";
    QTest::newRow("the very file the program uses") << "same"
                                                    << "move it aside first";
    QTest::newRow("a target with items") << "full"
                                         << "already holds 2 items";
    QTest::newRow("a missing file") << "missing"
                                    << "no such file";
    // Files of the tests' own writer, with a table Schedules or without.
    QTest::newRow("Schedules without MsgFlag and CycleNo") << "fixture:missing-columns"
                                                           << "cannot be imported: missing columns: MsgFlag, CycleNo\n";
    QTest::newRow("Schedules with columns of other types")
        << "fixture:wrong-types"
        << "cannot be imported: columns of a type that cannot hold them: RunWindow (Date/Time), StartTime (OLE "
           "Object)\n";
    QTest::newRow("a database password") << "fixture:password"
                                         << "has a database password";
    QTest::newRow("a database password of a repeated pair") << "fixture:password-of-a-repeated-pair"
                                                            << "has a database password";
    QTest::newRow("a database password of one character") << "fixture:password-one-character"
                                                          << "has a database password";
    QTest::newRow("ACE name and version byte") << "fixture:ace"
                                               << "is an Access 2007 or later (.accdb) file";
    QTest::newRow("ACE version byte under the Jet name") << "fixture:ace-version-byte"
                                                         << "is an Access 2007 or later (.accdb) file";
    QTest::newRow("other tables only") << "fixture:no-schedules"
                                       << "has no table Schedules; its tables: Items, Schedules2\n";
    // A linked table has its rows in another database, so a link named Schedules must neither be
    // imported nor appear among the tables listed.
    QTest::newRow("Schedules a linked table") << "fixture:linked-schedules"
                                              << "has no table Schedules; its tables: Items\n";
    QTest::newRow("only a linked Schedules") << "fixture:only-a-link"
                                             << "has no table Schedules; its tables: none\n";
    QTest::newRow("a memo over 4 MB") << "fixture:memo-too-long"
                                      << "cannot be read: a value of the column MessageTxt is longer than 4 MB\n";
}

void TestJetImport::refusalsLeaveTheAccessFileAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QString file = m_dir->filePath(QStringLiteral("old.mdb"));
    QString target = m_dir->filePath(QStringLiteral("TWell.mdb"));
    // A page of zeros serves as a minimal header: only the format name at offset 4 and the version
    // byte at 0x14 are filled in, so the refusal has to rest on these two fields.
    QByteArray header(4096, '\0');
    if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(file, "my notes\n"));
    } else if (kind == QLatin1String("ace") || kind == QLatin1String("jet-v5")) {
        // The explicit length of 16 takes in the terminating zero byte: the name has 15
        // characters. Replacing 16 bytes by 16 keeps the header's size and the offset of the
        // version byte.
        header.replace(4, 16, QByteArray(kind == QLatin1String("ace") ? "Standard ACE DB\0" : "Standard Jet DB\0", 16));
        header[0x14] = kind == QLatin1String("ace") ? 2 : 5;
        QVERIFY(writeFile(file, header));
    } else if (kind.startsWith(QLatin1String("password"))) {
        // A password written into a genuine file's header as Access writes it: "ab" in UCS-2 under Jet 4's mask.
        QFile genuine(jetFixture(kind.endsWith(u'3') ? "testV1997.mdb" : "test2V2000.mdb"));
        QVERIFY(genuine.open(QIODevice::ReadOnly));
        QByteArray bytes = genuine.readAll();
        // The header is scrambled with a reversible mask, so the same function removes it here and
        // puts it back below. The password has to be written in between, at its place in the plain
        // page.
        QByteArray page = AccessFile::unscrambledHeader(bytes.left(4096));
        // Jet 3 stores one byte per character, Jet 4 two with the low byte first. The length 4
        // must be given, since the constructor would otherwise stop at the first zero byte and
        // take only the "a".
        const QByteArray password = kind.endsWith(u'3') ? QByteArray("ab") : QByteArray("a\0b\0", 4);
        // The field is not empty even without a password, so the characters are combined with what
        // is there by exclusive or. Overwriting the bytes would destroy the mask that the password
        // lies under.
        for (qsizetype i = 0; i < password.size(); ++i)
            page[0x42 + i] = static_cast<char>(page.at(0x42 + i) ^ password.at(i));
        bytes.replace(0, 4096, AccessFile::unscrambledHeader(page));
        QVERIFY(writeFile(file, bytes));
    } else if (kind == QLatin1String("jet4") || kind == QLatin1String("enc")) {
        QVERIFY(QFile::copy(jetFixture(kind == QLatin1String("enc") ? "db97-enc.mdb" : "test2V2000.mdb"), file));
    } else if (kind == QLatin1String("same")) {
        QVERIFY(QFile::copy(jetFixture("testV1997.mdb"), target));
        // Source and target are now the same path, and the hashes taken below both refer to it.
        // The table check is not what must stop this import, although the file has no table
        // Schedules either.
        file = target;
    } else if (kind.startsWith(QLatin1String("fixture:"))) {
        QVERIFY(JetWriter::write(file, JetFixtures::fixture(kind.mid(8))));
    } else if (kind == QLatin1String("missing")) {
        file = m_dir->filePath(QStringLiteral("gone.mdb"));
    } else {
        // Covers both "jet" and "full": a genuine file without a password. For "full" the refusal
        // must speak of the items in the target, not of the source's tables.
        QVERIFY(QFile::copy(jetFixture("testV1997.mdb"), file));
    }
    if (kind == QLatin1String("full"))
        QVERIFY(execSql(target, {"CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, "
                                 "StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT)",
                                 "INSERT INTO Schedules (MessageTxt) VALUES ('a')",
                                 "INSERT INTO Schedules (MessageTxt) VALUES ('b')"}));
    const QByteArray before = fileHash(file);
    // The target's hash and its existence are recorded separately, so that a target made empty by
    // the refused import would be noticed as well as one that was changed.
    const QByteArray targetBefore = fileHash(target);
    const bool targetThere = QFileInfo::exists(target);
    // Hidden files are included to catch temporary files left beside the target. Folders are not
    // listed, so the program may create its data folder "home" without failing the test.
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    const Run r = runProgram({QStringLiteral("--import"), file, QStringLiteral("--db"), target}, home);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(QLatin1String("tickwell --import: ")) && r.err.contains(reason), qPrintable(r.err));
    // Exactly one line break means exactly one line of message. It also rules out warnings from Qt
    // or from the reader's child process mixed into the output.
    QCOMPARE(r.err.count(u'\n'), 1);
    QCOMPARE(fileHash(file), before);
    QCOMPARE(QFileInfo::exists(target), targetThere);
    QCOMPARE(fileHash(target), targetBefore);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestJetImport::tableImportsWhole()
{
    const QString target = m_dir->filePath(QStringLiteral("new/TWell.mdb")); // its folder is made too
    // The unit has 19 characters, so the memo is 95,002 characters long with its two non-ASCII
    // ones at the very end. A value cut short, a changed line break or a wrong encoding would all
    // show in the comparison.
    const QString memo = QStringLiteral("line one\r\nline two ").repeated(5000) + QStringLiteral("\u00e9\u20ac");
    // The three rows divide the cases: complete values with a full set of times, blanks and early
    // or late dates, and values that need a note. Row 2 has a time with seconds and no day, an end
    // after 9999 and a fractional cycle number.
    const JetReader::Table table = schedulesTable(
        DateColumns,
        {{number(1), text("Normal"), text(memo), number(35435 + 9.5 / 24, Kind::Date), number(1.0 / 24, Kind::Date),
          number(35435.75, Kind::Date), number(3), text("d"), text("ignored")},
         {number(0), text(""), text("  padded  "), number(-18201.25, Kind::Date), null(), number(2958465.5, Kind::Date),
          null(), null(), null()},
         {number(1), null(), text("seconds"), number(0.75 + 15 / 86400.0, Kind::Date), number(0.5, Kind::Date),
          number(2958466.5, Kind::Date), number(2.5), text(""), null()}});
    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(JetImport::importTable(table, QStringLiteral("old.mdb"), target, o, e), 0);
    o.flush();
    QCOMPARE(err, QString());
    const QList<QVariantList> rows = storedRows(target);
    QCOMPARE(rows.size(), 3);
    // Repeat times are intervals and are stored as hours and minutes, so 1.0 / 24 becomes "01:00",
    // whereas the same number as a start would carry AM or PM. Cells are compared as text, so an
    // integer 1 and a stored "1" count as equal.
    const QVariantList first{1, "Normal", memo, "05-Jan-1997 09:30 AM", "01:00", "05-Jan-1997 06:00 PM", 3, "d"};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(rows[0][c].toString(), first[c].toString());
    QCOMPARE(rows[1][0].toInt(), 0);
    QVERIFY(rows[1][1].isNull()); // "" becomes NULL
    QCOMPARE(rows[1][2].toString(), QStringLiteral("  padded  "));
    QCOMPARE(rows[1][3].toString(), QStringLiteral("01-Mar-1850 06:00 AM"));
    QVERIFY(rows[1][4].isNull());
    QCOMPARE(rows[1][5].toString(), QStringLiteral("31-Dec-9999 12:00 PM"));
    QVERIFY(rows[1][6].isNull() && rows[1][7].isNull());
    QCOMPARE(rows[2][3].toString(), QStringLiteral("06:00:15 PM"));
    QCOMPARE(rows[2][4].toString(), QStringLiteral("12:00"));
    // Day 2958466 lies one day past the last date that can be written. The import keeps the number
    // so that the value is not lost, and reports the row in its summary.
    QCOMPARE(rows[2][5].toDouble(), 2958466.5); // no text names it: the number stays
    QCOMPARE(rows[2][6].toDouble(), 2.5);
    QVERIFY(rows[2][7].isNull());
    QVERIFY2(out.contains(QLatin1String("Imported 3 items from old.mdb into ")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("Columns not imported: Owner.")), qPrintable(out));
    // Row numbers in the summary start at 0, so row 2 is the third one. The same count is used by
    // the agenda's check, which lets a reader match the two lists.
    QVERIFY2(out.contains(QLatin1String("row 2: StartTime 06:00:15 PM has seconds")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("row 2: EndTime is a date outside the years 100 to 9999")), qPrintable(out));
    // And the rows that cannot fire at all, in tickwell-agenda --check's words and row numbers.
    QVERIFY2(out.contains(QLatin1String("Rows that will not fire (as tickwell-agenda --check lists them):\n")),
             qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("  2\tEndTime\t")), qPrintable(out));
    // Nothing is left beside the target.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("new"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("TWell.mdb")});
}

void TestJetImport::badColumnsAreNamed_data()
{
    QTest::addColumn<ColumnList>("columns");
    QTest::addColumn<QString>("reason");
    ColumnList noCycle = DateColumns;
    // The higher index goes first: removing column 0 before would move CycleNo from 6 to 5, and
    // the second call would take out CyclePeriod instead.
    noCycle.removeAt(6);
    noCycle.removeAt(0);
    QTest::newRow("missing columns") << noCycle << "missing columns: MsgFlag, CycleNo";
    ColumnList ole = DateColumns;
    // The types are changed in the order StartTime, RunWindow, but the message must name them in
    // the order of the columns.
    ole[3].second = Ole;
    ole[1].second = DateTime;
    QTest::newRow("unusable types") << ole
                                    << "columns of a type that cannot hold them: RunWindow (Date/Time), StartTime "
                                       "(OLE Object)";
}

void TestJetImport::badColumnsAreNamed()
{
    QFETCH(ColumnList, columns);
    QFETCH(QString, reason);
    const QString target = m_dir->filePath(QStringLiteral("TWell.mdb"));
    QString out, err;
    QTextStream o(&out), e(&err);
    // The table has no rows, so the refusal must come from the columns alone. It must come before
    // the target is opened, as the checks below find neither a target nor a temporary file.
    QCOMPARE(JetImport::importTable(schedulesTable(columns, {}), QStringLiteral("old.mdb"), target, o, e), 2);
    e.flush();
    QVERIFY2(err.contains(reason), qPrintable(err));
    QCOMPARE(out, QString());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestJetImport::onlyAMissingOrEmptyTargetIsFilled()
{
    const QString target = m_dir->filePath(QStringLiteral("TWell.mdb"));
    QVERIFY(execSql(target, {"CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime "
                             "TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT)"}));
    // The stamp is given as a text cell, not as Date/Time. Such a text is copied unchanged, and
    // its two-digit year is only reported: 45 is read as 2045 while the stored text stays
    // "05-Jan-45 09:30 AM".
    const JetReader::Table table =
        schedulesTable(DateColumns, {{number(1), text("Normal"), text("hello"), text("05-Jan-45 09:30 AM"), null(),
                                      null(), null(), null(), null()}});
    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(JetImport::importTable(table, QStringLiteral("old.mdb"), target, o, e), 0);
    o.flush();
    QCOMPARE(storedRows(target).size(), 1);
    QCOMPARE(storedRows(target)[0][3].toString(), QStringLiteral("05-Jan-45 09:30 AM")); // text kept as stored
    QVERIFY2(out.contains(QLatin1String("two-digit year: read as 2045, where the old program read 1945")),
             qPrintable(out));
    // Now it holds an item: a second import is refused and changes nothing.
    const QByteArray before = fileHash(target);
    // Only out is cleared, because the first import wrote nothing that the check on err below
    // could mistake for the refusal. The same table is used again, so the target is the one thing
    // that differs between the two calls.
    out.clear();
    QCOMPARE(JetImport::importTable(table, QStringLiteral("old.mdb"), target, o, e), 2);
    e.flush();
    QVERIFY2(err.contains(QLatin1String("already holds 1 item;")), qPrintable(err));
    QCOMPARE(fileHash(target), before);
}

void TestJetImport::importsThroughLibmdb_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("notImported");
    QTest::addColumn<QStringList>("differently");
    QTest::addColumn<QStringList>("willNotFire");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("fires");
    // An invalid QVariant stands for a cell that must be NULL in the schedule file, as opposed to
    // an empty text.
    const QVariant N;
    const QList<QVariantList> textRows = {
        {1, "Normal window", "Take the pills\r\nwith water", "05-Jan-1997 09:30 AM", "01:00", "05-Jan-1997 06:00 PM", 1,
         "days"},
        {0, "Minimized", "\"C:\\Program Files\\Backup\\backup.exe\" /all", "  05-Jan-45 09:30 AM", N, N, 0, N},
        {1, N, "  padded  ", QString::fromUtf8("05-M\u00e4r-1997 09:30"), N, N, N, N},
        {1, N, "seconds", "05-Jan-1997 09:30:15 AM", "00:30", N, 2, "months"},
        {0, "Normal window", "no start", N, N, N, N, N},
        {1, N, "years outside 30 to 68", "05-Jan-69 09:30 AM", N, "05-Jan-29 09:30 AM", N, N},
        {1, N, "another language, two-digit year", QString::fromUtf8("05-D\u00e9c-45 09:30"), N, N, N, N}};
    // One row can give several lines: row 6 has both a two-digit year and a month name that cannot
    // be read. Row 5, with the years 69 and 29, must not appear, as only years from 30 to 68 are
    // read differently from the old program.
    const QStringList textDifferently = {
        "row 1: StartTime \"  05-Jan-45 09:30 AM\" has a two-digit year: read as 2045, where the old program read 1945",
        QString::fromUtf8("row 2: StartTime \"05-M\u00e4r-1997 09:30\" is not a date in English or in the current "
                          "language (a month name of another language?)"),
        "row 3: StartTime \"05-Jan-1997 09:30:15 AM\" has seconds",
        QString::fromUtf8("row 6: StartTime \"05-D\u00e9c-45 09:30\" has a two-digit year: read as 2045, where the old "
                          "program read 1945"),
        QString::fromUtf8("row 6: StartTime \"05-D\u00e9c-45 09:30\" is not a date in English or in the current "
                          "language (a month name of another language?)")};
    // These lines have the form of the agenda's check: row, column and reason, divided by tabs.
    // Row 3 is listed for CycleNo, not StartTime: its start has 15 seconds, and steps of whole
    // months and 30 minutes never reach a full minute.
    const QStringList textWillNotFire = {
        QString::fromUtf8("2\tStartTime\tStartTime \"05-M\u00e4r-1997 09:30\" cannot be read as a date or a time, so "
                          "the row never fires"),
        "3\tCycleNo\tits cycle of 2 months meets no minute before the year 10000",
        "4\tStartTime\tStartTime is empty, so the row never fires",
        QString::fromUtf8("6\tStartTime\tStartTime \"05-D\u00e9c-45 09:30\" cannot be read as a date or a time, so "
                          "the row never fires")};
    QStringList pills;
    // The item starts at 09:30 and repeats hourly, which gives nine lines from 09:30 to 17:30. The
    // next step, 18:30, would lie after the end at 18:00, so the last line is the end time itself,
    // marked final. The memo's line break appears as two spaces.
    for (int hour = 9; hour <= 17; ++hour)
        pills << QStringLiteral("1997-01-05T%1:30\t0\tmessage\t-\tTake the pills  with water")
                     .arg(hour, 2, 10, QLatin1Char('0'));
    pills << "1997-01-05T18:00\t0\tmessage\tfinal\tTake the pills  with water";
    QTest::newRow("stamps as text") << "text-stamps" << textRows << QString() << textDifferently << textWillNotFire
                                    << "1997-01-05" << pills;
    QTest::newRow("stamps as compressed text") << "text-stamps-compressed" << textRows << QString() << textDifferently
                                               << textWillNotFire << "1997-01-05" << pills;

    // Row 3 has a time without a date, which counts as day 0, hence 30-Dec-1899 in the reason. In
    // row 2 the 12 hours after noon would reach midnight, past the end at 11:59 PM, so that end is
    // the final firing.
    QTest::newRow("stamps as Date/Time")
        << "date-stamps"
        << QList<QVariantList>{{1, "Normal window", "morning", "05-Jan-1997 09:30 AM", "01:00", "05-Jan-1997 06:00 PM",
                                1, "days"},
                               {1, N, "before 1900", "01-Mar-1850 06:00 AM", N, "29-Dec-1899 06:00 AM", N, N},
                               {1, N, "in 9999", "31-Dec-9999 12:00 PM", "12:00", "31-Dec-9999 11:59 PM", N, N},
                               {1, N, "day 0", "06:00 PM", N, N, N, N},
                               {1, N, "seconds", "05-Jan-1997 09:30:15 AM", N, N, N, N},
                               {0, "Maximized", "blank stamps", N, N, N, 3, "years"}}
        << QString() << QStringList{"row 4: StartTime 05-Jan-1997 09:30:15 AM has seconds"}
        << QStringList{"1\tEndTime\tit has no cycle and its last date-time, 29-Dec-1899 06:00 AM, has passed",
                       "3\tStartTime\tit has no cycle and its last date-time, 30-Dec-1899 06:00 PM, has passed",
                       "4\tStartTime\tit has no cycle and its last date-time, 05-Jan-1997 09:30 AM, has passed",
                       "5\tStartTime\tStartTime is empty, so the row never fires"}
        << "9999-12-31"
        << QStringList{"9999-12-31T09:30\t0\tmessage\t-\tmorning", "9999-12-31T12:00\t2\tmessage\t-\tin 9999",
                       "9999-12-31T23:59\t2\tmessage\tfinal\tin 9999"};

    // Memos inline, on one long-value page, across many, and one of nearly 4 MB: each whole.
    QList<QVariantList> memoRows;
    QStringList memoPassed;
    // The expected texts are taken from the fixture's own definition, so the test follows when the
    // memos there are changed. Cell 2 of each row is the message.
    const JetWriter::Table memos = JetFixtures::fixture(QStringLiteral("long-memos")).tables.first();
    for (qsizetype r = 0; r < memos.rows.size(); ++r) {
        memoRows << QVariantList{1, N, memos.rows.at(r).at(2), "05-Jan-1997 09:30 AM", N, N, N, N};
        memoPassed << QStringLiteral("%1\tStartTime\tit has no cycle and its last date-time, 05-Jan-1997 09:30 AM, "
                                     "has passed")
                          .arg(r);
    }
    // Guards the purpose of the test: should the last memo of the fixture be shortened, the case
    // just below the 4 MB limit would no longer be covered. The refusal above that limit has its
    // own fixture.
    QVERIFY(memoRows.last().at(2).toString().toUtf8().size() > 4000000);
    QTest::newRow("long memos") << "long-memos" << memoRows << QString() << QStringList() << memoPassed << "1997-01-05"
                                << QStringList{"1997-01-05T09:30\t0\tmessage\tfinal\tshort",
                                               "1997-01-05T09:30\t1\tmessage\tfinal\t" +
                                                   memos.rows.at(1).at(2).toString()};

    // The first item runs every 2 days from 05-Jan, so 07-Jan is its second day, while the second
    // item was due once on 06-Jan. Extra columns are named in the order Owner, Created.
    QTest::newRow("columns in another order and case, and two more")
        << "other-columns"
        << QList<QVariantList>{{1, N, "hello", "05-Jan-1997 09:30 AM", "01:30", N, 2, "days"},
                               {0, "Minimized", "bye", "06-Jan-1997 10:00 AM", N, N, N, N}}
        << "Columns not imported: Owner, Created." << QStringList()
        << QStringList{"1\tStartTime\tit has no cycle and its last date-time, 06-Jan-1997 10:00 AM, has passed"}
        << "1997-01-07" << QStringList{"1997-01-07T09:30\t0\tmessage\t-\thello"};
    QTest::newRow("an empty table") << "empty-table" << QList<QVariantList>() << QString() << QStringList()
                                    << QStringList() << "1997-01-05" << QStringList();
    // Characters outside the BMP whole (libmdb's own text has "??" for each); an unpaired surrogate, which no
    // encoding holds, as U+FFFD, and noted.
    const QString smile = QString(QChar(0xd83d)) + QChar(0xde00) + QStringLiteral(" ok");
    QTest::newRow("characters outside the BMP and an unpaired surrogate")
        << "unusual-characters"
        << QList<QVariantList>{{1, "Normal window", "smile " + smile, "05-Jan-1997 09:30 AM", N, N, N, N},
                               {1, N, QStringLiteral("broken \ufffd here"), "05-Jan-1997 09:30 AM", N, N, N, N},
                               {1, "window " + smile, QStringLiteral("long ").repeated(2000) + smile,
                                "05-Jan-1997 09:30 AM", N, N, N, N},
                               {1, QString::fromUtf8("\u901a\u5e38"), QString::fromUtf8("\u0416\u03a9 \u00fc"),
                                "05-Jan-1997 09:30 AM", N, N, N, N}}
        << QString() << QStringList{"row 1: MessageTxt has characters that could not be converted"}
        << QStringList{"0\tStartTime\tit has no cycle and its last date-time, 05-Jan-1997 09:30 AM, has passed",
                       "1\tStartTime\tit has no cycle and its last date-time, 05-Jan-1997 09:30 AM, has passed",
                       "2\tStartTime\tit has no cycle and its last date-time, 05-Jan-1997 09:30 AM, has passed",
                       "3\tStartTime\tit has no cycle and its last date-time, 05-Jan-1997 09:30 AM, has passed"}
        << "1997-01-05" << QStringList{"1997-01-05T09:30\t0\tmessage\tfinal\tsmile " + smile};
    // 22 characters 300 times make 6600, more than one page can hold. The fixture has the same
    // kind of chain as the looping one but with an end, which shows that the hang comes from the
    // loop and not from the chaining.
    const QString twoPages = QStringLiteral("a note over two pages ").repeated(300);
    QTest::newRow("a memo whose chain ends")
        << "looping-memo-repaired" << QList<QVariantList>{{1, N, twoPages, "05-Jan-1997 09:30 AM", N, N, N, N}}
        << QString() << QStringList()
        << QStringList{"0\tStartTime\tit has no cycle and its last date-time, "
                       "05-Jan-1997 09:30 AM, has passed"}
        << "1997-01-05" << QStringList{"1997-01-05T09:30\t0\tmessage\tfinal\t" + twoPages};
}

void TestJetImport::importsThroughLibmdb()
{
    QFETCH(QString, fixture);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, notImported);
    QFETCH(QStringList, differently);
    QFETCH(QStringList, willNotFire);
    QFETCH(QString, day);
    QFETCH(QStringList, fires);
    const QString file = JetFixtures::writeFixture(m_dir->path(), fixture);
    QVERIFY(!file.isEmpty());
    const QString target = m_dir->filePath(QStringLiteral("TWell.mdb"));
    const QByteArray before = fileHash(file);

    // The real program: the reader in its child process, libmdb reading the file.
    const Run r = runProgram({QStringLiteral("--import"), file, QStringLiteral("--db"), target},
                             m_dir->filePath(QStringLiteral("home")));
    // The error text is compared before the exit code, so that a failed import shows its message
    // in the test log and not just a number.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(fileHash(file), before);
    // The last arg() call fills %2, %3 and %4 at once, so a percent sign in one of the paths is
    // not taken for another placeholder. The ending "s" is left out for exactly one item, while an
    // empty table gives "0 items".
    QVERIFY2(r.out.startsWith(QStringLiteral("Imported %1 item%2 from %3 into %4.\n")
                                  .arg(rows.size())
                                  .arg(rows.size() == 1 ? "" : "s", file, target)),
             qPrintable(r.out.left(300)));
    // Compares two conditions: the line must be there when columns are expected to be left out,
    // and must be absent otherwise. The line break added below makes sure that no further column
    // follows the expected ones.
    QCOMPARE(r.out.contains(QLatin1String("Columns not imported:")), !notImported.isEmpty());
    if (!notImported.isEmpty())
        QVERIFY2(r.out.contains(notImported + u'\n'), qPrintable(r.out.left(300)));
    QCOMPARE(summarySection(r.out, QStringLiteral("Rows that may fire differently")), differently);
    QCOMPARE(summarySection(r.out, QStringLiteral("Rows that will not fire")), willNotFire);

    // Every row whole, cell by cell.
    const QList<QVariantList> stored = storedRows(target);
    QCOMPARE(stored.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 8; ++c) {
            const QString where = QStringLiteral("row %1 column %2").arg(i).arg(c);
            // NULL is checked on its own because it turns into an empty string like an empty text
            // does; comparing strings alone would accept either for the other. Long values are cut
            // to 80 characters in the message.
            if (rows[i][c].isNull())
                QVERIFY2(stored[i][c].isNull(), qPrintable(where + ": " + stored[i][c].toString().left(80)));
            else
                QVERIFY2(!stored[i][c].isNull() && stored[i][c].toString() == rows[i][c].toString(),
                         qPrintable(where + ": " + stored[i][c].toString().left(80)));
        }

    // The agenda's own --check gives the same rows that will not fire, and its listing shows the items firing.
    const QString agenda = qEnvironmentVariable("TICKWELL_BINARY_DIR") + QStringLiteral("/src/tickwell-agenda");
    QProcess check;
    // The agenda reads the new schedule file by itself, so agreement here shows that the import's
    // list comes out the same from the stored rows and not only from the table in memory.
    check.start(agenda, {QStringLiteral("--check"), QStringLiteral("--db"), target});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), willNotFire);
    QProcess listing;
    listing.start(agenda, {QStringLiteral("--db"), target, day});
    QVERIFY(listing.waitForFinished(60000));
    QCOMPARE(listing.exitCode(), 0);
    const QStringList listed = QString::fromUtf8(listing.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Each expected line must occur, but others may too: on 9999-12-31 the first item also repeats
    // after 09:30. An empty expectation is the exception and requires an empty listing.
    for (const QString& line : fires)
        QVERIFY2(listed.contains(line), qPrintable(line.left(100) + "\nin\n" + listed.join(u'\n').left(2000)));
    if (fires.isEmpty())
        QCOMPARE(listed, QStringList());
    QCOMPARE(fileHash(file), before);
    // Both lists are sorted because the name of the fixture's file decides whether it comes before
    // or after TWell.mdb. Any journal or temporary file would make the lists differ.
    QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected{QFileInfo(file).fileName(), QStringLiteral("TWell.mdb")};
    expected.sort();
    QCOMPARE(left, expected);
}

void TestJetImport::passwordFlag_data()
{
    QTest::addColumn<QString>("password");
    // The creation date is varied as well as the password because the two are linked in the
    // header: Jet 4 masks the password field with the date. The rows without a password therefore
    // need dates of every kind, with negative, zero and very large values.
    QTest::addColumn<double>("created");
    QTest::addColumn<bool>("set");
    QTest::newRow("none") << "" << 40123.75 << false;
    QTest::newRow("none, created before 1900") << "" << -5.5 << false;
    QTest::newRow("none, created on day 0") << "" << 0.25 << false;
    QTest::newRow("none, a date past any mask") << "" << 1e12 << false;
    QTest::newRow("one character") << "a" << 40123.75 << true;
    QTest::newRow("a word") << "secret" << 40123.75 << true;
    QTest::newRow("twenty characters") << "abcdefghijklmnopqrst" << 40123.75 << true;
    // A repeated pair fills the field with a pattern that recurs every two characters, much as a
    // mask does. It must still count as a password, also when the creation date is 0 or negative.
    QTest::newRow("a repeated pair") << "xyxyxyxyxyxyxyxyxyxy" << 40123.75 << true;
    QTest::newRow("a repeated pair, created on day 0") << "abababababababababab" << 0.0 << true;
    QTest::newRow("a repeated pair, created before 1900") << "xyxyxyxyxyxyxyxyxyxy" << -400.0 << true;
}

void TestJetImport::passwordFlag()
{
    QFETCH(QString, password);
    QFETCH(double, created);
    QFETCH(bool, set);
    JetWriter::Database d;
    d.password = password;
    d.created = created;
    // The database is built in memory with no tables, since only the header matters. The kind is
    // checked first, because the password test below is meant for a Jet 4 header, whose page is
    // 4096 bytes long.
    const QByteArray bytes = JetWriter::build(d);
    QCOMPARE(AccessFile::kindOfHeader(bytes), AccessFile::Kind::Jet4);
    QCOMPARE(AccessFile::passwordSet(bytes.left(4096)), set);
}

void TestJetImport::readerThatHangsIsStopped()
{
    // A memo whose chain of long-value pages loops: libmdb's memo reader never returns. The reader's child is
    // stopped at the limit (here 2 s) and reaped; the file is refused and left as it was, and no target is made.
    const QString file = JetFixtures::writeFixture(m_dir->path(), QStringLiteral("looping-memo"));
    QVERIFY(!file.isEmpty());
    const QString target = m_dir->filePath(QStringLiteral("TWell.mdb"));
    const QByteArray before = fileHash(file);
    QString out, err;
    QTextStream o(&out), e(&err);
    QElapsedTimer waited;
    waited.start();
    // The import runs inside the test process here, not through runProgram(): only so can the
    // limit be set to 2 seconds, and only so is the reader's child a child of this process that
    // waitpid() can look for.
    QCOMPARE(JetImport::run({QStringLiteral("--import"), file, QStringLiteral("--db"), target}, o, e,
                            std::chrono::seconds(2)),
             2);
    e.flush();
    // The whole message is compared, including the number of seconds, which comes from the limit
    // passed in.
    QCOMPARE(err, QStringLiteral("tickwell --import: %1 cannot be read: the Access reader did not finish within 2 "
                                 "seconds; the file may be damaged\n")
                      .arg(file));
    QVERIFY(waited.elapsed() >= 2000); // it was stopped by the limit, not by a failure of its own
    QCOMPARE(out, QString());
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    // No child is left, running or unreaped.
    errno = 0;
    // With WNOHANG the call returns 0 for a child still running and its process id for one that
    // ended but was not reaped. Only -1 with ECHILD means that there is none; children of earlier
    // tests in this process would count too.
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
}

// The guiless main creates a QCoreApplication, which is enough for QProcess and the SQL drivers,
// so the tests themselves can run on a machine without a display.
QTEST_GUILESS_MAIN(TestJetImport)
#include "tst_jetimport.moc"
