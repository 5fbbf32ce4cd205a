#include "support/EditorFixtures.h"
#include "ui/editor/RecordNavigator.h"

#include <QLineEdit>
#include <QTest>
#include <cstdio>

using namespace EditorFixtures;

// Another program replaces the schedule file while the editor has it open (a synced copy moved into its place)
// or removes it. The editor lets go of the old file and works on the one that stands under the name, keeping the
// change the user is typing where the new file holds the row as it was, and saying plainly when it cannot; a
// save it could not follow names the real reason, never "attempt to write a readonly database".
class TestEditorReplacedFile : public EditorTestCase
{
    Q_OBJECT

protected:
    QList<RowValues> initialRows() const override
    {
        return {messageRow(QStringLiteral("first"), QStringLiteral("05-Jan-1997 11:00 AM")),
                messageRow(QStringLiteral("second"), QStringLiteral("05-Jan-1997 12:00 PM"))};
    }

    // Moves a new file with rows into the place of the schedule file, as a sync tool does.
    bool replaceWith(const QList<RowValues>& rows)
    {
        const QString other = m_bed->m_dir.filePath(QStringLiteral("synced.mdb"));
        if (!writeScheduleFile(other, rows))
            return false;
        return std::rename(QFile::encodeName(other).constData(),
                           QFile::encodeName(m_bed->databasePath()).constData()) == 0;
    }

private slots:
    void followsTheFileOnTheDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("storedAfterSave");
        // The synced copy holds the same rows and one more: the change goes into the new file.
        QTest::newRow("same rows, typing")
            << "same rows" << true << "first, changed" << QString() << QStringList{"first, changed", "second", "third"};
        QTest::newRow("same rows, not typing")
            << "same rows" << false << "first" << QString() << QStringList{"first", "second", "third"};
        // The row the user was changing is not in the new file as it was: the change is not made on another row.
        QTest::newRow("other rows, typing") << "other rows" << true << "elsewhere"
                                            << "does not hold that row" << QStringList{"elsewhere"};
        QTest::newRow("other rows, not typing")
            << "other rows" << false << "elsewhere" << QString() << QStringList{"elsewhere"};
        // The typed text stays in sight, in controls that take no more input.
        QTest::newRow("removed, typing") << "removed" << true << "first, changed"
                                         << "removed" << QStringList();
    }
    void followsTheFileOnTheDisk()
    {
        QFETCH(QString, change);
        QFETCH(bool, typing);
        QFETCH(QString, shownAfter);
        QFETCH(QString, told);
        QFETCH(QStringList, storedAfterSave);
        frmSchedItem* window = shown();
        auto* message = child<QLineEdit>("txtMsg");
        QCOMPARE(message->text(), QStringLiteral("first"));
        if (typing)
            message->setText(QStringLiteral("first, changed"));

        if (change == QLatin1String("same rows")) {
            QList<RowValues> rows = initialRows();
            rows << messageRow(QStringLiteral("third"), QStringLiteral("05-Jan-1997 01:00 PM"));
            QVERIFY(replaceWith(rows));
        } else if (change == QLatin1String("other rows")) {
            QVERIFY(replaceWith({messageRow(QStringLiteral("elsewhere"), QStringLiteral("06-Jan-1997 09:00 AM"))}));
        } else {
            QVERIFY(QFile::remove(m_bed->databasePath()));
        }
        m_bed->owner().scheduleFileChanged();

        QCOMPARE(message->text(), shownAfter);
        if (told.isEmpty()) {
            QVERIFY(m_bed->m_messages.m_shown.isEmpty());
        } else {
            QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
            QCOMPARE(m_bed->m_messages.m_posted, 1);
            const QString text = m_bed->m_messages.m_shown[0].text;
            QVERIFY2(text.contains(told), qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(m_bed->databasePath())), qPrintable(text));
        }
        if (change == QLatin1String("removed")) {
            // Nothing is made where the other program removed the file, and the editor holds nothing open.
            QVERIFY(!QFile::exists(m_bed->databasePath()));
            QVERIFY(!window->Data1()->recordset().isOpen());
            QVERIFY(!message->isEnabled());
            return;
        }
        QVERIFY(window->Data1()->Update());
        QStringList stored;
        for (const RowValues& row : readScheduleFile(m_bed->databasePath()))
            stored << row.value(2).toString();
        QCOMPARE(stored, storedAfterSave);
    }

    // A save into a file that was replaced before anything told the editor: the box says what happened.
    void saveIntoAReplacedFileSaysWhy()
    {
        frmSchedItem* window = shown();
        child<QLineEdit>("txtMsg")->setText(QStringLiteral("first, changed"));
        QVERIFY(replaceWith(initialRows()));
        QVERIFY(!window->Data1()->Update());
        QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
        const QString text = m_bed->m_messages.m_shown[0].text;
        QVERIFY2(text.contains(QLatin1String("another program has replaced the file")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("readonly")), qPrintable(text));
    }
};

QTEST_MAIN(TestEditorReplacedFile)
#include "tst_editorreplacedfile.moc"
