// A program row started for real: the command line of the row, the folder derived from its program path as
// the working folder, and the failure box when the program cannot be started.

#include "SnapshotRows.h"
#include "data/ProgramInfo.h"
#include "engine/FiringActions.h"
#include "platform/DetachedProgramStarter.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Drives FiringActions with the real DetachedProgramStarter, while recording fakes stand in for
// the windows, the beeper and the message box. Each test appends rows to the shared snapshot,
// calls LaunchProgram with a row's index, then checks what the script wrote or which texts the
// fake box recorded.
class LaunchTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. Emptying the snapshot makes the first added row index 0
    // again, and clearing the shown boxes lets a test count only its own.
    void init()
    {
        QVERIFY(m_dir.isValid());
        ProgramInfo::setTitle(QStringLiteral("Tickwell"));
        m_snapshot = ScheduleSnapshot();
        m_messages.m_shown.clear();
    }

    void rowStartsInItsProgramsFolder();
    void rowWithAMissingProgramIsReported();

private:
    void addRow(const QString& commandLine)
    {
        AppendRow(m_snapshot, false, commandLine, Cell::text(QStringLiteral("Normal window")));
    }

    QTemporaryDir m_dir;
    EngineState m_state;
    ScheduleSnapshot m_snapshot;
    FixedScreen m_screen{12000, 9000};
    RecordingReminderView m_reminder;
    RecordingEditorView m_editor;
    RecordingBeeper m_beeper;
    RecordingMessageBox m_messages;
    DetachedProgramStarter m_starter;
    // Stays last: members are initialised in order of declaration, and this one is built from
    // those above.
    FiringActions m_actions{m_state, m_snapshot, m_screen, m_reminder, m_editor, m_beeper, m_messages, m_starter};
};

void LaunchTest::rowStartsInItsProgramsFolder()
{
    // The space in the folder name makes the quotes around the program path matter.
    const QString folder = m_dir.path() + QStringLiteral("/Tool Box");
    QVERIFY(QDir().mkpath(folder));
    const QString script = folder + QStringLiteral("/note.sh");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The output is written under another name and then renamed, so the file being waited for is
    // complete once it exists.
    file.write("#!/bin/sh\n{ pwd; echo \"$1\"; } > \"$2.part\" && mv \"$2.part\" \"$2\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = m_dir.path() + QStringLiteral("/out.txt");
    const QString before = QDir::currentPath();

    addRow(QLatin1Char('"') + script + QStringLiteral("\" \"a b\" ") + out);
    m_actions.LaunchProgram(0, EvaluatedRow());
    // The conditional keeps the failure text from indexing an empty list.
    QVERIFY2(m_messages.m_shown.isEmpty(), m_messages.m_shown.isEmpty() ? "" : qPrintable(m_messages.m_shown[0].text));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 5000);
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // Line one is the working folder, with symbolic links resolved for the comparison; line two
    // shows that the quoted "a b" arrived as one argument.
    QCOMPARE(QString::fromUtf8(result.readAll()), QDir(folder).canonicalPath() + QStringLiteral("\na b\n"));
    // The folder applies to the started program alone; the test's own stays put.
    QCOMPARE(QDir::currentPath(), before);
}

void LaunchTest::rowWithAMissingProgramIsReported()
{
    const QString missing = m_dir.path() + QStringLiteral("/gone/tool --now");
    addRow(missing);
    // With no slash in it, this name is looked up on the PATH, which gives a different reason from
    // row 0's.
    addRow(QStringLiteral("tickwell-surely-not-a-program-4711"));
    const qint64 lastStarted = m_starter.lastProcessId();
    m_actions.LaunchProgram(0, EvaluatedRow());
    m_actions.LaunchProgram(1, EvaluatedRow());
    QCOMPARE(m_messages.m_shown.size(), 2);
    // The sentence stays; the reason follows on a line of its own.
    QCOMPARE(m_messages.m_shown[0].text, missing + QStringLiteral("\r\nProgram could not be executed.\r\n") +
                                             m_dir.path() + QStringLiteral("/gone/tool: no such file"));
    QCOMPARE(m_messages.m_shown[0].caption, QStringLiteral("Tickwell"));
    QCOMPARE(m_messages.m_shown[1].text, QStringLiteral("tickwell-surely-not-a-program-4711\r\nProgram could not be "
                                                        "executed.\r\ntickwell-surely-not-a-program-4711: no such "
                                                        "program on the PATH"));
    // An unchanged process id shows that neither row started anything.
    QCOMPARE(m_starter.lastProcessId(), lastStarted);
}

QTEST_GUILESS_MAIN(LaunchTest)
#include "tst_launch.moc"
