#include "platform/gui/SystemBeeper.h"

#include "platform/gui/BeepSequence.h"
#include "platform/x11/XSettings.h"
#include "platform/x11/XcbConnection.h"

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
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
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

// What one beep asks of the sound system: the theme's event, else the built-in tone from this file.
struct PlayRequest
{
    uint32_t id = 0;
    QByteArray theme;
    bool enabled = true;
    QByteArray toneFile;
};

// The sound thread's side of the way back: what the sound thread learns, delivered to the beeper on the
// user-interface thread from its event loop, or dropped once the beeper is gone. A report posted to a receiver
// that is destroyed before it runs is discarded with the receiver's events.
class ReportChannel
{
public:
    // soundEnded(id, error) receives the ends of the sounds that libcanberra reports.
    ReportChannel(QObject* receiver, std::function<void(uint32_t, int)> soundEnded)
        : m_receiver(receiver), m_soundEnded(std::move(soundEnded))
    {
    }
    void send(std::function<void()> report)
    {
        const std::lock_guard lock(m_mutex);
        if (m_receiver)
            QMetaObject::invokeMethod(m_receiver, std::move(report), Qt::QueuedConnection);
    }
    void sendSoundEnded(uint32_t id, int error)
    {
        send([ended = m_soundEnded, id, error] { ended(id, error); });
    }
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject* m_receiver;
    const std::function<void(uint32_t, int)> m_soundEnded;
};

// libcanberra loads and unloads its output driver with libltdl when a context opens and is destroyed, and libltdl
// keeps one list of loaded modules for the whole process without a lock. A sound thread that was left stuck in a
// sound server may end, and destroy its context, while a newer one opens its own; the two must not run at once.
std::mutex& driverLoading()
{
    static std::mutex mutex;
    return mutex;
}

// The libcanberra context, used on the sound thread only. Every call into libcanberra can wait on the sound
// server: a server that takes the connection and then never answers holds a call for half a minute.
class CanberraSession
{
public:
    explicit CanberraSession(std::shared_ptr<ReportChannel> reports) : m_reports(std::move(reports)) {}
    ~CanberraSession() { close(); }
    CanberraSession(const CanberraSession&) = delete;
    CanberraSession& operator=(const CanberraSession&) = delete;

    // Starts the sound; CA_SUCCESS, or the reason it could not be (the context is then closed). The end of a
    // started sound is reported on the channel.
    int play(const PlayRequest& request)
    {
        const int opened = open();
        if (opened != CA_SUCCESS)
            return opened;
        const char* const events[] = {"bell", "message"};
        for (const char* event : events) {
            const int result = playOne(request, event, nullptr);
            if (result == CA_SUCCESS)
                return result;
            if (result != CA_ERROR_NOTFOUND && result != CA_ERROR_CORRUPT && result != CA_ERROR_NOTSUPPORTED)
                return failed(result);
        }
        if (request.toneFile.isEmpty())
            return failed(CA_ERROR_NOTFOUND);
        const int result = playOne(request, nullptr, request.toneFile.constData());
        return result == CA_SUCCESS ? result : failed(result);
    }

    void cancel(uint32_t id)
    {
        if (m_context)
            Canberra::get()->contextCancel(m_context, id);
    }

    // Cancels what still plays; the reports of the cancelled sounds find no beep waiting for them.
    void close()
    {
        if (m_context) {
            const std::lock_guard lock(driverLoading());
            Canberra::get()->contextDestroy(m_context);
            m_context = nullptr;
        }
    }

private:
    int open()
    {
        if (m_context)
            return CA_SUCCESS;
        const Canberra* ca = Canberra::get();
        if (!ca)
            return CA_ERROR_NOTAVAILABLE;
        ca_context* context = nullptr;
        if (const int result = ca->contextCreate(&context); result != CA_SUCCESS)
            return result;
        ca->contextChangeProps(context, CA_PROP_APPLICATION_NAME, "Tickwell", CA_PROP_APPLICATION_ID, "tickwell",
                               CA_PROP_APPLICATION_ICON_NAME, "tickwell", nullptr);
        const std::lock_guard lock(driverLoading());
        if (const int result = ca->contextOpen(context); result != CA_SUCCESS) {
            ca->contextDestroy(context);
            return result;
        }
        m_context = context;
        return CA_SUCCESS;
    }

    int failed(int result)
    {
        close();
        return result;
    }

    int playOne(const PlayRequest& request, const char* event, const char* file)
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
        if (!request.theme.isEmpty())
            ca->proplistSets(props, CA_PROP_CANBERRA_XDG_THEME_NAME, request.theme.constData());
        ca->proplistSets(props, CA_PROP_CANBERRA_ENABLE, request.enabled ? "1" : "0");
        const int result = ca->contextPlayFull(m_context, request.id, props, &finishedOnOtherThread, this);
        ca->proplistDestroy(props);
        return result;
    }

    // Runs on one of libcanberra's threads, while the context is open (closing it waits for them).
    static void finishedOnOtherThread(ca_context*, uint32_t id, int error, void* userdata)
    {
        static_cast<CanberraSession*>(userdata)->m_reports->sendSoundEnded(id, error);
    }

    std::shared_ptr<ReportChannel> m_reports;
    ca_context* m_context = nullptr;
};

// The thread that makes every call into libcanberra, one job after another, so that a sound server that does
// not answer holds up this thread only, never the clock's tick or its windows. The thread is detached: at the
// end of the program it is waited for a moment only, and a thread that is still stuck in the sound server ends
// with the process.
class SoundThread
{
public:
    using Job = std::function<void(CanberraSession&)>;

    explicit SoundThread(std::shared_ptr<ReportChannel> reports) : m_shared(std::make_shared<Shared>())
    {
        std::thread([shared = m_shared, reports = std::move(reports)] { run(*shared, reports); }).detach();
    }
    ~SoundThread()
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->wake.notify_one();
        m_shared->wake.wait_for(lock, std::chrono::milliseconds(StopWaitMs), [this] { return m_shared->ended; });
    }
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    void post(Job job)
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back(std::move(job));
        m_shared->wake.notify_one();
    }

private:
    // How long the end of the program waits for the sound thread to close its context.
    static constexpr int StopWaitMs = 300;

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool stopping = false;
        bool ended = false;
    };

    static void run(Shared& shared, const std::shared_ptr<ReportChannel>& reports)
    {
        {
            CanberraSession session(reports);
            std::unique_lock lock(shared.mutex);
            for (;;) {
                shared.wake.wait(lock, [&] { return shared.stopping || !shared.jobs.empty(); });
                if (shared.stopping)
                    break;
                Job job = std::move(shared.jobs.front());
                shared.jobs.pop_front();
                lock.unlock();
                job(session);
                lock.lock();
            }
            lock.unlock();
        }
        const std::lock_guard lock(shared.mutex);
        shared.ended = true;
        shared.wake.notify_all();
    }

    std::shared_ptr<Shared> m_shared;
};

// The desktop's bell from its sound theme through libcanberra: the theme's "bell" event, else its "message",
// else the built-in tone; the theme is the one the desktop names (Net/SoundThemeName), else the freedesktop
// theme, and its volume, mute and output are the sound server's. The sound thread makes the calls; a beep that
// it has not started within AnswerMs, or could not start, rings the X bell instead. Either way a beep lasts at
// most BeepMs once it sounds.
class CanberraBeepSound final : public QObject, public BeepSound
{
public:
    explicit CanberraBeepSound(std::function<void()> ringBell)
        : m_ringBell(std::move(ringBell)),
          m_reports(std::make_shared<ReportChannel>(this, [this](uint32_t id, int error) { finished(id, error); })),
          m_thread(m_reports)
    {
        m_slot.setSingleShot(true);
        m_slot.setInterval(BeepMs);
        m_slot.setTimerType(Qt::PreciseTimer);
        connect(&m_slot, &QTimer::timeout, this, &CanberraBeepSound::slotOver);
        m_answer.setSingleShot(true);
        m_answer.setInterval(AnswerMs);
        connect(&m_answer, &QTimer::timeout, this, &CanberraBeepSound::answerOverdue);
    }
    // The sound thread closes its context as it ends.
    ~CanberraBeepSound() override { m_reports->close(); }

    void play(std::function<void()> ended) override
    {
        m_ended = std::move(ended);
        if (!soundWorthAsking()) {
            ringBell();
            return;
        }
        PlayRequest request;
        if (++m_lastId == 0) // id 0 stands for no sound
            ++m_lastId;
        request.id = m_lastId;
        const QHash<QByteArray, QVariant> desktop = XSettings::read(XcbConnection::qt(), displayScreenNumber());
        request.theme = desktop.value("Net/SoundThemeName").toString().toUtf8();
        request.enabled = desktop.value("Net/EnableEventSounds", 1).toInt() != 0;
        request.toneFile = QFile::encodeName(toneFile());
        m_waiting = request.id;
        m_answer.start();
        post([request, self = this](CanberraSession& session, auto report) {
            const int result = session.play(request);
            report([self, id = request.id, result] { self->answered(id, result); });
        });
    }

private:
    // How long a beep waits for the sound thread to start its sound: the first one connects to the sound server
    // and loads the sound, which takes a few tens of milliseconds on a busy machine.
    static constexpr int AnswerMs = 800;
    // A sound server that did not answer in time is not asked again for this long: the next batches ring the
    // X bell at once instead of connecting to it again.
    static constexpr qint64 RetryHungServerAfterMs = 10 * 60 * 1000;

    // Runs job on the sound thread; its report, and the end of the job, reach this object on its own thread.
    void post(std::function<void(CanberraSession&, std::function<void(std::function<void()>)>)> job)
    {
        ++m_jobsRunning;
        m_thread.post([job = std::move(job), reports = m_reports, self = this](CanberraSession& session) {
            std::function<void()> result;
            job(session, [&result](std::function<void()> report) { result = std::move(report); });
            reports->send([self, result = std::move(result)] {
                --self->m_jobsRunning;
                if (self->m_jobsRunning == 0)
                    self->m_stuck = false;
                if (result)
                    result();
            });
        });
    }

    bool soundWorthAsking() const
    {
        if (m_stuck)
            return false;
        return !(m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryAfterMs);
    }

    void ringBell()
    {
        m_ringBell();
        m_slot.start();
    }

    void answered(uint32_t id, int result)
    {
        const bool late = id == m_gaveUpOn;
        if (late)
            m_gaveUpOn = 0;
        if (result == CA_SUCCESS) {
            m_sinceFailure.invalidate();
            if (id == m_waiting) {
                m_answer.stop();
                m_waiting = 0;
                m_playing = id;
                m_slot.start();
            } else {
                // The X bell has rung for this beep already.
                post([id](CanberraSession& session, auto) { session.cancel(id); });
            }
            return;
        }
        noteFailure(late ? RetryHungServerAfterMs : RetrySoundAfterMs);
        if (id == m_waiting) {
            m_answer.stop();
            m_waiting = 0;
            ringBell();
        }
    }

    // The sound thread has not started the beep in time: the sound server takes the connection or the sound and
    // does not answer. The beep rings the X bell, and so does every beep until the sound thread is free again.
    void answerOverdue()
    {
        m_gaveUpOn = m_waiting;
        m_waiting = 0;
        m_stuck = true;
        noteFailure(RetryHungServerAfterMs);
        ringBell();
    }

    void noteFailure(qint64 retryAfterMs)
    {
        // A failure reported after a hang keeps the longer wait.
        if (!(m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryAfterMs && m_retryAfterMs > retryAfterMs))
            m_retryAfterMs = retryAfterMs;
        m_sinceFailure.start();
    }

    void slotOver()
    {
        if (m_playing) {
            const uint32_t id = std::exchange(m_playing, 0);
            if (!m_stuck)
                post([id](CanberraSession& session, auto) { session.cancel(id); });
        }
        if (m_ended)
            std::exchange(m_ended, {})();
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
        post([](CanberraSession& session, auto) { session.close(); });
        noteFailure(RetrySoundAfterMs);
        m_ringBell();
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

    std::function<void()> m_ringBell;
    QTimer m_slot;
    QTimer m_answer;
    QElapsedTimer m_sinceFailure;
    qint64 m_retryAfterMs = RetrySoundAfterMs;
    std::function<void()> m_ended;
    // The beep whose start is awaited, the one sounding, and one given up on whose answer is still to come.
    uint32_t m_waiting = 0;
    uint32_t m_playing = 0;
    uint32_t m_gaveUpOn = 0;
    uint32_t m_lastId = 0;
    // Jobs posted to the sound thread and not reported back yet; while one has overrun its time, no more are.
    int m_jobsRunning = 0;
    bool m_stuck = false;
    QTemporaryFile m_tone;
    std::shared_ptr<ReportChannel> m_reports;
    SoundThread m_thread;
};

class LinuxBeeper final : public Beeper
{
public:
    explicit LinuxBeeper(std::function<void()> ringBell) : m_sound(std::move(ringBell)) {}
    void beep(int times) override { m_sequence.beep(times); }

private:
    CanberraBeepSound m_sound;
    BeepSequence m_sequence{m_sound};
};

} // namespace

std::unique_ptr<Beeper> CreateSystemBeeper()
{
    return std::make_unique<LinuxBeeper>(ringXBell);
}

std::unique_ptr<Beeper> CreateSystemBeeper(std::function<void()> ringBell)
{
    return std::make_unique<LinuxBeeper>(std::move(ringBell));
}
