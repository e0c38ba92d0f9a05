#pragma once

#include <functional>
#include <new>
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

// The words for running out of memory where no command has said what it was doing: the
// message never names an exception.
inline constexpr const char *UnnamedCommandWords = "go on with the last step";

template<typename Body>
void guarded(Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (const std::bad_alloc &) {
        reportFailure(std::string("Not enough memory to ") + UnnamedCommandWords);
    } catch (const std::exception &e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("Unknown exception");
    }
}

// guarded() for a command: running out of memory in it is reported as "Not enough memory
// to <words>" (words as "sort the rows"). A Failure the command throws keeps its own text.
template<typename Body>
void guardedCommand(const std::string &words, Body &&body) noexcept
{
    guarded([&] {
        try {
            std::forward<Body>(body)();
        } catch (const std::bad_alloc &) {
            reportFailure("Not enough memory to " + words);
        }
    });
}

} // namespace zw
