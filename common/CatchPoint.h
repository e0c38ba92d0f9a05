#pragma once

#include <functional>
#include <string>
#include <utility>

namespace zw {

// The program's one catch point. Every command and event handler of the program runs
// its body through guarded(), so no exception ever unwinds through Qt's own frames.
// A caught exception's message goes to the failure handler that the shell installs
// (the failure dialog); without one it is written to stderr.

using FailureHandler = std::function<void(const std::string &message)>;

// Installs the handler and returns the previous one.
FailureHandler setFailureHandler(FailureHandler handler);

// Hands a message to the installed handler. Never throws.
void reportFailure(const std::string &message) noexcept;

template<typename Body>
void guarded(Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (const std::exception &e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("Unknown exception");
    }
}

} // namespace zw
