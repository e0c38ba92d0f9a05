#pragma once

#include "app/DialogComponents.h"
#include "app/Shortcut.h"
#include "table/core/TaskRunner.h"

#include <QMainWindow>
#include <QMargins>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QSessionManager;

namespace zw {

class AnchoredHost;
class DiagramBox;
class FactorGrid;
class FactorTable;
class PageControl;
class WorkerTask;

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
    // "Verwerfen", "Abbrechen"), and runs goOn when the table may go: at once with nothing
    // unsaved and after Verwerfen; after Speichern once Datei > Speichern has saved the
    // table (later, when the save runs beside the window). Never after Abbrechen (also
    // Esc), nor when that save was cancelled or failed; a failed save small enough to run
    // at once throws its failure.
    void whenChangesMayGo(LeavingFor purpose, const TaskDone &goOn);

    // Whether long work (a load, save, sort, block paste or picture save) runs: the window
    // then takes no input, refuses drops and holds back a close or a given file until the
    // work has ended.
    bool isBusy() const;

    // Opens the analysis file at path as Datei > Öffnen does once its dialog has given the
    // path (ask first with whenChangesMayGo): the file's table replaces this one, with cells
    // the file does not name empty, the rows the file needs (at least
    // FactorTable::MinRowCount), default row heights, the current cell on (1, 1) and no
    // pending appended row; the sort state stays. A large file is read beside the window
    // and the table replaced when it has been read. A refused file leaves everything as it
    // was; its failure is thrown from here when the file is small enough to be read at once.
    void openAnalysisFile(const QString &path);
    // As openAnalysisFile; then runs then. With AsUnsaved the loaded texts count as unsaved
    // changes, as the recovered table does.
    enum class Loaded { AsSaved, AsUnsaved };
    void loadAnalysisFile(const QString &path, Loaded loaded, const TaskDone &then);
    // The program is told to end by a signal: with unsaved changes the table goes into this
    // run's recovery file (RecoveryFile); with none nothing is written. Throws a failed write.
    void keepUnsavedTable();
    // At start: offers the table an earlier run kept in a recovery file ("Wiederherstellen",
    // "Verwerfen"). Wiederherstellen lays it into the table as unsaved changes; either answer
    // removes the file; Esc keeps it for the next start.
    void offerRecoveredTable();

    // Opens a file given from outside (the command line, a file dropped on the window) as
    // Datei > Öffnen does: the unsaved-changes question, then openAnalysisFile with the
    // same messages; the file dialogs then start in the file's folder. During long work the
    // file is opened once the work has ended.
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
    // Datei > Speichern: asks for the file, saves, and runs then once the table is saved.
    void saveToChosenFile(const TaskDone &then);
    // The unsaved-changes question before the window closes; sets m_closeAgreed.
    void askBeforeClosing();
    // The desktop session is ending: asks where the session lets the program ask.
    void commitData(QSessionManager &manager);
    bool acceptsFiles() const;
    // Runs work beside the window when it is large (words name it in a lack-of-memory
    // message), at once otherwise.
    void runWork(const QString &label, const std::string &words, TaskSize size, TaskWork work,
                 TaskDone done);
    // Long work has ended: a close or a file held back meanwhile goes on now.
    void afterWork();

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
    WorkerTask *m_work;
    // The question let the window close; set in its answer's continuation.
    bool m_closeAgreed = false;
    bool m_askingBeforeClosing = false;
    bool m_closeAfterWork = false;
    std::optional<QString> m_fileAfterWork;

    FileDialogComponent odgOpenFile;
    FileDialogComponent sdgSaveFile;
    FileDialogComponent spdSavePicture;
    ColourDialogComponent cdgColor;
};

} // namespace zw
