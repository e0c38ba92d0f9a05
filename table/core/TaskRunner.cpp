#include "table/core/TaskRunner.h"

namespace zw {

bool isSmallTask(TaskSize size)
{
    // At 2,000 rows of realistic texts (a 425 KB file) a load takes 8.7 ms, a save 3.9 ms
    // before its sync and a sort 7.2 ms in the order slowest for it (medians of 7, -O2, this
    // 2-core machine busy); at 50 rows each well under 1 ms. Starting a worker and showing
    // the busy state costs 15 to 40 ms, so below these sizes the work runs at once, and even
    // a file of 1 MiB stays far from a quarter second.
    constexpr std::int64_t SmallRows = 2'000;
    constexpr std::int64_t SmallFileBytes = 1 << 20;
    return size.rows <= SmallRows && size.fileBytes <= SmallFileBytes;
}

void runTask(const TaskRunner &runner, const QString &label, TaskSize size, TaskWork work,
             TaskDone done)
{
    if (runner && !isSmallTask(size)) {
        runner(label, std::move(work), std::move(done));
        return;
    }
    const std::atomic_bool never = false;
    work(never);
    done();
}

} // namespace zw
