#include "app/WorkerTask.h"

#include "app/ApplicationTitle.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <new>

namespace zw {

bool WorkerTask::run(QWidget *owner, const QString &label, const Work &work)
{
    std::atomic_bool cancelled = false;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(cancelled);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // No thread could be made (no memory for its stack, or the limit of threads reached).
    if (!thread->isRunning() && !thread->isFinished())
        throw std::bad_alloc();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Until the dialog shows, keys and clicks wait in the queue: nothing may change the
    // table the work reads. Other events (paints, the window manager's pings) go on.
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(ProgressDelay);
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    std::unique_ptr<QProgressDialog> progress;
    if (!thread->isFinished() && delay.remainingTime() <= 0) {
        progress =
            std::make_unique<QProgressDialog>(label, QStringLiteral("Abbrechen"), 0, 0, owner);
        progress->setWindowTitle(applicationTitle());
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setMinimumDuration(0);
        QObject::connect(progress.get(), &QProgressDialog::canceled, &loop, [&] {
            cancelled = true;
            loop.quit();
        });
        // The button must be reachable: an arrow with the busy sign from here on.
        QApplication::changeOverrideCursor(Qt::BusyCursor);
        progress->show();
        if (!thread->isFinished())
            loop.exec();
        // The dialog hides on a cancel; until the work has noticed it, input waits again.
        if (cancelled && !thread->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The loop also ends when the program is asked to quit: the work is told to stop.
    if (!thread->isFinished())
        cancelled = true;
    thread->wait();
    progress.reset();
    QApplication::restoreOverrideCursor();

    // After a cancel, whatever the work ended with is dropped, a failure too.
    if (failure && !cancelled)
        std::rethrow_exception(failure);
    return !cancelled;
}

} // namespace zw
