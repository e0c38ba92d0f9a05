#pragma once

// Steps that the end-to-end tests of the program share: starting it, its window's layout,
// answering its real file dialogs by typing, checking what its message boxes say, and
// finding the diagram among the pixels of its window.

#include "E2eSession.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace zw::e2e {

inline const QString MainCaption = QStringLiteral("Derodazuviduvov");
// The title of the message box and the failure dialog: the program file's name.
inline const QString ApplicationTitle = QStringLiteral("Zugwaage");
// The main window's client area at start, below the menu bar.
inline constexpr QSize ClientSize(731, 504);

// The program's main window as it shows on the session's display.
struct MainWindow
{
    WindowId id = 0;
    int menuBarHeight = 0;

    explicit operator bool() const { return id != 0; }
    // The page control, in window pixels: 16 pixels from the client area's left edge and 25
    // below the menu bar, 704 x 462 at the start size.
    QRect pageControl() const { return QRect(16, menuBarHeight + 25, 704, 462); }
    // The tab bar's band at the top of the page control: which page is in front shows there.
    QRect tabBand() const { return QRect(16, menuBarHeight + 25, 200, 20); }
    // The paint box fills its page, which keeps 2 pixels to the tab frame's 2-pixel border:
    // its left, right and bottom edges, in window pixels (right and bottom exclusive).
    int paintBoxLeft() const { return pageControl().left() + 4; }
    int paintBoxRight() const { return pageControl().left() + pageControl().width() - 4; }
    int paintBoxBottom() const { return pageControl().top() + pageControl().height() - 4; }
};

// Starts the program in the session and waits for its main window, which gets the focus.
MainWindow startProgram(E2eSession &session, const QString &program);

// Answers a file dialog as a user does: waits for the dialog with this title, types the text
// over the proposed name (which the dialog shows selected), presses Enter, waits until the
// dialog has gone and gives the main window the focus back. False when a step fails.
bool answerFileDialog(E2eSession &session, const MainWindow &main, const QString &title,
                      const QString &typed);

// Presses Escape in the main window and waits for the program to end with exit code 0; when
// the program asks about unsaved changes first, answers Verwerfen. False when it did not end.
bool quitWithEscape(E2eSession &session);

// Texts typed in turn into the focused window, each followed by its keys (xdotool names,
// none when empty): {{"Kosten", "Tab"}, {"pro", "Return"}}.
struct Typed
{
    QString text;
    QString then;
};
bool typeInTurn(E2eSession &session, const std::vector<Typed> &steps);

// Waits for a window with this title that is neither the main window nor a popup (a
// message box or the failure dialog); 0 on time-out. It gets the focus.
WindowId waitForDialog(E2eSession &session, const MainWindow &main, const QString &title,
                       int timeoutMs = E2eSession::DefaultTimeoutMs);

// Whether a window of the program, open now and focused, shows the program's own message
// box ("message") or failure dialog ("failure") with exactly this title and text: shows the
// same dialog with that title and text beside it (zw_show_dialog) and compares the two
// pixel for pixel, the pointer kept out of the way. The shown window keeps the focus
// afterwards. Empty when they agree, otherwise what differs.
QString compareWithOwnDialog(E2eSession &session, const QString &showDialogProgram, WindowId shown,
                             const QString &kind, const QString &title, const QString &text);

// The horizontal centres of the menu bar's titles, found from the dark pixels of their
// text in the bar's band of the window's pixels, left to right.
QList<int> menuTitleCentres(const QImage &window, int barHeight);

// Runs a menu item as a user does: clicks the title of the menu (0 for Datei, 1 for Bild …),
// walks down to the item (0 for the first) and presses Enter. False when a step fails.
bool chooseMenuItem(E2eSession &session, const MainWindow &main, int menu, int item);

// Writes the bytes to a file of that name in the session's folder: its path, empty when it
// could not be written.
QString writeSessionFile(const E2eSession &session, const QString &name, const QByteArray &bytes);

// Waits until a file of that path exists: a save runs beside the window and renames a
// finished file into place at its very end, so a file that exists is whole.
bool waitForFile(const QString &path, int timeoutMs);

// The bytes of a file once it exists (waiting up to 10 s), "(unreadable)" when it cannot be
// read.
QByteArray readFile(const QString &path);

// Projekt > Zeichnen (F5) and the window's pixels once the diagram stands still; a null image
// when the window did not change.
QImage drawDiagram(E2eSession &session, const MainWindow &main);

// Whether clipboard targets (XConnection::clipboardTargets) include any form of text.
bool offersText(const QStringList &targets);

// The top pixel of the diagram's centre line among the window's pixels: the longest run of
// black pixels down one column inside the area, when it is at least minLength long.
std::optional<QPoint> centreLineTop(const QImage &window, const QRect &area, int minLength = 100);

// The length of the run of black pixels down the column from the point.
int blackRunDown(const QImage &image, QPoint from);

// A path as the "file:" URL of the program's parse messages: every byte of its UTF-8 form
// outside the letters, the digits and !$&'()*+,-./:;=@_~ as "%" and two hex digits.
QString fileUrl(const QString &absolutePath);

} // namespace zw::e2e
