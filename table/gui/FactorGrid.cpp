#include "table/gui/FactorGrid.h"

#include "common/CatchPoint.h"
#include "diagram/core/ReadingNote.h"
#include "table/core/PasteBlock.h"
#include "table/gui/FactorGridAccessible.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace zw {

namespace {

QString pastedTextCutMessage()
{
    return QStringLiteral("The pasted text was cut to %1 characters, the most a cell holds")
        .arg(FactorTable::MaxCellLength);
}

// What a key does, for the message when memory runs out during it.
std::string keyCommandWords(const QKeyEvent *event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_V)
            return "paste";
        if (event->key() == Qt::Key_X)
            return "cut the cell's text";
        if (event->key() == Qt::Key_C)
            return "copy the cell's text";
    }
    if (event->key() == Qt::Key_Delete)
        return "empty the cell";
    return "carry out the key";
}

constexpr int BorderGrip = 3;   // pixels either side of a border that grab it
constexpr int TextPadding = 3;  // pixels kept free left and right of a cell's text
constexpr int WheelNotch = 120; // angle delta of one notch of the wheel

Qt::KeyboardModifiers heldModifiers(const QKeyEvent *event)
{
    return event->modifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

int clampToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min() / 2,
                                        std::numeric_limits<int>::max() / 2));
}

bool isTypedCharacter(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// What a reader says for a cell: its column's header text (or "Spalte n" when that is
// empty) and "Zeile" with its row number.
QString cellName(const FactorTable &table, CellPos cell)
{
    QString column = table.cellText(cell.col, 0);
    if (column.isEmpty())
        column = QStringLiteral("Spalte %1").arg(cell.col);
    return QStringLiteral("%1, Zeile %2").arg(column).arg(cell.row);
}

} // namespace

FactorGrid::FactorGrid(FactorTable &table, QWidget *parent)
    : QAbstractScrollArea(parent), m_table(table),
      m_layout(table, 0, RowLayout::Notices::FromOwner),
      m_cursor(table, TableCursor::Notices::FromOwner), m_navigator(m_cursor, m_layout)
{
    setObjectName(QStringLiteral("sgdDaten"));
    // A sunken border 2 pixels wide, the same on every side: a sunken panel's light right and
    // bottom edges would vanish against a light window.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Dragging the scroll box moves the rows only when it is released.
    verticalScrollBar()->setTracking(false);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);

    m_layout.setDefaultHeight(defaultRowHeight());

    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName(QStringLiteral("sgdDatenEditor"));
    m_editor->setFrame(false);
    m_editor->setMaxLength(FactorTable::MaxCellLength);
    m_editor->installEventFilter(this);
    // Every handler runs inside the catch point: none may throw into the signal's sender.
    connect(m_editor, &QLineEdit::textEdited, this,
            [this](const QString &text) { guarded([&] { onEditorTextEdited(text); }); });
    using Change = QAccessibleTableModelChangeEvent;
    // The table's notices reach the layout and the cursor through the grid, each before the
    // grid's own handler, which reads them.
    connect(&m_table, &FactorTable::cellChanged, this,
            [this](int col, int row) { guarded([&] { onCellChanged(col, row); }); });
    connect(&m_table, &FactorTable::rowHeightChanged, this, [this](int row) {
        guarded([&] { m_layout.onRowHeightChanged(row); });
        guarded([&] { onRowsChanged(Change::DataChanged, row, row); });
    });
    connect(&m_table, &FactorTable::rowsAppended, this, [this](int first, int last) {
        guarded([&] { m_layout.onRowsAppended(first); });
        guarded([&] { onRowsChanged(Change::RowsInserted, first, last); });
    });
    connect(&m_table, &FactorTable::rowsRemoved, this, [this](int first, int last) {
        guarded([&] { m_layout.onRowsRemoved(first); });
        guarded([&] { m_cursor.onRowsRemoved(); });
        guarded([&] { onRowsChanged(Change::RowsRemoved, first, last); });
    });
    connect(&m_cursor, &TableCursor::currentCellChanged, this,
            [this](CellPos current, CellPos previous) {
                guarded([&] { onCurrentCellChanged(current, previous); });
            });
    connect(&m_table, &FactorTable::rowsPermuted, this, [this](const std::vector<int> &order) {
        guarded([&] { m_layout.onRowsRewritten(); });
        guarded([&] { m_cursor.onRowsPermuted(order); });
        guarded([&] { onUpdateFinished(); });
    });
    connect(&m_table, &FactorTable::updateFinished, this, [this] {
        guarded([&] { m_layout.onRowsRewritten(); });
        guarded([&] { onUpdateFinished(); });
    });
    connect(this, &FactorGrid::headerClicked, this, [this](int column) {
        guardedCommand("sort the rows",
                       [&] { m_sorter.headerClicked(m_table, column, m_taskRunner); });
    });

    updateColumnWidths();
    updateScrollRange();
    openEditor(EditorText::SelectAll);

    // Screen readers see the grid as a table; nothing of it is built until one asks.
    QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
        auto *grid = qobject_cast<FactorGrid *>(object);
        return grid ? new FactorGridAccessible(*grid) : nullptr;
    });
    m_editor->setAccessibleName(cellName(m_table, m_cursor.currentCell()));
}

int FactorGrid::defaultRowHeight() const
{
    return fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Fj")).height() + 7;
}

// ---- geometry ----------------------------------------------------------------------------

QRect FactorGrid::dataArea() const
{
    const int header = headerHeight();
    return QRect(ColumnWidths::NumberColumnWidth, header,
                 std::max(0, viewport()->width() - ColumnWidths::NumberColumnWidth),
                 std::max(0, viewport()->height() - header));
}

std::int64_t FactorGrid::layoutY(int viewportY) const
{
    return std::int64_t(viewportY) - headerHeight() + verticalScrollBar()->value() +
           m_layout.top(1);
}

int FactorGrid::viewportY(std::int64_t layoutY) const
{
    return clampToInt(layoutY - m_layout.top(1) - verticalScrollBar()->value() + headerHeight());
}

int FactorGrid::factorRowAt(int y) const
{
    if (y < headerHeight())
        return -1;
    const int row = m_layout.rowAt(layoutY(y));
    return row >= 1 ? row : -1;
}

QRect FactorGrid::cellRect(int col, int row) const
{
    const ColumnWidths &widths = columnWidths();
    if (row == 0)
        return QRect(widths.left(col), 0, widths.width(col), headerHeight());
    return QRect(widths.left(col), viewportY(m_layout.top(row)), widths.width(col),
                 m_layout.height(row));
}

int FactorGrid::pageRows() const
{
    const std::int64_t first = m_layout.top(1) + verticalScrollBar()->value();
    const std::int64_t end = first + std::max(0, viewport()->height() - headerHeight());
    int top = m_layout.rowAt(first);
    if (top < 0)
        return 1;
    if (m_layout.top(top) < first)
        ++top;
    int bottom =
        end - 1 < m_layout.totalHeight() ? m_layout.rowAt(end - 1) : m_table.rowCount() - 1;
    if (bottom >= 0 && m_layout.bottom(bottom) > end)
        --bottom;
    return std::max(1, bottom - top);
}

void FactorGrid::ensureRowVisible(int row)
{
    if (row < 1 || row >= m_table.rowCount())
        return;
    const std::int64_t view = viewport()->height() - headerHeight();
    if (view <= 0)
        return;
    const std::int64_t rowTop = m_layout.top(row) - m_layout.top(1);
    const std::int64_t rowBottom = rowTop + m_layout.height(row);
    std::int64_t scroll = verticalScrollBar()->value();
    if (rowTop < scroll)
        scroll = rowTop;
    else if (rowBottom > scroll + view)
        scroll = std::min(rowTop, rowBottom - view);
    verticalScrollBar()->setValue(clampToInt(scroll));
}

int FactorGrid::columnBorderAt(QPoint pos) const
{
    if (pos.y() < 0 || pos.y() >= headerHeight())
        return -1;
    const ColumnWidths &widths = columnWidths();
    int found = -1;
    int nearest = BorderGrip + 1;
    for (int col = DescriptionColumn; col <= StrengthColumn; ++col) {
        // The border is the grid line, the last pixel of the column.
        const int distance = std::abs(pos.x() - (widths.left(col + 1) - 1));
        if (distance < nearest) {
            nearest = distance;
            found = col;
        }
    }
    return found;
}

int FactorGrid::rowBorderAt(QPoint pos) const
{
    const int header = headerHeight();
    if (pos.x() < 0 || pos.x() >= ColumnWidths::NumberColumnWidth || pos.y() < header)
        return -1;
    const std::int64_t y = layoutY(pos.y());
    const int row = m_layout.rowAt(y);
    // Borders are the bottom edges of rows; the grid line is the last pixel of a row.
    // Below the last row only the table's bottom edge is near; in a row, its two edges.
    const std::int64_t none = -1;
    const std::int64_t candidates[2] = {row >= 0 ? m_layout.top(row) : m_layout.totalHeight(),
                                        row >= 0 ? m_layout.bottom(row) : none};
    int found = -1;
    std::int64_t nearest = BorderGrip + 1;
    for (const std::int64_t border : candidates) {
        if (border < 0)
            continue;
        const std::int64_t distance = std::abs(y - (border - 1));
        // Rows scrolled under the header row cannot be taken.
        if (distance >= nearest || viewportY(border) - 1 < header)
            continue;
        const int next = m_layout.rowAt(border);
        // The last row that ends at the border: a row of height 0 there is taken first,
        // so it can be pulled open again.
        const int above = next < 0 ? m_table.rowCount() - 1 : next - 1;
        if (above >= 1) {
            nearest = distance;
            found = above;
        }
    }
    return found;
}

// ---- notifications from the table ---------------------------------------------------------

void FactorGrid::updateCell(CellPos cell)
{
    const QRect rect = cellRect(cell.col, cell.row).intersected(viewport()->rect());
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void FactorGrid::onCellChanged(int col, int row)
{
    updateCell({col, row});
    // The editor's own writes find their text there already.
    if (m_cursor.currentCell() == CellPos {col, row})
        loadEditor(EditorText::KeepIfSame);
    announceChange(QAccessibleTableModelChangeEvent::DataChanged, row, row, col, col);
}

void FactorGrid::onRowsChanged(QAccessibleTableModelChangeEvent::ModelChangeType change, int first,
                               int last)
{
    updateScrollRange();
    placeEditor();
    viewport()->update();
    announceChange(change, first, last, DescriptionColumn, StrengthColumn);
}

void FactorGrid::onCurrentCellChanged(CellPos current, CellPos previous)
{
    updateCell(previous);
    updateCell(current);
    loadEditor(EditorText::KeepIfSame);
    placeEditor();
    m_editor->setAccessibleName(cellName(m_table, current));
    if (!QAccessible::isActive())
        return;
    // The editor, or after Esc the current cell itself, takes the focus.
    const QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface *focused = grid ? grid->focusChild() : nullptr) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void FactorGrid::onUpdateFinished()
{
    updateScrollRange();
    loadEditor(EditorText::KeepIfSame);
    placeEditor();
    viewport()->update();
    announceTableChange();
}

void FactorGrid::announceChange(QAccessibleTableModelChangeEvent::ModelChangeType change, int first,
                                int last, int firstCol, int lastCol)
{
    if (first == 0 || firstCol == NumberColumn) {
        announceTableChange();
        return;
    }
    if (!QAccessible::isActive())
        return;
    // Factor row r is row r - 1 of the accessible table, column c its column c - 1.
    QAccessibleTableModelChangeEvent event(this, change);
    event.setFirstRow(first - 1);
    event.setLastRow(last - 1);
    event.setFirstColumn(firstCol - 1);
    event.setLastColumn(lastCol - 1);
    QAccessible::updateAccessibility(&event);
}

void FactorGrid::announceTableChange()
{
    m_editor->setAccessibleName(cellName(m_table, m_cursor.currentCell()));
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void FactorGrid::updateColumnWidths()
{
    const ColumnWidths widths = ColumnWidths::fill(viewport()->width());
    if (widths == m_navigator.columnWidths())
        return;
    m_navigator.setColumnWidths(widths);
    placeEditor();
    viewport()->update();
}

void FactorGrid::updateScrollRange()
{
    const std::int64_t content = m_layout.totalHeight() - m_layout.top(1);
    const int view = std::max(0, viewport()->height() - headerHeight());
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(
        0, int(std::clamp<std::int64_t>(content - view, 0, std::numeric_limits<int>::max() / 2)));
    bar->setPageStep(std::max(1, view));
    bar->setSingleStep(std::max(1, m_layout.defaultHeight()));
}

// ---- the editor ---------------------------------------------------------------------------

void FactorGrid::loadEditor(EditorText mode)
{
    const CellPos current = m_cursor.currentCell();
    const QString text = m_table.cellText(current.col, current.row);
    if (mode == EditorText::KeepIfSame && m_editor->text() == text)
        return;
    m_editor->setText(text);
    if (mode == EditorText::SelectAll) {
        m_editor->selectAll();
    } else {
        m_editor->deselect();
        m_editor->end(false);
    }
}

void FactorGrid::placeEditor()
{
    if (!m_editorOpen)
        return;
    const CellPos current = m_cursor.currentCell();
    // Inside the grid lines at the cell's right and bottom edges, with one pixel of the
    // highlighted cell left around it so the current cell shows. The line edit keeps 2
    // pixels of its own, so its text starts 3 pixels in, where the drawn cell text does.
    const QRect cell = cellRect(current.col, current.row);
    const QRect rect(cell.topLeft() + QPoint(1, 1),
                     QSize(std::max(0, cell.width() - 3), std::max(0, cell.height() - 3)));
    const QRect shown = rect.intersected(dataArea());
    if (shown.isEmpty()) {
        // Out of sight, but still open and holding the focus.
        m_editor->clearMask();
        m_editor->setGeometry(QRect(QPoint(-rect.width() - 16, -rect.height() - 16), rect.size()));
    } else if (shown == rect) {
        m_editor->clearMask();
        m_editor->setGeometry(rect);
    } else {
        // Partly under the header row: only the part in the data area shows.
        m_editor->setGeometry(rect);
        m_editor->setMask(QRegion(shown.translated(-rect.topLeft())));
    }
}

void FactorGrid::openEditor(EditorText mode)
{
    const bool focused = hasFocus();
    m_editorOpen = true;
    loadEditor(mode);
    placeEditor();
    m_editor->show();
    setFocusProxy(m_editor);
    if (focused)
        m_editor->setFocus(Qt::OtherFocusReason);
    updateCell(m_cursor.currentCell());
}

void FactorGrid::closeEditor()
{
    if (!m_editorOpen)
        return;
    const bool focused = m_editor->hasFocus();
    setFocusProxy(nullptr);
    // The grid takes the focus while the editor still counts as open, so its focus-in
    // handler does not open it again.
    if (focused)
        setFocus(Qt::OtherFocusReason);
    m_editorOpen = false;
    m_editor->hide();
    updateCell(m_cursor.currentCell());
}

void FactorGrid::onEditorTextEdited(const QString &text)
{
    const CellPos current = m_cursor.currentCell();
    m_table.setCellText(current.col, current.row, text);
    ensureRowVisible(current.row);
}

bool FactorGrid::navigate(const std::optional<CellMove> &move)
{
    if (!move)
        return false;
    m_cursor.apply(*move);
    if (!m_editorOpen && hasFocus())
        openEditor(EditorText::SelectAll);
    else
        loadEditor(EditorText::SelectAll);
    ensureRowVisible(m_cursor.currentCell().row);
    return true;
}

// ---- keys ---------------------------------------------------------------------------------

// Every key of the table, with the editor open (inEditor) or closed, in the order the
// rules are read. A key no rule takes is the line edit's when the editor is open, and goes
// on to the window when it is closed.
FactorGrid::KeyOutcome FactorGrid::keyRule(QKeyEvent *event, bool inEditor)
{
    const Qt::KeyboardModifiers mods = heldModifiers(event);
    const bool plain = mods == Qt::NoModifier;
    const bool plainOrShift = plain || mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const int key = event->key();
    const CellPos current = m_cursor.currentCell();
    const auto move = [this](const std::optional<CellMove> &to) {
        navigate(to);
        return KeyOutcome::Taken;
    };

    if (inEditor && event->matches(QKeySequence::Paste)) {
        pasteIntoEditor();
        return KeyOutcome::Taken;
    }
    // Never the editor's (a line edit would type Ctrl+Alt+S as "s") nor the grid's.
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return KeyOutcome::PassedOn;
    switch (key) {
    case Qt::Key_Escape:
        // The text typed so far is already in the cell.
        if (inEditor)
            closeEditor();
        return KeyOutcome::PassedOn;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (plainOrShift)
            return move(m_navigator.moveRow(key == Qt::Key_Up ? -1 : 1));
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (plainOrShift)
            return move(m_navigator.movePage(key == Qt::Key_PageUp ? -1 : 1, pageRows()));
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (plainOrShift)
            return move(m_navigator.moveInReadingOrder(key == Qt::Key_Tab && plain ? 1 : -1, true));
        // Not the focus chain's: an ignored Tab goes on to the parents.
        return KeyOutcome::PassedOn;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int direction = key == Qt::Key_Home ? -1 : 1;
        if (ctrl)
            return move(m_navigator.moveToColumnEnd(direction));
        // In the editor they move the caret.
        if (!inEditor && plainOrShift)
            return move(m_navigator.moveToRowEnd(direction));
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int direction = key == Qt::Key_Left ? -1 : 1;
        if (!inEditor && plainOrShift)
            return move(m_navigator.moveColumn(direction));
        // In the editor the arrow leaves the cell at the start (or end) of the text, or
        // with all of it selected; otherwise it moves the caret.
        if (inEditor && plain) {
            const int length = int(m_editor->text().size());
            const bool allSelected = m_editor->hasSelectedText() &&
                                     m_editor->selectionStart() == 0 &&
                                     m_editor->selectionLength() == length;
            const int caretEdge = direction < 0 ? 0 : length;
            if (allSelected ||
                (!m_editor->hasSelectedText() && m_editor->cursorPosition() == caretEdge))
                return move(m_navigator.moveColumn(direction));
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plainOrShift)
            break;
        if (inEditor)
            return move(m_navigator.moveInReadingOrder(plain ? 1 : -1, false));
        openEditor(EditorText::SelectAll);
        return KeyOutcome::Taken;
    case Qt::Key_F2:
        if (!plain)
            break;
        if (inEditor) {
            m_editor->deselect();
            m_editor->end(false);
        } else {
            openEditor(EditorText::CaretAtEnd);
        }
        return KeyOutcome::Taken;
    case Qt::Key_Delete:
        if (!inEditor && plain) {
            m_table.setCell(current.col, current.row, {});
            return KeyOutcome::Taken;
        }
        break;
    case Qt::Key_C:
        // Not consumed: the window's Ctrl+C runs after the copy.
        if (!inEditor && ctrl) {
            QGuiApplication::clipboard()->setText(m_table.cellText(current.col, current.row));
            return KeyOutcome::PassedOn;
        }
        break;
    case Qt::Key_X:
        if (!inEditor && ctrl) {
            QGuiApplication::clipboard()->setText(m_table.cellText(current.col, current.row));
            m_table.setCell(current.col, current.row, {});
            return KeyOutcome::Taken;
        }
        break;
    case Qt::Key_V:
        if (!inEditor && ctrl) {
            pasteBlock(current, QGuiApplication::clipboard()->text());
            return KeyOutcome::Taken;
        }
        break;
    default:
        break;
    }

    if (inEditor) {
        if (event->matches(QKeySequence::Copy)) {
            // The editor copies its selection; the key still goes on to the window.
            m_editor->copy();
            return KeyOutcome::PassedOn;
        }
        if (isTypedCharacter(event) || key == Qt::Key_Delete || key == Qt::Key_Backspace)
            m_cursor.keepAppendedRow();
        return KeyOutcome::Typed;
    }
    if (isTypedCharacter(event)) {
        openEditor(EditorText::SelectAll);
        const std::unique_ptr<QKeyEvent> typed(event->clone());
        QCoreApplication::sendEvent(m_editor, typed.get());
        return KeyOutcome::Taken;
    }
    return KeyOutcome::PassedOn;
}

void FactorGrid::pasteIntoEditor()
{
    // The line edit would cut a longer text without a word.
    const QString pasted = QGuiApplication::clipboard()->text();
    const bool cut = m_editor->text().size() - m_editor->selectedText().size() + pasted.size() >
                     m_editor->maxLength();
    m_editor->insert(pasted);
    if (cut)
        emit messageRequested(pastedTextCutMessage());
}

void FactorGrid::pasteBlock(CellPos from, const QString &text)
{
    if (text.isEmpty())
        return;
    // Up to a gigabyte of lines; a text that goes on beyond is cut there, on a character.
    constexpr qsizetype MaxBlockBytes = qsizetype(1) << 30;
    auto bytes = std::make_shared<QByteArray>(text.toUtf8());
    const bool more = bytes->size() > MaxBlockBytes;
    if (more) {
        qsizetype end = MaxBlockBytes;
        while (end > 0 && (uchar(bytes->at(end)) & 0xC0) == 0x80)
            --end;
        bytes->truncate(end);
    }
    // The rows are built beside the window and laid in at the end in one step.
    auto block = std::make_shared<PastedBlock>();
    const auto work = [this, from, bytes, block](const std::atomic_bool &cancel) {
        *block = preparePasteBlock(m_table, from,
                                   std::string_view(bytes->constData(), std::size_t(bytes->size())),
                                   &cancel);
    };
    const auto done = [this, block, more] {
        m_table.applyCellsOfRows(std::move(block->update));
        if (block->textCut)
            emit messageRequested(pastedTextCutMessage());
        if (more)
            emit messageRequested(QStringLiteral("Only the first %1 MB of the pasted text were pasted")
                                      .arg(MaxBlockBytes >> 20));
    };
    // A long text pasted into a small table is large work too.
    runTask(m_taskRunner, QStringLiteral("Einf\u00fcgen \u2026"), {m_table.rowCount(), bytes->size()},
            work, done);
}

bool FactorGrid::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab go on to keyPressEvent, which moves the current cell.
    return false;
}

bool FactorGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::ToolTip) {
        // The open editor covers its cell's mark; its tooltip says the same.
        guarded([&] {
            const CellPos at = m_cursor.currentCell();
            const QString note = readingNote(at.col, at.row);
            if (note.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), note, m_editor);
        });
        return true;
    }
    if (watched != m_editor || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    KeyOutcome outcome = KeyOutcome::Typed;
    guardedCommand(keyCommandWords(key), [&] { outcome = keyRule(key, true); });
    if (outcome == KeyOutcome::Typed)
        return false;
    // Kept from the line edit; an ignored key goes on to the window.
    key->setAccepted(outcome == KeyOutcome::Taken);
    return true;
}

bool FactorGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    guarded([&] {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int col = columnWidths().columnAt(help->pos().x());
        const int row = factorRowAt(help->pos().y());
        const QString note = row >= 1 ? readingNote(col, row) : QString();
        if (note.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), note, viewport(), cellRect(col, row));
    });
    return true;
}

void FactorGrid::keyPressEvent(QKeyEvent *event)
{
    // A key that comes up from the open editor has had its rule there.
    KeyOutcome outcome = KeyOutcome::PassedOn;
    if (!m_editorOpen)
        guardedCommand(keyCommandWords(event), [&] { outcome = keyRule(event, false); });
    event->setAccepted(outcome == KeyOutcome::Taken);
}

void FactorGrid::focusInEvent(QFocusEvent *event)
{
    guarded([&] {
        QAbstractScrollArea::focusInEvent(event);
        // The editor stands open whenever the grid has the focus, except after Esc.
        if (!m_editorOpen)
            openEditor(EditorText::SelectAll);
    });
}

void FactorGrid::resizeEvent(QResizeEvent *event)
{
    guarded([&] {
        QAbstractScrollArea::resizeEvent(event);
        updateColumnWidths();
        updateScrollRange();
        placeEditor();
    });
}

void FactorGrid::changeEvent(QEvent *event)
{
    guarded([&] {
        QAbstractScrollArea::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            m_layout.setDefaultHeight(defaultRowHeight());
            updateScrollRange();
            placeEditor();
            viewport()->update();
        }
    });
}

void FactorGrid::scrollContentsBy(int, int)
{
    guarded([&] {
        placeEditor();
        viewport()->update();
    });
}

void FactorGrid::wheelEvent(QWheelEvent *event)
{
    guarded([&] {
        event->accept();
        m_wheelRemainder += event->angleDelta().y();
        const int notches = m_wheelRemainder / WheelNotch;
        m_wheelRemainder -= notches * WheelNotch;
        const bool columns = event->modifiers() & Qt::ControlModifier;
        // Turning the wheel away from the user moves up (or left).
        const int direction = notches > 0 ? -1 : 1;
        for (int i = 0; i < std::abs(notches); ++i) {
            if (!navigate(columns ? m_navigator.moveColumn(direction)
                                  : m_navigator.moveRow(direction)))
                break;
        }
    });
}

void FactorGrid::updatePointer(QPoint pos)
{
    if (columnBorderAt(pos) >= 1)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (rowBorderAt(pos) >= 1)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void FactorGrid::mousePressEvent(QMouseEvent *event)
{
    guarded([&] {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        m_drag = Drag::None;
        if (pos.y() < headerHeight()) {
            // A column border gives nothing to drag: the fill rule keeps every width.
            if (columnBorderAt(pos) >= 1)
                return;
            const int col = columnWidths().columnAt(pos.x());
            if (col >= 0) {
                m_drag = Drag::HeaderCell;
                m_dragIndex = col;
                m_headerPressedLook = col >= DescriptionColumn;
                updateCell({col, 0});
            }
            return;
        }
        const int sizedRow = rowBorderAt(pos);
        if (sizedRow >= 1) {
            m_drag = Drag::RowBorder;
            m_dragIndex = sizedRow;
            m_dragStartHeight = m_layout.height(sizedRow);
            m_dragStartY = pos.y();
            return;
        }
        const int col = columnWidths().columnAt(pos.x());
        const int row = factorRowAt(pos.y());
        if (col < DescriptionColumn || row < 1)
            return;
        m_drag = Drag::SelectCells;
        navigate(m_navigator.moveTo({col, row}));
        if (!m_editorOpen)
            openEditor(EditorText::SelectAll);
    });
}

void FactorGrid::mouseMoveEvent(QMouseEvent *event)
{
    guarded([&] {
        const QPoint pos = event->position().toPoint();
        if (!(event->buttons() & Qt::LeftButton)) {
            updatePointer(pos);
            return;
        }
        switch (m_drag) {
        case Drag::SelectCells: {
            const QRect area = dataArea();
            if (area.isEmpty())
                return;
            const int x = std::clamp(pos.x(), area.left(), area.right());
            const int y = std::clamp(pos.y(), area.top(), area.bottom());
            int row = factorRowAt(y);
            if (row < 0)
                row = m_table.rowCount() - 1; // below the last row
            const int col = columnWidths().columnAt(x);
            if (col >= DescriptionColumn)
                navigate(m_navigator.moveTo({col, row}));
            break;
        }
        case Drag::RowBorder:
            m_table.setRowHeight(m_dragIndex,
                                 std::max(0, m_dragStartHeight + pos.y() - m_dragStartY));
            break;
        case Drag::HeaderCell: {
            const bool over =
                cellRect(m_dragIndex, 0).contains(pos) && m_dragIndex >= DescriptionColumn;
            if (over != m_headerPressedLook) {
                m_headerPressedLook = over;
                updateCell({m_dragIndex, 0});
            }
            break;
        }
        case Drag::None:
            break;
        }
    });
}

void FactorGrid::mouseReleaseEvent(QMouseEvent *event)
{
    guarded([&] {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        const Drag drag = std::exchange(m_drag, Drag::None);
        const int index = std::exchange(m_dragIndex, -1);
        m_headerPressedLook = false;
        updatePointer(pos);
        if (drag != Drag::HeaderCell)
            return;
        updateCell({index, 0});
        if (cellRect(index, 0).contains(pos))
            emit headerClicked(index);
    });
}

// ---- drawing ------------------------------------------------------------------------------

QString FactorGrid::readingNote(int col, int row) const
{
    if (row < 1 || !m_table.contains(col, row))
        return {};
    return zw::readingNote(col, m_table.cell(col, row));
}

QString FactorGrid::displayText(int col, int row) const
{
    const std::string_view bytes = m_table.cell(col, row);
    if (col == NumberColumn && row >= 1 && bytes.empty())
        return QString::number(row);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

void FactorGrid::drawCell(QPainter &painter, int col, int row, const QRect &rect) const
{
    const QPalette &pal = palette();
    const bool fixed = col == NumberColumn || row == 0;
    const CellPos current = m_cursor.currentCell();
    const bool isCurrent = !fixed && current.col == col && current.row == row;
    const bool pressed = row == 0 && col >= DescriptionColumn && m_drag == Drag::HeaderCell &&
                         m_dragIndex == col && m_headerPressedLook;

    QColor background = pal.color(QPalette::Base);
    QColor foreground = pal.color(QPalette::Text);
    if (fixed) {
        background = pal.color(pressed ? QPalette::Mid : QPalette::Button);
        foreground = pal.color(QPalette::ButtonText);
    } else if (isCurrent) {
        background = pal.color(QPalette::Highlight);
        foreground = pal.color(QPalette::HighlightedText);
    }
    painter.fillRect(rect, background);

    // Grid lines at the right and bottom edge of every cell.
    painter.setPen(pal.color(fixed ? QPalette::Dark : QPalette::Mid));
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());

    const QString text = displayText(col, row);
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    if (!text.isEmpty()) {
        QRect textRect = inner.adjusted(TextPadding, 0, -TextPadding, 0);
        if (pressed)
            textRect.translate(1, 1);
        painter.save();
        painter.setClipRect(inner, Qt::IntersectClip);
        painter.setPen(foreground);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
    if (!fixed && (col == DirectionColumn || col == StrengthColumn) &&
        !readingNote(col, row).isEmpty()) {
        // A filled triangle in the top-right corner: the diagram reads this text otherwise
        // than it reads.
        const int leg = std::max(3, std::min(7, inner.height() / 2));
        const QPoint corner = inner.topRight();
        const QPoint triangle[3] = {corner + QPoint(1, 0), corner + QPoint(1 - leg, 0),
                                    corner + QPoint(1, leg)};
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(readingMarkColour());
        painter.drawPolygon(triangle, 3);
        painter.restore();
    }
    if (isCurrent) {
        // A dotted rectangle in the text's colour: the style's own focus rectangle may take
        // the highlight's colour and vanish on it.
        painter.save();
        painter.setPen(QPen(foreground, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner.adjusted(1, 1, -2, -2));
        painter.restore();
    }
}

void FactorGrid::paintEvent(QPaintEvent *event)
{
    guarded([&] {
        QPainter painter(viewport());
        const QRect clip = event->rect();
        painter.fillRect(clip, palette().color(QPalette::Base));
        const ColumnWidths &widths = columnWidths();
        const int header = headerHeight();

        const auto drawRow = [&](int row, int y, int height) {
            for (int col = 0; col < FactorTable::ColCount; ++col) {
                const QRect cell(widths.left(col), y, widths.width(col), height);
                if (!cell.isEmpty() && cell.intersects(clip))
                    drawCell(painter, col, row, cell);
            }
        };
        const QRect area(0, header, viewport()->width(),
                         std::max(0, viewport()->height() - header));
        if (clip.intersects(area)) {
            painter.save();
            painter.setClipRect(area.intersected(clip));
            // Only the rows in view are visited.
            int row = factorRowAt(std::max(header, clip.top()));
            int y = row >= 1 ? viewportY(m_layout.top(row)) : 0;
            for (; row >= 1 && row < m_table.rowCount() && y <= clip.bottom(); ++row) {
                drawRow(row, y, m_layout.height(row));
                y += m_layout.height(row);
            }
            painter.restore();
        }
        if (clip.top() < header)
            drawRow(0, 0, header);
    });
}

} // namespace zw
