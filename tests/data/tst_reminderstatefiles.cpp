/*
 * Puts HistoryFile and SnoozeFile through writing, reading and refusing real files below a
 * temporary folder. Both keep one tab-separated record per line, but history grows through
 * append(), which is also given the present time, while write() replaces all snoozes at once.
 * Success is an empty string from either call, and read() returns the records together with a
 * count of damaged lines and a refusal text. Many expectations are exact bytes, so a change of the
 * line format fails here even if writing and reading still agree with each other.
 */
#include "data/HistoryFile.h"
#include "data/SnoozeFile.h"
#include "data/StateFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

// The history of firings and the pending snoozes in the state folder: what a line keeps, how a damaged line or
// a foreign file is passed over without losing the rest, and how the history sheds its old lines.
class TestReminderStateFiles : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so every row starts without a state folder.
    void init();
    void cleanup();

    void filesAreInTheStateFolder();
    void historyKeepsEveryOutcomeAndText_data();
    void historyKeepsEveryOutcomeAndText();
    void damagedLinesAreSkipped_data();
    void damagedLinesAreSkipped();
    void historyDropsOldLinesWhenRewritten();
    void snoozesRoundTripAndReplaceTheFile();
    void foreignFilesAreNotRead_data();
    void foreignFilesAreNotRead();
    void unwritableFolderIsReported();

private:
    // The subfolder has the name the default paths use, so these paths equal defaultPath() once
    // XDG_STATE_HOME points at the temporary folder.
    QString path(const QString& name) const { return m_dir->filePath(QStringLiteral("tickwell/") + name); }
    // Puts raw bytes in place without going through the classes under test. A failing QVERIFY
    // leaves only this helper, not the test that called it; the file is flushed and closed when it
    // goes out of scope.
    void writeText(const QString& name, const QByteArray& text) const
    {
        QDir().mkpath(m_dir->filePath(QStringLiteral("tickwell")));
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A file that cannot be opened gives the same empty result as an empty one.
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A DateStamp counts in days, with the time of day as the fraction. That is why the tests can
    // write now - 30 for thirty days earlier and now + 0.5 for twelve hours later.
    static DateStamp at(int year, int month, int day, int hour, int minute)
    {
        return MakeDate(year, month, day) + MakeTime(hour, minute, 0);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestReminderStateFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestReminderStateFiles::cleanup()
{
    // Gives the owner full rights again so that the folder can be emptied and deleted. Where a
    // test made no such folder the call fails without harm, and its result is not used.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("tickwell")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestReminderStateFiles::filesAreInTheStateFolder()
{
    // The variable belongs to the whole process, so its old value is kept and put back at the end.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_dir->path().toUtf8());
    QCOMPARE(HistoryFile::defaultPath(), path(QStringLiteral("history")));
    QCOMPARE(SnoozeFile::defaultPath(), path(QStringLiteral("snoozed")));
    // The XDG rules accept only absolute paths, so a relative value is ignored and the default
    // below the home folder is used.
    qputenv("XDG_STATE_HOME", "relative");
    QCOMPARE(SnoozeFile::defaultPath(), QDir::homePath() + QStringLiteral("/.local/state/tickwell/snoozed"));
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing. Testing isNull() restores each of these as it was.
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

// Pairs entries with the exact line each must produce. The fields are the minute shown, the minute
// due, the row, the kind, the outcome, the minute of return and the text. Tabs, line breaks and
// backslashes in the text are written as backslash escapes; doubling a real backslash keeps a
// backslash followed by n in a message from coming back as a line break.
void TestReminderStateFiles::historyKeepsEveryOutcomeAndText_data()
{
    QTest::addColumn<HistoryEntry>("entry");
    QTest::addColumn<QByteArray>("line");
    const DateStamp shown = at(2026, 12, 21, 9, 30);
    auto entry = [&](FiringOutcome outcome, bool message, QString text) {
        HistoryEntry e;
        e.shown = shown;
        // Differs from the shown minute by two, so writing or reading the two fields in the wrong
        // order would be noticed.
        e.due = at(2026, 12, 21, 9, 28);
        e.row = 3;
        e.message = message;
        e.outcome = outcome;
        e.text = std::move(text);
        return e;
    };
    // The dash fills the field for the minute of return, which only a snoozed entry uses, so the
    // number of fields stays the same.
    QTest::newRow("ok") << entry(FiringOutcome::Ok, true, QStringLiteral("Call Anna"))
                        << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\tok\t-\tCall Anna");
    QTest::newRow("timeout") << entry(FiringOutcome::Timeout, true, QStringLiteral("Stand up"))
                             << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\ttimeout\t-\tStand up");
    HistoryEntry snoozed = entry(FiringOutcome::Snoozed, true, QStringLiteral("Tea"));
    snoozed.back = at(2026, 12, 21, 9, 40);
    QTest::newRow("snoozed, with the minute it comes back")
        << snoozed << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\tsnoozed\t2026-12-21T09:40\tTea");
    // With message set to false, the kind is written as program.
    QTest::newRow("started")
        << entry(FiringOutcome::Started, false, QStringLiteral("/usr/bin/backup --all"))
        << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tprogram\tstarted\t-\t/usr/bin/backup --all");
    QTest::newRow("failed") << entry(FiringOutcome::Failed, false, QStringLiteral("nosuchprogram"))
                            << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tprogram\tfailed\t-\tnosuchprogram");
    QTest::newRow("missed") << entry(FiringOutcome::Missed, true, QStringLiteral("Old"))
                            << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\tmissed\t-\tOld");
    // A message may hold anything a line could be broken by; it stays on one line and comes back whole.
    QTest::newRow("tabs, line breaks, backslashes")
        << entry(FiringOutcome::Ok, true, QStringLiteral("a\tb\r\nc\\n d\\"))
        << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\tok\t-\ta\\tb\\r\\nc\\\\n d\\\\");
    // The file holds UTF-8: the first special character takes two bytes and the second four, the
    // latter being a surrogate pair inside the QString.
    QTest::newRow("not ASCII") << entry(FiringOutcome::Ok, true, QStringLiteral("Zahnarzt \u00fc \U0001F600"))
                               << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\tok\t-\tZahnarzt "
                                             "\xc3\xbc \xf0\x9f\x98\x80");
    // The line ends in a tab, so the text field is present though empty and the line still counts
    // as whole.
    QTest::newRow("empty text") << entry(FiringOutcome::Ok, true, QString())
                                << QByteArray("2026-12-21T09:30\t2026-12-21T09:28\t3\tmessage\tok\t-\t");
}

void TestReminderStateFiles::historyKeepsEveryOutcomeAndText()
{
    QFETCH(HistoryEntry, entry);
    QFETCH(QByteArray, line);
    HistoryFile file(path(QStringLiteral("history")));
    // Appends the same entry twice in one call, as equal entries must both be kept. Passing the
    // entry's own time as the present means no line is old enough to be dropped.
    QCOMPARE(file.append({entry, entry}, entry.shown), QString());
    QCOMPARE(fileBytes(QStringLiteral("history")), line + '\n' + line + '\n');
    // A new object does the reading, so the entries must come from the file and not from anything
    // the writer still holds.
    const HistoryFile::Contents read = HistoryFile(path(QStringLiteral("history"))).read();
    QCOMPARE(read.damagedLines, 0);
    QCOMPARE(read.entries.size(), size_t(2));
    QVERIFY(read.entries[0] == entry);
    QVERIFY(read.entries[1] == entry);
}

// Each row spoils one thing in a line that is otherwise of the right form, apart from the ones cut
// short and the binary one.
void TestReminderStateFiles::damagedLinesAreSkipped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("damaged");
    const QString history = QStringLiteral("history");
    const QString snoozed = QStringLiteral("snoozed");
    QTest::newRow("history: cut short") << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tmess");
    // A tab inside the text is written as an escape, so a real extra tab cannot come from append()
    // and marks the line as damaged.
    QTest::newRow("history: a field too many")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tok\t-\ta\tb");
    // The form is right but February has no 30th, so the date has to be checked and not rolled
    // over into March.
    QTest::newRow("history: no such minute")
        << history << QByteArray("2026-02-30T09:30\t2026-12-21T09:30\t3\tmessage\tok\t-\ta");
    QTest::newRow("history: unknown outcome")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tdone\t-\ta");
    QTest::newRow("history: unknown kind")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tnote\tok\t-\ta");
    QTest::newRow("history: negative row")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t-3\tmessage\tok\t-\ta");
    // Outcome and minute of return must agree in both directions: a snoozed entry needs one, and
    // the next row shows that an ok entry may not have one.
    QTest::newRow("history: snoozed without its minute")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tsnoozed\t-\ta");
    QTest::newRow("history: a minute on an ok")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tok\t2026-12-21T09:40\ta");
    // The file holds a single backslash followed by x, which is none of the escapes that are
    // written.
    QTest::newRow("history: a stray backslash")
        << history << QByteArray("2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tok\t-\ta\\x");
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and the line would be empty.
    QTest::newRow("history: binary") << history << QByteArray("\x00\xff\xfe\x01", 4);
    QTest::newRow("snoozed: cut short") << snoozed << QByteArray("2026-12-21T09:40\t2026-12-21T09:30\t3");
    QTest::newRow("snoozed: no such minute")
        << snoozed << QByteArray("2026-12-21T25:40\t2026-12-21T09:30\t3\tab12\t-\ta");
    QTest::newRow("snoozed: fingerprint not hexadecimal")
        << snoozed << QByteArray("2026-12-21T09:40\t2026-12-21T09:30\t3\txyz\t-\ta");
    // The field holds either final or a dash, and other words are not taken as a yes or a no.
    QTest::newRow("snoozed: unknown final flag")
        << snoozed << QByteArray("2026-12-21T09:40\t2026-12-21T09:30\t3\tab12\tyes\ta");
    QTest::newRow("snoozed: row not a number")
        << snoozed << QByteArray("2026-12-21T09:40\t2026-12-21T09:30\tthree\tab12\t-\ta");
    // The value is all digits but larger than a 32-bit int can hold (2147483647), so it must be
    // refused and not wrapped into some other row.
    QTest::newRow("snoozed: row of 13 digits")
        << snoozed << QByteArray("2026-12-21T09:40\t2026-12-21T09:30\t1234567890123\tab12\t-\ta");
}

// The damaged line stands between two good ones: both good ones are read, and the damaged one is counted.
void TestReminderStateFiles::damagedLinesAreSkipped()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, damaged);
    if (file == QLatin1String("history")) {
        const QByteArray good = "2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tok\t-\tgood";
        // The damaged line ends in a carriage return and a line feed. Since exactly one damaged
        // line is expected, that ending must not count as a line of its own.
        writeText(file, good + '\n' + damaged + "\r\n" + good + '\n');
        const HistoryFile::Contents read = HistoryFile(path(file)).read();
        QCOMPARE(read.damagedLines, 1);
        QCOMPARE(read.entries.size(), size_t(2));
        QCOMPARE(read.entries[1].text, QStringLiteral("good"));
    } else {
        const QByteArray good = "2026-12-21T09:40\t2026-12-21T09:30\t3\tab12\tfinal\tgood";
        // The last line has no line feed, and it must still be read.
        writeText(file, good + '\n' + damaged + '\n' + good);
        const SnoozeFile::Contents read = SnoozeFile(path(file)).read();
        QCOMPARE(read.damagedLines, 1);
        QCOMPARE(read.snoozes.size(), size_t(2));
        QCOMPARE(read.snoozes[1].text, QStringLiteral("good"));
        // Shows that the word final in the fifth field sets the flag.
        QVERIFY(read.snoozes[1].IsFinal);
    }
}

void TestReminderStateFiles::historyDropsOldLinesWhenRewritten()
{
    // Builds an entry shown and due at the same moment; only the time and the text matter here, so
    // the other fields keep their defaults.
    auto entryAt = [](DateStamp shown, const QString& text) {
        HistoryEntry e;
        e.shown = e.due = shown;
        e.text = text;
        return e;
    };
    const DateStamp now = at(2026, 12, 21, 9, 0);
    // Written by an earlier run: one line 31 days old, one exactly 30 days old, one damaged, one of yesterday.
    writeText(QStringLiteral("history"),
              (HistoryFile::lineOf(entryAt(now - 31, QStringLiteral("too old"))) + QLatin1Char('\n') +
               HistoryFile::lineOf(entryAt(now - 30, QStringLiteral("thirty days"))) + QStringLiteral("\nbroken\n") +
               HistoryFile::lineOf(entryAt(now - 1, QStringLiteral("yesterday"))) + QLatin1Char('\n'))
                  .toUtf8());
    // The 30 is the number of days to keep. The first append() of this object rewrites the file:
    // the line of 31 days and the broken one go, while the line of exactly 30 days stays, so the
    // limit itself is still inside.
    HistoryFile file(path(QStringLiteral("history")), 30);
    QCOMPARE(file.append({entryAt(now, QStringLiteral("today"))}, now), QString());
    QStringList texts;
    HistoryFile::Contents read = file.read();
    for (const HistoryEntry& e : read.entries)
        texts << e.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("thirty days"), QStringLiteral("yesterday"), QStringLiteral("today")}));
    // The broken line was dropped by the rewrite and not merely skipped in reading.
    QCOMPARE(read.damagedLines, 0);

    // Within the same day the file is only appended to; the next day's first append rewrites it again.
    QCOMPARE(file.append({entryAt(now + 0.5, QStringLiteral("evening"))}, now + 0.5), QString());
    // The three lines from before plus the new one make 4. The line called thirty days is now 30.5
    // days old but still present, because nothing was rewritten.
    QCOMPARE(file.read().entries.size(), size_t(4));
    // The date has changed, so old lines are shed again. The thirty-day line is now 31 days old
    // and goes, which leaves the three younger ones and the new one.
    QCOMPARE(file.append({entryAt(now + 1, QStringLiteral("tomorrow"))}, now + 1), QString());
    texts.clear();
    for (const HistoryEntry& e : file.read().entries)
        texts << e.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("yesterday"), QStringLiteral("today"), QStringLiteral("evening"),
                                 QStringLiteral("tomorrow")}));
}

void TestReminderStateFiles::snoozesRoundTripAndReplaceTheFile()
{
    PendingSnooze one;
    one.back = at(2026, 12, 21, 9, 40);
    one.due = at(2026, 12, 21, 9, 30);
    one.row = 7;
    // The leading zero must survive, so the fingerprint has to be kept as text and not as a
    // number.
    one.fingerprint = QStringLiteral("0123abcd");
    one.IsFinal = true;
    // Holds a tab and a line break, which would split the record if they were written as they are.
    one.text = QStringLiteral("Tea\tnow\nplease");
    PendingSnooze two = one;
    // Row 0 is valid and must not be taken for a missing row.
    two.row = 0;
    two.IsFinal = false;
    two.text = QStringLiteral("Second");
    SnoozeFile file(path(QStringLiteral("snoozed")));
    QCOMPARE(file.write({one, two}), QString());
    SnoozeFile::Contents read = SnoozeFile(path(QStringLiteral("snoozed"))).read();
    QCOMPARE(read.damagedLines, 0);
    QCOMPARE(read.snoozes.size(), size_t(2));
    QVERIFY(read.snoozes[0] == one);
    QVERIFY(read.snoozes[1] == two);
    // Each write replaces the whole file; no temporary file is left beside it.
    QCOMPARE(file.write({two}), QString());
    // Fixes the order of the fields: the minute of return, the minute due, the row, the
    // fingerprint, the final flag and the text. The dash stands for a snooze that is not final.
    QCOMPARE(fileBytes(QStringLiteral("snoozed")),
             QByteArray("2026-12-21T09:40\t2026-12-21T09:30\t0\t0123abcd\t-\tSecond\n"));
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("tickwell"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("snoozed")});
    // Writing an empty list is how the last snooze is cleared; the old record must not stay
    // behind.
    QCOMPARE(file.write({}), QString());
    QVERIFY(SnoozeFile(path(QStringLiteral("snoozed"))).read().snoozes.empty());
}

void TestReminderStateFiles::foreignFilesAreNotRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("link");
    QTest::newRow("snoozed: a link") << QStringLiteral("snoozed") << true;
    QTest::newRow("snoozed: another user's") << QStringLiteral("snoozed") << false;
    QTest::newRow("history: a link") << QStringLiteral("history") << true;
    QTest::newRow("history: another user's") << QStringLiteral("history") << false;
}

// A file that something else put there is neither read nor written through: its lines are not shown as
// reminders, and a link cannot make the program write elsewhere.
void TestReminderStateFiles::foreignFilesAreNotRead()
{
    QFETCH(QString, file);
    QFETCH(bool, link);
    // Both planted lines are well formed, so an empty result can only come from refusing the file
    // and not from skipping a damaged line.
    const QByteArray snoozeLine = "2026-12-21T09:40\t2026-12-21T09:30\t3\tab12\t-\tplanted\n";
    const QByteArray historyLine = "2026-12-21T09:30\t2026-12-21T09:30\t3\tmessage\tok\t-\tplanted\n";
    const QByteArray line = file == QLatin1String("snoozed") ? snoozeLine : historyLine;
    const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
    if (link) {
        QFile real(target);
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write(line);
        real.close();
        // The state folder has to exist before a link can be made in it; in the other branch
        // writeText() sees to that.
        QDir().mkpath(m_dir->filePath(QStringLiteral("tickwell")));
        QVERIFY(QFile::link(target, path(file)));
    } else {
        // Only root may give a file away, so without it these rows are skipped and do not fail.
        if (::geteuid() != 0)
            QSKIP("making a file of another user needs root");
        writeText(file, line);
        QCOMPARE(::chown(QFile::encodeName(path(file)).constData(), 65534, 65534), 0);
    }
    QString refusal;
    if (file == QLatin1String("snoozed")) {
        const SnoozeFile::Contents read = SnoozeFile(path(file)).read();
        QVERIFY(read.snoozes.empty());
        refusal = read.refusal;
        // Even an empty list must be refused, since replacing the file would be a write as well.
        QVERIFY(!SnoozeFile(path(file)).write({}).isEmpty());
    } else {
        const HistoryFile::Contents read = HistoryFile(path(file)).read();
        QVERIFY(read.entries.empty());
        refusal = read.refusal;
        HistoryEntry entry;
        entry.shown = entry.due = at(2026, 12, 21, 9, 0);
        // The entry is valid and current, so the error text can only be about the file.
        QVERIFY(!HistoryFile(path(file)).append({entry}, entry.shown).isEmpty());
    }
    // The refusal must name the actual reason, so a link and a foreign owner are told apart.
    QVERIFY2(refusal.contains(link ? QStringLiteral("link") : QStringLiteral("another user")), qPrintable(refusal));
    if (link) {
        // The file the link points at is untouched.
        QFile real(target);
        QVERIFY(real.open(QIODevice::ReadOnly));
        QCOMPARE(real.readAll(), line);
    }
}

// A state folder that cannot be made (a file stands where it would go): the failure is told, not hidden.
void TestReminderStateFiles::unwritableFolderIsReported()
{
    // A plain file in the place of the folder stops its creation even for root, whom folder
    // permissions would not stop.
    QFile blocker(m_dir->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HistoryEntry entry;
    entry.shown = entry.due = at(2026, 12, 21, 9, 0);
    QVERIFY(!HistoryFile(m_dir->filePath(QStringLiteral("blocked/history"))).append({entry}, entry.shown).isEmpty());
    QVERIFY(!SnoozeFile(m_dir->filePath(QStringLiteral("blocked/snoozed"))).write({}).isEmpty());
    // The blocking file is still empty, so neither attempt wrote into it or put something else in
    // its place.
    QCOMPARE(blocker.size(), 0);
}

// No window system is needed, as a QCoreApplication is enough for file work.
QTEST_GUILESS_MAIN(TestReminderStateFiles)
#include "tst_reminderstatefiles.moc"
