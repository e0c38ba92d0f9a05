#include "XvfbServer.h"

namespace zw::e2e {

XvfbServer::XvfbServer(QSize screen)
{
    // Xvfb writes the display number it took to the given descriptor once it is ready.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                     // Its own built-in fonts and no OpenGL: the server needs neither X font
                     // packages nor Mesa's drivers, which a minimal system lacks; Qt draws
                     // widgets without OpenGL anyway.
                     QStringLiteral("-fp"), QStringLiteral("built-ins"),
                     QStringLiteral("-extension"), QStringLiteral("GLX")});
    if (!m_process.waitForStarted(15000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_process.errorString();
        return;
    }
    QByteArray line;
    while (!line.contains('\n') && m_process.waitForReadyRead(15000))
        line += m_process.readAllStandardOutput();
    bool isNumber = false;
    const int number = line.trimmed().toInt(&isNumber);
    if (!isNumber) {
        m_error = QStringLiteral("Xvfb did not report its display");
        return;
    }
    m_display = QStringLiteral(":%1").arg(number);
}

XvfbServer::~XvfbServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace zw::e2e
