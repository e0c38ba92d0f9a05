#pragma once

#include <QWidget>

namespace zw {

class FactorTable;

// The grid sgdDaten over the factor table.
class FactorGrid : public QWidget
{
    Q_OBJECT

public:
    explicit FactorGrid(FactorTable &table, QWidget *parent = nullptr);

    FactorTable &table() const { return m_table; }

private:
    FactorTable &m_table;
};

} // namespace zw
