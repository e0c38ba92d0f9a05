#include "app/unitZugwaage.h"

#include "app/AnchoredHost.h"
#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/PageControl.h"
#include "app/RecoveryFile.h"
#include "app/WorkerTask.h"
#include "common/CatchPoint.h"
#include "diagram/core/BmpEncoding.h"
#include "diagram/core/BmpFile.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramExport.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>
#include <QUrl>

#include <limits>
#include <memory>
#include <new>
#include <optional>

namespace zw {

namespace {

const QString InfoText = QStringLiteral(
    "Derodazuviduvov \u00a9 2026 das Zugwaage-Entwicklerteam. Alle Rechte vorbehalten.");
const QString UpdateText =
    QStringLiteral("Das automatisierte Update steht noch nicht zur Verf\u00fcgung. Besuchen Sie "
                   "https://zugwaage.example.org, um die aktuelleste Version zu beziehen!");

QString saveChangesQuestion(TfrmZugwaage::LeavingFor purpose)
{
    const QString changes =
        QStringLiteral("Die Tabelle enth\u00e4lt ungespeicherte \u00c4nderungen. ");
    switch (purpose) {
    case TfrmZugwaage::LeavingFor::Schliessen:
        return changes + QStringLiteral("Vor dem Schlie\u00dfen speichern?");
    case TfrmZugwaage::LeavingFor::Oeffnen:
        return changes + QStringLiteral("Vor dem \u00d6ffnen speichern?");
    case TfrmZugwaage::LeavingFor::Beenden:
        break;
    }
    return changes + QStringLiteral("Vor dem Beenden speichern?");
}

// What a menu command does, for the message when memory runs out during it.
std::string commandWords(std::string_view itemName)
{
    static const std::pair<std::string_view, const char *> words[] = {
        {"smnOeffnen", "open the file"},
        {"smnSpeichern", "save the file"},
        {"smnSchliessen", "clear the table"},
        {"smnBeenden", "quit"},
        {"smnSchriftfarbe", "change the text colour"},
        {"smnKopieren", "copy the diagram"},
        {"smnSave", "save the diagram"},
        {"smnKonfigurieren", "show the table"},
        {"smnZeichnen", "draw the diagram"},
        {"smnUpdate", "show the update note"},
        {"smnInfo", "show the information"},
    };
    for (const auto &[name, text] : words) {
        if (name == itemName)
            return text;
    }
    return UnnamedCommandWords;
}

// What a task of the grid does, for the message when memory runs out during it.
std::string taskWords(const QString &label)
{
    if (label.startsWith(QStringLiteral("Sortieren")))
        return "sort the rows";
    if (label.startsWith(QStringLiteral("Einf")))
        return "paste";
    return UnnamedCommandWords;
}

// The page control's distances to the client area's edges; it follows every resize.
constexpr QMargins PageControlDistances(16, 25, 11, 17);

// A tab page holding one control.
AnchoredHost *pageHolding(const char *objectName, QWidget *control)
{
    auto *page = new AnchoredHost(control, TfrmZugwaage::PageDistances);
    page->setObjectName(QLatin1String(objectName));
    return page;
}

// The one local file, not a folder, that a drag carries; nothing for anything else.
std::optional<QString> draggedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(urls.constFirst().toLocalFile());
    if (QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

// The action a drop of a file is taken with: never a move, after which the dragging program
// would delete the file.
std::optional<Qt::DropAction> fileDropAction(const QDropEvent &event)
{
    if (!draggedFile(event.mimeData()))
        return std::nullopt;
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions() & action)
            return action;
    }
    return std::nullopt;
}

} // namespace

TfrmZugwaage::TfrmZugwaage(QWidget *parent)
    : QMainWindow(parent), m_table(new FactorTable(this)),
      odgOpenFile({QStringLiteral("odgOpenFile"), FileDialogRequest::Open,
                   QStringLiteral("Open existing file"), QStringLiteral("Derodazuviduvov (*.xml)"),
                   QString()},
                  QStringLiteral(".xml")),
      sdgSaveFile({QStringLiteral("sdgSaveFile"), FileDialogRequest::Save,
                   QStringLiteral("Save file as"), QStringLiteral("Derodazuviduvov (*.xml)"),
                   QStringLiteral("Derodazuviduvov")},
                  QStringLiteral(".xml")),
      spdSavePicture({QStringLiteral("spdSavePicture"), FileDialogRequest::Save,
                      QStringLiteral("Bild speichern unter "), QStringLiteral("Bitmaps (*.bmp)"),
                      QStringLiteral("Derodazuviduvov.bmp")},
                     QStringLiteral(".bmp"))
{
    setObjectName(QStringLiteral("frmZugwaage"));
    setWindowTitle(QStringLiteral("Derodazuviduvov"));

    pgcRegisterkarten = new PageControl;
    pgcRegisterkarten->setObjectName(QStringLiteral("pgcRegisterkarten"));
    m_clientArea = new AnchoredHost(pgcRegisterkarten, PageControlDistances, this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));

    sgdDaten = new FactorGrid(*m_table);
    pbxDiagramm = new DiagramBox(*m_table);
    tbsDaten = pageHolding("tbsDaten", sgdDaten);
    tbsDiagramm = pageHolding("tbsDiagramm", pbxDiagramm);
    pgcRegisterkarten->addTab(tbsDaten, QStringLiteral("Daten"));
    pgcRegisterkarten->addTab(tbsDiagramm, QStringLiteral("Diagramm"));
    pgcRegisterkarten->setCurrentWidget(tbsDaten);
    setCentralWidget(m_clientArea);
    // What a screen reader calls them; the paint box names itself after what it shows.
    tbsDaten->setAccessibleName(QStringLiteral("Daten"));
    tbsDiagramm->setAccessibleName(QStringLiteral("Diagramm"));
    sgdDaten->setAccessibleName(QStringLiteral("Faktoren"));

    // The diagram's messages come right after its paint, through the shared message box.
    connect(pbxDiagramm, &DiagramBox::messageRequested, this,
            [this](const QString &text) { guarded([&] { showMessage(text); }); });
    connect(sgdDaten, &FactorGrid::messageRequested, this,
            [this](const QString &text) { guarded([&] { showMessage(text); }); });
    connect(pbxDiagramm, &DiagramBox::dataPageRequested, this,
            [this] { guarded([&] { bringToFront(tbsDaten); }); });

    buildMenu();

    // Long work runs beside the window; meanwhile the page control and the menu take no
    // input, so nothing but the work reads or changes the table.
    m_work = new WorkerTask(this, {m_clientArea, menuBar()});
    connect(m_work, &WorkerTask::finished, this, [this] { guarded([&] { afterWork(); }); });
    // A large header click's sort and block paste run there too.
    sgdDaten->setTaskRunner([this](const QString &label, TaskWork work, TaskDone done) {
        m_work->start(label, taskWords(label), std::move(work), std::move(done));
    });
    menuBar()->setAccessibleName(QStringLiteral("Hauptmen\u00fc"));

    // A file can be dropped anywhere on the window; the cell editor takes no dropped text.
    setAcceptDrops(true);
    sgdDaten->editor()->setAcceptDrops(false);

    resizeToClientSize();
    sgdDaten->setFocus();

    m_savedRevision = m_table->textRevision();
    m_endAgreedRevision = std::numeric_limits<std::uint64_t>::max();
    // Where the session lets programs ask, the end of the session asks like Beenden.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &manager) { guarded([&] { commitData(manager); }); });
}

TfrmZugwaage::~TfrmZugwaage()
{
    // Work still running reads the table and the grid: it is stopped first.
    delete m_work;
    // The grid and the paint box hold the table by reference: they go before it.
    delete takeCentralWidget();
}

void TfrmZugwaage::buildMenu()
{
    struct Item
    {
        const char *name;
        const char *caption;
        ShortcutValue shortcut;
        void (TfrmZugwaage::*handler)();
    };
    struct Menu
    {
        const char *name;
        const char *caption;
        std::vector<Item> items;
    };
    const Menu menus[] = {
        {"mnuDatei",
         "Datei",
         {{"smnOeffnen", "Öffnen", 16463, &TfrmZugwaage::smnOeffnenClick},
          {"smnSpeichern", "Speichern", 16467, &TfrmZugwaage::smnSpeichernClick},
          {"smnSchliessen", "Schließen", 0, &TfrmZugwaage::smnSchliessenClick},
          {"smnBeenden", "Beenden", 27, &TfrmZugwaage::smnBeendenClick}}},
        {"mnuBild",
         "Bild",
         {{"smnSchriftfarbe", "Schriftfarbe", 0, &TfrmZugwaage::smnSchriftfarbeClick},
          {"smnKopieren", "Kopieren", 16451, &TfrmZugwaage::smnKopierenClick},
          {"smnSave", "Speichern", 49235, &TfrmZugwaage::smnSaveClick}}},
        {"mnuProjekt",
         "Projekt",
         {{"smnKonfigurieren", "Konfigurieren", 0, &TfrmZugwaage::smnKonfigurierenClick},
          {"smnZeichnen", "Zeichnen", 116, &TfrmZugwaage::smnZeichnenClick}}},
        {"mnuHilfe",
         "Hilfe",
         {{"smnUpdate", "Update", 0, &TfrmZugwaage::smnUpdateClick},
          {"smnInfo", "Info", 0, &TfrmZugwaage::smnInfoClick}}},
    };

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar stays inside the window on every desktop, below it the client area.
    bar->setNativeMenuBar(false);
    for (const Menu &m : menus) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QLatin1String(m.name));
        menu->menuAction()->setObjectName(QLatin1String(m.name));
        for (const Item &item : m.items) {
            const QString caption = QString::fromUtf8(item.caption);
            // The menu shows the text after a tab in its shortcut column. The action gets
            // no Qt shortcut: Qt would run it before the focused control has seen the key;
            // the window runs it instead (keyPressEvent) when the control leaves the key.
            const QString shown = shortcutText(item.shortcut);
            auto *action = new QAction(shown.isEmpty() ? caption : caption + u'\t' + shown, this);
            action->setObjectName(QLatin1String(item.name));
            connect(action, &QAction::triggered, this,
                    [this, handler = item.handler, words = commandWords(item.name)] {
                        guardedCommand(words, [&] { (this->*handler)(); });
                    });
            menu->addAction(action);
            m_commands.push_back({action, caption, item.shortcut});
        }
    }
}

void TfrmZugwaage::resizeToClientSize()
{
    // The height the main window's layout gives the menu bar at the client width.
    const QMenuBar *bar = menuBar();
    const int barHeight = bar->heightForWidth(ClientWidth);
    resize(ClientWidth, ClientHeight + (barHeight >= 0 ? barHeight : bar->sizeHint().height()));
}

void TfrmZugwaage::showCentred()
{
    ensurePolished();
    resizeToClientSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The frame is not known before the window is shown; centring the window's own
        // area centres a frame of even width on every side exactly.
        QRect area = geometry();
        area.moveCenter(screen->availableGeometry().center());
        setGeometry(area);
    }
    show();
}

bool TfrmZugwaage::dispatchShortcut(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const ShortcutValue pressed = shortcutFromKey(qtKey, modifiers);
    if (pressed == 0)
        return false;
    for (const MenuCommand &command : m_commands) {
        if (command.shortcut == pressed) {
            command.action->trigger();
            return true;
        }
    }
    return false;
}

void TfrmZugwaage::keyPressEvent(QKeyEvent *event)
{
    // Keys arrive here only when the focused control did not consume them.
    guarded([&] {
        if (m_work->isBusy()) {
            // Only Esc counts while long work runs: it cancels the work.
            if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
                m_work->cancel();
            event->accept();
            return;
        }
        if (dispatchShortcut(event->key(), event->modifiers()))
            event->accept();
        else
            QMainWindow::keyPressEvent(event);
    });
}

void TfrmZugwaage::dragEnterEvent(QDragEnterEvent *event)
{
    guarded([&] {
        if (!acceptsFiles()) {
            event->ignore();
            return;
        }
        if (const std::optional<Qt::DropAction> action = fileDropAction(*event)) {
            event->setDropAction(*action);
            event->accept();
        } else {
            event->ignore();
        }
    });
}

void TfrmZugwaage::dropEvent(QDropEvent *event)
{
    guarded([&] {
        const std::optional<Qt::DropAction> action = fileDropAction(*event);
        if (!action || !acceptsFiles()) {
            event->ignore();
            return;
        }
        event->setDropAction(*action);
        event->accept();
        // Opened once the drop has ended: the dragging program is not kept waiting for
        // the question or a message the opening may show.
        QMetaObject::invokeMethod(
            this,
            [this, path = *draggedFile(event->mimeData())] {
                guarded([&] { openGivenFile(path); });
            },
            Qt::QueuedConnection);
    });
}

void TfrmZugwaage::closeEvent(QCloseEvent *event)
{
    // Closed only once the question, if there is one, lets the table go; a failed save
    // keeps the window. During long work the close waits for the work's end.
    event->ignore();
    guarded([&] {
        if (m_work->isBusy()) {
            m_closeAfterWork = true;
            m_work->setNote(QStringLiteral("Das Programm wird danach beendet."));
            return;
        }
        if (!m_closeAgreed && m_table->textRevision() != m_endAgreedRevision) {
            askBeforeClosing();
            if (!m_closeAgreed)
                return;
        }
        event->accept();
        emit closed();
    });
}

void TfrmZugwaage::askBeforeClosing()
{
    // When the answer is Speichern and the save runs beside the window, the window closes
    // once it has saved; otherwise m_closeAgreed says at once whether to close.
    const QScopedValueRollback inClose(m_askingBeforeClosing, true);
    whenChangesMayGo(LeavingFor::Beenden, [this] {
        m_closeAgreed = true;
        if (!m_askingBeforeClosing)
            close();
    });
}

void TfrmZugwaage::commitData(QSessionManager &manager)
{
    if (!hasUnsavedChanges() || !manager.allowsInteraction())
        return;
    if (m_work->isBusy()) {
        // The table belongs to the work: the window closes through the question once the
        // work has ended.
        m_closeAfterWork = true;
        manager.release();
        return;
    }
    // A failed save is shown and stops the end like Abbrechen. A save that runs beside the
    // window cannot hold the session's end: the end is cancelled, and the window closes
    // once the save has ended.
    guarded([&] { askBeforeClosing(); });
    manager.release();
    if (std::exchange(m_closeAgreed, false))
        m_endAgreedRevision = m_table->textRevision();
    else
        manager.cancel();
}

bool TfrmZugwaage::hasUnsavedChanges() const
{
    return m_table->textRevision() != m_savedRevision;
}

void TfrmZugwaage::whenChangesMayGo(LeavingFor purpose, const TaskDone &goOn)
{
    if (!hasUnsavedChanges()) {
        goOn();
        return;
    }
    switch (Dialogs::instance().askSaveChanges(this, applicationTitle(),
                                               saveChangesQuestion(purpose))) {
    case SaveChangesAnswer::Save:
        saveToChosenFile(goOn);
        return;
    case SaveChangesAnswer::Discard:
        goOn();
        return;
    case SaveChangesAnswer::Cancel:
        break;
    }
}

bool TfrmZugwaage::isBusy() const
{
    return m_work->isBusy();
}

bool TfrmZugwaage::acceptsFiles() const
{
    return !m_work->isBusy() && !QApplication::activeModalWidget();
}

void TfrmZugwaage::afterWork()
{
    if (std::exchange(m_closeAfterWork, false)) {
        close();
        return;
    }
    if (const std::optional<QString> path = std::exchange(m_fileAfterWork, std::nullopt))
        openGivenFile(*path);
}

void TfrmZugwaage::runWork(const QString &label, const std::string &words, TaskSize size,
                           TaskWork work, TaskDone done)
{
    const TaskRunner runner = [this, &words](const QString &text, TaskWork w, TaskDone d) {
        m_work->start(text, words, std::move(w), std::move(d));
    };
    runTask(runner, label, size, std::move(work), std::move(done));
}

void TfrmZugwaage::resizeEvent(QResizeEvent *event)
{
    guarded([&] {
        QMainWindow::resizeEvent(event);
        followClientArea();
        FormResize();
    });
}

void TfrmZugwaage::followClientArea()
{
    // The client area already has its new size. Qt would size the page control, and its
    // pages, only as each is shown; size them all now, so that every control has its
    // final size when the resize handler reads it, on the hidden page too.
    m_clientArea->placeControl();
    const QRect pageRect(QPoint(0, 0), pgcRegisterkarten->pageSize());
    for (AnchoredHost *page : {tbsDaten, tbsDiagramm}) {
        page->setGeometry(pageRect);
        page->placeControl();
    }
}

void TfrmZugwaage::showMessage(const QString &text)
{
    Dialogs::instance().showMessage(this, applicationTitle(), text);
}

void TfrmZugwaage::bringToFront(QWidget *page)
{
    if (pgcRegisterkarten->currentWidget() != page)
        pgcRegisterkarten->setCurrentWidget(page);
}

void TfrmZugwaage::smnOeffnenClick()
{
    whenChangesMayGo(LeavingFor::Oeffnen, [this] {
        if (const std::optional<QString> path = odgOpenFile.execute(this))
            openAnalysisFile(*path);
    });
}

void TfrmZugwaage::openAnalysisFile(const QString &path)
{
    loadAnalysisFile(path, Loaded::AsSaved, {});
}

void TfrmZugwaage::loadAnalysisFile(const QString &path, Loaded how, const TaskDone &then)
{
    // Reading, checking and laying the cells out run beside the window for a large file and
    // stop soon after a cancel (all but the parse itself). The cells go into a table of
    // their own, which starts with no text at all, so a refused file leaves this one as it
    // was. That table belongs to the GUI thread but is connected to nothing, so the worker
    // may fill it: its signals reach no one and it gets no events. Only the swap at the end
    // touches the window.
    auto loaded = std::make_shared<FactorTable>();
    const auto work = [loaded, path](const std::atomic_bool &cancel) {
        const AnalysisFileContents contents = readAnalysisFile(path, &cancel);
        loaded->clearAll();
        applyAnalysisFile(*loaded, contents, &cancel);
    };
    const auto done = [this, loaded, how, then] {
        TableCursor &cursor = sgdDaten->cursor();
        cursor.keepAppendedRow();
        m_table->replaceRows(*loaded);
        cursor.setCurrentCell({DescriptionColumn, 1});
        sgdDaten->ensureRowVisible(1);
        if (how == Loaded::AsSaved)
            m_savedRevision = m_table->textRevision();
        if (then)
            then();
    };
    runWork(QStringLiteral("Laden \u2026"), "open the file", {0, QFileInfo(path).size()}, work,
            done);
}

void TfrmZugwaage::keepUnsavedTable()
{
    if (hasUnsavedChanges())
        RecoveryFile::write(*m_table);
}

void TfrmZugwaage::offerRecoveredTable()
{
    const std::optional<RecoveryFile::Found> found = RecoveryFile::find();
    if (!found)
        return;
    const QString when = QLocale(QLocale::German).toString(found->written,
                                                          QStringLiteral("dd.MM.yyyy, HH:mm"));
    const QuestionAnswer answer = Dialogs::instance().ask(
        this, {QStringLiteral("restoreQuestion"), applicationTitle(),
               QStringLiteral("Nicht gespeicherte \u00c4nderungen vom %1 wiederherstellen?")
                   .arg(when),
               QStringLiteral("&Wiederherstellen"), QStringLiteral("&Verwerfen"), true});
    const auto remove = [path = found->path] { QFile::remove(path); };
    if (answer == QuestionAnswer::Reject)
        remove();
    else if (answer == QuestionAnswer::Accept)
        loadAnalysisFile(found->path, Loaded::AsUnsaved, remove);
}

void TfrmZugwaage::openGivenFile(const QString &path)
{
    if (m_work->isBusy()) {
        // Opened once the work has ended; a later file takes the place of an earlier one.
        m_fileAfterWork = path;
        return;
    }
    whenChangesMayGo(LeavingFor::Oeffnen, [this, path] {
        const QString folder = QFileInfo(path).absolutePath();
        for (FileDialogComponent *dialog : {&odgOpenFile, &sdgSaveFile, &spdSavePicture})
            dialog->startIn(folder);
        openAnalysisFile(path);
    });
}

void TfrmZugwaage::smnSpeichernClick()
{
    saveToChosenFile({});
}

void TfrmZugwaage::saveToChosenFile(const TaskDone &then)
{
    const std::optional<QString> path = sdgSaveFile.execute(this);
    if (!path)
        return;
    // The table is only read meanwhile: the window takes no input until the save ends.
    const auto work = [table = m_table, path = *path](const std::atomic_bool &cancel) {
        SaveAnalysisFile(*table, path, &cancel);
    };
    const auto done = [this, then] {
        m_savedRevision = m_table->textRevision();
        if (then)
            then();
    };
    runWork(QStringLiteral("Speichern \u2026"), "save the file", {m_table->rowCount(), 0}, work,
            done);
}

void TfrmZugwaage::smnSchliessenClick()
{
    whenChangesMayGo(LeavingFor::Schliessen, [this] { m_table->clearAll(); });
}

void TfrmZugwaage::smnBeendenClick()
{
    close();
}

void TfrmZugwaage::smnSchriftfarbeClick()
{
    if (cdgColor.execute(this)) {
        pbxDiagramm->setTextColour(cdgColor.color());
        pbxDiagramm->repaint();
    }
}

void TfrmZugwaage::smnKopierenClick()
{
    copyToClipboard(captureForCopy(*pbxDiagramm, m_table->rowCount()));
}

void TfrmZugwaage::smnSaveClick()
{
    // The capture comes first, so the dialog is never part of the image.
    auto bitmap = std::make_shared<const ExportBitmap>(captureForSave(*pbxDiagramm));
    const std::optional<QString> path = spdSavePicture.execute(this);
    if (!path)
        return;
    const auto work = [bitmap, path = *path](const std::atomic_bool &cancel) {
        saveBmpFile(path, bitmap->rows(), &cancel);
    };
    runWork(QStringLiteral("Bild speichern \u2026"), "save the diagram",
            {0, std::int64_t(bmp::fileSize(bitmap->rows().width, bitmap->rows().height))}, work,
            [] {});
}

void TfrmZugwaage::smnKonfigurierenClick()
{
    bringToFront(tbsDaten);
}

void TfrmZugwaage::smnZeichnenClick()
{
    bringToFront(tbsDiagramm);
}

void TfrmZugwaage::smnUpdateClick()
{
    showMessage(UpdateText);
}

void TfrmZugwaage::smnInfoClick()
{
    showMessage(InfoText);
}

void TfrmZugwaage::FormResize()
{
    // followClientArea() has already given the paint box its new size, on a hidden page too.
    pbxDiagramm->placement().intMitteX = pbxDiagramm->width() / 2;
}

} // namespace zw
