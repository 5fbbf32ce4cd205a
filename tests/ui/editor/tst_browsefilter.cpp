/*
 * Tests that a file chooser offers programs by their execute permission, which a name pattern
 * cannot express. One temporary folder is filled once, before the tests, with a program, a link to
 * it, plain files, a folder and a broken link; the tests then just read it. The filter is tried in
 * three layers: its yes or no on a single path, as a proxy over a file system model, and inside a
 * prepared dialog, where the chosen file type switches it on and off. The last test checks that
 * ordinary name patterns leave it inactive.
 */
#include "platform/gui/Dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// The Browse dialog's program entry: where programs have no extension, it lists the files the user may
// run and the folders to walk into, and nothing else; "All files" lists everything.
class TestBrowseFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptsProgramsAndFolders_data();
    void acceptsProgramsAndFolders();
    void filtersAFileSystemModel();
    void dialogListsProgramsUntilAllFilesIsChosen();
    void filtersWithoutTheProgramEntryAreNamePatterns();

private:
    // Stops at the first step that fails and returns false. The permissions are set last and
    // explicitly, because the mode of a newly created file depends on the process's umask.
    static bool writeFile(const QString& path, QFileDevice::Permissions permissions)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\nexit 0\n") > 0 &&
               file.setPermissions(permissions);
    }
    // The names that a view over model shows under parent, sorted.
    static QStringList namesUnder(const QAbstractItemModel* model, const QModelIndex& parent)
    {
        QStringList names;
        // rowCount() counts the rows the model has loaded so far. A file system model fills in the
        // background, so callers poll with the QTRY_ macros before they rely on the result.
        for (int row = 0; row < model->rowCount(parent); ++row)
            names << model->index(row, 0, parent).data().toString();
        std::sort(names.begin(), names.end());
        return names;
    }

    // Extra names do not matter: a model may also list the broken link, which m_everything leaves
    // out.
    static bool containsAll(const QStringList& names, const QStringList& wanted)
    {
        return std::all_of(wanted.begin(), wanted.end(), [&names](const QString& n) { return names.contains(n); });
    }

    QTemporaryDir m_dir;
    const QStringList m_everything{QStringLiteral("link-to-program"), QStringLiteral("notes.txt"),
                                   QStringLiteral("program"), QStringLiteral("script.sh"), QStringLiteral("tools")};
    // Compared for equality with the sorted result of namesUnder(), so the entries must stay in
    // sorted order.
    const QStringList m_programs{QStringLiteral("link-to-program"), QStringLiteral("program"), QStringLiteral("tools")};
};

void TestBrowseFilter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const auto exec = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto plain =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("program")), exec));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("notes.txt")), plain));
    // A script that its owner has not made executable cannot be started by its name.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("script.sh")), plain));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("tools")));
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("program")), m_dir.filePath(QStringLiteral("link-to-program"))));
    // A link whose target is gone leads nowhere: hidden as well (and not named in the lists above).
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone")), m_dir.filePath(QStringLiteral("broken-link"))));
}

void TestBrowseFilter::acceptsProgramsAndFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("executable file") << QStringLiteral("program") << true;
    QTest::newRow("link to an executable file") << QStringLiteral("link-to-program") << true;
    QTest::newRow("folder") << QStringLiteral("tools") << true;
    QTest::newRow("plain file") << QStringLiteral("notes.txt") << false;
    QTest::newRow("script without execute permission") << QStringLiteral("script.sh") << false;
    QTest::newRow("broken link") << QStringLiteral("broken-link") << false;
}

void TestBrowseFilter::acceptsProgramsAndFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // QFileInfo follows a link for its permissions, so link-to-program is judged by program, while
    // broken-link has no target that could be run.
    QCOMPARE(ProgramFileFilter::accepts(QFileInfo(m_dir.filePath(name))), accepted);
}

void TestBrowseFilter::filtersAFileSystemModel()
{
    QFileSystemModel files;
    // Setting the root path starts the loading and returns the folder's index at once, before its
    // rows are there.
    const QModelIndex root = files.setRootPath(m_dir.path());
    ProgramFileFilter filter;
    filter.setSourceModel(&files);
    QTRY_VERIFY(containsAll(namesUnder(&files, root), m_everything));
    // What the model itself lists serves as the yardstick for the inactive filter, so the test
    // need not assume whether the broken link is in it.
    const QStringList listed = namesUnder(&files, root);
    const QModelIndex shown = filter.mapFromSource(root);
    QVERIFY(shown.isValid());
    QVERIFY(filter.isActive());
    QCOMPARE(namesUnder(&filter, shown), m_programs);
    filter.setActive(false);
    // root is mapped again after each switch, because a proxy's index may not outlive a change of
    // its filter.
    QCOMPARE(namesUnder(&filter, filter.mapFromSource(root)), listed);
    filter.setActive(true);
    QCOMPARE(namesUnder(&filter, filter.mapFromSource(root)), m_programs);
}

void TestBrowseFilter::dialogListsProgramsUntilAllFilesIsChosen()
{
    const QStringList filters{FileDialog::programsFilter(), QStringLiteral("All files (*)")};
    // The part before the first space is the label without its pattern, the same text the type box
    // shows below.
    QCOMPARE(filters.first().section(QLatin1Char(' '), 0, 0), QStringLiteral("Applications"));
    QFileDialog dialog(nullptr, QStringLiteral("Select Application to run"), m_dir.path());
    QtFileDialog::prepare(dialog, filters);
    // The filter is the dialog's own list, so the platform's dialog (which would ignore it) is not used.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.nameFilters(), filters);
    // The patterns say nothing to the user here: the list shows the entries' names.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(0), QStringLiteral("Applications"));
    QCOMPARE(types->itemText(1), QStringLiteral("All files"));
    QCOMPARE(types->currentIndex(), 0);
    auto* filter = qobject_cast<ProgramFileFilter*>(dialog.proxyModel());
    QVERIFY(filter);
    QVERIFY(filter->isActive());

    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(view);
    QTRY_COMPARE(namesUnder(view->model(), view->rootIndex()), m_programs);
    // In the file list's own order: folders first.
    QTRY_COMPARE(view->model()->index(0, 0, view->rootIndex()).data().toString(), QStringLiteral("tools"));

    // The user picks "All files": everything is listed.
    dialog.selectNameFilter(filters.at(1));
    // selectNameFilter() sets the choice without sending filterSelected, which follows a user's
    // pick, so the test sends the signal itself.
    emit dialog.filterSelected(filters.at(1));
    QVERIFY(!filter->isActive());
    QTRY_VERIFY(containsAll(namesUnder(view->model(), view->rootIndex()), m_everything));
    // And back.
    dialog.selectNameFilter(filters.first());
    emit dialog.filterSelected(filters.first());
    QVERIFY(filter->isActive());
    QTRY_COMPARE(namesUnder(view->model(), view->rootIndex()), m_programs);
}

void TestBrowseFilter::filtersWithoutTheProgramEntryAreNamePatterns()
{
    const QStringList filters{QStringLiteral("Applications (*.exe *.com *.bat *.pif)"),
                              QStringLiteral("All files (*)")};
    QFileDialog dialog(nullptr, QStringLiteral("Select Application to run"), m_dir.path());
    QtFileDialog::prepare(dialog, filters);
    QCOMPARE(dialog.nameFilters(), filters);
    QCOMPARE(dialog.selectedNameFilter(), filters.first());
    auto* filter = qobject_cast<ProgramFileFilter*>(dialog.proxyModel());
    // Either outcome will do: no such proxy in the dialog at all, or one that is switched off and
    // lets everything through.
    QVERIFY(!filter || !filter->isActive());
}

QTEST_MAIN(TestBrowseFilter)
#include "tst_browsefilter.moc"
