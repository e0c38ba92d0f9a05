/*
 * Keeps one process-wide failure handler and passes messages to it, falling back to stderr while
 * none is set.
 */
#include "common/CatchPoint.h"

#include <cstdio>

namespace zw {

namespace {
FailureHandler &installedHandler()
{
    // Made on the first call, so code running during static initialization can already install a
    // handler.
    static FailureHandler handler;
    return handler;
}
} // namespace

FailureHandler setFailureHandler(FailureHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

void reportFailure(const std::string &message) noexcept
{
    try {
        if (const FailureHandler &handler = installedHandler()) {
            handler(message);
            return;
        }
        std::fprintf(stderr, "Zugwaage: %s\n", message.c_str());
    } catch (...) {
        // The handler itself failed; there is nobody left to tell.
        std::fprintf(stderr, "Zugwaage: failure while reporting: %s\n", message.c_str());
    }
}

} // namespace zw
