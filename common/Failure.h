#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zw {

// The one exception type of the program. It carries the message text that the
// failure dialog shows, as bytes (normally UTF-8; anything else is shown as Latin-1).
class Failure : public std::exception
{
public:
    explicit Failure(std::string message) : m_message(std::move(message)) { }

    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &message() const noexcept { return m_message; }

private:
    std::string m_message;
};

} // namespace zw
