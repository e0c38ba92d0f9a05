#include "DiagramBox.h"

#include "FactorTable.h"

namespace zw {

DiagramBox::DiagramBox(const FactorTable &table, QWidget *parent) : QWidget(parent), m_table(table)
{
    setObjectName(QStringLiteral("pbxDiagramm"));
}

} // namespace zw
