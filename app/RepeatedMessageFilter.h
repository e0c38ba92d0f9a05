#pragma once

#include <QString>
#include <QtMessageHandler>

#include <mutex>

namespace zw {

// Keeps Qt's warnings from flooding the terminal: a message that repeats the one before it
// (as the glyph cache's warning does for every glyph it cannot store) is counted, not
// written; the next other message, or the end, first writes "(the last message repeated
// N more times)". Everything else goes on to the handler that was installed before.
class RepeatedMessageFilter
{
public:
    // Installs the filter for the life of the object.
    RepeatedMessageFilter();
    ~RepeatedMessageFilter();
    RepeatedMessageFilter(const RepeatedMessageFilter &) = delete;
    RepeatedMessageFilter &operator=(const RepeatedMessageFilter &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
    void flushRepeats();

    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QtMsgType m_lastType = QtDebugMsg;
    QString m_lastText;
    long long m_repeats = 0;
};

} // namespace zw
