#pragma once

#include "table/core/CellNavigator.h"
#include "table/core/ColumnSort.h"
#include "table/core/ColumnWidths.h"
#include "table/core/FactorTable.h"
#include "table/core/RowLayout.h"
#include "table/core/TableCursor.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>

#include <cstdint>

class QKeyEvent;
class QPainter;

namespace zw {

// The grid sgdDaten over the factor table: a fixed header row and number column, pixel-wise
// vertical scrolling, an in-place editor (a frameless line edit holding at most a cell's text,
// sgdDatenEditor) always open on the current cell while the grid has the focus, and the
// keys, wheel and mouse turned into CellNavigator moves.
//
// A view of its own on QAbstractScrollArea rather than QTableView: QHeaderView keeps its own
// copy of every row height and QTableView brings its own editor, key and selection rules,
// where this grid needs O(log n) row positions shared with the table and exact key rules.
//
// It holds no cell data: it reads the table on every paint and follows its notifications
// (a write repaints its cell and refreshes the editor on it, a bracket close repaints once),
// and passes each on to screen readers as item views do; without an active reader no event
// is built. The editor is named after the current cell ("Bezeichnung, Zeile 2"), and a move
// of the cell is announced as a focus event.
//
// It owns the cursor (the current cell and the pending appended row) and the row layout,
// and hands them the table's notices itself, before its own handlers read them. It asks the
// navigator where a key leads and applies the answer. The editor's keys come to the grid
// first through its event filter. Keys it does not take are ignored, so they go on to the
// window's menu shortcuts; Esc in the editor closes it and goes on, Ctrl+C copies and goes on.
class FactorGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit FactorGrid(FactorTable &table, QWidget *parent = nullptr);

    FactorTable &table() const { return m_table; }
    TableCursor &cursor() { return m_cursor; }
    const TableCursor &cursor() const { return m_cursor; }
    const ColumnWidths &columnWidths() const { return m_navigator.columnWidths(); }
    const RowLayout &rowLayout() const { return m_layout; }
    // The height of the text "Fj" in the grid's font plus 7 pixels.
    int defaultRowHeight() const;

    // The sort state of the header clicks, kept for the run.
    const ColumnSorter &sorter() const { return m_sorter; }
    // Where a large header click's sort and block paste run; without one they run at once.
    void setTaskRunner(TaskRunner runner) { m_taskRunner = std::move(runner); }

    QLineEdit *editor() const { return m_editor; }
    bool isEditorOpen() const { return m_editorOpen; }

    // The text a cell shows: its own, or for an empty number-column cell below the header
    // the row number.
    QString displayText(int col, int row) const;
    // How the diagram reads a factor row's direction or strength cell where that differs from
    // what its text reads as (zw::readingNote); empty for every other cell. Such a cell
    // carries a mark in its top-right corner and says this in its tooltip.
    QString readingNote(int col, int row) const;
    // The mark's colour: a strong orange, seen on light and dark bases and on the highlight.
    static QColor readingMarkColour() { return QColor(0xf0, 0x6a, 0x00); }
    // A cell's rectangle in viewport coordinates, its grid lines included; it may lie
    // outside the viewport.
    QRect cellRect(int col, int row) const;
    // The rows Page Up and Page Down move: the distance between the first and the last
    // factor row fully in view, at least 1.
    int pageRows() const;
    // Scrolls the least needed to show a factor row whole (or its top, when it is higher
    // than the view).
    void ensureRowVisible(int row);

signals:
    // A press and release on the same header cell (column 0 for the cell "Nr."), not
    // started on a column border. The grid sorts its factor rows by that column.
    void headerClicked(int column);
    // A message for the user's message box, as "The pasted text was cut to ...".
    void messageRequested(const QString &text);

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Drag { None, SelectCells, RowBorder, HeaderCell };
    enum class EditorText { SelectAll, CaretAtEnd, KeepIfSame };

    // What became of a key.
    enum class KeyOutcome {
        Taken,    // the grid acted on it (a move, an edit of the cell, the editor opened)
        Typed,    // the open line edit's: it types or moves the caret
        PassedOn, // ignored, so it goes on to the window's menu keys
    };
    // Every key's rule in one place, for a key on its way to the open editor (inEditor) or
    // to the grid with the editor closed; acts on the key and says what became of it.
    KeyOutcome keyRule(QKeyEvent *event, bool inEditor);
    // Applies a move the navigator answered as a user move: the editor opens on the new
    // cell with its text selected, and the view follows. False when there is no move.
    bool navigate(const std::optional<CellMove> &move);
    // Ctrl+V in the open editor: the clipboard's text replaces the selection or goes in at the
    // caret, as in the line edit, with a message when it had to be cut to a cell's length.
    void pasteIntoEditor();
    // Lays a pasted text out as rows and columns from the cell from (Ctrl+V with the editor
    // closed), building the rows beside the window for a large table.
    void pasteBlock(CellPos from, const QString &text);

    void openEditor(EditorText mode);
    void closeEditor();
    void loadEditor(EditorText mode);
    void placeEditor();
    void onEditorTextEdited(const QString &text);

    void onCellChanged(int col, int row);
    void onRowsChanged(QAccessibleTableModelChangeEvent::ModelChangeType change, int first,
                       int last);
    void onCurrentCellChanged(CellPos current, CellPos previous);
    void onUpdateFinished();
    // Tells screen readers that factor rows first to last changed in columns firstCol to
    // lastCol; a change in the header row or the number column counts as a change of all.
    void announceChange(QAccessibleTableModelChangeEvent::ModelChangeType change, int first,
                        int last, int firstCol, int lastCol);
    // Names the editor again and tells screen readers that the whole table changed.
    void announceTableChange();

    void updateColumnWidths();
    void updateScrollRange();
    void updateCell(CellPos cell);

    int headerHeight() const { return m_layout.height(0); }
    QRect dataArea() const;
    // The layout y of a viewport y in the data area.
    std::int64_t layoutY(int viewportY) const;
    int viewportY(std::int64_t layoutY) const;
    // The factor row under a viewport y, or -1.
    int factorRowAt(int viewportY) const;
    // The column (1 to 3) whose right border lies within 3 pixels of x, in the header row.
    int columnBorderAt(QPoint pos) const;
    // The factor row whose bottom border lies within 3 pixels of pos, in the number column.
    int rowBorderAt(QPoint pos) const;
    void updatePointer(QPoint pos);
    void drawCell(QPainter &painter, int col, int row, const QRect &rect) const;

    FactorTable &m_table;
    RowLayout m_layout;
    TableCursor m_cursor;
    CellNavigator m_navigator;
    ColumnSorter m_sorter;
    TaskRunner m_taskRunner;
    QLineEdit *m_editor = nullptr;
    bool m_editorOpen = false;

    Drag m_drag = Drag::None;
    int m_dragIndex = -1; // the header column pressed, or the row being sized
    int m_dragStartHeight = 0;
    int m_dragStartY = 0;
    bool m_headerPressedLook = false;
    int m_wheelRemainder = 0;
};

} // namespace zw
