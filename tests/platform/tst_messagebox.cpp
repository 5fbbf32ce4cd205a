#include "data/MessageBox.h"
#include "platform/gui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The real message box, opened and read while it is on the screen, then closed with OK.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void storedTextIsNeverMarkup_data();
    void storedTextIsNeverMarkup();
    void longTextsAreShortenedInTheBox();
    void shortenedForBoxKeepsShortTextsAndPairs();

private:
    struct Seen
    {
        bool opened = false;
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        QString caption;
    };
    static Seen showAndRead(const QString& text);
};

TestMessageBox::Seen TestMessageBox::showAndRead(const QString& text)
{
    Seen seen;
    // Polled rather than timed once: the box is read as soon as it is up, and OK is pressed on it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seen.opened = true;
        seen.caption = box->windowTitle();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            seen.format = label->textFormat();
            seen.text = label->text();
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QtMessageBox().show(text, QStringLiteral("Tickwell"));
    return seen;
}

void TestMessageBox::storedTextIsNeverMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString failed = QStringLiteral("\r\nProgram could not be executed.");
    QTest::newRow("heading") << QStringLiteral("<h1>BIG</h1>") + failed
                             << QStringLiteral("<h1>BIG</h1>\nProgram could not be executed.");
    QTest::newRow("local image") << QStringLiteral("<img src=\"/tmp/red.png\">") + failed
                                 << QStringLiteral("<img src=\"/tmp/red.png\">\nProgram could not be executed.");
    QTest::newRow("entity") << QStringLiteral("a &amp; b") << QStringLiteral("a &amp; b");
    QTest::newRow("line breaks of every kind")
        << QStringLiteral("one\r\ntwo\nthree\rfour") << QStringLiteral("one\ntwo\nthree\nfour");
}

void TestMessageBox::storedTextIsNeverMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const Seen seen = showAndRead(text);
    QVERIFY(seen.opened);
    QCOMPARE(seen.caption, QStringLiteral("Tickwell"));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, shown);
}

void TestMessageBox::longTextsAreShortenedInTheBox()
{
    // A megabyte of command line, then the sentence that says what went wrong.
    const QString command = QStringLiteral("/usr/bin/run ") + QString(1024 * 1024, QLatin1Char('x'));
    const Seen seen = showAndRead(command + QStringLiteral("\r\nProgram could not be executed."));
    QVERIFY(seen.opened);
    const QStringList shownLines = seen.text.split(QLatin1Char('\n'));
    QCOMPARE(shownLines.last(), QStringLiteral("Program could not be executed."));
    // Broken into lines that fit the box, as a run without blanks would be cut off at its edge.
    QCOMPARE(shownLines.mid(0, shownLines.size() - 1).join(QString()), command.left(BoxTextLimit) + QChar(0x2026));
    for (const QString& line : shownLines)
        QVERIFY(line.size() <= 100);

    // Thousands of short lines: the first ones and the last one are shown.
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QString::number(i);
    many << QStringLiteral("Program could not be executed.");
    const QStringList lines = QtMessageBox::shownText(many.join(QStringLiteral("\r\n"))).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 40);
    QCOMPARE(lines.first(), QStringLiteral("0"));
    QCOMPARE(lines.at(37), QStringLiteral("37"));
    QCOMPARE(lines.at(38), QString(QChar(0x2026)));
    QCOMPARE(lines.last(), QStringLiteral("Program could not be executed."));
}

void TestMessageBox::shortenedForBoxKeepsShortTextsAndPairs()
{
    const QString exact(BoxTextLimit, QLatin1Char('a'));
    QCOMPARE(shortenedForBox(exact), exact);
    QCOMPARE(shortenedForBox(exact + QLatin1Char('b')), exact + QChar(0x2026));
    // A character beyond the basic plane that straddles the limit is left out whole, not cut in half.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const QString straddling = QString(BoxTextLimit - 1, QLatin1Char('a')) + clef + QStringLiteral("tail");
    const QString shortened = shortenedForBox(straddling);
    QCOMPARE(shortened, QString(BoxTextLimit - 1, QLatin1Char('a')) + QChar(0x2026));
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
