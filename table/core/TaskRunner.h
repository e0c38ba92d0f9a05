#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace zw {

// Work that only reads the table and writes into variables of its own; it looks at the
// cancel flag now and then and returns early once it is set.
using TaskWork = std::function<void(const std::atomic_bool &cancelled)>;
// What follows the work on the GUI thread when it ran to its end: the table changes here,
// in one step.
using TaskDone = std::function<void()>;

// Where long work runs: beside the window, which keeps answering but lets nothing else at
// the table until the work has ended. The runner returns at once; done runs later on the
// GUI thread, and only when the work was neither cancelled nor failed (a failure is shown
// as every command's is). The label says what runs ("Sortieren …").
using TaskRunner = std::function<void(const QString &label, TaskWork work, TaskDone done)>;

// How much a piece of work goes through: the table's rows and the bytes of a file it reads.
struct TaskSize
{
    std::int64_t rows = 0;
    std::int64_t fileBytes = 0;
};

// Work this small (at most 2,000 rows and a file of at most 1 MiB) runs at once on the GUI
// thread, without a thread, a busy cursor or a progress dialog.
bool isSmallTask(TaskSize size);

// Runs work and then done through the runner; at once on this thread when there is no
// runner or the work is small. done does not run after a cancel; a failure of the work run
// at once is thrown from here.
void runTask(const TaskRunner &runner, const QString &label, TaskSize size, TaskWork work,
             TaskDone done);

} // namespace zw
