#pragma once

#include "table/core/TaskRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class QProgressDialog;
class QThread;
class QWidget;

namespace zw {

// Runs one piece of long work at a time on a worker thread while the window keeps
// answering, without a nested event loop: start() returns at once, and the work's end
// arrives later through the event loop.
//
// While the work runs the window is busy: the widgets given to the constructor are
// disabled, so no key, click, wheel or drop reaches them and nothing else can touch the
// table the work reads; the pointer is a busy cursor. After ProgressDelay a progress
// dialog (not modal, so that the window's close box still arrives) shows the label and a
// button "Abbrechen", which, like cancel(), sets the work's cancel flag.
//
// Once the work has ended, on the GUI thread: the widgets are enabled again and the focus
// goes back where it was; then, unless the work was cancelled, done runs, or the work's
// failure is reported through the catch point ("Not enough memory to <words>" when it ran
// out of memory); last, finished() is emitted in every case.
class WorkerTask : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds ProgressDelay {500};

    WorkerTask(QWidget *owner, std::vector<QWidget *> heldStill);
    // A running work is told to stop and waited for; its done does not run.
    ~WorkerTask() override;

    bool isBusy() const { return m_thread != nullptr; }

    // Starts the work; throws std::bad_alloc when no thread can be made. Must not be called
    // while busy.
    void start(const QString &label, std::string words, TaskWork work, TaskDone done);
    // Asks the running work to stop; nothing when there is none.
    void cancel();
    // A line under the progress dialog's label, such as that the program ends afterwards.
    void setNote(const QString &note);

signals:
    void finished();

private:
    void showProgress();
    void onThreadFinished();
    QString progressText() const;

    QWidget *m_owner;
    std::vector<QWidget *> m_heldStill;
    QPointer<QWidget> m_focus;
    QThread *m_thread = nullptr;
    QProgressDialog *m_progress = nullptr;
    QTimer m_progressDelay;
    QString m_label;
    QString m_note;
    std::string m_words;
    TaskDone m_done;
    std::atomic_bool m_cancelled = false;
    std::exception_ptr m_failure;
};

} // namespace zw
