#pragma once

#include "engine/Views.h"
#include "ui/editor/EditorServices.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Clock;
class FileDialog;
class HelpSystem;
class MessageBox;
class SettingsStore;
class frmSchedItem;

// Owns the editor window: creates frmSchedItem, hidden and with its creation steps, on the first use of
// any member, and discards it when the user closes it, so that the next use creates it afresh.
// Until something needs its controls (Schedules, the display time, the navigator), the hidden window exists
// only as what can be seen of it: hidden, and its option box with the value put into it. The widgets and the
// navigator's database connection are built on that first need, so that the clock starts and idles without
// them; what the box's change reaction writes is written all the same.
class EditorOwner : public QObject, public EditorView
{
    Q_OBJECT

public:
    EditorOwner(QString databasePath, SettingsStore& settings, MessageBox& messages, FileDialog& files,
                HelpSystem& help, const Clock& clock, const ScreenInfo& screen, QObject* parent = nullptr);
    ~EditorOwner() override;

    // The window, created when it does not exist.
    frmSchedItem* window();
    bool exists() const { return m_pending || !m_window.isNull(); }
    // Whether the window's widgets have been built.
    bool built() const { return !m_window.isNull(); }

    // chkAlwaysOnTop's value: 1 ticked, 0 clear. Putting in a value that differs from the box's runs its
    // change reaction, which writes the setting.
    void setAlwaysOnTopValue(int value);
    int alwaysOnTopValue();

    // The Schedules command: the editor on its first row with its position caption, shown, not modal. A
    // table that cannot be opened (now either) is told of once, with the file and the reason.
    void openSchedules();
    // The editor on the row with this rowid (the All Items list's choice), or on the row at position when that
    // row has gone meanwhile: shown as Schedules shows it, with what was pending saved or dropped first.
    void openSchedulesAt(qint64 rowId, qint64 position);
    // The program ends through the system: the open editor saves what it can without a question.
    void saveOnUnload();
    // The schedule file changed on the disk: an editor that has it open follows a replacement or a removal.
    void scheduleFileChanged();

    // EditorView
    bool isVisible() override;
    qint64 navigatorAbsolutePosition() override;
    qint64 navigatorRecordCount() override;
    void setNavigatorCaption(const QString& caption) override;
    QString displayTimeText() override;

signals:
    void windowCreated(frmSchedItem* window);
    // The window has been closed and is on its way out; the next use creates a new one.
    void windowDiscarded();
    // The editor wrote a row to the table or deleted one (Save, Delete, a move that saved).
    void schedulesStored();
    // The user asked the editor for the All Items list.
    void allItemsRequested();

private:
    void discard();
    // Makes the window exist; true when it is built, false while it exists only as its hidden state.
    bool ensureExists();
    bool storedOnTop() const;
    // Shows the built window as the Schedules command does, with the navigator's position caption.
    void showWindow(frmSchedItem* w);

    QString m_databasePath;
    EditorServices m_services;
    QPointer<frmSchedItem> m_window;
    // The window exists, hidden, and has not been built yet; the value of its box.
    bool m_pending = false;
    bool m_pendingOnTop = true;
};
