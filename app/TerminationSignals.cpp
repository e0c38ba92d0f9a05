/*
 * Carries three termination signals from the asynchronous handler into the event loop.
 * writeSignalNumber() puts a byte into one end of a socket pair, the notifier wakes on the other,
 * and readSignals() emits received() for it. The sockets are file-wide because a signal handler
 * gets no object.
 */
#include "app/TerminationSignals.h"

#include "common/CatchPoint.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace zw {

namespace {

constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};
// [0] is written by the handler, [1] read by the notifier.
int signalSockets[2] = {-1, -1};

extern "C" void writeSignalNumber(int signalNumber)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const char number = char(signalNumber);
    // A full socket already holds a signal the program will see.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking on both ends: the handler cannot hang on a full socket, and the read loop ends
    // once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { guarded([&] { readSignals(); }); });

    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The handlers go first, so that none writes to a closed descriptor.
    for (const int signalNumber : Handled)
        std::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignals::readSignals()
{
    char number = 0;
    while (::read(signalSockets[1], &number, 1) == 1)
        emit received(int(number));
}

} // namespace zw
