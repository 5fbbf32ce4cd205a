#include "ui/editor/EditorOwner.h"

#include "data/Settings.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/frmSchedItem.h"

#include <QCheckBox>
#include <QLineEdit>

EditorOwner::EditorOwner(QString databasePath, SettingsStore& settings, MessageBox& messages, FileDialog& files,
                         HelpSystem& help, const Clock& clock, const ScreenInfo& screen, QObject* parent)
    : QObject(parent),
      m_databasePath(std::move(databasePath)), m_services{settings, messages, files, help, clock, screen}
{
}

EditorOwner::~EditorOwner()
{
    // The program is ending: nothing of the window is saved any more.
    delete m_window.data();
}

frmSchedItem* EditorOwner::window()
{
    if (!m_window) {
        m_window = new frmSchedItem(m_databasePath, m_services);
        m_pending = false;
        connect(m_window.data(), &frmSchedItem::discarded, this, &EditorOwner::discard);
        connect(m_window->Data1(), &RecordNavigator::Stored, this, &EditorOwner::schedulesStored);
        connect(m_window.data(), &frmSchedItem::allItemsRequested, this, &EditorOwner::allItemsRequested);
        // A window created again shows the stored option, not its design tick: the box always tells what the
        // next start will do. Putting in the value it already has runs nothing.
        m_window->chkAlwaysOnTop()->setCheckState(storedOnTop() ? Qt::Checked : Qt::Unchecked);
        emit windowCreated(m_window.data());
    }
    return m_window.data();
}

bool EditorOwner::storedOnTop() const
{
    return m_services.settings.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("1")) !=
           QLatin1String("0");
}

bool EditorOwner::ensureExists()
{
    if (m_window)
        return true;
    if (!m_pending) {
        // The creation steps that can be seen without the window: the box takes the stored option, and a
        // cleared box writes it back as the window's own box would.
        m_pending = true;
        m_pendingOnTop = storedOnTop();
        if (!m_pendingOnTop)
            writeAlwaysOnTop(m_services.settings, false);
    }
    return false;
}

void EditorOwner::discard()
{
    frmSchedItem* old = m_window.data();
    m_window = nullptr;
    m_pending = false;
    if (old) {
        old->hide();
        old->deleteLater();
    }
    emit windowDiscarded();
}

void EditorOwner::setAlwaysOnTopValue(int value)
{
    if (ensureExists()) {
        window()->chkAlwaysOnTop()->setCheckState(value != 0 ? Qt::Checked : Qt::Unchecked);
        return;
    }
    // The box's change reaction, as the window would run it: only a value that differs writes the setting.
    if ((value != 0) != m_pendingOnTop) {
        m_pendingOnTop = value != 0;
        writeAlwaysOnTop(m_services.settings, m_pendingOnTop);
    }
}

int EditorOwner::alwaysOnTopValue()
{
    if (!ensureExists())
        return m_pendingOnTop ? 1 : 0;
    return window()->chkAlwaysOnTop()->checkState() == Qt::Checked ? 1 : 0;
}

void EditorOwner::openSchedules()
{
    frmSchedItem* w = window();
    RecordNavigator* data = w->Data1();
    // The user asks for the editor: a table that could not be opened is tried again, and told of when it
    // still cannot be (the hidden window made at start-up has said nothing).
    data->beginShowing();
    // The moves save or drop a pending row as any move does; a refused save leaves the row where it is.
    if (data->ensureOpen() && data->MoveLast())
        data->MoveFirst();
    showWindow(w);
}

void EditorOwner::openSchedulesAt(qint64 rowId, qint64 position)
{
    frmSchedItem* w = window();
    RecordNavigator* data = w->Data1();
    data->beginShowing();
    if (data->ensureOpen())
        data->MoveToRowId(rowId, position);
    showWindow(w);
}

void EditorOwner::showWindow(frmSchedItem* w)
{
    RecordNavigator* data = w->Data1();
    data->setCaption(QStringLiteral("%1/%2").arg(data->AbsolutePosition() + 1).arg(data->RecordCount()));
    // A window the user minimised comes back too: chosen again, it is wanted on the screen.
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
    w->startOnEmptyTable();
}

void EditorOwner::saveOnUnload()
{
    if (m_window)
        m_window->saveOnUnload();
}

bool EditorOwner::isVisible()
{
    // A window not yet built has never been shown.
    return ensureExists() && m_window->isVisible();
}

qint64 EditorOwner::navigatorAbsolutePosition()
{
    return window()->Data1()->AbsolutePosition();
}

qint64 EditorOwner::navigatorRecordCount()
{
    return window()->Data1()->RecordCount();
}

void EditorOwner::setNavigatorCaption(const QString& caption)
{
    window()->Data1()->setCaption(caption);
}

QString EditorOwner::displayTimeText()
{
    return window()->txtDisplayTime()->text();
}

void EditorOwner::scheduleFileChanged()
{
    if (built())
        m_window->Data1()->followReplacedFile();
}
