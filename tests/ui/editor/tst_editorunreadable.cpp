#include "data/ProgramInfo.h"
#include "support/ClockTestFixtures.h"
#include "support/EditorFixtures.h"
#include "ui/clock/Application.h"
#include "ui/editor/EditorOwner.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/frmSchedItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace EditorFixtures;

// A schedule file that is no database at all: the editor says so when the user turns to it, once, naming the
// file and the reason; it never says it while nobody looks, never changes the file, and works as soon as the
// file can be read again.
class TestEditorUnreadable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hiddenCreationSaysNothing();
    void openingTheEditorSaysSoOnce();
    void recordCommandSaysSoOncePerShowing_data();
    void recordCommandSaysSoOncePerShowing();
    void repairedFileIsOpenedByTheNextCommand_data();
    void repairedFileIsOpenedByTheNextCommand();
    void startUpSaysItOnce();
    void reasonInPlainWords_data();
    void reasonInPlainWords();

private:
    QStringList texts() const { return m_bed->m_messages.texts(); }
    void click(const char* name)
    {
        auto* b = m_bed->owner().window()->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(b, name);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
        QCoreApplication::processEvents();
    }
    void command(const QString& name)
    {
        if (name == QLatin1String("Save"))
            m_bed->owner().window()->Data1()->Update();
        else
            click(name.toLatin1().constData());
    }
    // The one box that tells of the file: the program's caption, the file by its name, the reason in words.
    void checkTold(const RecordingMessageBox::Shown& shown)
    {
        QCOMPARE(shown.caption, ProgramInfo::title());
        QVERIFY2(shown.text.contains(QDir::toNativeSeparators(m_bed->databasePath())), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(QStringLiteral("not a database")), qPrintable(shown.text));
        QVERIFY2(!shown.text.contains(QStringLiteral("Unable to")), qPrintable(shown.text));
        QVERIFY2(!shown.text.contains(QStringLiteral("statement")), qPrintable(shown.text));
    }
    void checkFileUntouched()
    {
        QCOMPARE(fileBytes(m_bed->databasePath()), m_bytes);
        // Nothing beside it either: no journal, no copy, no renamed file.
        QCOMPARE(QDir(m_bed->m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("TWell.mdb")),
                 QStringList{QStringLiteral("TWell.mdb")});
    }

    std::unique_ptr<EditorBed> m_bed;
    QByteArray m_bytes;
};

void TestEditorUnreadable::initTestCase()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Twips::setDpiForTesting(96);
}

void TestEditorUnreadable::init()
{
    m_bed = std::make_unique<EditorBed>();
    QVERIFY(m_bed->isValid());
    m_bytes = writeUnreadableFile(m_bed->databasePath());
    QVERIFY(!m_bytes.isEmpty());
}

void TestEditorUnreadable::cleanup()
{
    m_bed.reset();
}

void TestEditorUnreadable::hiddenCreationSaysNothing()
{
    frmSchedItem* w = m_bed->owner().window();
    QVERIFY(!w->isVisible());
    // What the clock's tick asks of the hidden editor says nothing either.
    EditorView& view = m_bed->owner();
    QCOMPARE(view.navigatorRecordCount(), 0);
    QCOMPARE(view.navigatorAbsolutePosition(), -1);
    QVERIFY(!view.isVisible());
    QCOMPARE(texts(), QStringList());
    // The reason is kept for when the user turns to the editor.
    QVERIFY2(w->Data1()->openProblem().contains(QStringLiteral("not a database")),
             qPrintable(w->Data1()->openProblem()));
    checkFileUntouched();
}

void TestEditorUnreadable::openingTheEditorSaysSoOnce()
{
    m_bed->owner().window();
    QCOMPARE(texts(), QStringList());
    m_bed->owner().openSchedules();
    frmSchedItem* w = m_bed->owner().window();
    QVERIFY(w->isVisible());
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    checkTold(m_bed->m_messages.m_shown.first());
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("0/0"));

    // The user has been told: the commands of the same showing do not say it again, and do nothing.
    for (const char* name : {"butAdd", "MoveNext", "butDelete", "MoveFirst"})
        click(name);
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    QVERIFY(!w->NewFlag());
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("butAdd"))->text(), QStringLiteral("Add"));

    // Asking for the editor again is another showing; so is one after closing it.
    m_bed->owner().openSchedules();
    QCOMPARE(m_bed->m_messages.m_shown.size(), 2);
    w->close();
    flushDeletes();
    QVERIFY(!m_bed->owner().exists());
    m_bed->owner().openSchedules();
    QCOMPARE(m_bed->m_messages.m_shown.size(), 3);
    checkTold(m_bed->m_messages.m_shown.last());
    checkFileUntouched();
}

void TestEditorUnreadable::recordCommandSaysSoOncePerShowing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Add") << QStringLiteral("butAdd");
    QTest::newRow("Delete") << QStringLiteral("butDelete");
    QTest::newRow("Save") << QStringLiteral("Save");
    QTest::newRow("first row") << QStringLiteral("MoveFirst");
    QTest::newRow("previous row") << QStringLiteral("MovePrevious");
    QTest::newRow("next row") << QStringLiteral("MoveNext");
    QTest::newRow("last row") << QStringLiteral("MoveLast");
}

void TestEditorUnreadable::recordCommandSaysSoOncePerShowing()
{
    QFETCH(QString, command);
    frmSchedItem* w = m_bed->shownWindow();
    QCOMPARE(texts(), QStringList());
    this->command(command);
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    checkTold(m_bed->m_messages.m_shown.first());
    QVERIFY(!w->NewFlag());
    this->command(command);
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);

    // Hidden and shown again, the window tells it once more.
    w->hide();
    m_bed->shownWindow();
    this->command(command);
    QCOMPARE(m_bed->m_messages.m_shown.size(), 2);
    checkTold(m_bed->m_messages.m_shown.last());
    checkFileUntouched();
}

void TestEditorUnreadable::repairedFileIsOpenedByTheNextCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Add") << QStringLiteral("butAdd");
    QTest::newRow("Schedules") << QStringLiteral("Schedules");
    QTest::newRow("next row") << QStringLiteral("MoveNext");
    QTest::newRow("Delete") << QStringLiteral("butDelete");
}

void TestEditorUnreadable::repairedFileIsOpenedByTheNextCommand()
{
    QFETCH(QString, command);
    frmSchedItem* w = m_bed->owner().window();
    QCOMPARE(texts(), QStringList());
    // The user puts a good file in its place (from a backup, say) while the editor stands.
    QVERIFY(QFile::remove(m_bed->databasePath()));
    QVERIFY(writeScheduleFile(m_bed->databasePath(),
                              {messageRow(QStringLiteral("one"), QStringLiteral("05-Jan-1997 09:30 AM")),
                               messageRow(QStringLiteral("two"), QStringLiteral("06-Jan-1997 09:30 AM")),
                               messageRow(QStringLiteral("three"), QStringLiteral("07-Jan-1997 09:30 AM"))}));
    auto* txtMsg = w->findChild<QLineEdit*>(QStringLiteral("txtMsg"));
    QVERIFY(txtMsg);
    if (command == QLatin1String("Schedules")) {
        m_bed->owner().openSchedules();
        QCOMPARE(w->Data1()->Caption(), QStringLiteral("1/3"));
        QCOMPARE(txtMsg->text(), QStringLiteral("one"));
    } else {
        m_bed->shownWindow();
        this->command(command);
    }
    QCOMPARE(texts(), QStringList());
    QVERIFY(w->Data1()->openProblem().isEmpty());
    QVERIFY(txtMsg->isEnabled());
    if (command == QLatin1String("MoveNext") || command == QLatin1String("butDelete")) {
        // The user has not seen the row that the command would act on: the editor shows the first row
        // and does no more, and above all deletes nothing unseen.
        QCOMPARE(w->Data1()->AbsolutePosition(), 0);
        QCOMPARE(txtMsg->text(), QStringLiteral("one"));
        QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 3);
        // The next click works as ever.
        click(command.toLatin1().constData());
        QCOMPARE(texts(), QStringList());
        if (command == QLatin1String("MoveNext")) {
            QCOMPARE(w->Data1()->AbsolutePosition(), 1);
            QCOMPARE(txtMsg->text(), QStringLiteral("two"));
        } else {
            const auto rows = readScheduleFile(m_bed->databasePath());
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.first()[2].toString(), QStringLiteral("two"));
        }
    } else if (command == QLatin1String("butAdd")) {
        QVERIFY(w->NewFlag());
        txtMsg->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(txtMsg, QStringLiteral("Dentist"));
        auto* start = w->findChild<QLineEdit*>(QStringLiteral("txtDate1st"));
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(start, QStringLiteral("08-Jan-1997 09:30 AM"));
        click("butAdd");
        QCOMPARE(texts(), QStringList());
        const auto rows = readScheduleFile(m_bed->databasePath());
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.last()[2].toString(), QStringLiteral("Dentist"));
    }
}

// The whole program started on the unreadable file: the loader's box is the only one, the program runs on,
// and the editor says it when the user opens it.
void TestEditorUnreadable::startUpSaysItOnce()
{
    ClockTestFixtures::ProgramBed f;
    const QByteArray bytes = writeUnreadableFile(f.databasePath);
    QVERIFY(!bytes.isEmpty());
    f.create();
    QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
    f.application->clockWindow().stopTimer1();
    for (int i = 0; i < 4; ++i) {
        f.tick();
        f.clock.advanceSeconds(0.5);
    }
    QVERIFY(f.application->editor().exists());
    QCOMPARE(f.messages.m_shown.size(), 1);
    QVERIFY2(f.messages.m_shown.first().text.contains(QDir::toNativeSeparators(f.databasePath)),
             qPrintable(f.messages.m_shown.first().text));

    f.application->editor().openSchedules();
    QCOMPARE(f.messages.m_shown.size(), 2);
    const QString told = f.messages.m_shown.last().text;
    QCOMPARE(f.messages.m_shown.last().caption, ProgramInfo::title());
    QVERIFY2(told.contains(QDir::toNativeSeparators(f.databasePath)), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("not a database")) && !told.contains(QStringLiteral("Unable to")),
             qPrintable(told));
    QCOMPARE(fileBytes(f.databasePath), bytes);
}

void TestEditorUnreadable::reasonInPlainWords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("random bytes") << QStringLiteral("bytes") << QStringLiteral("the file is not a database");
    QTest::newRow("a database without the table")
        << QStringLiteral("other table") << QStringLiteral("the file holds no table Schedules");
    QTest::newRow("a folder of that name") << QStringLiteral("folder") << QStringLiteral("it is not a file");
}

void TestEditorUnreadable::reasonInPlainWords()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_bed->databasePath();
    if (kind != QLatin1String("bytes"))
        QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("other table")) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-table"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery create(db);
            QVERIFY(create.exec(QStringLiteral("CREATE TABLE Notes (Text TEXT)")));
            create.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-table"));
    }
    const QByteArray before = fileBytes(path);
    m_bed->owner().window();
    QCOMPARE(texts(), QStringList());
    m_bed->owner().openSchedules();
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    const RecordingMessageBox::Shown& shown = m_bed->m_messages.m_shown.first();
    QCOMPARE(shown.caption, ProgramInfo::title());
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(path)), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
    QVERIFY2(!shown.text.contains(QStringLiteral("Unable to")), qPrintable(shown.text));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QFileInfo(path).isDir(), kind == QLatin1String("folder"));
}

QTEST_MAIN(TestEditorUnreadable)
#include "tst_editorunreadable.moc"
