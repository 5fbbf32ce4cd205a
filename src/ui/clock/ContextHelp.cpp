#include "ui/clock/ContextHelp.h"

#include "platform/gui/HelpSystem.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWhatsThis>
#include <QWidget>

namespace {
std::optional<int> ownTopic(const QObject* object)
{
    bool ok = false;
    const int topic = object->property("helpTopic").toInt(&ok);
    if (ok && topic > 0)
        return topic;
    return std::nullopt;
}
} // namespace

ContextHelp::ContextHelp(HelpSystem& help, QObject* parent) : QObject(parent), m_help(help) {}

ContextHelp::~ContextHelp()
{
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

void ContextHelp::install()
{
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

std::optional<ContextHelp::Found> ContextHelp::topicFor(const QWidget* w)
{
    for (const QWidget* at = w; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        if (const auto topic = ownTopic(at))
            return Found{*topic, at};
    }
    return std::nullopt;
}

std::optional<int> ContextHelp::topicForMenu(const QMenu* menu)
{
    if (const QAction* action = menu->activeAction()) {
        if (const auto topic = ownTopic(action))
            return topic;
    }
    return ownTopic(menu);
}

bool ContextHelp::helpFor(QWidget* w)
{
    if (!w)
        return false;
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        const auto topic = topicForMenu(menu);
        if (!topic)
            return false;
        // The menu holds the keyboard and mouse; close it so the help window can be used.
        menu->close();
        m_help.showTopic(*topic);
        return true;
    }
    const auto found = topicFor(w);
    if (!found)
        return false;
    if (found->carrier->isWindow()) {
        m_help.showTopic(found->topic);
    } else {
        const QWidget* control = found->carrier;
        m_help.showPopup(found->topic, control->mapToGlobal(QPoint(0, control->height())));
    }
    return true;
}

bool ContextHelp::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // An open pop-up menu takes the key whichever widget had the focus.
            QWidget* target = QApplication::activePopupWidget();
            if (!qobject_cast<QMenu*>(target))
                target = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
            if (helpFor(target))
                return true;
        }
        break;
    }
    case QEvent::QueryWhatsThis:
        // Controls with a topic take part in the help button's mode without a text of their own.
        if (topicFor(widget)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::WhatsThis:
        if (const auto found = topicFor(widget)) {
            m_help.showPopup(found->topic, static_cast<QHelpEvent*>(event)->globalPos());
            // Accepted, so that no parent shows its topic too. The help button's mode is then left to us; end
            // it once the toolkit's handling of this click is over.
            event->accept();
            QMetaObject::invokeMethod(
                this,
                [] {
                    if (QWhatsThis::inWhatsThisMode())
                        QWhatsThis::leaveWhatsThisMode();
                },
                Qt::QueuedConnection);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
