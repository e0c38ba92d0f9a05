#include "unitZugwaage.h"

#include "AnalysisFile.h"
#include "ApplicationTitle.h"
#include "CatchPoint.h"
#include "DiagramBox.h"
#include "Dialogs.h"
#include "FactorGrid.h"
#include "FactorTable.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zw {

namespace {

const QString InfoText = QStringLiteral(
    "Derodazuviduvov \u00a9 2026 das Zugwaage-Entwicklerteam. Alle Rechte vorbehalten.");
const QString UpdateText = QStringLiteral(
    "Das automatisierte Update steht noch nicht zur Verf\u00fcgung. Besuchen Sie "
    "https://zugwaage.example.org, um die aktuelleste Version zu beziehen!");

// A widget that holds one control filling it.
QWidget *pageHolding(const char *objectName, QWidget *control)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(objectName));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control);
    return page;
}

} // namespace

TfrmZugwaage::TfrmZugwaage(QWidget *parent)
    : QMainWindow(parent),
      m_table(new FactorTable(this)),
      odgOpenFile({QStringLiteral("odgOpenFile"), FileDialogRequest::Open,
                   QStringLiteral("Open existing file"), QStringLiteral("Derodazuviduvov (*.xml)|*.xml"),
                   QStringLiteral(".xml"), QString()}),
      sdgSaveFile({QStringLiteral("sdgSaveFile"), FileDialogRequest::Save, QStringLiteral("Save file as"),
                   QStringLiteral("Derodazuviduvov (*.xml)|*.xml"), QStringLiteral(".xml"),
                   QStringLiteral("Derodazuviduvov")}),
      spdSavePicture({QStringLiteral("spdSavePicture"), FileDialogRequest::Save,
                      QStringLiteral("Bild speichern unter "), QStringLiteral("Bitmaps (*.bmp)|*.bmp"),
                      QStringLiteral(".bmp"), QStringLiteral("Derodazuviduvov.bmp")})
{
    setObjectName(QStringLiteral("frmZugwaage"));
    setWindowTitle(QStringLiteral("Derodazuviduvov"));

    // The client area; the page control keeps its distances to all four edges
    // (16 left, 25 top, 11 right, 17 bottom), so it grows and shrinks with the window.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(16, 25, 11, 17);
    clientLayout->setSpacing(0);

    pgcRegisterkarten = new QTabWidget(client);
    pgcRegisterkarten->setObjectName(QStringLiteral("pgcRegisterkarten"));
    clientLayout->addWidget(pgcRegisterkarten);

    sgdDaten = new FactorGrid(*m_table);
    pbxDiagramm = new DiagramBox(*m_table);
    tbsDaten = pageHolding("tbsDaten", sgdDaten);
    tbsDiagramm = pageHolding("tbsDiagramm", pbxDiagramm);
    pgcRegisterkarten->addTab(tbsDaten, QStringLiteral("Daten"));
    pgcRegisterkarten->addTab(tbsDiagramm, QStringLiteral("Diagramm"));
    pgcRegisterkarten->setCurrentWidget(tbsDaten);
    setCentralWidget(client);

    buildMenu();

    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    sgdDaten->setFocus();
}

TfrmZugwaage::~TfrmZugwaage() = default;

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
        {"mnuDatei", "Datei",
         {{"smnOeffnen", "Öffnen", 16463, &TfrmZugwaage::smnOeffnenClick},
          {"smnSpeichern", "Speichern", 16467, &TfrmZugwaage::smnSpeichernClick},
          {"smnSchliessen", "Schließen", 0, &TfrmZugwaage::smnSchliessenClick},
          {"smnBeenden", "Beenden", 27, &TfrmZugwaage::smnBeendenClick}}},
        {"mnuBild", "Bild",
         {{"smnSchriftfarbe", "Schriftfarbe", 0, &TfrmZugwaage::smnSchriftfarbeClick},
          {"smnKopieren", "Kopieren", 16451, &TfrmZugwaage::smnKopierenClick},
          {"smnSave", "Speichern", 49235, &TfrmZugwaage::smnSaveClick}}},
        {"mnuProjekt", "Projekt",
         {{"smnKonfigurieren", "Konfigurieren", 0, &TfrmZugwaage::smnKonfigurierenClick},
          {"smnZeichnen", "Zeichnen", 116, &TfrmZugwaage::smnZeichnenClick}}},
        {"mnuHilfe", "Hilfe",
         {{"smnUpdate", "Update", 0, &TfrmZugwaage::smnUpdateClick},
          {"smnInfo", "Info", 0, &TfrmZugwaage::smnInfoClick}}},
    };

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    for (const Menu &m : menus) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QLatin1String(m.name));
        menu->menuAction()->setObjectName(QLatin1String(m.name));
        for (const Item &item : m.items) {
            auto *action = new QAction(QString::fromUtf8(item.caption), this);
            action->setObjectName(QLatin1String(item.name));
            // The menu shows the shortcut; the window dispatches it (keyPressEvent) only
            // after the focused control has had the key, so Qt's shortcut map must not
            // take it first: the shortcut is live only inside the open menu itself.
            action->setShortcut(shortcutKeySequence(item.shortcut));
            action->setShortcutContext(Qt::WidgetShortcut);
            connect(action, &QAction::triggered, this,
                    [this, handler = item.handler] { guarded([&] { (this->*handler)(); }); });
            menu->addAction(action);
            m_commands.push_back({action, item.shortcut});
        }
    }
}

void TfrmZugwaage::showCentred()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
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
    bool consumed = false;
    guarded([&] { consumed = dispatchShortcut(event->key(), event->modifiers()); });
    if (consumed)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

void TfrmZugwaage::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guarded([&] { FormResize(); });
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
    if (const std::optional<QString> path = odgOpenFile.execute(this))
        LoadAnalysisFile(*m_table, *path);
}

void TfrmZugwaage::smnSpeichernClick()
{
    if (const std::optional<QString> path = sdgSaveFile.execute(this))
        SaveAnalysisFile(*m_table, *path);
}

void TfrmZugwaage::smnSchliessenClick()
{
    m_table->clearAll();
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
}

void TfrmZugwaage::smnSaveClick()
{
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
    pbxDiagramm->placement().intMitteX = centreForWidth(pbxDiagramm->width());
}

} // namespace zw
