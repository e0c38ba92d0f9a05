#pragma once

#include <QApplication>
#include <QTranslator>

namespace zw {

// The application object, with the program's version and icon; it keeps Qt's own dialogs
// from writing settings and has them speak the desktop's language. Besides Qt's own work it is the last line of the catch point:
// every event is delivered inside it, so a failure that a handler left uncaught reaches
// the failure dialog instead of ending the program. (Handlers still catch their own:
// the stretch of Qt between a handler and this point is not meant to be unwound.)
class ZugwaageApplication : public QApplication
{
    Q_OBJECT

public:
    ZugwaageApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QTranslator m_qtTexts;
};

// Starts the program: reads the command line (CommandLine.h), then the application object,
// the failure handling, the main window centred with the page "Daten" in front, the file
// given on the command line opened once the window shows, and the event loop. Returns the
// exit code: 0 when the main window was closed or help or version was asked for, 1 when the
// program could not start, 2 when the command line was refused.
int runApplication(int argc, char *argv[]);

} // namespace zw
