#include "platform/gui/SystemBeeper.h"

#include "platform/gui/BeepSequence.h"

#include <QTimer>
#include <windows.h>

namespace {

// How long the "Default Beep" of the Windows sound scheme is taken to last; MessageBeep does not say, and a
// beep started while the one before still sounds would cut it off.
constexpr int DefaultBeepMs = 300;

// The user's "Default Beep" from the Windows sound scheme, with its volume and mute; MessageBeep plays it
// without waiting and falls back to the speaker's beep itself where no sound can be played.
class MessageBeepSound final : public QObject, public BeepSound
{
public:
    void play(std::function<void()> ended) override
    {
        MessageBeep(MB_OK);
        QTimer::singleShot(DefaultBeepMs, Qt::PreciseTimer, this, std::move(ended));
    }
};

class WindowsBeeper final : public Beeper
{
public:
    void beep(int times) override { m_sequence.beep(times); }

private:
    MessageBeepSound m_sound;
    BeepSequence m_sequence{m_sound};
};

} // namespace

std::unique_ptr<Beeper> CreateSystemBeeper()
{
    return std::make_unique<WindowsBeeper>();
}

// MessageBeep falls back to the speaker's beep on its own and never waits for a sound server, so there is no
// bell of the program's to ring instead.
std::unique_ptr<Beeper> CreateSystemBeeper(std::function<void()>)
{
    return std::make_unique<WindowsBeeper>();
}
