// The main window: its menu, its layout, the key dispatch, the page switch and the shell's
// own commands, offscreen.
#include "ScriptedDialogs.h"
#include "TableTestSupport.h"
#include "app/ApplicationTitle.h"
#include "app/FailureHandling.h"
#include "app/unitZugwaage.h"
#include "common/CatchPoint.h"
#include "common/Failure.h"
#include "diagram/gui/DiagramBox.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <memory>

using namespace zw;
using zw::test::PaintCounter;
using zw::test::ScopedScriptedDialogs;

namespace {

// A focusable control that takes every key for itself.
class KeyEater : public QWidget
{
public:
    // Strong focus lets the control take the keyboard by Tab as well as by click, like a real
    // input control.
    explicit KeyEater(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    // The value 0 means that no key has arrived yet. The test compares this with the key it sent,
    // which tells a key taken by the control from one lost on the way.
    int lastKey = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The base class handler is left out on purpose: it would ignore the event, and Qt would
        // then pass the key on to the parent widgets. Accepting it ends its journey here.
        lastKey = event->key();
        event->accept();
    }
};

// Object names in menu order. ItemSpies finds the actions by these names, so renaming an action
// means renaming it here as well: otherwise findChild() returns null and the spy has nothing to
// watch.
const char *const AllItems[] = {"smnOeffnen", "smnSpeichern",     "smnSchliessen",
                                "smnBeenden", "smnSchriftfarbe",  "smnKopieren",
                                "smnSave",    "smnKonfigurieren", "smnZeichnen",
                                "smnUpdate",  "smnInfo"};

// Spies on the click of every menu item.
class ItemSpies
{
public:
    // Counting starts at construction, so a test creates the spies after its own preparation and
    // just before it sends the key. The spies sit behind pointers because a QSignalSpy, being a
    // QObject, can be neither copied nor moved into the map.
    explicit ItemSpies(TfrmZugwaage &window)
    {
        for (const char *name : AllItems) {
            QAction *action = window.findChild<QAction *>(QLatin1String(name));
            m_spies.emplace(name, std::make_unique<QSignalSpy>(action, &QAction::triggered));
        }
    }
    // The names of the items clicked, in the fixed order of the menu, joined by ",".
    QString clicked() const
    {
        // A name goes in once per click, so an item triggered twice by one key press gives
        // "smnZeichnen,smnZeichnen" and fails the comparison with "smnZeichnen". With no click the
        // result is the empty string, which the data rows use for "nothing runs".
        QStringList names;
        for (const char *name : AllItems)
            for (int i = 0; i < m_spies.at(name)->count(); ++i)
                names << QLatin1String(name);
        return names.join(u',');
    }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace

// Qt Test calls the private slots as tests, apart from init(), cleanup() and the _data functions,
// which supply the rows. The helpers stand in the plain private section so that they are not run
// as tests. Every test function, and every data row of one, gets a new window, so no test depends
// on what another left behind.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Created before the window and released after it, so the scripted dialogs are in place for
    // the window's whole life. The member order gives the same sequence should cleanup() not have
    // run.
    std::unique_ptr<ScopedScriptedDialogs> m_dialogs;
    std::unique_ptr<TfrmZugwaage> m_window;

    TfrmZugwaage &window() { return *m_window; }
    // Finds a descendant at any depth by object name and type. A missing child ends the whole test
    // program through qFatal(), because QVERIFY returns without a value and so cannot be used in a
    // function that returns a pointer.
    template<typename T = QWidget>
    T *child(const char *name)
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QTabWidget *pages() { return child<QTabWidget>("pgcRegisterkarten"); }

    // Sends the key to the control that has the focus and not to the window, so the key takes the
    // way of real typing: the control sees it first. A failing QVERIFY records the failure but
    // leaves only this helper, and the calling test runs on.
    static void pressOnFocusedControl(int key, Qt::KeyboardModifiers modifiers)
    {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

private slots:
    // Runs before every test function and every data row.
    void init()
    {
        m_dialogs = std::make_unique<ScopedScriptedDialogs>();
        m_window = std::make_unique<TfrmZugwaage>();
        m_window->showCentred();
        // Sizes and paint events can be relied on only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        // Without an active window there is no focus widget, and pressOnFocusedControl() would
        // have no receiver for its key.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // Runs after a failed test too, so the next one starts without a leftover window. The window
    // goes first, while the scripted dialogs still exist.
    void cleanup()
    {
        m_window.reset();
        m_dialogs.reset();
    }

    void menuHasItsItemsInOrderWithCaptionsAndShownShortcuts_data()
    {
        QTest::addColumn<int>("menuIndex");
        QTest::addColumn<QString>("menuName");
        QTest::addColumn<QString>("menuCaption");
        QTest::addColumn<int>("itemIndex");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("storedShortcut");
        QTest::addColumn<QString>("shown");
        // The row's name is the item's object name, which the test reads back through
        // currentDataTag(). A caption would not do as a name, since "Speichern" occurs in both
        // "Datei" and "Bild".
        auto row = [](const char *name, int menu, const char *menuName, const char *menuCaption,
                      int item, const QString &caption, int shortcut, const char *shown) {
            QTest::newRow(name) << menu << menuName << menuCaption << item << caption << shortcut
                                << shown;
        };
        // The stored number and the shown text are checked separately, against the window's
        // command list and the action's text, so a changed shortcut needs both values changed. An
        // item without a shortcut has 0 and an empty text, and its action text then has no tab:
        // "Info", but "Speichern\tCtrl+S".
        row("smnOeffnen", 0, "mnuDatei", "Datei", 0, QStringLiteral("\u00d6ffnen"), 16463,
            "Ctrl+O");
        row("smnSpeichern", 0, "mnuDatei", "Datei", 1, "Speichern", 16467, "Ctrl+S");
        row("smnSchliessen", 0, "mnuDatei", "Datei", 2, QStringLiteral("Schlie\u00dfen"), 0, "");
        row("smnBeenden", 0, "mnuDatei", "Datei", 3, "Beenden", 27, "Esc");
        row("smnSchriftfarbe", 1, "mnuBild", "Bild", 0, "Schriftfarbe", 0, "");
        row("smnKopieren", 1, "mnuBild", "Bild", 1, "Kopieren", 16451, "Ctrl+C");
        row("smnSave", 1, "mnuBild", "Bild", 2, "Speichern", 49235, "Ctrl+Alt+S");
        row("smnKonfigurieren", 2, "mnuProjekt", "Projekt", 0, "Konfigurieren", 0, "");
        row("smnZeichnen", 2, "mnuProjekt", "Projekt", 1, "Zeichnen", 116, "F5");
        row("smnUpdate", 3, "mnuHilfe", "Hilfe", 0, "Update", 0, "");
        row("smnInfo", 3, "mnuHilfe", "Hilfe", 1, "Info", 0, "");
    }
    void menuHasItsItemsInOrderWithCaptionsAndShownShortcuts()
    {
        QFETCH(int, menuIndex);
        QFETCH(QString, menuName);
        QFETCH(QString, menuCaption);
        QFETCH(int, itemIndex);
        QFETCH(QString, caption);
        QFETCH(int, storedShortcut);
        QFETCH(QString, shown);

        QMenuBar *bar = window().menuBar();
        QCOMPARE(bar->objectName(), QStringLiteral("MainMenu"));
        // A native menu bar would be drawn by the platform outside the window, and the client area
        // would no longer begin below it.
        QVERIFY(!bar->isNativeMenuBar());
        // value() gives null for an index past the end, where at() would assert. A missing menu or
        // item therefore shows up as a failed check and not as a crash.
        QAction *menuAction = bar->actions().value(menuIndex);
        QVERIFY(menuAction && menuAction->menu());
        QCOMPARE(menuAction->menu()->objectName(), menuName);
        QCOMPARE(menuAction->text(), menuCaption);

        QAction *item = menuAction->menu()->actions().value(itemIndex);
        QVERIFY(item);
        QCOMPARE(item->objectName(), QString::fromLatin1(QTest::currentDataTag()));
        // The menu draws the text before the tab as the caption and the rest as the shortcut.
        QCOMPARE(item->text(), shown.isEmpty() ? caption : caption + u'\t' + shown);
        QVERIFY(item->isEnabled() && item->isVisible());
        QVERIFY(!item->isCheckable() && item->icon().isNull() && !item->menu());

        // The command list is searched by the action's pointer. The flag is needed because an item
        // absent from the list would skip both comparisons in the loop and pass unnoticed.
        bool listed = false;
        for (const TfrmZugwaage::MenuCommand &command : window().menuCommands()) {
            if (command.action == item) {
                listed = true;
                QCOMPARE(command.caption, caption);
                QCOMPARE(int(command.shortcut), storedShortcut);
            }
        }
        QVERIFY(listed);
    }

    // The row-by-row test looks at expected positions and would miss an extra item at the end of a
    // menu. This one compares the complete contents.
    void menuHoldsNothingElseAndNoMnemonics()
    {
        QMenuBar *bar = window().menuBar();
        QStringList shape;
        for (QAction *menuAction : bar->actions()) {
            QVERIFY(menuAction->menu());
            // An unnamed entry, such as a separator, adds a space with no name after it, so it too
            // makes the line differ from the expected one.
            QString entry = menuAction->text() + u':';
            for (QAction *item : menuAction->menu()->actions())
                entry += u' ' + item->objectName();
            shape << entry;
            // In Qt an "&" in an action's text marks the next letter as its mnemonic, so its
            // absence means there is none.
            QVERIFY2(!menuAction->text().contains(u'&'), qPrintable(menuAction->text()));
            for (QAction *item : menuAction->menu()->actions())
                QVERIFY2(!item->text().contains(u'&'), qPrintable(item->text()));
        }
        QCOMPARE(shape, QStringList({
                            "Datei: smnOeffnen smnSpeichern smnSchliessen smnBeenden",
                            "Bild: smnSchriftfarbe smnKopieren smnSave",
                            "Projekt: smnKonfigurieren smnZeichnen",
                            "Hilfe: smnUpdate smnInfo",
                        }));
    }

    void windowStartsCentredWithItsCaptionAndPageDatenInFront()
    {
        QCOMPARE(window().windowTitle(), QStringLiteral("Derodazuviduvov"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame is centred, title bar included, within the part of the screen that panels
        // leave free. Halving odd sizes can put the centre off by a pixel: an offset of (1, 0) has
        // length 1 and passes, while (1, 1) has length 2 and fails.
        const QPoint offset = window().frameGeometry().center() - screen.center();
        QVERIFY2(offset.manhattanLength() <= 1,
                 qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));

        QCOMPARE(pages()->count(), 2);
        QCOMPARE(pages()->widget(0)->objectName(), QStringLiteral("tbsDaten"));
        QCOMPARE(pages()->tabText(0), QStringLiteral("Daten"));
        QCOMPARE(pages()->widget(1)->objectName(), QStringLiteral("tbsDiagramm"));
        QCOMPARE(pages()->tabText(1), QStringLiteral("Diagramm"));
        QCOMPARE(pages()->currentIndex(), 0);
        QCOMPARE(child("sgdDaten")->parentWidget(), child("tbsDaten"));
        QCOMPARE(child("pbxDiagramm")->parentWidget(), child("tbsDiagramm"));
    }

    void clientAreaIs731By504BelowTheMenuWithThePageControlAt16And25()
    {
        QWidget *client = window().centralWidget();
        QCOMPARE(client->size(), QSize(731, 504));
        // QRect::bottom() is the last row inside the rectangle (top + height - 1), so the row
        // below the menu is one more.
        QCOMPARE(client->y(), window().menuBar()->geometry().bottom() + 1);
        QCOMPARE(pages()->parentWidget(), client);
        // This leaves 731 - 16 - 704 = 11 pixels on the right and 504 - 25 - 462 = 17 below. The
        // resize test relies on the same distances.
        QCOMPARE(pages()->geometry(), QRect(16, 25, 704, 462));
        // Each page's control keeps 2 pixels to the tab frame: the page area is 696 x 430 and
        // the grid's client area 692 pixels wide, which the column widths start from.
        QWidget *daten = child("tbsDaten");
        // Subtracting margins from a QRect moves its edges inwards: with 2 pixels on each side, a
        // page of 700 x 434 gives the 696 x 430 checked next.
        QCOMPARE(child("sgdDaten")->geometry(),
                 QRect(QPoint(0, 0), daten->size()) - TfrmZugwaage::PageDistances);
        QCOMPARE(child("sgdDaten")->size(), QSize(696, 430));
        QCOMPARE(child<FactorGrid>("sgdDaten")->viewport()->width(), 692);
        QCOMPARE(child("pbxDiagramm")->size(), QSize(696, 430));
        // Half of the box's width of 696. The value is already right although the "Diagramm" page
        // has not been shown yet.
        QCOMPARE(child<DiagramBox>("pbxDiagramm")->placement().intMitteX, 348);
    }

    void pageControlAndBothPagesFollowEveryResize_data()
    {
        QTest::addColumn<QSize>("clientSize");
        QTest::newRow("larger") << QSize(1000, 700);
        QTest::newRow("smaller") << QSize(420, 260);
        // Here the distances exceed the client area: 20 - 27 = -7 and 30 - 42 = -12. The page
        // control must then have size 0 x 0 and not a negative one.
        QTest::newRow("too small for the distances") << QSize(20, 30);
    }
    void pageControlAndBothPagesFollowEveryResize()
    {
        QFETCH(QSize, clientSize);
        QWidget *client = window().centralWidget();
        // What the window needs around its client area, the menu bar included. Adding it to the
        // wanted client size gives the window size to ask for.
        const QSize frame = window().size() - client->size();
        window().resize(clientSize + frame);
        // The new size may reach the central widget only after further events, so the check
        // repeats until it holds or times out.
        QTRY_COMPARE(client->size(), clientSize);

        // 27 is the left distance 16 plus the right 11, and 42 is the top 25 plus the bottom 17. A
        // client area of 1000 x 700 thus gives a page control of 973 x 658.
        const QSize expected((clientSize.width() - 27 > 0) ? clientSize.width() - 27 : 0,
                             (clientSize.height() - 42 > 0) ? clientSize.height() - 42 : 0);
        QCOMPARE(pages()->geometry(), QRect(QPoint(16, 25), expected));

        // The paint box on the hidden page has its page's size already, before it is shown,
        // and showing the page does not change it.
        QWidget *grid = child("sgdDaten");
        QWidget *paintBox = child("pbxDiagramm");
        QCOMPARE(pages()->currentWidget(), child("tbsDaten"));
        // The visible page's size serves as the measure for both pages, as the pages of a tab
        // widget share one area. The 4 is 2 pixels on either side, held at 0 when the page is
        // smaller than that.
        const QSize page = child("tbsDaten")->size();
        QCOMPARE(grid->size(),
                 QSize(std::max(0, page.width() - 4), std::max(0, page.height() - 4)));
        QCOMPARE(paintBox->size(), grid->size());
        // ...so the resize handler already read the new width.
        QCOMPARE(child<DiagramBox>("pbxDiagramm")->placement().intMitteX, paintBox->width() / 2);
        // Kept from before the page switch, so that a late layout on first showing would be
        // noticed.
        const QSize beforeShown = paintBox->size();
        window().smnZeichnenClick();
        QTRY_VERIFY(paintBox->isVisible());
        QCOMPARE(paintBox->size(), beforeShown);
        QCOMPARE(paintBox->pos(), QPoint(2, 2));
    }

    void menuShortcutRunsItsItemOnlyWithExactlyItsModifiers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("clicked");
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << "smnOeffnen";
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << "smnSpeichern";
        // This row really closes the window. The object stays alive in m_window until cleanup(),
        // so the spies can still be read.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << "smnBeenden";
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "smnKopieren";
        QTest::newRow("Ctrl+Alt+S")
            << int(Qt::Key_S) << (Qt::ControlModifier | Qt::AltModifier) << "smnSave";
        QTest::newRow("F5") << int(Qt::Key_F5) << none << "smnZeichnen";
        // From here on nothing may run. The rows cover one modifier too many (Ctrl+Shift+O), one
        // too few (Alt+S against Ctrl+Alt+S), none at all, and a key that no item has.
        QTest::newRow("Ctrl+Shift+O")
            << int(Qt::Key_O) << (Qt::ControlModifier | Qt::ShiftModifier) << "";
        QTest::newRow("Ctrl+Alt+Shift+S")
            << int(Qt::Key_S) << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << "";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::AltModifier) << "";
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << "";
        QTest::newRow("Ctrl+Esc") << int(Qt::Key_Escape) << ctrl << "";
        QTest::newRow("O alone") << int(Qt::Key_O) << none << "";
        QTest::newRow("F6") << int(Qt::Key_F6) << none << "";
    }
    void menuShortcutRunsItsItemOnlyWithExactlyItsModifiers()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, clicked);
        ItemSpies spies(window());
        pressOnFocusedControl(key, modifiers);
        QCOMPARE(spies.clicked(), clicked);
    }

    void keysReachTheMenuUnlessTheFocusedControlConsumesThem_data()
    {
        QTest::addColumn<bool>("controlConsumes");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("clicked");
        const Qt::KeyboardModifiers none;
        // The same three keys go to both kinds of control, so the only difference between a row
        // that clicks an item and one that does not is whether the control kept the key.
        for (bool consumes : {false, true}) {
            const char *control = consumes ? "control takes the key" : "text editor leaves the key";
            QTest::addRow("%s: F5", control)
                << consumes << int(Qt::Key_F5) << none << (consumes ? "" : "smnZeichnen");
            QTest::addRow("%s: Esc", control)
                << consumes << int(Qt::Key_Escape) << none << (consumes ? "" : "smnBeenden");
            QTest::addRow("%s: Ctrl+O", control)
                << consumes << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ControlModifier)
                << (consumes ? "" : "smnOeffnen");
        }
    }
    void keysReachTheMenuUnlessTheFocusedControlConsumesThem()
    {
        QFETCH(bool, controlConsumes);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, clicked);

        // The control is made a child of the page in front, because a widget on the hidden page
        // could not take the focus. The page also owns it and deletes it with the window.
        QWidget *page = child("tbsDaten");
        KeyEater *eater = nullptr;
        QLineEdit *editor = nullptr;
        QWidget *control;
        if (controlConsumes)
            control = eater = new KeyEater(page);
        else
            control = editor = new QLineEdit(QStringLiteral("Bezeichnung"), page);
        control->show();
        control->setFocus();
        // The key goes to whatever has the focus, so sending it before the change of focus is
        // complete would test the wrong control.
        QTRY_COMPARE(QApplication::focusWidget(), control);

        ItemSpies spies(window());
        pressOnFocusedControl(key, modifiers);
        QCOMPARE(spies.clicked(), clicked);
        // No click alone would also be the result of a key that got lost. This shows that the
        // control received it.
        if (eater)
            QCOMPARE(eater->lastKey, key);
        if (editor) // the shortcut's key is not taken as text input
            QCOMPARE(editor->text(), QStringLiteral("Bezeichnung"));
    }

    void pageSwitchShowsThePageOnlyWhenItIsNotInFront()
    {
        PaintCounter gridPaints(child("sgdDaten"));
        // A scroll area draws its contents on its viewport, so paint events are counted there and
        // not on the box itself.
        PaintCounter boxPaints(child<DiagramBox>("pbxDiagramm")->viewport());
        QSignalSpy pageChanges(pages(), &QTabWidget::currentChanged);
        // Lets the paints still due from showing the window happen before the counter is set to 0.
        // Otherwise they would count against the command below.
        QTest::qWait(50);
        gridPaints.count = 0;

        window().smnKonfigurierenClick(); // "Daten" is in front already
        // A wrongly requested repaint would come only through the event loop, so the test gives it
        // time to arrive before checking that there was none.
        QTest::qWait(50);
        QCOMPARE(pageChanges.count(), 0);
        QCOMPARE(gridPaints.count, 0);

        pressOnFocusedControl(Qt::Key_F5, {});
        QCOMPARE(pages()->currentWidget(), child("tbsDiagramm"));
        // The first paint of the page must have come before the counters are cleared, or it would
        // be blamed on the repeated commands that follow.
        QTRY_VERIFY(boxPaints.count > 0);
        QTest::qWait(50);
        boxPaints.count = 0;
        pageChanges.clear();

        // Both ways to the command are tried, the key and the direct call, and neither may switch
        // or repaint.
        pressOnFocusedControl(Qt::Key_F5, {}); // "Diagramm" is in front already
        window().smnZeichnenClick();
        QTest::qWait(50);
        QCOMPARE(pageChanges.count(), 0);
        QCOMPARE(boxPaints.count, 0);

        window().smnKonfigurierenClick();
        QCOMPARE(pages()->currentWidget(), child("tbsDaten"));
        // The spy was cleared after the switch to "Diagramm", so this counts the way back alone.
        QCOMPARE(pageChanges.count(), 1);
    }

    void updateAndInfoShowOneLineWithTheApplicationTitleAndChangeNothing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("page");
        for (const char *item : {"smnUpdate", "smnInfo"})
            for (int page : {0, 1})
                QTest::addRow("%s on page %d", item, page) << item << page;
    }
    void updateAndInfoShowOneLineWithTheApplicationTitleAndChangeNothing()
    {
        QFETCH(QString, item);
        QFETCH(int, page);
        pages()->setCurrentIndex(page);
        // Created after the page was set, so that the preparation's own switch is not counted.
        QSignalSpy pageChanges(pages(), &QTabWidget::currentChanged);

        child<QAction>(qPrintable(item))->trigger();

        // Exactly one dialog, so reading the front entry below is valid and no second message can
        // go unnoticed.
        QCOMPARE((*m_dialogs)->shown.size(), size_t(1));
        const auto &shown = (*m_dialogs)->shown.front();
        QCOMPARE(shown.kind, zw::test::ScriptedDialogs::Kind::Message);
        QCOMPARE(shown.title, applicationTitle());
        QVERIFY(!shown.text.contains(u'\n'));
        if (item == QLatin1String("smnUpdate")) {
            const QString prefix = QStringLiteral(
                "Das automatisierte Update steht noch nicht zur Verf\u00fcgung. Besuchen Sie ");
            const QString suffix = QStringLiteral(", um die aktuelleste Version zu beziehen!");
            QVERIFY2(shown.text.startsWith(prefix) && shown.text.endsWith(suffix),
                     qPrintable(shown.text));
            // Cuts out what stands between the fixed beginning and end. The check above has made
            // sure that both are there, so the length cannot be negative unless they overlap. The
            // address is tested for its form only and may change without touching this test.
            const QString address =
                shown.text.mid(prefix.size(), shown.text.size() - prefix.size() - suffix.size());
            QVERIFY2(address.startsWith(QLatin1String("https://")) && !address.contains(u' '),
                     qPrintable(address));
        } else {
            QVERIFY2(shown.text.contains(QStringLiteral("Alle Rechte vorbehalten")),
                     qPrintable(shown.text));
        }
        QCOMPARE(pages()->currentIndex(), page);
        QCOMPARE(pageChanges.count(), 0);
        QVERIFY(window().isVisible());
    }

    // Three ways to close, each with and without unsaved text. All of them must lead to the same
    // question, or to none.
    void closingTheWindowAsksOnlyAboutUnsavedText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("unsaved");
        for (const bool unsaved : {false, true}) {
            const char *state = unsaved ? "unsaved text" : "nothing unsaved";
            QTest::addRow("Datei > Beenden, %s", state) << "menu" << unsaved;
            QTest::addRow("Esc on the grid, %s", state) << "Esc" << unsaved;
            QTest::addRow("close box, %s", state) << "close" << unsaved;
        }
    }
    void closingTheWindowAsksOnlyAboutUnsavedText()
    {
        QFETCH(QString, how);
        QFETCH(bool, unsaved);
        if (unsaved)
            window().table().setCell(1, 1, "ungespeichert");
        window().table().setRowHeight(2, 40); // no change of text
        QSignalSpy closed(&window(), &TfrmZugwaage::closed);
        // The last way closes through the QWindow, as the window system does for the frame's close
        // box, and not through a menu command or key.
        const auto close = [&] {
            if (how == QLatin1String("menu"))
                child<QAction>("smnBeenden")->trigger();
            else if (how == QLatin1String("Esc"))
                pressOnFocusedControl(Qt::Key_Escape, {});
            else
                window().windowHandle()->close();
        };
        // The scripted answers are used in order, one for each attempt: the first close is
        // cancelled and the one after this block discards the text.
        if (unsaved) {
            // Abbrechen keeps the window and its text; Verwerfen ends.
            (*m_dialogs)->saveChangesAnswers = {SaveChangesAnswer::Cancel,
                                                SaveChangesAnswer::Discard};
            close();
            QCOMPARE(closed.count(), 0);
            QVERIFY(window().isVisible());
            QCOMPARE(window().table().cellText(1, 1), QStringLiteral("ungespeichert"));
        }
        close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window().isVisible());
        // With unsaved text each of the two attempts asks once. The next line compares the count
        // of all dialogs, so no other kind may have appeared either.
        QCOMPARE((*m_dialogs)->saveChangesQuestions().size(), unsaved ? 2 : 0);
        QCOMPARE((*m_dialogs)->shown.size(), std::size_t(unsaved ? 2 : 0));
    }

    void failureInACommandReachesTheFailureDialogAndOkGoesOn()
    {
        FailureHandling failures;
        failures.setInitialised(true);
        int exits = 0;
        // Replaces the end of the process with a counter. Otherwise a wrong decision would end the
        // test program instead of failing the test.
        failures.exitNow = [&] { ++exits; };
        bool failed = false;
        (*m_dialogs)->whileShowing = [&] {
            // std::exchange() returns the earlier value, so the first dialog throws and later ones
            // do not. Without the flag, showing the failure dialog itself could throw again.
            if (!std::exchange(failed, true))
                throw Failure("Disk full");
        };

        // The exception starts inside the "Info" dialog and so passes through the command that
        // opened it, as a real failure in a command would.
        child<QAction>("smnInfo")->trigger();

        QCOMPARE((*m_dialogs)->failures(),
                 QStringList(
                     QStringLiteral("Disk full.\n\nPress OK to ignore and risk data corruption.\n"
                                    "Press Cancel to kill the program.")));
        // The "Info" message was recorded first, so the failure dialog is the last entry.
        QCOMPARE((*m_dialogs)->shown.back().title, applicationTitle());
        QCOMPARE(exits, 0);
        // The program goes on: the next command works.
        pressOnFocusedControl(Qt::Key_F5, {});
        QCOMPARE(pages()->currentWidget(), child("tbsDiagramm"));
    }
};

// Widgets need a QApplication, which this macro creates before running the tests. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
