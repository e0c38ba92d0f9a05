#pragma once

// Small helpers shared by the tests and benchmarks that look at the factor table.

#include "table/core/FactorTable.h"

#include <QEvent>
#include <QObject>
#include <QStringList>

namespace zw::test {

// The four texts of a row joined by "|", so a row's content is checked in one line.
inline QString rowString(const FactorTable &table, int row)
{
    QStringList parts;
    for (int c = 0; c < FactorTable::ColCount; ++c)
        parts << table.cellText(c, row);
    return parts.join(QLatin1Char('|'));
}

// All texts of the table, row by row, for before-and-after comparisons.
inline QStringList allCells(const FactorTable &table)
{
    QStringList cells;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < FactorTable::ColCount; ++c)
            cells << table.cellText(c, r);
    return cells;
}

// Counts the paint events of the objects it is installed on.
class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    explicit PaintCounter(QObject *watched) { watched->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace zw::test
