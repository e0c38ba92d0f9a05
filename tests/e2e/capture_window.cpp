// Captures the program's main window as it shows on an Xvfb of its own, for the README.
//
// Usage: zw_capture_window [--scale <factor>] <output.png> [step ...]
// Each step is run first, in order: "text:<text>" types the text, anything else is pressed
// as xdotool key names ("Tab", "F5"). With --scale the program runs with that
// QT_SCALE_FACTOR, as on a screen of that many device pixels per logical pixel.
#include "E2eSession.h"
#include "ProgramSteps.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int first = 1;
    QString scale = QStringLiteral("1");
    if (argc > 2 && std::strcmp(argv[1], "--scale") == 0) {
        scale = QString::fromLocal8Bit(argv[2]);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--scale <factor>] <output.png> [text:<text> | keys] ...\n",
                     argv[0]);
        return 2;
    }
    zw::e2e::E2eSession session(QSize(1280, 1024) * std::max(1.0, scale.toDouble()));
    session.setProgramVariable(QStringLiteral("QT_SCALE_FACTOR"), scale);
    if (!session.ready() || !session.start(QStringLiteral(ZW_PROGRAM))) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    const zw::e2e::WindowId window = session.waitForWindow(QStringLiteral("Derodazuviduvov"));
    if (!window) {
        std::fprintf(stderr, "the main window did not show\n%s", session.output().constData());
        return 1;
    }
    for (int i = first + 1; i < argc; ++i) {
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
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[first]))) {
        std::fprintf(stderr, "cannot capture the window into %s\n", argv[first]);
        return 1;
    }
    // The typed table is not saved: the program asks, and is told to discard it.
    zw::e2e::quitWithEscape(session);
    return 0;
}
