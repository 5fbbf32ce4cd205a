/*
 * Checks the text rules of calendar export and the command line's refusal of bad export requests.
 * Qt Test calls each _data slot first, then runs the slot of the same name once per row, so the
 * column names and types there must match the QFETCH lines. Escaping and folding are called
 * directly on strings, while the refusals go through Agenda::run with string-backed streams and a
 * fixed clock.
 */
#include "app/agenda/AgendaCommand.h"
#include "app/agenda/CalendarExport.h"
#include "time/Clock.h"

#include <QtTest>

class TestCalendarExport : public QObject
{
    Q_OBJECT

private slots:
    void escapesText_data();
    void escapesText();
    void foldsLines_data();
    void foldsLines();
    void refusesBadExports_data();
    void refusesBadExports();
};

void TestCalendarExport::escapesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "Call back"
                           << "Call back";
    QTest::newRow("comma and semicolon") << "a, b; c"
                                         << "a\\, b\\; c";
    QTest::newRow("backslash") << "C:\\temp"
                               << "C:\\\\temp";
    QTest::newRow("line breaks of every kind") << "one\ntwo\r\nthree\rfour"
                                               << "one\\ntwo\\nthree\\nfour";
    QTest::newRow("a tab stays") << "a\tb"
                                 << "a\tb";
    // The length 6 is given because the text holds a NUL, which would otherwise end it after the
    // "a". The 0x7f at the end turns into the trailing blank.
    QTest::newRow("NUL and other controls are blanks")
        << QStringView(u"a\u0000b\u0007c\u007f", 6).toString() << "a b c ";
    QTest::newRow("markup is text") << "<b>bold</b> & \"quoted\""
                                    << "<b>bold</b> & \"quoted\"";
}

void TestCalendarExport::escapesText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(CalendarExport::escapeText(text), escaped);
}

void TestCalendarExport::foldsLines_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("short") << "SUMMARY:Call back";
    QTest::newRow("exactly 75 octets") << QString(75, u'x');
    // One octet over the limit, so at least two lines are needed.
    QTest::newRow("76 octets") << QString(76, u'x');
    QTest::newRow("long ASCII") << QStringLiteral("SUMMARY:") + QString(400, u'a');
    QTest::newRow("two-byte characters") << QStringLiteral("SUMMARY:") + QString(300, QChar(0xe9));
    // The extra "x" makes the prefix 9 octets, so 22 characters of 3 octets fill a line to exactly
    // 75; the two-byte row reaches only 74, as 8 + 33 * 2.
    QTest::newRow("three-byte characters") << QStringLiteral("SUMMARY:x") + QString(200, QChar(0x20ac));
    QTest::newRow("four-byte characters")
        << QStringLiteral("SUMMARY:") + QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(100));
}

void TestCalendarExport::foldsLines()
{
    QFETCH(QString, line);
    const QByteArray folded = CalendarExport::foldLine(line);
    QVERIFY(folded.endsWith("\r\n"));
    // Drops the final CRLF before splitting, or the list would end in an empty part.
    const QList<QByteArray> parts = folded.chopped(2).split('\n');
    QByteArray unfolded;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray part = parts.at(i);
        if (i + 1 < parts.size()) {
            QVERIFY(part.endsWith('\r'));
            part.chop(1);
        }
        // The limit counts octets, including a continuation's leading blank but not the line
        // break.
        QVERIFY2(part.size() <= 75, part.constData());
        // Every part is whole UTF-8: no character is split between two lines.
        QVERIFY(QString::fromUtf8(part).toUtf8() == part);
        if (i > 0) {
            QVERIFY(part.startsWith(' '));
            // Takes off only the one blank that folding added, so blanks of the text itself
            // survive the comparison.
            part.remove(0, 1);
        }
        unfolded += part;
    }
    QCOMPARE(QString::fromUtf8(unfolded), line);
}

void TestCalendarExport::refusesBadExports_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no format") << QStringList{"--export"} << "--export needs ics or csv";
    QTest::newRow("an unknown format") << QStringList{"--export", "xml"} << "--export needs ics or csv";
    QTest::newRow("two files") << QStringList{"--export", "ics", "a.ics", "b.ics"} << "at most one FILE";
    QTest::newRow("with --next") << QStringList{"--next", "--export", "ics"} << "--export goes with neither";
}

void TestCalendarExport::refusesBadExports()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    const ManualClock clock(MakeDate(2025, 1, 5));
    QCOMPARE(Agenda::run(
                 arguments, o, e, [] { return QStringLiteral("/nonexistent/TWell.mdb"); }, clock),
             2);
    // QTextStream buffers its output, so err may still be empty before this.
    e.flush();
    QVERIFY2(err.contains(reason), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCalendarExport)
#include "tst_calendarexport.moc"
