#include "FactorGrid.h"

#include "FactorTable.h"

namespace zw {

FactorGrid::FactorGrid(FactorTable &table, QWidget *parent) : QWidget(parent), m_table(table)
{
    setObjectName(QStringLiteral("sgdDaten"));
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace zw
