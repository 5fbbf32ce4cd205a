// The Access files the import tests are given, written by the tests' own Jet 4 writer, read back by mdbtools'
// programs (mdb-tables, mdb-schema, mdb-export): the tables, the columns and every cell as the writer was given them.
// And the writer's first page beside one written by Access 2000.
#include "data/AccessFile.h"
#include "support/JetFixtures.h"
#include "support/JetWriter.h"

#include <QtTest>
#include <cmath>

using JetWriter::Type;

namespace {

struct Output
{
    int code = -1;
    QByteArray out;
};

Output runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// mdb-export's CSV, by bytes (its memo cut may fall inside a character): texts in double quotes with "" for a
// quote, line breaks kept; an unquoted field is as written.
QList<QList<QByteArray>> parseCsv(const QByteArray& text)
{
    QList<QList<QByteArray>> rows;
    QList<QByteArray> row;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

QString schemaType(Type t)
{
    switch (t) {
    case Type::YesNo:
        return QStringLiteral("Boolean NOT NULL");
    case Type::Integer:
        return QStringLiteral("Integer");
    case Type::Long:
        return QStringLiteral("Long Integer");
    case Type::Double:
        return QStringLiteral("Double");
    case Type::DateTime:
        return QStringLiteral("DateTime");
    case Type::Text:
        return QStringLiteral("Text (255)");
    case Type::Ole:
        return QStringLiteral("OLE (255)");
    case Type::Memo:
        return QStringLiteral("Memo/Hyperlink (255)");
    }
    return QString();
}

// mdb-export cuts a memo at its bind size of 200,000 bytes, less the terminating NUL.
constexpr qsizetype ExportMemoBytes = 199999;

} // namespace

class TestJetWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readBackByMdbtools_data();
    void readBackByMdbtools();
    void firstPageAsAccessWritesIt();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJetWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJetWriter::readBackByMdbtools_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : JetFixtures::names())
        QTest::newRow(qPrintable(name)) << name;
}

void TestJetWriter::readBackByMdbtools()
{
    QFETCH(QString, name);
    const JetWriter::Database d = JetFixtures::fixture(name);
    const QString path = JetFixtures::writeFixture(m_dir->path(), name);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).size() % 4096, 0);

    // The user tables, in catalog order; a linked table is not one of them.
    QStringList tables;
    for (const JetWriter::Table& t : d.tables)
        tables << t.name;
    const Output listed = runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path});
    QCOMPARE(listed.code, 0);
    QCOMPARE(QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts), tables);
    const Output withSystem = runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), QStringLiteral("-S"), path});
    QCOMPARE(QString::fromUtf8(withSystem.out).split(u'\n', Qt::SkipEmptyParts), QStringList{"MSysObjects"} + tables);

    // Every column with its type.
    const Output schema = runTool(QStringLiteral("mdb-schema"), {path});
    QCOMPARE(schema.code, 0);
    const QString ddl = QString::fromUtf8(schema.out);
    for (const JetWriter::Table& t : d.tables) {
        const qsizetype at = ddl.indexOf(QStringLiteral("CREATE TABLE [%1]").arg(t.name));
        QVERIFY2(at >= 0, qPrintable(ddl));
        const QString body = ddl.mid(at, ddl.indexOf(QStringLiteral(");"), at) - at);
        for (const JetWriter::Column& c : t.columns)
            QVERIFY2(body.contains(QStringLiteral("[%1]\t\t\t%2").arg(c.name, schemaType(c.type))),
                     qPrintable(c.name + QStringLiteral(" in ") + body));
    }

    // Every cell. The damaged file is left out: mdb-export follows its memo's chain for ever.
    if (d.damage != JetWriter::Damage::None)
        return;
    for (const JetWriter::Table& t : d.tables) {
        const Output exported =
            runTool(QStringLiteral("mdb-export"),
                    {QStringLiteral("-0"), QStringLiteral("NULL"), QStringLiteral("-T"),
                     QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("hex"), path, t.name});
        QCOMPARE(exported.code, 0);
        const QList<QList<QByteArray>> csv = parseCsv(exported.out);
        QCOMPARE(csv.size(), t.rows.size() + 1);
        for (qsizetype c = 0; c < t.columns.size(); ++c)
            QCOMPARE(QString::fromUtf8(csv.first().at(c)), t.columns.at(c).name);
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            QCOMPARE(csv.at(r + 1).size(), t.columns.size());
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                const QVariant cell = t.rows.at(r).value(c);
                const QByteArray got = csv.at(r + 1).at(c);
                const QString where =
                    QStringLiteral("%1 row %2 column %3").arg(t.name).arg(r).arg(t.columns.at(c).name);
                const Type type = t.columns.at(c).type;
                if (type == Type::YesNo) {
                    QVERIFY2(got == (cell.toBool() ? "1" : "0"), qPrintable(where));
                } else if (!cell.isValid()) {
                    QVERIFY2(got == "NULL", qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(got)));
                } else if (type == Type::Text || type == Type::Memo) {
                    // Libmdb converts the text as UCS-2, two bytes a character: each half of a surrogate pair
                    // (a character outside the BMP), and an unpaired one, comes out as '?'.
                    QString ucs2 = cell.toString();
                    for (QChar& ch : ucs2)
                        if (ch.isSurrogate())
                            ch = u'?';
                    const QByteArray expected = ucs2.toUtf8();
                    // mdb-export writes "" as it writes NULL; a long memo is cut at its bind size, before the
                    // character that would not fit whole.
                    if (expected.size() > ExportMemoBytes) {
                        QVERIFY2(got.size() > ExportMemoBytes - 4 && got.size() <= ExportMemoBytes &&
                                     expected.startsWith(got),
                                 qPrintable(where + QStringLiteral(": %1 bytes").arg(got.size())));
                        continue;
                    }
                    const QByteArray shown = expected.isEmpty() ? QByteArray("NULL") : expected;
                    QVERIFY2(got == shown, qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(got.left(80))));
                } else if (type == Type::Ole) {
                    QCOMPARE(got, cell.toByteArray().toHex().toUpper());
                } else if (type == Type::DateTime) {
                    // libmdb's own date text is right only from 1900 to about 4637 (OLE day 1,000,000): the
                    // stamps outside are checked by the import, which reads the stored number.
                    const double ole = cell.toDouble();
                    if (ole < 1 || ole >= 1000000)
                        continue;
                    const double day = std::floor(ole);
                    const QDateTime at = QDateTime(QDate(1899, 12, 30).addDays(qint64(day)), QTime(0, 0))
                                             .addSecs(std::llround((ole - day) * 86400));
                    QCOMPARE(QString::fromUtf8(got), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                } else {
                    QCOMPARE(got.toDouble(), cell.toDouble());
                }
            }
        }
    }
}

void TestJetWriter::firstPageAsAccessWritesIt()
{
    // Access 2000's first page of test2V2000.mdb, unscrambled: no password, the creation date at 0x72 and its mask
    // ten times over the 40 password bytes. The writer's page for the same date holds the same bytes there.
    QFile genuine(qEnvironmentVariable("TICKWELL_SOURCE_DIR") + QStringLiteral("/tests/fixtures/jet/test2V2000.mdb"));
    QVERIFY(genuine.open(QIODevice::ReadOnly));
    const QByteArray access = AccessFile::unscrambledHeader(genuine.read(4096));
    double created = 0;
    std::memcpy(&created, access.constData() + 0x72, sizeof created);
    JetWriter::Database d;
    d.created = created;
    const QByteArray written = AccessFile::unscrambledHeader(JetWriter::build(d).left(4096));
    QCOMPARE(written.mid(0, 0x18), access.mid(0, 0x18));
    QCOMPARE(written.mid(0x42, 40), access.mid(0x42, 40));
    QCOMPARE(written.mid(0x72, 8), access.mid(0x72, 8));
    QCOMPARE(written.mid(0x3e, 4), QByteArray(4, '\0')); // no page encoding
    QCOMPARE(JetWriter::passwordMask(created).repeated(10), access.mid(0x42, 40));

    // A password: its UCS-2 bytes under the mask.
    d.password = QStringLiteral("ab");
    const QByteArray withPassword = AccessFile::unscrambledHeader(JetWriter::build(d).left(4096));
    QByteArray clear = withPassword.mid(0x42, 40);
    for (int i = 0; i < 40; ++i)
        clear[i] = static_cast<char>(clear.at(i) ^ access.at(0x42 + i));
    QCOMPARE(clear, QByteArray("a\0b\0", 4).leftJustified(40, '\0'));
}

QTEST_GUILESS_MAIN(TestJetWriter)
#include "tst_jetwriter.moc"
