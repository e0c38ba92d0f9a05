#pragma once

#include <QObject>

class QSocketNotifier;

namespace zw {

// SIGTERM, SIGHUP and SIGINT (what a logout, a closed terminal and Ctrl+C send) as a Qt
// signal on the GUI thread, so that the program can keep the user's text before it ends.
// The handler itself only writes the signal's number into a socket pair, which is all a
// signal handler may safely do; a socket notifier reads it in the event loop.
//
// One object at a time; its destructor gives the three signals their default action back.
// Where the socket pair cannot be made, the signals keep their default action.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace zw
