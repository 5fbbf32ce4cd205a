/*
 * Turns termination signals into a Qt signal: the handler writes one byte to a socket pair, and a
 * notifier on the other end emits terminationRequested from the event loop. The pair is global to
 * the process, so only one object may exist at a time.
 */
#include "platform/gui/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The signal handler may only write to a descriptor; the event loop reads the other end.
int g_pipe[2] = {-1, -1};
const int Watched[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onTerminationSignal(int signalNumber)
{
    // The handler may interrupt code that is about to read errno, so write must not leave its own
    // value there.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);

    struct sigaction action
    {
    };
    // Installed last, when the pair is ready for the handler to write to.
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : Watched)
        ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action
    {
    };
    // Default handling returns before the descriptors close, so that no later signal writes to a
    // closed one.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : Watched)
        ::sigaction(s, &action, nullptr);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::onReadable()
{
    // Signals that pile up are read together and give one emission.
    char bytes[16];
    [[maybe_unused]] const auto got = ::read(g_pipe[0], bytes, sizeof(bytes));
    emit terminationRequested();
}
