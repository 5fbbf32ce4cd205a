#include "platform/gui/SystemBeeper.h"

#include "platform/gui/BeepSequence.h"
#include "platform/x11/XSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLibrary>
#include <QTemporaryFile>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <canberra.h>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>

namespace {

// libcanberra, loaded at the first beep rather than at start-up: the clock spends most of its days without
// beeping, and the library with its codecs and cache would otherwise be resident all that time. Only the
// declarations of canberra.h are used; the functions come from the shared library found at run time. Where it
// cannot be loaded the beeps ring the X bell, as on a desktop without a sound server.
struct Canberra
{
    decltype(&ca_context_create) contextCreate = nullptr;
    decltype(&ca_context_destroy) contextDestroy = nullptr;
    decltype(&ca_context_open) contextOpen = nullptr;
    decltype(&ca_context_change_props) contextChangeProps = nullptr;
    decltype(&ca_context_play_full) contextPlayFull = nullptr;
    decltype(&ca_context_cancel) contextCancel = nullptr;
    decltype(&ca_proplist_create) proplistCreate = nullptr;
    decltype(&ca_proplist_destroy) proplistDestroy = nullptr;
    decltype(&ca_proplist_sets) proplistSets = nullptr;

    // The functions, or nothing when the library or one of them is missing. Loaded once; the library stays.
    static const Canberra* get()
    {
        static const Canberra* const loaded = []() -> const Canberra* {
            static QLibrary library(QStringLiteral("canberra"), 0);
            if (!library.load())
                return nullptr;
            static Canberra api;
            const auto resolve = [](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
                return function != nullptr;
            };
            const bool all =
                resolve(api.contextCreate, "ca_context_create") && resolve(api.contextDestroy, "ca_context_destroy") &&
                resolve(api.contextOpen, "ca_context_open") &&
                resolve(api.contextChangeProps, "ca_context_change_props") &&
                resolve(api.contextPlayFull, "ca_context_play_full") &&
                resolve(api.contextCancel, "ca_context_cancel") && resolve(api.proplistCreate, "ca_proplist_create") &&
                resolve(api.proplistDestroy, "ca_proplist_destroy") && resolve(api.proplistSets, "ca_proplist_sets");
            return all ? &api : nullptr;
        }();
        return loaded;
    }
};

// How long one beep may sound: its end is awaited up to then, and a sound still playing is cut off, so that
// every beep is followed by silence and the five keep their rhythm. A sound server with the long buffers that
// event sounds ask for reports the end of a short sound only when the buffer has been played through, up to
// two seconds late; the theme's bell (140 ms) has sounded in full by then. The X bell is taken to last as long
// (the server's own length is 100 ms unless the user set another with xset b).
constexpr int BeepMs = 200;
// After the sound system failed, beeps ring the X bell for this long before it is asked again, so that a
// desktop without a sound server does not try to connect for every beep.
constexpr qint64 RetrySoundAfterMs = 10000;

// The built-in tone: a short strike at 880 Hz that dies away.
constexpr int ToneMs = 150;
constexpr int ToneRate = 44100;

// A mono 16-bit PCM WAV file of the built-in tone.
QByteArray makeToneWav()
{
    const int frames = ToneRate * ToneMs / 1000;
    QByteArray samples(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / ToneRate;
        // 4 ms of attack against a click, then a decay to a tenth of the level by the end.
        const double attack = std::min(1.0, t / 0.004);
        const double decay = std::exp(-t * std::log(10.0) / (ToneMs / 1000.0));
        const double value = 0.5 * attack * decay * std::sin(2.0 * std::numbers::pi * 880.0 * t);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(value * 32767.0)), samples.data() + 2 * i);
    }
    QByteArray wav;
    auto put32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto put16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    put32(static_cast<quint32>(36 + samples.size()));
    wav.append("WAVEfmt ");
    put32(16);           // the format chunk's size
    put16(1);            // PCM
    put16(1);            // channels
    put32(ToneRate);     // frames a second
    put32(ToneRate * 2); // bytes a second
    put16(2);            // bytes a frame
    put16(16);           // bits a sample
    wav.append("data");
    put32(static_cast<quint32>(samples.size()));
    wav.append(samples);
    return wav;
}

// The screen whose XSETTINGS manager speaks for the program's windows: the one DISPLAY names (":0.1" is
// screen 1), the first one by default.
int displayScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

// The window system's bell: one ring of the X server's bell, which the desktop may sound, flash or route to
// its own sound (xkb bell events).
void ringXBell()
{
    QApplication::beep();
}

// The desktop's bell from its sound theme through libcanberra: the theme's "bell" event, else its "message",
// else the built-in tone; the theme is the one the desktop names (Net/SoundThemeName), else the freedesktop
// theme, and its volume, mute and output are the sound server's. Where no sound can be played, the beep
// rings the X bell instead. Either way a beep lasts at most BeepMs.
class CanberraBeepSound final : public QObject, public BeepSound
{
public:
    CanberraBeepSound()
    {
        m_slot.setSingleShot(true);
        m_slot.setInterval(BeepMs);
        m_slot.setTimerType(Qt::PreciseTimer);
        connect(&m_slot, &QTimer::timeout, this, &CanberraBeepSound::slotOver);
    }
    ~CanberraBeepSound() override { dropContext(); }

    void play(std::function<void()> ended) override
    {
        m_ended = std::move(ended);
        m_slot.start();
        if (!playFromTheme())
            ringXBell();
    }

private:
    void slotOver()
    {
        if (m_context && m_playing)
            Canberra::get()->contextCancel(m_context, m_playing);
        m_playing = 0;
        if (m_ended)
            std::exchange(m_ended, {})();
    }

    // Runs on one of libcanberra's threads.
    static void finishedOnOtherThread(ca_context*, uint32_t id, int error, void* userdata)
    {
        auto* self = static_cast<CanberraBeepSound*>(userdata);
        QMetaObject::invokeMethod(
            self, [self, id, error] { self->finished(id, error); }, Qt::QueuedConnection);
    }

    void finished(uint32_t id, int error)
    {
        if (id != m_playing)
            return;
        m_playing = 0;
        if (error == CA_SUCCESS) {
            // A server that reports the end in time lets the gap begin at once.
            if (m_slot.isActive()) {
                m_slot.stop();
                slotOver();
            }
            return;
        }
        if (error == CA_ERROR_CANCELED || error == CA_ERROR_DESTROYED)
            return;
        // Accepted, then lost on the way (a server that went away, a device that would not open): this beep
        // rings the X bell, and the sound system is asked again later.
        dropContext();
        ringXBell();
    }

    bool playFromTheme()
    {
        if (!openContext())
            return false;
        const QHash<QByteArray, QVariant> desktop = XSettings::read(x11Connection(), displayScreenNumber());
        const QByteArray theme = desktop.value("Net/SoundThemeName").toString().toUtf8();
        const bool enabled = desktop.value("Net/EnableEventSounds", 1).toInt() != 0;
        const char* const events[] = {"bell", "message"};
        for (const char* event : events) {
            const int result = playOne(event, nullptr, theme, enabled);
            if (result == CA_SUCCESS)
                return true;
            if (result != CA_ERROR_NOTFOUND && result != CA_ERROR_CORRUPT && result != CA_ERROR_NOTSUPPORTED)
                return failed();
        }
        const QString tone = toneFile();
        if (tone.isEmpty())
            return failed();
        return playOne(nullptr, QFile::encodeName(tone).constData(), theme, enabled) == CA_SUCCESS || failed();
    }

    int playOne(const char* event, const char* file, const QByteArray& theme, bool enabled)
    {
        const Canberra* ca = Canberra::get();
        ca_proplist* props = nullptr;
        if (ca->proplistCreate(&props) != CA_SUCCESS)
            return CA_ERROR_OOM;
        if (event)
            ca->proplistSets(props, CA_PROP_EVENT_ID, event);
        if (file)
            ca->proplistSets(props, CA_PROP_MEDIA_FILENAME, file);
        ca->proplistSets(props, CA_PROP_EVENT_DESCRIPTION, "Reminder");
        ca->proplistSets(props, CA_PROP_MEDIA_ROLE, "event");
        if (!theme.isEmpty())
            ca->proplistSets(props, CA_PROP_CANBERRA_XDG_THEME_NAME, theme.constData());
        ca->proplistSets(props, CA_PROP_CANBERRA_ENABLE, enabled ? "1" : "0");
        // Id 0 stands for no sound playing.
        if (++m_lastId == 0)
            ++m_lastId;
        const uint32_t id = m_lastId;
        const int result = ca->contextPlayFull(m_context, id, props, &finishedOnOtherThread, this);
        ca->proplistDestroy(props);
        if (result == CA_SUCCESS)
            m_playing = id;
        return result;
    }

    bool failed()
    {
        dropContext();
        return false;
    }

    bool openContext()
    {
        if (m_context)
            return true;
        if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < RetrySoundAfterMs)
            return false;
        const Canberra* ca = Canberra::get();
        if (!ca)
            return noteFailure();
        ca_context* context = nullptr;
        if (ca->contextCreate(&context) != CA_SUCCESS)
            return noteFailure();
        ca->contextChangeProps(context, CA_PROP_APPLICATION_NAME, "Tickwell", CA_PROP_APPLICATION_ID, "tickwell",
                               CA_PROP_APPLICATION_ICON_NAME, "tickwell", nullptr);
        if (ca->contextOpen(context) != CA_SUCCESS) {
            ca->contextDestroy(context);
            return noteFailure();
        }
        m_context = context;
        m_sinceFailure.invalidate();
        return true;
    }

    bool noteFailure()
    {
        m_sinceFailure.start();
        return false;
    }

    // Cancels what still plays; the reports of the cancelled sounds that are still on their way find no beep
    // waiting for them.
    void dropContext()
    {
        m_playing = 0;
        if (m_context) {
            Canberra::get()->contextDestroy(m_context);
            m_context = nullptr;
            m_sinceFailure.start();
        }
    }

    // The built-in tone, written once to a temporary file for the sound server to read; removed at the end.
    QString toneFile()
    {
        if (!m_tone.isOpen()) {
            m_tone.setFileTemplate(QDir::temp().filePath(QStringLiteral("tickwell-beep-XXXXXX.wav")));
            const QByteArray wav = makeToneWav();
            if (!m_tone.open() || m_tone.write(wav) != wav.size() || !m_tone.flush()) {
                m_tone.remove();
                return {};
            }
        }
        return m_tone.fileName();
    }

    static xcb_connection_t* x11Connection()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    }

    QTimer m_slot;
    ca_context* m_context = nullptr;
    QElapsedTimer m_sinceFailure;
    std::function<void()> m_ended;
    uint32_t m_playing = 0;
    uint32_t m_lastId = 0;
    QTemporaryFile m_tone;
};

class LinuxBeeper final : public Beeper
{
public:
    void beep(int times) override { m_sequence.beep(times); }

private:
    CanberraBeepSound m_sound;
    BeepSequence m_sequence{m_sound};
};

} // namespace

std::unique_ptr<Beeper> CreateSystemBeeper()
{
    return std::make_unique<LinuxBeeper>();
}
