#pragma once

#include "diagram/core/DiagramLayout.h"

#include <QString>

namespace zw {

// What the diagram of a table shows, in words, for a screen reader: the text equivalent of
// the picture that DiagramLayout draws from the same rows and scan.
struct DiagramDescription
{
    // One short line: "Diagramm: pro (2)", "Diagramm: ausgeglichen", "Diagramm: Fehler im
    // Wirkungsgrad, contra (3)", "Diagramm: leer".
    QString name;
    // Every factor drawn, in row order, with its side and strength, then the sums and the
    // balance, with the messages a paint of these rows shows where it shows them; for a
    // table that fails the blank test, the hint the diagram shows for a row without a
    // strength, or that there are no factors. Empty rows take no part, as in the diagram;
    // the factors are named by their table rows.
    QString details;
    friend bool operator==(const DiagramDescription &, const DiagramDescription &) = default;
};

// The factors listed one by one are the first maxFactors drawn; the number of the others is
// given in one sentence, so the text stays short at any table length. Reads the texts of the
// listed rows only: the rest comes from the scan, which must be of the rows as they are now.
DiagramDescription describeDiagram(const FactorRows &rows, const TableScan &scan,
                                   int maxFactors = 100);

} // namespace zw
