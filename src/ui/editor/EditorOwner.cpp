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
        connect(m_window.data(), &frmSchedItem::discarded, this, &EditorOwner::discard);
        connect(m_window->Data1(), &RecordNavigator::Stored, this, &EditorOwner::schedulesStored);
        // A window created again shows the stored option, not its design tick: the box always tells what the
        // next start will do. Putting in the value it already has runs nothing.
        const bool onTop = m_services.settings.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"),
                                                    QStringLiteral("1")) != QLatin1String("0");
        m_window->chkAlwaysOnTop()->setCheckState(onTop ? Qt::Checked : Qt::Unchecked);
        emit windowCreated(m_window.data());
    }
    return m_window.data();
}

void EditorOwner::discard()
{
    frmSchedItem* old = m_window.data();
    m_window = nullptr;
    if (old) {
        old->hide();
        old->deleteLater();
    }
    emit windowDiscarded();
}

void EditorOwner::setAlwaysOnTopValue(int value)
{
    window()->chkAlwaysOnTop()->setCheckState(value != 0 ? Qt::Checked : Qt::Unchecked);
}

int EditorOwner::alwaysOnTopValue()
{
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
    return window()->isVisible();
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
