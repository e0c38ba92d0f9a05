/*
 * Carries out user-level steps on the program in an E2eSession and reads the outcome back from
 * windows, pixels and files. startProgram() supplies the MainWindow that several other steps need:
 * its id tells dialogs from the main window, its bar height locates the menu titles. Keys go to
 * whichever window has the focus, so steps that deal with dialogs also pass the focus on. Failure
 * is reported through the return value: false, 0, a null image, an empty path or a text. The
 * functions from offersText() down work on strings and images alone and need no session.
 */
#include "ProgramSteps.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace zw::e2e {

MainWindow startProgram(E2eSession &session, const QString &program)
{
    MainWindow main;
    if (!session.start(program))
        return main;
    main.id = session.waitForWindow(MainCaption);
    // The bar takes whatever the window has beyond the fixed client height: a window 525 pixels
    // high gives 525 - 504 = 21. This holds only while the window still has its start size.
    if (main.id)
        main.menuBarHeight = session.x().geometry(main.id).height() - ClientSize.height();
    return main;
}

bool answerFileDialog(E2eSession &session, const MainWindow &main, const QString &title,
                      const QString &typed)
{
    const WindowId dialog = waitForDialog(session, main, title);
    if (!dialog) {
        qWarning("no dialog \"%s\" came up", qPrintable(title));
        return false;
    }
    // The dialog takes keys only once it is shown in full.
    if (session.waitForStill(dialog, 200).isNull()) {
        qWarning("the dialog \"%s\" never stood still", qPrintable(title));
        return false;
    }
    if (!session.type(typed) || !session.key(QStringLiteral("Return")))
        return false;
    if (!session.waitForWindowGone(dialog)) {
        qWarning("the dialog \"%s\" stayed open after \"%s\" and Enter", qPrintable(title),
                 qPrintable(typed));
        return false;
    }
    return session.focus(main.id);
}

bool quitWithEscape(E2eSession &session)
{
    if (!session.key(QStringLiteral("Escape")))
        return false;
    // The program ends at once, or first asks about unsaved changes; V is Verwerfen there.
    const QDeadlineTimer deadline(10000);
    // Either outcome can come first, so two short waits alternate. The 10 seconds bound only this
    // search; once the question is found, waitForExit() has its own time limit.
    while (!deadline.hasExpired()) {
        if (session.waitForExit(100))
            return session.exitCode() == 0;
        if (const WindowId question = session.waitForWindow(ApplicationTitle, 100)) {
            return session.focus(question) && session.key(QStringLiteral("v")) &&
                   session.waitForExit() && session.exitCode() == 0;
        }
    }
    return false;
}

QString writeSessionFile(const E2eSession &session, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(session.workDir()).filePath(name);
    QFile file(path);
    // A short write counts as a failure too. WriteOnly truncates, so a file of the same name is
    // replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

bool waitForFile(const QString &path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        // Sleeps without running the event loop, unlike E2eSession::pause().
        QThread::msleep(20);
    }
    return true;
}

QByteArray readFile(const QString &path)
{
    // A save may still be writing when its dialog has gone.
    waitForFile(path, 10000);
    // The result of the wait is not needed: after a time-out the open fails and the marker comes
    // back, which a test can tell from an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QImage drawDiagram(E2eSession &session, const MainWindow &main)
{
    // The baseline must be a window at rest, or leftover painting would pass for the effect of F5.
    const QImage before = session.waitForStill(main.id);
    if (!session.key(QStringLiteral("F5")) || session.waitForChange(main.id, before).isNull())
        return {};
    // The first changed pixel only shows that drawing has begun, so the finished picture needs a
    // second wait.
    return session.waitForStill(main.id);
}

bool typeInTurn(E2eSession &session, const std::vector<Typed> &steps)
{
    for (const Typed &step : steps) {
        // Either half of a step may be empty: {"", "Tab"} only presses the key. Steps done before
        // a failure stay done.
        if (!step.text.isEmpty() && !session.type(step.text))
            return false;
        if (!step.then.isEmpty() && !session.key(step.then))
            return false;
    }
    return true;
}

WindowId waitForDialog(E2eSession &session, const MainWindow &main, const QString &title,
                       int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The body runs before the deadline is checked, so even a zero time-out looks once.
    do {
        for (WindowId window : session.x().visibleTopLevels()) {
            // The main window is excluded by id because a dialog may carry the same title.
            // Focusing is part of the condition: a window that refuses it is tried again in the
            // next round.
            if (window != main.id && session.x().windowName(window) == title &&
                !session.x().isPopup(window) && session.focus(window))
                return window;
        }
        E2eSession::pause(20);
    } while (!deadline.hasExpired());
    return 0;
}

QString compareWithOwnDialog(E2eSession &session, const QString &showDialogProgram, WindowId shown,
                             const QString &kind, const QString &title, const QString &text)
{
    // Nothing may be hovered: the pointer goes to the screen's corner, outside both dialogs.
    if (!session.movePointer(QPoint(0, 0)) || !session.focus(shown))
        return QStringLiteral("cannot move the pointer or focus the dialog");
    // Captured before the reference opens, while this dialog still has the focus; the reference is
    // captured focused as well, so focus marks match.
    const QImage actual = session.waitForStill(shown);
    if (session.x().windowName(shown) != title)
        return QStringLiteral("the dialog is titled \"%1\"").arg(session.x().windowName(shown));

    // Must be listed before the reference starts, or its window could already be in the list and
    // never count as new.
    const std::vector<WindowId> before = session.x().visibleTopLevels();
    QProcess reference;
    // The same display and variables, such as a scale factor, let both dialogs render alike.
    reference.setProcessEnvironment(session.programEnvironment());
    reference.setProcessChannelMode(QProcess::MergedChannels);
    reference.start(showDialogProgram, {kind, title, text});
    if (!reference.waitForStarted())
        return QStringLiteral("cannot start %1").arg(showDialogProgram);
    QString difference;
    const WindowId referenceWindow = session.waitForNewWindow(before);
    if (!referenceWindow) {
        difference = QStringLiteral("the reference dialog did not show");
    } else {
        session.focus(referenceWindow);
        const QImage expected = session.waitForStill(referenceWindow);
        // Two null images compare equal, so without this test two failed captures would pass as
        // agreement.
        if (actual.isNull() || expected.isNull())
            difference = QStringLiteral("cannot capture the dialogs");
        else if (actual.size() != expected.size())
            difference =
                QStringLiteral(
                    "the dialog is %1 x %2 pixels, the same dialog with the expected text %3 x %4")
                    .arg(actual.width())
                    .arg(actual.height())
                    .arg(expected.width())
                    .arg(expected.height());
        else if (actual != expected)
            difference = QStringLiteral("the dialog's pixels differ from those of the same dialog "
                                        "with the expected text");
        session.key(QStringLiteral("Return"));
    }
    // Also reached when no window showed. A reference that does not end in time is killed, and the
    // wait after that collects it.
    if (!reference.waitForFinished(E2eSession::DefaultTimeoutMs))
        reference.kill();
    reference.waitForFinished();
    session.focus(shown);
    return difference;
}

bool chooseMenuItem(E2eSession &session, const MainWindow &main, int menu, int item)
{
    const QList<int> titles = menuTitleCentres(session.waitForStill(main.id), main.menuBarHeight);
    if (menu >= titles.size())
        return false;
    // Taken before the click, so that the popup is the window missing from this list.
    const std::vector<WindowId> before = session.x().visibleTopLevels();
    if (!session.click(main.id, QPoint(titles[menu], main.menuBarHeight / 2)))
        return false;
    const WindowId popup = session.waitForNewWindow(before);
    if (!popup || session.waitForStill(popup, 200).isNull())
        return false;
    // The first Down reaches item 0, so item n takes n + 1 presses: item 2 becomes "Down Down Down
    // Return".
    QStringList keys;
    for (int i = 0; i <= item; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    return session.key(keys.join(u' '));
}

bool offersText(const QStringList &targets)
{
    for (const char *text : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain",
                             "text/plain;charset=utf-8"})
        if (targets.contains(QLatin1String(text)))
            return true;
    return false;
}

QList<int> menuTitleCentres(const QImage &window, int barHeight)
{
    QList<int> centres;
    int start = -1;
    int gap = 0;
    // Runs one column past the right edge; that column is never read and counts as blank.
    for (int x = 0; x <= window.width(); ++x) {
        bool ink = false;
        for (int y = 2; x < window.width() && y < barHeight - 2 && !ink; ++y)
            ink = qGray(window.pixel(x, y)) < 128;
        if (ink) {
            if (start < 0)
                start = x;
            gap = 0;
        } else if (start >= 0 && ++gap > 5) { // wider than any gap inside a word
            // Here x - gap is the last inked column. Ink from 10 to 40 ends at x = 46 with gap =
            // 6, giving (10 + 46 - 6) / 2 = 25.
            centres << (start + x - gap) / 2;
            start = -1;
        }
    }
    return centres;
}

int blackRunDown(const QImage &image, QPoint from)
{
    int length = 0;
    // Only pure black counts, whatever the alpha byte. A start point outside the image gives 0.
    for (int y = from.y(); image.valid(from.x(), y) && (image.pixel(from.x(), y) & 0xffffffu) == 0;
         ++y)
        ++length;
    return length;
}

std::optional<QPoint> centreLineTop(const QImage &window, const QRect &area, int minLength)
{
    const QRect inside = area.intersected(window.rect());
    std::optional<QPoint> best;
    // One less than the minimum, so a run of exactly minLength qualifies. The strict comparison
    // below keeps the first of equally long runs: leftmost, then topmost.
    int bestLength = minLength - 1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom();) {
            // A run is cut at the area's lower edge: with bottom 199, a run of 80 pixels from y =
            // 150 counts as 50.
            const int length =
                std::min(blackRunDown(window, QPoint(x, y)), inside.bottom() + 1 - y);
            if (length > bestLength) {
                bestLength = length;
                best = QPoint(x, y);
            }
            // Jumps over the whole run, so its lower parts are not measured again; a non-black
            // pixel advances by one.
            y += std::max(length, 1);
        }
    }
    return best;
}

QString fileUrl(const QString &absolutePath)
{
    // The percent sign is not in this list, so it is escaped itself, as %25.
    static const QByteArray Kept = "!$&'()*+,-./:;=@_~";
    QString url = QStringLiteral("file://");
    for (const char c : absolutePath.toUtf8()) {
        // Unsigned, so that bytes above 127 do not turn negative: "ä" is C3 A4 in UTF-8 and
        // becomes %C3%A4.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || Kept.contains(c))
            url += QLatin1Char(c);
        else
            url += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return url;
}

} // namespace zw::e2e
