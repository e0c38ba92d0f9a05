// Responsiveness probe: how long the window leaves the window manager's ping unanswered
// after each of the heavy actions below. The ping (_NET_WM_PING, sent to the window as the
// window manager does) is answered by the program's GUI thread, so its delay is how long
// that thread did not turn its event loop. From right after the action the probe sends a
// ping, waits for its answer, sends the next, for a fixed time; it prints the longest wait
// per action (min, median and max over the rounds). The budget is 250 ms.
//
// Usage: zw_ping_probe [rounds] [part of an action's name, to run only those]
#include "ProcessMemory.h"
#include "ProgramSteps.h"

#include <QCoreApplication>
#include <QProcess>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace zw::e2e;
using Clock = std::chrono::steady_clock;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

// Pings the window for the given time and returns the longest time in ms that a ping stayed
// unanswered (the time itself when one was never answered).
double longestUnanswered(const QString &display, WindowId window, int forMs)
{
    xcb_connection_t *c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The answer goes to the root window: Qt sends it to the clients that listen there for
    // structure notices (or redirect substructure, as a window manager does).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    double longest = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(forMs);
    std::uint32_t stamp = 1;
    while (Clock::now() < end) {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = ++stamp;
        message.data.data32[2] = window;
        const Clock::time_point sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(c);
        bool answered = false;
        while (!answered && Clock::now() < end) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<xcb_client_message_event_t *>(event);
                    answered = reply->type == protocols && reply->data.data32[0] == ping &&
                               reply->data.data32[1] == stamp;
                }
                std::free(event);
            }
            if (!answered) {
                pollfd fd {xcb_get_file_descriptor(c), POLLIN, 0};
                ::poll(&fd, 1, 5);
            }
        }
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        ::poll(nullptr, 0, 10);
    }
    xcb_disconnect(c);
    return longest;
}

QByteArray analysisFile(int rows, const std::function<QByteArray(int)> &textOf)
{
    QByteArray entries;
    for (int r = 1; r <= rows; ++r)
        entries += "        <cell" + QByteArray::number(r) + " column=\"1\" row=\"" +
                   QByteArray::number(r) + "\" text=\"" + textOf(r) + "\"/>\r\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid version=\"3\">\r\n"
           "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
           "    <content>\r\n      <cells cellcount=\"" +
           QByteArray::number(rows) + "\">\r\n" + entries +
           "      </cells>\r\n    </content>\r\n  </grid>\r\n</CONFIG>\r\n";
}

QByteArray organPipe(int rows)
{
    return analysisFile(rows, [rows](int r) {
        return "F" + QByteArray::number(1'000'000 + (r <= (rows + 1) / 2 ? r : rows + 1 - r));
    });
}

// Rows in the order that makes the middle-element quicksort of the header click take the
// most steps: each range it splits holds its largest text in the middle, so every split
// peels off one row. Built by running the splits backwards over the row numbers.
QByteArray pivotAdversarial(int rows)
{
    std::vector<int> rank(std::size_t(rows) + 1);
    std::vector<int> at(std::size_t(rows) + 1);
    for (int p = 1; p <= rows; ++p)
        at[std::size_t(p)] = p;
    for (int right = rows; right >= 2; --right) {
        const int middle = 1 + (right - 1) / 2;
        rank[std::size_t(at[std::size_t(middle)])] = right;
        std::swap(at[std::size_t(middle)], at[std::size_t(right)]);
    }
    rank[std::size_t(at[1])] = 1;
    return analysisFile(rows, [&rank](int r) {
        return "F" + QByteArray::number(1'000'000 + rank[std::size_t(r)]);
    });
}

bool setClipboard(E2eSession &session, const QByteArray &bytes)
{
    QProcess xclip;
    xclip.setProcessEnvironment(session.programEnvironment());
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    if (!xclip.waitForStarted())
        return false;
    xclip.write(bytes);
    xclip.closeWriteChannel();
    return xclip.waitForFinished(60000) && xclip.exitCode() == 0;
}

// Owns the X clipboard from a connection of its own and never answers a request for it, as
// a program that hangs does; the owner lives until the probe ends.
bool holdClipboardSilently(E2eSession &session)
{
    static std::vector<xcb_connection_t *> holders;
    xcb_connection_t *c = xcb_connect(session.display().toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window,
                      xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, window, atom(c, "CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(c);
    holders.push_back(c);
    return true;
}

struct Action
{
    const char *name;
    // Prepares the program (files, clipboard, earlier steps); false on failure.
    std::function<bool(E2eSession &, const MainWindow &)> prepare;
    // The keys or click of the action itself.
    std::function<bool(E2eSession &, const MainWindow &)> act;
    int observeMs;
    // Right before the action, limit the program's address space to what it has then plus
    // LimitedHeadroom: less than a worker thread's stack (8 MB), so the action runs out of
    // memory, and enough for the message box that says so ("Not enough memory to paste.").
    bool limitedMemory = false;
};

constexpr long long LimitedHeadroom = 6LL << 20;

// Lowers the running program's address-space limit (prlimit(1), from util-linux).
bool limitAddressSpace(qint64 pid, long long bytes)
{
    return QProcess::execute(QStringLiteral("prlimit"),
                             {QStringLiteral("--pid"), QString::number(pid),
                              QStringLiteral("--as=%1").arg(bytes)}) == 0;
}

bool openByDialog(E2eSession &session, const MainWindow &main, const QString &path)
{
    return session.key(QStringLiteral("ctrl+o")) &&
           answerFileDialog(session, main, QStringLiteral("Open existing file"), path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const auto file = [](const char *name, QByteArray bytes) {
        return [name, bytes = std::move(bytes)](E2eSession &session, const MainWindow &) {
            return !writeSessionFile(session, QString::fromLatin1(name), bytes).isEmpty();
        };
    };
    const auto open = [](const char *name) {
        return [name](E2eSession &session, const MainWindow &main) {
            return openByDialog(session, main,
                                session.workDir() + u'/' + QString::fromLatin1(name));
        };
    };
    const auto headerClick = [](E2eSession &session, const MainWindow &main) {
        return session.click(main.id, QPoint(main.pageControl().left() + 154,
                                             main.pageControl().top() + 34));
    };
    // The load runs beside the window: it has ended once its progress dialog, if one came
    // up after half a second, is gone. (The window itself never stands still: the editor's
    // caret blinks.)
    const auto loadThenClick = [](const char *name) {
        return [name](E2eSession &session, const MainWindow &main) {
            if (!openByDialog(session, main, session.workDir() + u'/' + QString::fromLatin1(name)))
                return false;
            if (const WindowId progress = waitForDialog(session, main, ApplicationTitle, 1500))
                if (!session.waitForWindowGone(progress, 300000))
                    return false;
            E2eSession::pause(1000);
            return true;
        };
    };
    QByteArray lines;
    for (int i = 0; i < 1'000'000; ++i)
        lines += "Zeile\tpro\t3\n";

    std::vector<Action> actions = {
        {"Ctrl+V of 50 MB into the open editor",
         [](E2eSession &s, const MainWindow &) { return setClipboard(s, QByteArray(50 << 20, 'x')); },
         [](E2eSession &s, const MainWindow &) { return s.key(QStringLiteral("ctrl+v")); }, 8000},
        {"Ctrl+V of 5 MB into the open editor",
         [](E2eSession &s, const MainWindow &) { return setClipboard(s, QByteArray(5 << 20, 'x')); },
         [](E2eSession &s, const MainWindow &) { return s.key(QStringLiteral("ctrl+v")); }, 5000},
        {"Ctrl+V of 1 MB into the open editor",
         [](E2eSession &s, const MainWindow &) { return setClipboard(s, QByteArray(1 << 20, 'x')); },
         [](E2eSession &s, const MainWindow &) { return s.key(QStringLiteral("ctrl+v")); }, 5000},
        {"Ctrl+V while the clipboard's owner never answers",
         [](E2eSession &s, const MainWindow &) { return holdClipboardSilently(s); },
         [](E2eSession &s, const MainWindow &) { return s.key(QStringLiteral("ctrl+v")); }, 30000},
        {"Ctrl+V of 10^6 short lines into the open editor",
         [&lines](E2eSession &s, const MainWindow &) { return setClipboard(s, lines); },
         [](E2eSession &s, const MainWindow &) { return s.key(QStringLiteral("ctrl+v")); }, 5000},
        {"loading a file with one 100 MB cell",
         file("hundert.xml", analysisFile(1, [](int) { return QByteArray(100 << 20, 'x'); })),
         open("hundert.xml"), 8000},
        {"loading a file with one 20 MB cell",
         file("zwanzig.xml", analysisFile(1, [](int) { return QByteArray(20 << 20, 'x'); })),
         open("zwanzig.xml"), 5000},
        {"loading 10^6 entries",
         file("million.xml", analysisFile(999'999, [](int r) { return "Faktor " + QByteArray::number(r); })),
         open("million.xml"), 10000},
        {"loading a file of 1 GB (10^6 entries of 1,000 bytes)",
         file("giga.xml", analysisFile(999'999, [](int r) {
             return QByteArray::number(r).leftJustified(1000, 'x');
         })),
         open("giga.xml"), 20000},
        {"Ctrl+V of 50 MB into the open editor, running out of memory",
         [](E2eSession &s, const MainWindow &) { return setClipboard(s, QByteArray(50 << 20, 'x')); },
         [](E2eSession &s, const MainWindow &) { return s.key(QStringLiteral("ctrl+v")); }, 5000,
         true},
        {"header click, 100,000 rows in organ-pipe order",
         [&](E2eSession &s, const MainWindow &m) {
             return file("orgel.xml", organPipe(100'000))(s, m) && loadThenClick("orgel.xml")(s, m);
         },
         headerClick, 10000},
        {"header click, 100,000 rows in pivot-adversarial order",
         [&](E2eSession &s, const MainWindow &m) {
             return file("gegner.xml", pivotAdversarial(100'000))(s, m) && loadThenClick("gegner.xml")(s, m);
         },
         headerClick, 10000},
        {"header click, 1,000,000 rows in organ-pipe order (first 10 s)",
         [&](E2eSession &s, const MainWindow &m) {
             return file("orgel-gross.xml", organPipe(999'999))(s, m) && loadThenClick("orgel-gross.xml")(s, m);
         },
         headerClick, 10000},
    };

    std::printf("%-64s %10s %10s %10s  (ms, longest unanswered ping, %d rounds)\n", "action",
                "min", "median", "max", rounds);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Action &action : actions) {
        if (!QString::fromLatin1(action.name).contains(only))
            continue;
        std::vector<double> longest;
        for (int round = 0; round < rounds; ++round) {
            E2eSession session;
            if (!session.ready())
                return std::fprintf(stderr, "no session: %s\n", qPrintable(session.error())), 1;
            const MainWindow main = startProgram(session, Program);
            if (!main || !action.prepare(session, main))
                return std::fprintf(stderr, "%s: preparing failed\n", action.name), 1;
            if (action.limitedMemory &&
                !limitAddressSpace(session.pid(), zw::bench::statusBytes("VmSize:", session.pid()) +
                                                      LimitedHeadroom))
                return std::fprintf(stderr, "%s: no address-space limit\n", action.name), 1;
            if (!action.act(session, main))
                return std::fprintf(stderr, "%s: the action failed\n", action.name), 1;
            longest.push_back(longestUnanswered(session.display(), main.id, action.observeMs));
            if (action.limitedMemory && !waitForDialog(session, main, ApplicationTitle, 1000))
                return std::fprintf(stderr, "%s: no message that memory ran out (%s)\n%s\n", action.name,
                                    session.isRunning() ? "running" : "ended",
                                    session.output().right(3000).constData()),
                       1;
        }
        std::sort(longest.begin(), longest.end());
        std::printf("%-64s %10.0f %10.0f %10.0f\n", action.name, longest.front(),
                    longest[longest.size() / 2], longest.back());
        std::fflush(stdout);
    }
    return 0;
}
