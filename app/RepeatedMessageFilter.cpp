/*
 * Sits between Qt's message output and the handler installed before it. handle() compares a
 * message with the last one under m_mutex and either counts it or passes it on, after
 * flushRepeats() has reported the count so far.
 */
#include "app/RepeatedMessageFilter.h"

namespace zw {

namespace {
// Qt's handler is a plain function without an object argument, so handle() finds the filter here.
RepeatedMessageFilter *installed = nullptr;
}

RepeatedMessageFilter::RepeatedMessageFilter()
{
    installed = this;
    m_previous = qInstallMessageHandler(&RepeatedMessageFilter::handle);
}

RepeatedMessageFilter::~RepeatedMessageFilter()
{
    qInstallMessageHandler(m_previous);
    installed = nullptr;
    const std::lock_guard lock(m_mutex);
    flushRepeats();
}

// Call with m_mutex held; both callers do.
void RepeatedMessageFilter::flushRepeats()
{
    if (m_repeats == 0)
        return;
    const QString note =
        m_repeats == 1 ? QStringLiteral("(the last message repeated once more)")
                       : QStringLiteral("(the last message repeated %1 more times)").arg(m_repeats);
    m_repeats = 0;
    if (m_previous)
        m_previous(m_lastType, QMessageLogContext(), note);
}

void RepeatedMessageFilter::handle(QtMsgType type, const QMessageLogContext &context,
                                   const QString &text)
{
    RepeatedMessageFilter *self = installed;
    if (!self)
        return;
    const std::lock_guard lock(self->m_mutex);
    // A fatal message is passed on even when repeated, since Qt ends the program after it.
    if (type == self->m_lastType && text == self->m_lastText && type != QtFatalMsg) {
        ++self->m_repeats;
        return;
    }
    self->flushRepeats();
    self->m_lastType = type;
    self->m_lastText = text;
    // Qt hands back its own default handler when no other was installed.
    if (self->m_previous)
        self->m_previous(type, context, text);
}

} // namespace zw
