// The grid marks the direction and strength cells that the diagram counts other than they
// read: a corner in the cell, a tooltip and the screen reader's description say how.
#include "GridTestSupport.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QPalette>
#include <QTest>
#include <QToolTip>

using namespace zw;

namespace {

const char *const Correct[][3] = {
    {"Kosten", "pro", "3"}, {"Zeit", "contra", "5"}, {"Risiko", "TRUE", "1"}, {"Lage", "", "6"}};

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The viewport drawn at a device pixel ratio, as a screen of that scale shows it.
QImage drawn(FactorGrid &grid, qreal ratio)
{
    QWidget *viewport = grid.viewport();
    QImage image((QSizeF(viewport->size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    viewport->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

// The device pixels of the image that differ from the other's, as a bounding rectangle.
QRect differences(const QImage &a, const QImage &b)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return found;
}

int countColour(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.valid(x, y) && image.pixel(x, y) == colour;
    return n;
}

} // namespace

class TestFactorGridMarks : public QObject
{
    Q_OBJECT

    FactorTable *table = nullptr;
    QWidget *window = nullptr;
    FactorGrid *grid = nullptr;

private slots:
    void init()
    {
        table = new FactorTable;
        window = new QWidget;
        grid = test::showGrid(*table, *window);
        QVERIFY(grid);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                table->setCell(c + 1, r + 1, Correct[r][c]);
        // The editor stands on the description of row 1, away from the cells looked at.
    }
    void cleanup()
    {
        delete window;
        delete table;
        grid = nullptr;
    }

    // A correct table shows no mark; a trailing blank, which draws nothing itself, changes
    // nothing but the corner of its cell, where the mark stands out from the cell in light
    // and dark schemes and at scale 2.
    void shouldMarkOnlyTheCellThatCountsOtherThanItReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("light, scale 1") << false << 1.0;
        QTest::newRow("dark, scale 1") << true << 1.0;
        QTest::newRow("light, scale 2") << false << 2.0;
        QTest::newRow("dark, scale 2") << true << 2.0;
    }
    void shouldMarkOnlyTheCellThatCountsOtherThanItReads()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        if (dark)
            grid->setPalette(darkPalette());
        const QRgb mark = FactorGrid::readingMarkColour().rgb();
        const QImage correct = drawn(*grid, ratio);
        QCOMPARE(countColour(correct, correct.rect(), mark), 0);

        table->setCell(DirectionColumn, 2, "contra ");
        const QImage marked = drawn(*grid, ratio);
        const QRect cell = grid->cellRect(DirectionColumn, 2);
        const QRect changed = differences(correct, marked);
        // At most the top-right 8 × 8 logical pixels of the cell changed.
        const QRect corner(int((cell.right() - 8) * ratio), int(cell.top() * ratio), int(9 * ratio),
                           int(9 * ratio));
        QVERIFY2(corner.contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                          .arg(changed.x())
                                                          .arg(changed.y())
                                                          .arg(changed.width())
                                                          .arg(changed.height())));
        // Enough of the mark to see: at least 9 logical pixels, on a cell background that
        // differs from it.
        QVERIFY(countColour(marked, corner, mark) >= int(9 * ratio * ratio));
        const QRgb background = grid->palette().color(QPalette::Base).rgb();
        QVERIFY(qAbs(qGray(background) - qGray(mark)) > 40 ||
                qAbs(qRed(background) - qRed(mark)) > 100);
        QCOMPARE(correct.pixel(corner.center()), background);

        // A strength that clamps and one that is no number are marked; the current cell's
        // highlight keeps its mark too.
        table->setCell(StrengthColumn, 3, "9");
        table->setCell(StrengthColumn, 4, "drei");
        QTest::keyClick(grid->editor(), Qt::Key_Escape);
        grid->cursor().setCurrentCell({StrengthColumn, 4});
        const QImage more = drawn(*grid, ratio);
        for (int row : {3, 4}) {
            const QRect c = grid->cellRect(StrengthColumn, row);
            const QRect area(int((c.right() - 8) * ratio), int(c.top() * ratio), int(9 * ratio),
                             int(9 * ratio));
            QVERIFY2(countColour(more, area, mark) >= int(9 * ratio * ratio),
                     qPrintable(QString::number(row)));
        }
    }

    void shouldSayHowTheDiagramReadsIt_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("note");
        QTest::newRow("direction with a trailing blank")
            << int(DirectionColumn) << QByteArray("pro ")
            << QStringLiteral("Z\u00e4hlt als contra.");
        QTest::newRow("direction dafür") << int(DirectionColumn) << QByteArray("daf\xc3\xbcr")
                                         << QStringLiteral("Z\u00e4hlt als contra.");
        QTest::newRow("strength 9")
            << int(StrengthColumn) << QByteArray("9") << QStringLiteral("Z\u00e4hlt als 6.");
        QTest::newRow("strength no number")
            << int(StrengthColumn) << QByteArray("4 ")
            << QStringLiteral("Keine ganze Zahl: das Diagramm bricht hier ab.");
        QTest::newRow("correct direction")
            << int(DirectionColumn) << QByteArray("Pro") << QString();
        QTest::newRow("correct strength") << int(StrengthColumn) << QByteArray("2") << QString();
    }
    void shouldSayHowTheDiagramReadsIt()
    {
        QFETCH(int, col);
        QFETCH(QByteArray, text);
        QFETCH(QString, note);
        table->setCell(col, 3, std::string_view(text.constData(), std::size_t(text.size())));

        // The tooltip over the cell.
        QToolTip::hideText();
        const QPoint at = grid->cellRect(col, 3).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        if (note.isEmpty())
            QVERIFY(!QToolTip::isVisible());
        else
            QTRY_COMPARE(QToolTip::text(), note);
        QToolTip::hideText();

        // The screen reader's description of the cell.
        QAccessibleInterface *gridAccess = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(gridAccess && gridAccess->tableInterface());
        QAccessibleInterface *cell = gridAccess->tableInterface()->cellAt(2, col - 1);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QString::fromUtf8(text.constData(), text.size()));
        QCOMPARE(cell->text(QAccessible::Description), note);
    }

    // The editor open on a marked cell covers the mark: its own tooltip says the same, for the
    // text as it is being typed.
    void shouldSayItOverTheOpenEditor()
    {
        grid->cursor().setCurrentCell({StrengthColumn, 2});
        QTRY_VERIFY(grid->isEditorOpen() &&
                    grid->cellRect(StrengthColumn, 2).contains(grid->editor()->geometry()));
        const auto tipOverEditor = [&] {
            QToolTip::hideText();
            const QPoint at = grid->editor()->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, grid->editor()->mapToGlobal(at));
            QApplication::sendEvent(grid->editor(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipOverEditor(), QString()); // "5" counts as it reads
        grid->editor()->selectAll();
        QTest::keyClicks(grid->editor(), QStringLiteral("+5"));
        QCOMPARE(table->cellText(StrengthColumn, 2), QStringLiteral("+5"));
        QTRY_COMPARE(tipOverEditor(), QStringLiteral("Z\u00e4hlt als 5."));
        QToolTip::hideText();
    }
};

QTEST_MAIN(TestFactorGridMarks)
#include "tst_factorgridmarks.moc"
