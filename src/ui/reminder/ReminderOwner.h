#pragma once

#include "engine/Views.h"
#include "platform/DesktopNotice.h"
#include "ui/reminder/frmMsgOut.h"

#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWindow;

// Owns the one reminder window: creates frmMsgOut on first use of any member, hidden and fresh, and destroys
// it on discard, so that each use after a discard starts from the window's creation steps again. OK (and a
// close from the window manager) discards through here as well.
class ReminderOwner final : public ReminderView
{
public:
    explicit ReminderOwner(const ScreenInfo& screen);
    ~ReminderOwner() override;
    ReminderOwner(const ReminderOwner&) = delete;
    ReminderOwner& operator=(const ReminderOwner&) = delete;

    // The window, created when there is none.
    frmMsgOut* window();
    bool exists() const;
    // What the user did to the shown batch: OK (the button, Enter, Escape, Space, or a close), or Snooze with its
    // minutes. Told before the window is discarded.
    enum class UserAction
    {
        Ok,
        Snooze
    };
    void setUserActionListener(std::function<void(UserAction, int minutes)> listener)
    {
        m_listener = std::move(listener);
    }
    // The Snooze button's own interval, for this window and every later one.
    void setSnoozeMinutes(int minutes);
    // The desktop notification that shows each batch beside the window ("Notify" = "Both"); none: the window
    // alone. Its actions answer the window as its buttons do, and it closes with the window.
    void setNotice(DesktopNotice* notice);
    // The shown batch answered from outside the window, as its OK or Snooze button answers it (Snooze with the
    // button's own interval). Nothing when no batch is shown.
    void answer(UserAction action);
    // The open batch as plain text (addPlainLine), since the window was last discarded.
    const QStringList& plainLines() const { return m_plainLines; }

    // The frame the window manager gives a reminder window, once it has told it or shown one.
    std::optional<QMargins> knownFrame();

    double left() override;
    double top() override;
    double width() override;
    double height() override;
    void setLeft(double twips) override;
    void setTop(double twips) override;

    bool isVisible() override;
    void discard() override;
    void show() override;
    void setCaption(const QString& caption) override;
    void setOuterHeight(double twips) override;
    double clientWidth() override;
    double clientHeight() override;
    double frameWidth() override;
    double frameHeight() override;
    void setFramePosition(double left, double top) override;
    void setTimeoutCaption(const QString& text) override;
    void setTextColour(int red, int green, int blue) override;
    void setBold(bool bold) override;
    void writeAt(int column, const QString& text, bool endsLine) override;
    double writtenHeight() override;
    void addPlainLine(const QString& text) override;

private:
    // Takes the window out of use at once; deferred deletion is for discards that start inside the window's
    // own event handling (OK, a close), where deleting it there and then would pull it from under Qt.
    void release(bool deferred);
    // The user's answer from the window or its notification: told to the listener, then the window goes.
    void answered(UserAction action, int minutes);
    // Learns the frame the window manager gives a reminder window (from the probe, or from the shown window
    // itself), so that a window's outer size is right before it has been shown, and hands it to the window.
    void noteFrame();

    const ScreenInfo& m_screen;
    QPointer<frmMsgOut> m_window;
    std::function<void(UserAction, int)> m_listener;
    int m_snoozeMinutes = 10;
    DesktopNotice* m_notice = nullptr;
    QStringList m_plainLines;
    std::optional<QMargins> m_knownFrame;
    // A native window of the reminder window's kind, never shown, whose frame the window manager is asked for.
    // The reminder window itself keeps no native window until it is shown: Qt places a window by its frame only
    // when it creates the native window on showing it.
    std::unique_ptr<QWindow> m_frameProbe;
};
