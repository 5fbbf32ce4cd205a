#pragma once

#include "data/MessageBox.h"
#include "data/Settings.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/HelpSystem.h"
#include "platform/gui/Twips.h"
#include "support/EditorFileFixtures.h"
#include "support/FixedScreen.h"
#include "support/RecordingHelp.h"
#include "support/RecordingMessageBox.h"
#include "time/Clock.h"
#include "ui/editor/EditorOwner.h"
#include "ui/editor/frmSchedItem.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// Fakes and a test bed for the schedule editor: a file dialog that answers from a script, a schedule file in a
// temporary folder and a separate connection to look at it (the recording message box and help system).
namespace EditorFixtures {

class ScriptedFileDialog : public FileDialog
{
public:
    struct Call
    {
        QString title;
        QString folder;
        QStringList filters;
    };
    std::optional<QString> getOpenFileName(QWidget*, const QString& title, const QString& folder,
                                           const QStringList& filters) override
    {
        m_calls.append({title, folder, filters});
        if (m_answers.isEmpty())
            return std::nullopt;
        return m_answers.takeFirst();
    }
    QList<std::optional<QString>> m_answers;
    QList<Call> m_calls;
};

// Everything an editor needs, pointed at a temporary folder: the clock stands at 5 January 1997 10:00.
class EditorBed
{
public:
    EditorBed();
    ~EditorBed();
    bool isValid() const { return m_dir.isValid(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("TWell.mdb")); }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("TWell.ini")); }
    EditorOwner& owner();
    // The window, shown and active, so that focus moves work offscreen.
    frmSchedItem* shownWindow();

    QTemporaryDir m_dir;
    ManualClock m_clock;
    FixedScreen m_screen{12000, 9000};
    RecordingMessageBox m_messages;
    RecordingHelp m_help;
    ScriptedFileDialog m_files;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<EditorOwner> m_owner;
};

// Deletes the windows that deleteLater left behind.
void flushDeletes();

// A test class of the editor: the British locale at 96 DPI, and before every case a fresh EditorBed whose schedule
// file holds initialRows(), discarded after the case.
class EditorTestCase : public QObject
{
    Q_OBJECT

protected:
    virtual QList<RowValues> initialRows() const = 0;
    frmSchedItem* shown() { return m_bed->shownWindow(); }
    // A control of the window (created when needed) by its name.
    template <typename T> T* child(const char* name)
    {
        T* w = m_bed->owner().window()->findChild<T*>(QLatin1String(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }

    std::unique_ptr<EditorBed> m_bed;

private slots:
    void initTestCase();
    void init();
    void cleanup();
};

} // namespace EditorFixtures
