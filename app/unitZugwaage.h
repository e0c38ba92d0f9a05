#pragma once

#include "app/DialogComponents.h"
#include "app/Shortcut.h"

#include <QMainWindow>
#include <QMargins>

#include <cstdint>

#include <vector>

class QAction;
class QSessionManager;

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

    // Whether the table's texts differ from those at start, at the last successful save or
    // at the last successful load: a changed cell text, a sort that moved texts, Schließen
    // of a table with text. Empty rows appended or removed, moves of the current cell, row
    // heights, the text colour and page switches are no changes.
    bool hasUnsavedChanges() const;

    // What is about to let the table go, named in the question.
    enum class LeavingFor { Beenden, Schliessen, Oeffnen };
    // Asks, when the table holds unsaved changes, whether to save them first ("Speichern",
    // "Verwerfen", "Abbrechen") and returns whether to go on: true with nothing unsaved,
    // after Verwerfen, and after Speichern when Datei > Speichern saved the table; false
    // after Abbrechen (also Esc) and when that save was cancelled. A failed save throws its
    // failure, which also means not to go on.
    bool maySaveChanges(LeavingFor purpose);

    // Opens the analysis file at path as Datei > Öffnen does once its dialog has given the
    // path (ask maySaveChanges(LeavingFor::Oeffnen) first): the file's table replaces this
    // one, with cells the file does not name empty, the rows the file needs (at least
    // FactorTable::MinRowCount), default row heights, the current cell on (1, 1) and no
    // pending appended row; the sort state stays. Throws the load's failure and then
    // leaves everything as it was.
    void openAnalysisFile(const QString &path);
    // Opens a file given from outside (the command line, a file dropped on the window) as
    // Datei > Öffnen does: the unsaved-changes question, then openAnalysisFile with the
    // same messages; the file dialogs then start in the file's folder.
    void openGivenFile(const QString &path);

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
    // A drag that carries one local file (not a folder) is accepted, as a copy, anywhere on
    // the window; anything else is refused, and the pointer says so.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void resizeToClientSize();
    void followClientArea();
    // Datei > Speichern: true when the table was saved, false when the dialog was cancelled.
    bool saveToChosenFile();
    // The desktop session is ending: asks where the session lets the program ask.
    void commitData(QSessionManager &manager);

    FactorTable *m_table;
    AnchoredHost *m_clientArea;
    PageControl *pgcRegisterkarten;
    AnchoredHost *tbsDaten;
    AnchoredHost *tbsDiagramm;
    FactorGrid *sgdDaten;
    DiagramBox *pbxDiagramm;
    std::vector<MenuCommand> m_commands;
    // The table's textRevision() at start, at the last save and at the last load.
    std::uint64_t m_savedRevision;
    // The revision at which the user chose to let the session end without saving; the
    // close that follows asks no second time.
    std::uint64_t m_endAgreedRevision;

    FileDialogComponent odgOpenFile;
    FileDialogComponent sdgSaveFile;
    FileDialogComponent spdSavePicture;
    ColourDialogComponent cdgColor;
};

} // namespace zw
