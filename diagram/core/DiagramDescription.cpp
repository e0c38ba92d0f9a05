/*
 * Builds the German text in two ways. A table that fails the blank test gets a fixed name and one
 * sentence, and the function returns early. Otherwise sentences are collected in the order
 * factors, number of further factors, conversion failure, sums and balance, and are joined at the
 * end. Factors are read from the rows but sums and limits from the scan, so a scan of other rows
 * would make the two contradict each other.
 */
#include "diagram/core/DiagramDescription.h"

#include "diagram/core/FactorReading.h"
#include "table/core/FactorTable.h"

#include <algorithm>

namespace zw {

DiagramDescription describeDiagram(const FactorRows &rows, const TableScan &scan, int maxFactors)
{
    DiagramDescription result;
    // Table rows count from 1 here, so 0 means that there is no such row. This case must come
    // before the plain blank test, which would otherwise report an empty table.
    if (scan.blank && scan.missingStrengthRow != 0) {
        result.name = QStringLiteral("Diagramm: Wirkungsgrad fehlt");
        result.details = QString::fromStdString(missingStrengthHint(rows, scan.missingStrengthRow));
        return result;
    }
    if (scan.blank) {
        result.name = QStringLiteral("Diagramm: leer");
        result.details =
            QStringLiteral("Es wird nichts gezeichnet, denn die Tabelle enth\u00e4lt keine Faktoren.");
        return result;
    }

    QStringList sentences;
    // The rows drawn are those before the first strength that is no number, by position;
    // empty rows take no part.
    const int drawnEnd = scan.failedRow != 0 ? scan.failedRow : scan.rowCount;
    // Both ends are exclusive and positions start at 1: a maxFactors of 100 gives 101 and lists
    // positions 1 to 100. A negative maxFactors lists none.
    const int listedEnd = std::min(drawnEnd, 1 + std::max(0, maxFactors));
    // Looks positions up by walking forward, so the loop has to ask for them in rising order.
    PositionRows positions(rows, scan);
    for (int position = 1; position < listedEnd; ++position) {
        const int row = positions.tableRow(position);
        const std::optional<int> strength = readStrength(rows.cell(StrengthColumn, row));
        if (!strength)
            continue; // cannot happen with a scan of these rows
        const QString side = isProDirection(rows.cell(DirectionColumn, row))
                                 ? QStringLiteral("pro")
                                 : QStringLiteral("contra");
        QString description = QString::fromUtf8(QByteArrayView(rows.cell(DescriptionColumn, row)));
        if (description.isEmpty())
            description = QStringLiteral("ohne Bezeichnung");
        sentences << QStringLiteral("Zeile %1: %2, %3, Wirkungsgrad %4.")
                         .arg(row)
                         .arg(description, side)
                         .arg(*strength);
    }
    // With a drawnEnd of 151 and a listedEnd of 101, positions 101 to 150 remain, which is 50
    // factors.
    if (drawnEnd > listedEnd)
        sentences << QStringLiteral("Dazu %1 weitere Faktoren.").arg(drawnEnd - listedEnd);
    // An end of 1 leaves no position before it; this happens when the very first factor has no
    // readable strength.
    if (drawnEnd == 1)
        sentences << QStringLiteral("Keine Faktoren.");
    if (scan.failedRow != 0)
        sentences << QStringLiteral("Zeile %1: Wirkungsgrad ist keine Zahl.")
                         .arg(PositionRows(rows, scan).tableRow(scan.failedRow))
                  << conversionFailureMessage();

    sentences << QStringLiteral("Summe pro: %1, Summe contra: %2.").arg(scan.pro).arg(scan.contra);
    // Positive when contra outweighs pro: 5 pro against 3 contra gives -2 and reads "pro (2)".
    const std::int64_t difference = scan.contra - scan.pro;
    QString balance;
    if (difference == 0) {
        balance = QStringLiteral("ausgeglichen");
        sentences << QStringLiteral("Bilanz: ausgeglichen.");
        if (drawnEnd == 1 || scan.failedRow != 0)
            sentences << zeroBalanceMessage(); // no factor drawn, or the sums stop short
    } else {
        balance = QStringLiteral("%1 (%2)")
                      .arg(difference > 0 ? QStringLiteral("contra") : QStringLiteral("pro"))
                      .arg(difference > 0 ? difference : -difference);
        sentences << QStringLiteral("Bilanz: %1.").arg(balance);
    }
    result.name = (scan.failedRow != 0 ? QStringLiteral("Diagramm: Fehler im Wirkungsgrad, ")
                                       : QStringLiteral("Diagramm: ")) +
                  balance;
    result.details = sentences.join(QLatin1Char(' '));
    return result;
}

} // namespace zw
