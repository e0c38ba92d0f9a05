// Captures the program's main window as it shows on an Xvfb of its own, for the README.
//
// Usage: zw_capture_window <output.png> [step ...]
// Each step is run first, in order: "text:<text>" types the text, anything else is pressed
// as xdotool key names ("Tab", "F5").
#include "E2eSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png> [text:<text> | keys] ...\n", argv[0]);
        return 2;
    }
    zw::e2e::E2eSession session;
    if (!session.ready() || !session.start(QStringLiteral(ZW_PROGRAM))) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    const zw::e2e::WindowId window = session.waitForWindow(QStringLiteral("Derodazuviduvov"));
    if (!window) {
        std::fprintf(stderr, "the main window did not show\n%s", session.output().constData());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString step = QString::fromLocal8Bit(argv[i]);
        const bool done = step.startsWith(QLatin1String("text:")) ? session.type(step.mid(5))
                          : step.isEmpty()                        ? true
                                                                  : session.key(step);
        if (!done) {
            std::fprintf(stderr, "step \"%s\" failed\n", argv[i]);
            return 1;
        }
    }
    const QImage image = session.waitForStill(window);
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot capture the window into %s\n", argv[1]);
        return 1;
    }
    session.key(QStringLiteral("Escape"));
    session.waitForExit();
    return 0;
}
