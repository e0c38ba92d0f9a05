#include "table/core/TaskRunner.h"

namespace zw {

bool isSmallTask(TaskSize size)
{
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
