// Start-up benchmark: starts the program until its main window is shown, closes it by its
// close box and waits for its end; the same for a bare Qt Widgets program that shows an empty
// main window, built in the same run. Prints the medians of both and their ratios:
//   mapped  time until the window is mapped (what Qt does before it differs between the
//           two: the bare program sets up its fonts only when it first paints);
//   painted time until the window's first paint is on screen (its bottom-right pixel no
//           longer shows the screen's background) - the start-up a user sees;
//   ended   wall time of the whole run, start to process end;
//   peak    peak resident memory (wait4).
//
// Usage: zw_startup_bench [runs] [program] [bare program]
// Runs on $DISPLAY, or on an Xvfb of its own when DISPLAY is unset.
#include "XConnection.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

using namespace zw::e2e;

namespace {

struct Run
{
    double mappedMs = 0;
    double paintedMs = 0;
    double endedMs = 0;
    double peakMiB = 0;
};

struct Program
{
    const char *label;
    std::string path;
    std::vector<Run> runs;
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Starts the program and measures one run; false when it failed. background: the colour the
// screen shows where no window is.
bool measure(XConnection &x, QRgb background, const std::string &path,
             const std::vector<std::string> &environment, Run &run)
{
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(path.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        return false;
    }

    WindowId window = 0;
    while (!window) {
        const WindowId mapped = x.nextMappedWindow(30000);
        if (!mapped)
            break;
        if (x.windowPid(mapped) == pid)
            window = mapped;
    }
    run.mappedMs = since(start);
    if (window) {
        const QRect size = x.geometry(window);
        const QRect corner(size.width() - 2, size.height() - 2, 1, 1);
        const auto deadline = start + std::chrono::seconds(30);
        for (;;) {
            const QImage pixel = x.grab(window, corner);
            if (pixel.isNull() || pixel.pixel(0, 0) != background ||
                std::chrono::steady_clock::now() > deadline)
                break;
            usleep(500);
        }
        run.paintedMs = since(start);
    }
    if (!window || !x.requestClose(window)) {
        std::fprintf(stderr, "%s showed no window that can be closed\n", path.c_str());
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.endedMs = since(start);
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return window && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    Program programs[] = {
        {"bare QMainWindow", argc > 3 ? argv[3] : ZW_BARE_PROGRAM, {}},
        {"Zugwaage", argc > 2 ? argv[2] : ZW_PROGRAM, {}},
    };

    std::unique_ptr<XvfbServer> server;
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        server = std::make_unique<XvfbServer>();
        if (!server->ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(server->error()));
            return 1;
        }
        display = server->display();
    }
    XConnection x(display);
    if (!x.ok()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(display));
        return 1;
    }
    x.watchMaps();
    const QImage corner = x.grab(x.root(), QRect(0, 0, 1, 1));
    const QRgb background = corner.isNull() ? qRgb(0, 0, 0) : corner.pixel(0, 0);

    QTemporaryDir runtime;
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string e = *entry;
        if (e.rfind("DISPLAY=", 0) != 0 && e.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            e.rfind("XDG_RUNTIME_DIR=", 0) != 0 && e.rfind("WAYLAND_DISPLAY=", 0) != 0)
            environment.push_back(e);
    }
    environment.push_back("DISPLAY=" + display.toStdString());
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().toStdString());

    // One warm-up run each fills the file cache; then the two alternate, so that any drift
    // of the machine hits both alike.
    for (Program &program : programs) {
        Run warmUp;
        if (!measure(x, background, program.path, environment, warmUp))
            return 1;
    }
    for (int i = 0; i < runs; ++i) {
        for (Program &program : programs) {
            Run run;
            if (!measure(x, background, program.path, environment, run))
                return 1;
            program.runs.push_back(run);
        }
    }

    auto medianOf = [](const Program &p, double Run::*field) {
        std::vector<double> values;
        for (const Run &run : p.runs)
            values.push_back(run.*field);
        return median(values);
    };
    std::printf("Start-up, median of %d runs on %s\n", runs, qPrintable(display));
    std::printf("%-18s %12s %12s %12s %12s\n", "", "mapped (ms)", "painted (ms)", "ended (ms)",
                "peak (MiB)");
    for (const Program &p : programs)
        std::printf("%-18s %12.1f %12.1f %12.1f %12.1f\n", p.label, medianOf(p, &Run::mappedMs),
                    medianOf(p, &Run::paintedMs), medianOf(p, &Run::endedMs),
                    medianOf(p, &Run::peakMiB));
    const Program &bare = programs[0];
    const Program &zugwaage = programs[1];
    auto ratio = [&](double Run::*field) {
        return medianOf(zugwaage, field) / medianOf(bare, field);
    };
    std::printf(
        "ratio Zugwaage / bare (target <= 1.30x): mapped %.2fx, painted %.2fx, ended %.2fx, "
        "peak memory %.2fx\n",
        ratio(&Run::mappedMs), ratio(&Run::paintedMs), ratio(&Run::endedMs), ratio(&Run::peakMiB));
    return 0;
}
