#pragma once

// Helpers shared by the tests of loading and saving files.

#include "common/Failure.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <csignal>
#include <exception>
#include <functional>
#include <sys/resource.h>

namespace zw::test {

// The message a call ends with: a Failure's text, the what() of any other exception (which
// a user must never see), or empty.
inline QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Failure &failure) {
        return QString::fromStdString(failure.message());
    } catch (const std::exception &e) {
        return QStringLiteral("uncaught ") + QString::fromLatin1(e.what());
    }
    return QString();
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// "file://" and a path as the load messages name it.
inline QString fileUrl(const QString &path)
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(path, "!$&'()*+,/:;=@"));
}

// Whether the test runs under AddressSanitizer or ThreadSanitizer, which reserve more address
// space than any RLIMIT_AS below leaves: tests that limit it skip themselves there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizerShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SanitizerShadowMemory = true;
#else
inline constexpr bool SanitizerShadowMemory = false;
#endif
#else
inline constexpr bool SanitizerShadowMemory = false;
#endif

// Lowers a resource limit of the process (RLIMIT_FSIZE, RLIMIT_AS) for its lifetime, with
// SIGXFSZ ignored meanwhile, as the program ignores it from its start: a write beyond the
// file size limit then fails (EFBIG) instead of ending the process.
class ResourceLimit
{
public:
    ResourceLimit(int resource, rlim_t bytes) : m_resource(resource)
    {
        getrlimit(resource, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(resource, &limit) == 0;
    }
    ~ResourceLimit()
    {
        setrlimit(m_resource, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    ResourceLimit(const ResourceLimit &) = delete;
    ResourceLimit &operator=(const ResourceLimit &) = delete;

    bool active() const { return m_active; }

private:
    int m_resource;
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace zw::test
