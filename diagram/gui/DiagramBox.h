#pragma once

#include "DiagramPlacement.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace zw {

class FactorTable;

// The paint box pbxDiagramm: draws the diagram of the factor table.
class DiagramBox : public QWidget
{
    Q_OBJECT

public:
    explicit DiagramBox(const FactorTable &table, QWidget *parent = nullptr);

    DiagramPlacement &placement() { return m_placement; }
    const DiagramPlacement &placement() const { return m_placement; }

    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor &colour) { m_textColour = colour; }

    // The pixels of the last paint as shown; null before the first paint.
    const QImage &shownImage() const { return m_shownImage; }

private:
    const FactorTable &m_table;
    DiagramPlacement m_placement;
    QColor m_textColour = Qt::black;
    QImage m_shownImage;
};

} // namespace zw
