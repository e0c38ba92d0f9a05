/*
 * Puts a failure message in front of the user and acts on the answer. While a FailureHandling
 * exists, its handle() is registered with the catch point; the two lifetime flags choose between
 * stderr and the dialog, and m_handlingFailure catches a failure raised during another one's
 * dialog.
 */
#include "app/FailureHandling.h"

#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "common/CatchPoint.h"

#include <QApplication>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>

namespace zw {

QString failureDialogText(const std::string &message)
{
    // Stateless makes a sequence cut off at the end of the message count as an error, so such text
    // takes the Latin-1 path too.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(message.data(), qsizetype(message.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(message.data(), qsizetype(message.size()));
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\nPress Cancel "
                                 "to kill the program.");
}

FailureHandling::FailureHandling()
    : exitNow([] {
          // _Exit() runs no destructors and no atexit handlers and need not flush streams, so
          // buffered output is written first.
          std::fflush(nullptr);
          std::_Exit(0);
      })
{
    setFailureHandler([this](const std::string &message) { handle(message); });
}

FailureHandling::~FailureHandling()
{
    setFailureHandler({});
}

void FailureHandling::handle(const std::string &message)
{
    if (!m_initialised || m_terminated) {
        std::fprintf(stderr, "Zugwaage: %s\n", message.c_str());
        return;
    }
    if (m_handlingFailure) {
        // The return matters when a replaced exitNow comes back: the outer call still owns
        // m_handlingFailure.
        exitNow();
        return;
    }
    m_handlingFailure = true;
    FailureAnswer answer = FailureAnswer::Cancel;
    try {
        QWidget *owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
        answer =
            Dialogs::instance().showFailure(owner, applicationTitle(), failureDialogText(message));
    } catch (...) {
        // Failing while a failure is being shown ends the program, like Cancel.
    }
    m_handlingFailure = false;
    if (answer == FailureAnswer::Cancel)
        exitNow();
}

} // namespace zw
