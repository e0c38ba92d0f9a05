/*
 * Serves factor rows from memory: the constructor splits each string once into three stored
 * strings, and cell() returns views into them, which stay valid only as long as the object lives.
 */
#pragma once

#include "diagram/core/DiagramLayout.h"

#include <QStringList>

#include <array>
#include <string>
#include <vector>

namespace zw::test {

// Factor rows given as "description|direction|strength"; n is their number plus the header.
class ListedRows : public FactorRows
{
public:
    explicit ListedRows(const QStringList &rows)
    {
        for (const QString &row : rows) {
            // value() yields an empty string for a missing part, so "a|b" leaves the strength
            // empty.
            const QStringList cells = row.split(QLatin1Char('|'));
            m_rows.push_back({cells.value(0).toStdString(), cells.value(1).toStdString(),
                              cells.value(2).toStdString()});
        }
    }
    int rowCount() const override { return int(m_rows.size()) + 1; }
    std::string_view cell(int col, int row) const override
    {
        // The header row 0 reads as empty too; row 1, column 1 is m_rows[0][0].
        if (row < 1 || row > int(m_rows.size()) || col < 1 || col > 3)
            return {};
        return m_rows[std::size_t(row - 1)][std::size_t(col - 1)];
    }

private:
    std::vector<std::array<std::string, 3>> m_rows;
};

} // namespace zw::test
