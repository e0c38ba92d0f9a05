#pragma once

#include "app/DialogComponents.h"
#include "app/Shortcut.h"

#include <QMainWindow>
#include <QMargins>

#include <vector>

class QAction;

namespace zw {

class AnchoredHost;
class DiagramBox;
class FactorGrid;
class FactorTable;
class PageControl;

// The main window frmZugwaage: the page control with the pages "Daten" (the factor table)
// and "Diagramm" (the paint box), the main menu and its commands, and the dialog components.
// Every command and event handler runs inside the catch point.
class TfrmZugwaage : public QMainWindow
{
    Q_OBJECT

public:
    // The client area below the menu bar at start.
    static constexpr int ClientWidth = 731;
    static constexpr int ClientHeight = 504;
    // The distances of each page's control to the tab frame, so that at the start size the
    // page area is 696 x 430 and the grid's client area 692 pixels wide.
    static constexpr QMargins PageDistances {2, 2, 2, 2};

    explicit TfrmZugwaage(QWidget *parent = nullptr);
    ~TfrmZugwaage() override;

    // Gives the window its client size at start and shows it centred on the screen.
    void showCentred();

    FactorTable &table() { return *m_table; }

    // One item of the main menu. The action carries the item's name and the text the menu
    // shows: the caption, and after a tab the shortcut's text when it has one.
    struct MenuCommand
    {
        QAction *action;
        QString caption;
        ShortcutValue shortcut;
    };
    const std::vector<MenuCommand> &menuCommands() const { return m_commands; }

    // Runs the menu command whose shortcut is this key with exactly these modifiers;
    // false when no item has it.
    bool dispatchShortcut(int qtKey, Qt::KeyboardModifiers modifiers);

    // The message box: the text with the application title and one "&OK" button.
    void showMessage(const QString &text);
    // Brings a page of pgcRegisterkarten to the front; nothing at all when it already is.
    void bringToFront(QWidget *page);

signals:
    // The window has been closed (Datei > Beenden, Esc, the close box); the program ends.
    void closed();

public slots:
    void smnOeffnenClick();
    void smnSpeichernClick();
    void smnSchliessenClick();
    void smnBeendenClick();
    void smnSchriftfarbeClick();
    void smnKopierenClick();
    void smnSaveClick();
    void smnKonfigurierenClick();
    void smnZeichnenClick();
    void smnUpdateClick();
    void smnInfoClick();
    void FormResize();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void resizeToClientSize();
    void followClientArea();

    FactorTable *m_table;
    AnchoredHost *m_clientArea;
    PageControl *pgcRegisterkarten;
    AnchoredHost *tbsDaten;
    AnchoredHost *tbsDiagramm;
    FactorGrid *sgdDaten;
    DiagramBox *pbxDiagramm;
    std::vector<MenuCommand> m_commands;

    FileDialogComponent odgOpenFile;
    FileDialogComponent sdgSaveFile;
    FileDialogComponent spdSavePicture;
    ColourDialogComponent cdgColor;
};

} // namespace zw
