/*
 * Feeds HelpFile two kinds of input: the help file from the source tree, which must parse and hold
 * the topics, links and phrases listed here, and small inputs made up on the spot, sound or
 * damaged, whose outcome is known beforehand. The data-driven tests come in pairs: a _data slot
 * fills a table, and the slot of the same name then runs once per row and fetches the columns by
 * name. Text cases go straight to HelpFile::parse, while disk cases go through HelpFile::load with
 * paths in one temporary folder. No test needs what another one left behind.
 */
#include "data/HelpFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Reading and checking TWell.hlp: the shipped file and the damage the program must refuse without crashing.
class TestHelpFile : public QObject
{
    Q_OBJECT

private:
    // The macro uses the path of the source file it stands in as one of its starting points, so
    // the test does not depend on the working directory. Moved to a file in another folder, the
    // "../../" would start from the wrong place.
    static QString shippedPath() { return QFINDTESTDATA("../../resources/TWell.hlp"); }

    // Returns the full path, or an empty string when the file could not be opened or fewer bytes
    // were taken than given.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        // The QFile closes as it goes out of scope here, which flushes its buffer, so the caller
        // can load the complete file at once.
        return path;
    }

    // One folder for the whole run, removed with the test object. It is not emptied between tests,
    // so each test needs file names of its own.
    QTemporaryDir m_dir;

private slots:
    void shippedFileParses()
    {
        QString error;
        const auto file = HelpFile::load(shippedPath(), &error);
        // A failed QVERIFY2 returns from the slot, so the dereferences below are reached only with
        // a parsed file. The other tests rely on the same order.
        QVERIFY2(file, qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(!file->contentsTopic().title.isEmpty());
    }

    void shippedFileHasEveryTopicTheProgramAsksFor_data()
    {
        QTest::addColumn<int>("number");
        // A minimum, not the full list: further topics in the file do no harm. The names are plain
        // C strings because newRow takes them in that form.
        const QList<QPair<const char*, int>> required = {
            {"clock window", 1},
            {"About box", 20},
            {"pop-up menu", 100},
            {"schedule editor", 200},
            {"navigator Data1", 201},
            {"Message check box", 202},
            {"Run Program check box", 203},
            {"window state combo", 204},
            {"message or command line", 205},
            {"1st reminder", 206},
            {"repeat every", 207},
            {"last reminder", 208},
            {"cycle number and period", 209},
            {"message display time", 210},
            {"Always on Top", 211},
            {"weekdays, n-th weekday, last day", 212},
        };
        for (const auto& [name, number] : required)
            QTest::newRow(name) << number;
    }

    void shippedFileHasEveryTopicTheProgramAsksFor()
    {
        QFETCH(int, number);
        const auto file = HelpFile::load(shippedPath());
        QVERIFY(file);
        const auto topic = file->topic(number);
        QVERIFY2(topic, qPrintable(QStringLiteral("topic %1 missing").arg(number)));
        // The lookup went by number already; comparing the stored number as well catches a topic
        // filed under the wrong one.
        QCOMPARE(topic->number, number);
        QVERIFY(!topic->title.trimmed().isEmpty());
        // A real paragraph, not a stray word.
        QVERIFY2(topic->text.simplified().size() > 80, qPrintable(topic->text));
    }

    // A link to a topic that is not in the file would lead the reader to the contents instead.
    void shippedLinksPointAtExistingTopics()
    {
        const auto file = HelpFile::load(shippedPath());
        QVERIFY(file);
        // The contents page is not among topicNumbers(), so its text goes in by hand; otherwise
        // its links would go unchecked.
        QStringList texts = {file->contents()};
        for (const int number : file->topicNumbers())
            texts.append(file->topic(number)->text);
        // Captures the digits alone: "[[206]]" gives "206".
        static const QRegularExpression link(QStringLiteral("\\[\\[(\\d+)\\]\\]"));
        int links = 0;
        for (const QString& text : texts) {
            auto it = link.globalMatch(text);
            while (it.hasNext()) {
                // Digits too many for an int give 0, and no topic can have that number, so such a
                // link fails the test as well.
                const int target = it.next().captured(1).toInt();
                ++links;
                QVERIFY2(file->topic(target), qPrintable(QStringLiteral("link to missing topic %1").arg(target)));
            }
        }
        // With no link found the loop above would check nothing and still pass, for instance after
        // a change in the way links are written.
        QVERIFY(links > 0);
    }

    void shippedContentsTellsWhereTheFilesAreAndAboutTheAgendaTool_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::newRow("schedule file") << QStringLiteral("TWell.mdb");
        QTest::newRow("per-user data folder") << QStringLiteral("~/.local/share/tickwell");
        QTest::newRow("settings file") << QStringLiteral("~/.config/TWell.ini");
        QTest::newRow("the per-user schedule file") << QStringLiteral("~/.local/share/tickwell/TWell.mdb");
        QTest::newRow("a portable copy's file") << QStringLiteral("already lies beside the program");
        QTest::newRow("a read-only file") << QStringLiteral("read-only");
        QTest::newRow("saves reach the clock") << QStringLiteral("as soon as you save or delete an item");
        QTest::newRow("other programs' changes") << QStringLiteral("within two seconds");
        QTest::newRow("agenda usage") << QStringLiteral("tickwell-agenda [--db FILE] FROM TO");
        QTest::newRow("agenda moment form") << QStringLiteral("YYYY-MM-DDTHH:MM");
        QTest::newRow("agenda for one day") << QStringLiteral("tickwell-agenda today");
        QTest::newRow("agenda next firings") << QStringLiteral("tickwell-agenda --next");
        QTest::newRow("agenda silent rows") << QStringLiteral("tickwell-agenda --check");
        QTest::newRow("where the agenda tool is") << QStringLiteral("build/src/tickwell-agenda");
        QTest::newRow("repeat") << QStringLiteral("repeat");
        QTest::newRow("cycles") << QStringLiteral("cycle");
    }

    void shippedContentsTellsWhereTheFilesAreAndAboutTheAgendaTool()
    {
        QFETCH(QString, phrase);
        const auto file = HelpFile::load(shippedPath());
        QVERIFY(file);
        // Upper and lower case are the same here, but white space is not folded: a phrase broken
        // by a line end in the contents would not be found.
        QVERIFY2(file->contents().contains(phrase, Qt::CaseInsensitive), qPrintable(phrase));
    }

    // The topics describe what the user sees on the screen.
    void shippedTopicsSayWhatTheUserSees_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("phrase");
        // The navigator reads "New" only until the next tick writes 0/n.
        QTest::newRow("navigator while adding") << 201 << QStringLiteral("then 0/5");
        QTest::newRow("clock: saved items take effect") << 1 << QStringLiteral("Items saved in the editor");
        // A topic of its own for a question every new user asks.
        QTest::newRow("computer off: missed reminders come") << 300 << QStringLiteral("are not lost");
        QTest::newRow("computer off: how far back") << 300 << QStringLiteral("CatchUpMinutes");
        // The display time is kept now, and the help says where.
        QTest::newRow("display time kept") << 210 << QStringLiteral("key DisplaySeconds");
    }
    void shippedTopicsSayWhatTheUserSees()
    {
        QFETCH(int, topic);
        QFETCH(QString, phrase);
        const auto file = HelpFile::load(shippedPath());
        QVERIFY(file);
        const auto shown = file->topic(topic);
        QVERIFY(shown);
        // simplified() turns line ends and runs of spaces into single spaces, so "are not" at the
        // end of one line and "lost" on the next still match. Case counts here, and a phrase in
        // the table must itself have single spaces.
        QVERIFY2(QString(shown->text).simplified().contains(phrase), qPrintable(shown->text));
    }

    void parsesTopicsTitlesAndText()
    {
        // Mixes what a hand-edited file may have: CRLF and a bare LF, comments before and inside a
        // topic, blank lines around the text, spare spaces around a title, a title that starts
        // with a digit, and numbers out of order.
        const QByteArray text = "# comment\r\n"
                                "\r\n"
                                "@contents All about it\r\n"
                                "\r\n"
                                "First line.\r\n"
                                "# not shown\r\n"
                                "\r\n"
                                "Second paragraph.\r\n"
                                "\r\n"
                                "@topic 206   1st Reminder \r\n"
                                "When it fires first.\r\n"
                                "@topic 5 Five\r\n"
                                "Ünïcödé text.\n";
        QString error;
        const auto file = HelpFile::parse(text, QStringLiteral("x.hlp"), &error);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(file->contentsTopic().title, QStringLiteral("All about it"));
        // The comment line goes without leaving a gap, so one blank line remains between the
        // paragraphs; the blank lines after the marker and before the next one are dropped.
        QCOMPARE(file->contents(), QStringLiteral("First line.\n\nSecond paragraph."));
        // In ascending order, although 206 comes first in the text.
        QCOMPARE(file->topicNumbers(), (QList<int>{5, 206}));
        QCOMPARE(file->topic(206)->title, QStringLiteral("1st Reminder"));
        QCOMPARE(file->topic(206)->text, QStringLiteral("When it fires first."));
        QCOMPARE(file->topic(5)->text, QStringLiteral("Ünïcödé text."));
        QVERIFY(!file->topic(7));
        QVERIFY(!file->topic(0));
    }

    void refusesDamagedText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // A sound beginning for most rows, so that the one fault added after it is what gets
        // refused, and not a lack of contents.
        const QByteArray contents = "@contents C\ntext\n";
        QTest::newRow("topic marker without a number") << contents + "@topic Title\nx\n"
                                                       << "topic number";
        QTest::newRow("topic marker with nothing after it") << contents + "@topic\nx\n"
                                                            << "topic number";
        QTest::newRow("number with letters") << contents + "@topic 12a Title\nx\n"
                                             << "topic number";
        QTest::newRow("number zero") << contents + "@topic 0 Title\nx\n"
                                     << "topic number";
        QTest::newRow("negative number") << contents + "@topic -3 Title\nx\n"
                                         << "topic number";
        QTest::newRow("topic without a title") << contents + "@topic 12\nx\n"
                                               << "title";
        QTest::newRow("same number twice") << contents + "@topic 12 A\nx\n@topic 12 B\ny\n"
                                           << "second time";
        // The repeat is not next to the first 12, so comparing a topic with just the one before it
        // would miss it.
        QTest::newRow("same number twice, apart") << contents + "@topic 12 A\nx\n@topic 13 B\ny\n@topic 12 C\n"
                                                  << "second time";
        QTest::newRow("no contents topic") << QByteArray("@topic 1 One\ntext\n") << "no contents";
        QTest::newRow("two contents topics") << contents + "@contents D\nx\n"
                                             << "second contents";
        QTest::newRow("text before the first marker") << "stray\n" + contents << "before the first topic";
        QTest::newRow("unknown marker") << contents + "@topci 12 Typo\nx\n"
                                        << "unknown marker";
        QTest::newRow("empty file") << QByteArray() << "no contents";
        // The length must be given, as the array would otherwise end at the leading NUL and be
        // empty. These three bytes are valid UTF-8, so a check of the encoding alone would let
        // them through.
        QTest::newRow("NUL bytes") << contents + QByteArray("\0\x01\x02", 3) << "not a text file";
        QTest::newRow("not UTF-8") << contents + QByteArray("\xff\xfe\xc3\x28 latin1 \xe9\n") << "not UTF-8";
    }

    void refusesDamagedText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString error;
        // The path serves only to name the file in the message; the bytes are passed in and
        // nothing is read from disk.
        const auto file = HelpFile::parse(bytes, QStringLiteral("/some/TWell.hlp"), &error);
        QVERIFY(!file);
        // The table holds a fragment of each message, so the wording around it may change, but a
        // refusal for another reason fails the row.
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("/some/TWell.hlp")), qPrintable(error));
    }

    void missingFileGivesAnErrorNamingIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("absent/TWell.hlp"));
        QString error;
        QVERIFY(!HelpFile::load(path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("not found")), qPrintable(error));
        // Without a place for the reason it still just fails.
        QVERIFY(!HelpFile::load(path));
    }

    void folderInPlaceOfTheFileGivesAnError()
    {
        // Makes a folder with a help file's name: the path exists, so a test for existence alone
        // would not catch it.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("dir.hlp")));
        QString error;
        QVERIFY(!HelpFile::load(m_dir.filePath(QStringLiteral("dir.hlp")), &error));
        QVERIFY(!error.isEmpty());
    }

    void binaryGarbageOnDiskGivesAnError()
    {
        // The fixed seed gives the same bytes on every run, so a failure can be repeated. The
        // generator lives outside the loop, which makes the 20 files differ.
        QRandomGenerator random(20261220);
        for (int round = 0; round < 20; ++round) {
            QByteArray bytes(4096, Qt::Uninitialized);
            for (char& byte : bytes)
                byte = static_cast<char>(random.bounded(256));
            const QString path = writeFile(QStringLiteral("garbage%1.hlp").arg(round), bytes);
            // Had the write failed, the load would be refused for want of a file and the garbage
            // would never have been tried.
            QVERIFY(!path.isEmpty());
            QString error;
            QVERIFY(!HelpFile::load(path, &error));
            QVERIFY2(error.contains(path), qPrintable(error));
        }
    }

    void loadsFromDisk()
    {
        const QString path = writeFile(QStringLiteral("ok.hlp"), "@contents C\nc\n@topic 3 Three\nthree\n");
        QString error;
        const auto file = HelpFile::load(path, &error);
        QVERIFY2(file, qPrintable(error));
        // The path is kept just as it was given to load().
        QCOMPARE(file->path(), path);
        QCOMPARE(file->topic(3)->text, QStringLiteral("three"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestHelpFile)
#include "tst_helpfile.moc"
