// Start-up benchmark: starts the program until its main window is shown, closes it by its
// close box and waits for its end; the same for a minimal Qt Widgets program (a main window
// with a menu bar and one label) built here with the same flags, the two in turn. Prints
// min / median / max of both and the ratios of the medians (budget 1.1 for mapped):
//   mapped  exec to the window mapped;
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
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Program programs[] = {
        {"minimal Qt program", argc > 3 ? argv[3] : ZW_BARE_PROGRAM, {}},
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

    auto spreadOf = [](const Program &p, double Run::*field) {
        std::vector<double> values;
        for (const Run &run : p.runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return std::array<double, 3> {values.front(), median(values), values.back()};
    };
    std::printf("Start-up, min / median / max of %d interleaved rounds on %s\n", runs,
                qPrintable(display));
    const std::pair<const char *, double Run::*> fields[] = {{"mapped (ms)", &Run::mappedMs},
                                                             {"painted (ms)", &Run::paintedMs},
                                                             {"ended (ms)", &Run::endedMs},
                                                             {"peak (MiB)", &Run::peakMiB}};
    for (const auto &[name, field] : fields) {
        std::printf("  %-13s", name);
        for (const Program &p : programs) {
            const auto s = spreadOf(p, field);
            std::printf("  %s %7.1f /%7.1f /%7.1f", p.label, s[0], s[1], s[2]);
        }
        const double ratio = spreadOf(programs[1], field)[1] / spreadOf(programs[0], field)[1];
        std::printf("   ratio %.2f", ratio);
        if (field == &Run::mappedMs)
            std::printf("  budget <= 1.1%s", ratio > 1.1 ? "  ABOVE BUDGET" : "");
        std::printf("\n");
    }
    return 0;
}
