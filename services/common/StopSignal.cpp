/*
 * Turns the stop signals into a readable descriptor through signalfd, so that waiting for the end
 * becomes plain polling beside standard input. The constructor blocks the signals and opens the
 * descriptor; Wait, or another poll loop that uses the same descriptors, then watches it. A
 * failure in either step leaves the descriptor at -1.
 */
#include "services/common/StopSignal.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace services {

namespace {

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

CStopSignal::CStopSignal()
{
    // A peer that goes away mid-answer must not end the stand-in.
    signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = StopSignals();
    // Blocking comes first: an unblocked signal would take its default action instead of waiting
    // for the descriptor.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0)
        m_signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
}

CStopSignal::~CStopSignal()
{
    if (m_signalFd >= 0)
        close(m_signalFd);
}

bool CStopSignal::DrainInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(InputDescriptor(), buffer, sizeof(buffer));
        if (got > 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return false; // closed, or no input to read at all
    }
}

void CStopSignal::Wait(int alsoEndsOn) const
{
    pollfd watched[3] = {{m_signalFd, POLLIN, 0}, {InputDescriptor(), POLLIN, 0}, {alsoEndsOn, POLLIN, 0}};
    for (;;) {
        if (poll(watched, alsoEndsOn >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The signal is left unread, so the descriptor stays readable for whoever polls it next.
        if (watched[0].revents != 0)
            return;
        if (watched[1].revents != 0 && !DrainInput())
            return;
        if (alsoEndsOn >= 0 && watched[2].revents != 0)
            return;
    }
}

} // namespace services
