// The real program under an Xvfb of its own, driven by real keys and clicks (xdotool), timed
// from the key to what the screen shows, on a file of 100,000 factor rows with realistic
// texts, in interleaved rounds (min / median / max), each action against its floor in the
// same round:
//   floor "key to screen": Page Down and Page Up in the grid until the current cell has moved:
//       what xdotool, the X server, the program's event loop and this probe's polling of
//       the screen cost for any key; every figure below contains it once, and the net
//       figures take off its smallest time (its fixed part; its spread is the machine's);
//   load: Enter in the open dialog until rows are on screen, against pugixml's bare
//       load_buffer of the same bytes here (budget 3, net of the key floor); and the
//       program's peak resident memory above its size at Enter, against the file size, at its
//       first load and at the later ones;
//   first header click after the load (Beschreibung), and a later click on the same
//       header after one on Richtung, until the rows have changed, against std::sort of the
//       same lower-cased keys here (budget 2.5, net of the key floor);
//   save: Enter in the save dialog until the file is there, against one write of the same
//       bytes and fdatasync here (budget 2.5, net of the key floor);
//   F5 until the diagram's centre line is on screen (budget < 16 ms, net of the key floor).
// With a decision's size (at most 1,000 factor rows: `zw_gui_probe 7 50`) the four actions
// run at once on the GUI thread, and each is held to 16 ms of the program's own time: net of
// the key floor, the save also less the floor's write and sync.
//
// The dialogs are moved off the grid before Enter, so that only the program's own drawing
// changes the grid's pixels.
//
// Usage: zw_gui_probe [rounds] [factor rows] [program]

#include "FactorTexts.h"
#include "ProcessMemory.h"
#include "ProgramSteps.h"
#include "Rounds.h"

#include "table/core/AnalysisFileWriter.h"
#include "table/core/ColumnWidths.h"
#include "table/core/FactorTable.h"
#include "table/core/SortKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zw::e2e;
using namespace zw::bench;

namespace {

constexpr int ObenY = 80; // the diagram's factor area starts this far below the box's top
constexpr int TimeoutMs = 60000;

[[noreturn]] void fail(const char *what, E2eSession &session)
{
    std::fprintf(stderr, "gui probe: %s\n%s\n", what, session.output().constData());
    std::exit(1);
}

// Runs xdotool with these arguments, without waiting, and returns the seconds until done()
// holds, polling the screen; -1 on time-out.
double timedUntil(E2eSession &session, const QStringList &arguments,
                  const std::function<bool()> &done)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(session.programEnvironment());
    QElapsedTimer timer;
    timer.start();
    xdotool.start(QStringLiteral("xdotool"), arguments);
    double seconds = -1;
    while (timer.elapsed() < TimeoutMs) {
        if (done()) {
            seconds = double(timer.nsecsElapsed()) * 1e-9;
            break;
        }
        usleep(200);
    }
    xdotool.waitForFinished(TimeoutMs);
    return seconds;
}

double timedKey(E2eSession &session, const QString &key, const std::function<bool()> &done)
{
    return timedUntil(session,
                      {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), key},
                      done);
}

std::vector<std::string> lowerCasedColumn(const zw::FactorTable &table, int column)
{
    std::vector<std::string> keys;
    keys.reserve(std::size_t(table.rowCount()));
    for (int r = 1; r < table.rowCount(); ++r)
        keys.push_back(zw::lowerCaseUtf8(std::string(table.cell(column, r))));
    return keys;
}

double sortSeconds(std::vector<std::string> keys)
{
    const double start = wallSeconds();
    std::sort(keys.begin(), keys.end());
    return wallSeconds() - start;
}

// How many pixels differ; a caret, blinking in its cell, is a line of some 15 pixels.
int differingPixels(const QImage &now, const QImage &before)
{
    if (now.isNull() || now.size() != before.size())
        return 0;
    int count = 0;
    for (int y = 0; y < now.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(now.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
            count += a[x] != b[x];
    }
    return count;
}

// How many pixels are near black, as the table's texts are while it takes input.
int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 60;
    return count;
}

// The figures less the fixed part of the key floor.
std::vector<double> net(const std::vector<double> &seconds, const std::vector<double> &keyFloor)
{
    const double fixed = spreadOf(keyFloor).min;
    std::vector<double> result;
    for (double value : seconds)
        result.push_back(std::max(1e-6, value - fixed));
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = std::max(MinRounds, argc > 1 ? std::atoi(argv[1]) : MinRounds);
    const int FactorRows = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100000;
    const QString program = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(ZW_PROGRAM);

    E2eSession session;
    if (!session.ready())
        fail(qPrintable(session.error()), session);

    zw::FactorTable table;
    fillFactorTable(table, factorDescriptions(FactorRows, 11));
    const std::string bytes = zw::analysisFileBytes(table);
    const QString path =
        writeSessionFile(session, QStringLiteral("Gross.xml"), QByteArray::fromStdString(bytes));
    const std::vector<std::string> descriptionKeys = lowerCasedColumn(table, zw::DescriptionColumn);
    const std::vector<std::string> directionKeys = lowerCasedColumn(table, zw::DirectionColumn);
    const QString floorPath = QFileInfo(path).dir().filePath(QStringLiteral("floor.xml"));

    const MainWindow main = startProgram(session, program);
    if (!main)
        fail("the program showed no main window", session);

    // Where things are: the diagram of the loaded table shows its centre line and the box's
    // top, and the grid's page has the same place as the paint box's.
    if (!session.key(QStringLiteral("ctrl+o")) ||
        !answerFileDialog(session, main, QStringLiteral("Open existing file"), path) ||
        session.waitForStill(main.id).isNull())
        fail("the first load did not work", session);
    const QImage drawn = drawDiagram(session, main);
    const std::optional<QPoint> centre =
        drawn.isNull() ? std::nullopt : centreLineTop(drawn, main.pageControl(), 60);
    if (!centre)
        fail("no diagram after F5", session);
    const int pageTop = centre->y() - ObenY;
    const QRect centreLine(centre->x(), centre->y(), 1, 40);
    const zw::ColumnWidths widths = zw::ColumnWidths::fill(zw::ColumnWidths::FormClientWidth);
    const int gridLeft = main.paintBoxLeft();
    const auto headerAt = [&](int column) {
        return QPoint(gridLeft + widths.left(column) + widths.width(column) / 2, pageTop + 10);
    };
    // The rows in view, below the header, left of the scroll bar.
    const QRect rows(gridLeft, pageTop + 24, main.paintBoxRight() - gridLeft - 20, 360);
    const auto moveAside = [&](WindowId dialog) {
        const QSize screen = session.x().screenSize();
        session.moveWindow(dialog, QPoint(screen.width() - 300, screen.height() - 200));
        session.waitForStill(dialog, 100);
    };

    const auto grabRows = [&] { return session.x().grab(main.id, rows); };
    // Changed, and not just greyed out: during long work the table shows its texts grey and
    // takes no keys, so the rows have arrived once black text shows again.
    const auto changedFrom = [&](const QImage &before) {
        return [&session, &main, rows, before] {
            const QImage now = session.x().grab(main.id, rows);
            return differingPixels(now, before) > 60 && darkPixels(now) > 60;
        };
    };
    const auto showsDiagram = [&] {
        const QImage line = session.x().grab(main.id, centreLine);
        if (line.isNull())
            return false;
        for (int y = 0; y < line.height(); ++y)
            if (qGray(line.pixel(0, y)) > 40)
                return false;
        return true;
    };
    const auto toDataPage = [&] {
        if (!chooseMenuItem(session, main, 2, 0) || session.waitForStill(main.id).isNull())
            fail("Projekt > Konfigurieren did not work", session);
        session.focus(main.id);
    };
    const auto click = [&](QPoint at, const std::function<bool()> &done) {
        session.movePointer(session.x().geometry(main.id).topLeft() + at);
        return timedUntil(session, {QStringLiteral("click"), QStringLiteral("1")}, done);
    };
    toDataPage();
    std::vector<double> keyFloor, load, loadFloor, firstClick, laterClick, sortFloor, laterFloor;
    std::vector<double> save, saveFloor, f5, peakAbove;
    double firstLoadPeak = 0;
    for (int round = 0; round <= rounds; ++round) {
        // Round 0 warms the caches up and is not counted.
        const bool counted = round > 0;
        if (!chooseMenuItem(session, main, 0, 2))
            fail("Datei > Schließen did not work", session);
        session.focus(main.id);
        const QImage empty = session.waitForStill(main.id).isNull() ? QImage() : grabRows();

        if (!session.key(QStringLiteral("ctrl+o")))
            fail("ctrl+o", session);
        // Schließen emptied the header texts: Öffnen first asks about them; V is Verwerfen.
        if (const WindowId question = session.waitForWindow(ApplicationTitle, 1000))
            if (!session.focus(question) || !session.key(QStringLiteral("v")))
                fail("the question before Öffnen", session);
        const WindowId open = waitForDialog(session, main, QStringLiteral("Open existing file"));
        if (!open || session.waitForStill(open, 200).isNull() || !session.type(path))
            fail("no open dialog", session);
        moveAside(open);
        session.waitForStill(main.id);
        resetResidentPeak(session.pid());
        const double sizeAtEnter = double(statusBytes("VmRSS:", session.pid()));
        const double loaded = timedKey(session, QStringLiteral("Return"), changedFrom(empty));
        double start = wallSeconds();
        {
            pugi::xml_document document;
            if (!document.load_buffer(bytes.data(), bytes.size()))
                fail("load_buffer", session);
        }
        const double parsed = wallSeconds() - start;
        if (loaded < 0 || session.waitForStill(main.id).isNull())
            fail("no rows on screen after the load", session);
        session.focus(main.id);
        const double peak = double(statusBytes("VmHWM:", session.pid())) - sizeAtEnter;
        if (round == 0)
            firstLoadPeak = peak;

        QImage before;
        std::vector<double> keys;
        for (const char *move : {"Page_Down", "Page_Up", "Page_Down", "Page_Up"}) {
            session.waitForStill(main.id);
            before = grabRows();
            keys.push_back(timedKey(session, QString::fromLatin1(move), changedFrom(before)));
            if (keys.back() < 0)
                fail("Page Down or Page Up did not scroll the grid", session);
        }
        session.waitForStill(main.id);

        before = grabRows();
        const double first = click(headerAt(zw::DescriptionColumn), changedFrom(before));
        const double firstFloor = sortSeconds(descriptionKeys);
        session.waitForStill(main.id);
        before = grabRows();
        if (click(headerAt(zw::DirectionColumn), changedFrom(before)) < 0)
            fail("the click on Richtung changed nothing", session);
        session.waitForStill(main.id);
        before = grabRows();
        const double later = click(headerAt(zw::DescriptionColumn), changedFrom(before));
        const double laterSort = sortSeconds(descriptionKeys);
        if (first < 0 || later < 0)
            fail("a click on Beschreibung changed nothing", session);
        session.waitForStill(main.id);
        (void)sortSeconds(directionKeys); // the same work here as in the program

        const QString target =
            QFileInfo(path).dir().filePath(QStringLiteral("Gespeichert%1.xml").arg(round));
        if (!session.key(QStringLiteral("ctrl+s")))
            fail("ctrl+s", session);
        const WindowId saveDialog = waitForDialog(session, main, QStringLiteral("Save file as"));
        if (!saveDialog || session.waitForStill(saveDialog, 200).isNull() || !session.type(target))
            fail("no save dialog", session);
        moveAside(saveDialog);
        const double saved =
            timedKey(session, QStringLiteral("Return"), [&] { return QFileInfo::exists(target); });
        QFile::remove(floorPath);
        start = wallSeconds();
        {
            QFile file(floorPath);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
                fail("the floor's write", session);
            ::fdatasync(file.handle());
        }
        const double written = wallSeconds() - start;
        if (saved < 0)
            fail("no file after the save", session);
        session.waitForStill(main.id);
        session.focus(main.id);
        QFile::remove(target);

        const double drawnIn = timedKey(session, QStringLiteral("F5"), showsDiagram);
        if (drawnIn < 0)
            fail("no diagram after F5", session);
        toDataPage();

        if (!counted)
            continue;
        keyFloor.insert(keyFloor.end(), keys.begin(), keys.end());
        load.push_back(loaded);
        loadFloor.push_back(parsed);
        firstClick.push_back(first);
        sortFloor.push_back(firstFloor);
        laterClick.push_back(later);
        laterFloor.push_back(laterSort);
        save.push_back(saved);
        saveFloor.push_back(written);
        f5.push_back(drawnIn);
        peakAbove.push_back(peak);
        std::fprintf(stderr, "round %d of %d done\n", round, rounds);
    }
    if (!quitWithEscape(session))
        fail("Escape did not end the program", session);

    std::printf("In the real window (Xvfb, xdotool), %d factor rows, %.1f MB; min / median / max "
                "of %d interleaved rounds\n",
                FactorRows, double(bytes.size()) / 1e6, rounds);
    printTimes("key to screen (Page Down, Page Up)", keyFloor);
    const Spread peak = spreadOf(peakAbove);
    const double size = double(bytes.size());
    // A later load takes much of its memory from what the earlier table and file freed, so
    // only the program's first load shows what a load needs.
    // Its budget, against pugixml's own peak on the same file, is bench_analysisfile's.
    std::printf("  %-38s %9.1f MB   = %.2f x file size\n",
                "load, peak memory above that at Enter", firstLoadPeak / 1e6, firstLoadPeak / size);
    std::printf("  %-38s %9.1f /%9.1f /%9.1f MB   = %.2f x file size (max %.2f x)\n",
                "the same, later loads", peak.min / 1e6, peak.median / 1e6, peak.max / 1e6,
                peak.median / size, peak.max / size);
    std::printf(" as seen, key floor included:\n");
    printAgainstFloor("load, Enter to rows", load, loadFloor, 0);
    printAgainstFloor("first header click after the load", firstClick, sortFloor, 0);
    printAgainstFloor("later header click", laterClick, laterFloor, 0);
    printAgainstFloor("save, Enter to file", save, saveFloor, 0);
    printAgainstTime("F5 to diagram", f5, 0.016, "a 16 ms frame", 0);
    std::printf(" less the key floor's smallest time:\n");
    // The ratios' budgets hold for a large table; a decision's size has the frame budgets below.
    const bool large = FactorRows > 1000;
    printAgainstFloor("load, Enter to rows", net(load, keyFloor), loadFloor, large ? 3 : 0);
    printAgainstFloor("first header click after the load", net(firstClick, keyFloor), sortFloor,
                      large ? 2.5 : 0);
    printAgainstFloor("later header click", net(laterClick, keyFloor), laterFloor, large ? 2.5 : 0);
    printAgainstFloor("save, Enter to file", net(save, keyFloor), saveFloor, large ? 2.5 : 0);
    printAgainstTime("F5 to diagram", net(f5, keyFloor), 0.016, "a 16 ms frame", 1);
    if (!large) {
        std::vector<double> ownSave = net(save, keyFloor);
        for (std::size_t i = 0; i < ownSave.size(); ++i)
            ownSave[i] = std::max(1e-6, ownSave[i] - saveFloor[i]);
        std::printf(" a decision's size, the program's own time:\n");
        printAgainstTime("Oeffnen, Enter to rows", net(load, keyFloor), 0.016, "a 16 ms frame", 1);
        printAgainstTime("Speichern, less write and sync", ownSave, 0.016, "a 16 ms frame", 1);
        printAgainstTime("header click", net(firstClick, keyFloor), 0.016, "a 16 ms frame", 1);
        printAgainstTime("F5 to diagram", net(f5, keyFloor), 0.016, "a 16 ms frame", 1);
    }
    return 0;
}
