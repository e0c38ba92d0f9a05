#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

class QWidget;

namespace zw {

// Runs work that needs no widget on a worker thread while the window keeps answering.
//
// At once the program shows a busy cursor, and user input waits until the work ends; after
// ProgressDelay a small application-modal progress dialog appears with the label and a
// button "Abbrechen". Its button (or the program being asked to quit) sets the cancel flag
// the work is given; the work checks it now and then and returns early. run() returns on
// the GUI thread once the work has ended, so whatever the work wrote into variables of
// the caller is the caller's again, and the table is changed there in one step.
//
// The dialog is a QProgressDialog shown without a nested exec(): it never blocks, so
// tests find it with QApplication::activeModalWidget() and press its button.
class WorkerTask
{
public:
    using Work = std::function<void(const std::atomic_bool &cancelled)>;

    static constexpr std::chrono::milliseconds ProgressDelay {500};

    // True when the work ran to its end without being cancelled; false after a cancel,
    // whatever the work did with it, and an exception it threw then is dropped too (a work
    // may stop by throwing). Otherwise an exception the work throws (Failure,
    // std::bad_alloc ...) is thrown again here, on the GUI thread; so is std::bad_alloc when
    // no thread can be started.
    static bool run(QWidget *owner, const QString &label, const Work &work);
};

} // namespace zw
