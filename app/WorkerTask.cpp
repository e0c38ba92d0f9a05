/*
 * Runs a callable on a QThread and brings its outcome back to the thread this object lives in.
 * start() sets up the shared state and the busy look, the worker reads m_cancelled and may fill
 * m_failure, and onThreadFinished() undoes the busy look before it reports or calls done. m_thread
 * doubles as the busy mark: it is set once the thread has started and cleared when its end is
 * handled.
 */
#include "app/WorkerTask.h"

#include "app/ApplicationTitle.h"
#include "common/CatchPoint.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <new>

namespace zw {

WorkerTask::WorkerTask(QWidget *owner, std::vector<QWidget *> heldStill)
    : QObject(owner), m_owner(owner), m_heldStill(std::move(heldStill))
{
    m_progressDelay.setSingleShot(true);
    m_progressDelay.setInterval(ProgressDelay);
    connect(&m_progressDelay, &QTimer::timeout, this, [this] { guarded([&] { showProgress(); }); });
}

WorkerTask::~WorkerTask()
{
    if (!m_thread)
        return;
    // The worker uses m_cancelled and m_failure of this object, so it must have ended before the
    // members go.
    m_cancelled = true;
    m_thread->wait();
    delete m_thread;
    QApplication::restoreOverrideCursor();
    delete m_progress;
}

void WorkerTask::start(const QString &label, std::string words, TaskWork work, TaskDone done)
{
    Q_ASSERT(!m_thread);
    m_label = label;
    m_note.clear();
    m_words = std::move(words);
    m_done = std::move(done);
    m_cancelled = false;
    m_failure = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([this, work = std::move(work)] {
        try {
            work(m_cancelled);
        } catch (...) {
            // An exception must not leave the thread's function; it is kept here and rethrown on
            // the GUI thread.
            m_failure = std::current_exception();
        }
    }));
    // Connected before the start, so that the end of very short work is not missed.
    connect(thread.get(), &QThread::finished, this,
            [this] { guarded([&] { onThreadFinished(); }); });
    thread->start();
    // No thread could be made (no memory for its stack, or the limit of threads reached).
    if (!thread->isRunning() && !thread->isFinished())
        throw std::bad_alloc();
    m_thread = thread.release();

    // Read before the widgets are disabled, since disabling the focused one takes its focus away.
    m_focus = QApplication::focusWidget();
    for (QWidget *widget : m_heldStill)
        widget->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progressDelay.start();
}

void WorkerTask::cancel()
{
    if (m_thread)
        m_cancelled = true;
}

void WorkerTask::setNote(const QString &note)
{
    m_note = note;
    if (m_progress)
        m_progress->setLabelText(progressText());
}

QString WorkerTask::progressText() const
{
    return m_note.isEmpty() ? m_label : m_label + QStringLiteral("\n\n") + m_note;
}

void WorkerTask::showProgress()
{
    if (!m_thread || m_progress)
        return;
    // Minimum and maximum both 0 give a bar that shows activity without a percentage.
    m_progress = new QProgressDialog(progressText(), QStringLiteral("Abbrechen"), 0, 0, m_owner);
    m_progress->setWindowTitle(applicationTitle());
    // Not modal: a modal dialog would keep the window's close box from the window.
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] { guarded([&] { cancel(); }); });
    // The button must be reachable: an arrow with the busy sign from here on.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    m_progress->show();
}

void WorkerTask::onThreadFinished()
{
    if (!m_thread)
        return;
    // finished is emitted while the thread is still winding up; after wait() it has ended and
    // m_failure can be read.
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    m_progressDelay.stop();
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    QApplication::restoreOverrideCursor();
    for (QWidget *widget : m_heldStill)
        widget->setEnabled(true);
    if (m_focus && m_focus->isEnabled() && m_focus->isVisible())
        m_focus->setFocus();

    // After a cancel, whatever the work ended with is dropped, a failure too.
    const TaskDone done = std::exchange(m_done, {});
    const std::exception_ptr failure = std::exchange(m_failure, nullptr);
    if (!m_cancelled) {
        guardedCommand(m_words, [&] {
            // Rethrown inside the guard, so that failures of the work and of done() are reported
            // the same way.
            if (failure)
                std::rethrow_exception(failure);
            done();
        });
    }
    emit finished();
}

} // namespace zw
