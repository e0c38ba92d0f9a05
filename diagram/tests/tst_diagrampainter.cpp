/*
 * Checks, pixel by pixel, how DiagramPainter turns a list of DrawStep values into an image. Tests
 * take one of two paths: diagram() sends listed rows through scanRows() and DiagramLayout::build()
 * and paints the resulting steps, while step() and textStep() build single steps by hand to test
 * one primitive alone. Both paths start from a canvas filled with a colour that no drawing uses,
 * so a pixel that was left alone can be told from one painted white, black or in the text colour.
 * The images are then read back through pixel comparisons, blackPixels() and holeInArrow().
 * Painting has to be finished before an image is read, which is why each QPainter lives in a scope
 * of its own.
 */
#include "ListedRows.h"
#include "UnevenBlocks.h"
#include "diagram/core/DiagramLayout.h"
#include "diagram/gui/DiagramPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace zw;
using zw::test::ListedRows;

namespace {

// Has to differ from the black, white and red below: the tests sort pixels by exact value, and a
// background equal to one of them would hide what was or was not drawn. qRgb() sets alpha to 255,
// which is also what QImage::pixel() returns for Format_RGB32, so the values compare directly.
const QRgb Background = qRgb(0x12, 0x34, 0x56);
const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);

// The default size holds the two- and three-row diagrams of the tests. Tests of single steps pass
// a few pixels instead, so that their whole result can be written out as a short list.
QImage canvas(int width = 704, int height = 430)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Background);
    return image;
}

// The resolution is fixed at 96 dpi so that text sizes do not follow the screen the test runs on.
// Tests that need the metrics of a drawn text ask a painter made here for its font, the same one
// paint() draws with.
DiagramPainter painterFor(QColor textColour = Qt::black)
{
    return DiagramPainter(QApplication::font(), 96, textColour);
}

// The local QPainter ends when this function returns, so callers may read the image straight
// afterwards.
void paint(QImage &image, const std::vector<DrawStep> &steps, QColor textColour = Qt::black)
{
    QPainter painter(&image);
    painterFor(textColour).paint(painter, steps);
}

// The diagram of the rows at M = 340, O = 80, as the paint box would draw it.
QImage diagram(const QStringList &rows, QColor textColour = Qt::black)
{
    const ListedRows table(rows);
    DiagramLayout layout;
    // The steps depend on the scan of the same table, so the order is fixed: table, scan, build,
    // then paint. Table and layout are locals that stay alive until the painting is done.
    layout.build(table, scanRows(table), DiagramPlacement {});
    QImage image = canvas();
    paint(image, layout.steps(), textColour);
    return image;
}

// Points left out become (0,0). A line or box outline is given a and b, an arrow head all three
// vertices, and a text just a, the top left corner of its cell.
DrawStep step(DrawStep::Kind kind, QPoint a, QPoint b = {}, QPoint c = {})
{
    DrawStep s;
    s.kind = kind;
    s.a = a;
    s.b = b;
    s.c = c;
    return s;
}

// The callers pass string literals, whose characters outlive the step and the painting.
DrawStep textStep(QPoint at, std::string_view text, TextStyle style)
{
    DrawStep s = step(DrawStep::Kind::Text, at);
    s.text = text;
    s.style = style;
    return s;
}

// The black pixels of the image, in reading order: "(x,y) (x,y) ...".
QString blackPixels(const QImage &image)
{
    // Rows form the outer loop, so pixels are listed from top to bottom and, within a row, from
    // left to right, whatever direction a line was drawn in. Expected strings must be written in
    // that order.
    QStringList pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == Black)
                pixels << QStringLiteral("(%1,%2)").arg(x).arg(y);
    return pixels.join(QLatin1Char(' '));
}

// Gives lower-case "#rrggbb" without alpha, the form the expected colours in the tables must have,
// since they are compared as strings.
QString colourName(QRgb c)
{
    return QColor(c).name();
}

// Every row of the area whose black pixels bound a span with background inside is a hole
// in an arrow head; returns the first such pixel, or nothing.
QString holeInArrow(const QImage &image, const QRect &area)
{
    // QRect::bottom() and right() are inclusive, so {160, 100, 21, 18} scans columns 160 to 180
    // and rows 100 to 117.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int first = -1, last = -1;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == Black) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        // A row without black is reported too. An empty result therefore means both that the head
        // reaches each row of the area and that no background shows between its outer edges.
        if (first < 0)
            return QStringLiteral("row %1 has no edge").arg(y);
        // White between the edges is accepted, as it is the filling of the head; just untouched
        // background counts as a hole.
        for (int x = first; x <= last; ++x)
            if (image.pixel(x, y) == Background)
                return QStringLiteral("(%1,%2)").arg(x).arg(y);
    }
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a companion of the same name ending in
// _data runs once for each row the companion adds, and QFETCH reads that row's values by column
// name. A failing QCOMPARE, QVERIFY or QFAIL returns from the slot at once.
class TestDiagramPainter : public QObject
{
    Q_OBJECT

private slots:
    // A tie: the label's white cell is centred on the centre line (x = 340) on the rows from
    // O + 20n + 12 = 152 down, with glyphs in it; no balance box or arrow head below the axis.
    void shouldCentreTheTiesLabelOnTheCentreLine()
    {
        // Red text keeps the glyphs apart from the black lines. The formula above gives 152 with n
        // = 3, one more than the two rows: 80 + 60 + 12. The centre line ends at 80 + 60 + 24 =
        // 164.
        const QImage image = diagram({"A|pro|3", "B|contra|3"}, Qt::red);
        const QFont font = painterFor().font(TextStyle {});
        const int advance = QFontMetrics(font).horizontalAdvance(QStringLiteral("ausgeglichen"));
        const int height = QFontMetrics(font).height();
        // Integer division decides which side gets the odd pixel. An advance of 75 gives left =
        // 340 - 37 = 303, and the cell covers columns 303 to 377.
        const int left = 340 - advance / 2;
        // The cell: white or red, its edges exactly where they belong; the centre line runs
        // on above it and stops at row 164, over the cell.
        for (int y = 152; y < 152 + height; ++y) {
            // Tests the columns just outside and just inside both edges, so a cell that is shifted
            // or resized by one pixel fails.
            QVERIFY2(image.pixel(left - 1, y) == Background, qPrintable(QString::number(y)));
            QVERIFY(image.pixel(left, y) != Background);
            QVERIFY(image.pixel(left + advance - 1, y) != Background);
            QVERIFY2(image.pixel(left + advance, y) == Background, qPrintable(QString::number(y)));
        }
        // Counts glyph pixels, each true comparison adding 1. Without this a blank white cell
        // would pass the edge checks above. The limit is low because the exact count depends on
        // the font.
        int red = 0;
        for (int y = 152; y < 152 + height; ++y)
            for (int x = left; x < left + advance; ++x)
                red += image.pixel(x, y) == Red;
        QVERIFY(red > 20);
        // Beside and below the cell, under the axis (row 145), nothing but the centre line.
        for (int y = 146; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The rows where the line and the cell overlap are excused twice, which does no
                // harm: the loop looks for drawing outside both.
                const bool inCell = QRect(left, 152, advance, height).contains(x, y);
                const bool centreLine = x == 340 && y <= 164;
                if (!inCell && !centreLine && image.pixel(x, y) != Background)
                    QFAIL(qPrintable(QStringLiteral("(%1,%2) drawn").arg(x).arg(y)));
            }
    }

    void shouldDrawTheWorkedExamplePixelForPixel_data()
    {
        // The lists points and colours run in parallel: colours[i] is what points[i] must show.
        // Each rectangle in arrows bounds one arrow head that is searched for holes.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QList<QRect>>("arrows");

        // Points common to both balance directions: the two factor rows, axis and centre line.
        const QList<QPoint> rowPoints = {
            // row 1 box, columns 180..329, rows 100..117: its ring and what lies around it
            {329, 100},
            {329, 117},
            {250, 100},
            {250, 117},
            {329, 110},
            {250, 99},
            {250, 118},
            {330, 110},
            {300, 110},
            {250, 110},
            // row 1 arrow head (180,100) (180,117) (160,109)
            {180, 100},
            {180, 117},
            {160, 109},
            {159, 109},
            {170, 109},
            {180, 99},
            {180, 118},
            // row 1 text cell at (182,102)
            {182, 102},
            // row 2 box, columns 350..599, rows 120..137, and arrow (599,120) (599,137) (619,129)
            {350, 120},
            {350, 137},
            {349, 128},
            {599, 120},
            {599, 137},
            {610, 129},
            {619, 129},
            {620, 129},
            {500, 128},
            // axis: row 145, columns 20..659
            {20, 145},
            {659, 145},
            {19, 145},
            {660, 145},
            {20, 144},
            {20, 146},
            // centre line: column 340 from row 80
            {340, 80},
            {340, 79},
            {340, 130},
            {339, 130},
            {341, 130}};
        // One colour for each entry of rowPoints, in the same order, 38 in both. The interior of a
        // box stays background, as at (300,110), while an arrow head is filled white, as at
        // (170,109), and so is a text cell, as at (182,102). A point added above needs its colour
        // at the same position here.
        const QStringList rowColours = {
            "#000000", "#000000", "#000000", "#000000", "#000000", "#123456", "#123456", "#123456",
            "#123456", "#123456", "#000000", "#000000", "#000000", "#123456", "#ffffff", "#123456",
            "#123456", "#ffffff", "#000000", "#000000", "#123456", "#000000", "#000000", "#ffffff",
            "#000000", "#123456", "#123456", "#000000", "#000000", "#123456", "#123456", "#123456",
            "#123456", "#000000", "#123456", "#000000", "#123456", "#123456"};

        // Bars are 50 columns long per unit of strength: 3 gives 180 to 329, and 5 gives 350 to
        // 599. The arrow edge from (360,150) to (380,159) falls 9 rows in 20 columns, so it is
        // still on row 150 at column 361 (150.45) and on row 151 at 362 (150.9). The balance arrow
        // is left out of the hole search, because the label covers part of it.
        QTest::newRow("contra heavier")
            << QStringList {"A|pro|3", "B|contra|5"}
            << rowPoints +
                   QList<QPoint> {
                       // balance box columns 340..359, rows 150..167; arrow (360,150) (360,167) (380,159),
                       // its tip under the label, which is drawn later
                       {359, 150},
                       {359, 167},
                       {350, 150},
                       {350, 167},
                       {350, 168},
                       {350, 151},
                       {360, 150},
                       {360, 167},
                       {361, 150},
                       {361, 167},
                       {362, 150},
                       {339, 160},
                       // label cell at (342,152)
                       {342, 152}}
            << rowColours + QStringList {"#000000", "#000000", "#000000", "#000000", "#123456",
                                         "#123456", "#000000", "#000000", "#000000", "#000000",
                                         "#123456", "#123456", "#ffffff"}
            << QList<QRect> {{160, 100, 21, 18}, {599, 120, 21, 18}};
        // Just the first 18 common points are kept, those of row 1. With strength 1 the contra bar
        // ends at column 399, so the expected points around column 599 no longer hold. The colours
        // must be cut at the same place. Here the label starts left of the balance arrow's base
        // and leaves that head whole, so it joins the hole search.
        QTest::newRow("pro heavier")
            << QStringList {"A|pro|3", "B|contra|1"}
            << rowPoints.mid(0, 18) +
                   QList<QPoint> {
                       // balance d = -2: box columns 320..339, arrow (320,150) (320,167) (300,159)
                       {320, 150},
                       {320, 167},
                       {339, 150},
                       {339, 167},
                       {330, 151},
                       {300, 159},
                       {299, 159},
                       {310, 159},
                       {341, 151},
                       // the label's cell, drawn last, covers the centre line's lower end
                       {322, 152},
                       {340, 152}}
            << rowColours.mid(0, 18) + QStringList {"#000000", "#000000", "#000000", "#000000",
                                                    "#123456", "#000000", "#123456", "#ffffff",
                                                    "#123456", "#ffffff", "#ffffff"}
            << QList<QRect> {{160, 100, 21, 18}, {399, 120, 21, 18}, {300, 150, 21, 18}};
    }
    void shouldDrawTheWorkedExamplePixelForPixel()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<QPoint>, points);
        QFETCH(QStringList, colours);
        QFETCH(QList<QRect>, arrows);
        // Guards the loop below: with lists of different lengths, colours[i] could run past the
        // end.
        QCOMPARE(points.size(), colours.size());
        const QImage image = diagram(rows);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPoint p = points[i];
            if (colourName(image.pixel(p)) != colours[i])
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) is %3, expected %4")
                                     .arg(p.x())
                                     .arg(p.y())
                                     .arg(colourName(image.pixel(p)), colours[i])));
        }
        // Arrow heads have no holes: background never lies between two of their edge pixels.
        for (const QRect &arrow : arrows)
            QCOMPARE(holeInArrow(image, arrow), QString());
    }

    void shouldPutStrengthSixArrowTipsAtTheirExtremes()
    {
        // Equal sums before a conversion failure: no balance box and no label, so the centre
        // line's end (n = 4) shows too.
        const QImage image = diagram({"A|pro|6", "B|contra|6", "C|pro|x"});
        // Six units make a box of 300 columns, 30 to 329, and the head reaches 20 columns further,
        // to 10. On the other side the box covers 350 to 649 and the tip lies at 669. Each tip is
        // tested together with the first column beyond it.
        QCOMPARE(colourName(image.pixel(10, 109)), QString("#000000")); // M - 330
        QCOMPARE(colourName(image.pixel(9, 109)), QString("#123456"));
        QCOMPARE(colourName(image.pixel(669, 129)), QString("#000000")); // M + 329
        QCOMPARE(colourName(image.pixel(670, 129)), QString("#123456"));
        QCOMPARE(holeInArrow(image, QRect(10, 100, 21, 18)), QString());
        QCOMPARE(holeInArrow(image, QRect(649, 120, 21, 18)), QString());
        // Three listed rows make n = 4, so the centre line's last row is 80 + 80 + 24 = 184.
        QCOMPARE(colourName(image.pixel(340, 184)), QString("#000000"));
        QCOMPARE(colourName(image.pixel(340, 185)), QString("#123456"));
        // Nothing below the centre line's end: no balance.
        for (int y = 185; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != Background)
                    QFAIL(qPrintable(QStringLiteral("(%1,%2) was drawn").arg(x).arg(y)));
    }

    void shouldDrawOutlinesAsTheRingOfTheCoveredArea_data()
    {
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::addColumn<QString>("pixels");
        // The two corners span a half-open area: from (1,1) to (4,4) it covers columns and rows 1
        // to 3, and the larger coordinates are not drawn. Just (2,2), the middle, is missing from
        // the ring. The next two cases show that any pair of opposite corners gives the same area.
        const QString ring = "(1,1) (2,1) (3,1) (1,2) (3,2) (1,3) (2,3) (3,3)";
        QTest::newRow("top-left first") << QPoint(1, 1) << QPoint(4, 4) << ring;
        QTest::newRow("bottom-right first") << QPoint(4, 4) << QPoint(1, 1) << ring;
        QTest::newRow("other diagonal") << QPoint(4, 1) << QPoint(1, 4) << ring;
        // With a single column or row the opposite sides of the ring coincide, and with no width
        // or height nothing at all is drawn.
        QTest::newRow("one column wide") << QPoint(2, 1) << QPoint(3, 4) << "(2,1) (2,2) (2,3)";
        QTest::newRow("one row high") << QPoint(1, 2) << QPoint(4, 3) << "(1,2) (2,2) (3,2)";
        QTest::newRow("two by two") << QPoint(1, 1) << QPoint(3, 3) << "(1,1) (2,1) (1,2) (2,2)";
        QTest::newRow("no width") << QPoint(2, 1) << QPoint(2, 4) << "";
        QTest::newRow("no height") << QPoint(1, 2) << QPoint(4, 2) << "";
        // The area covers -3 to 2 both ways. Its top and left sides lie off the image, so just
        // column 2 and row 2 remain; the ring must not be redrawn along the image's edge.
        QTest::newRow("clipped at the edges")
            << QPoint(-3, -3) << QPoint(3, 3) << "(2,0) (2,1) (0,2) (1,2) (2,2)";
    }
    void shouldDrawOutlinesAsTheRingOfTheCoveredArea()
    {
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(QString, pixels);
        QImage image = canvas(6, 6);
        paint(image, {step(DrawStep::Kind::BoxOutline, a, b)});
        QCOMPARE(blackPixels(image), pixels);
    }

    void shouldDrawLinesWithoutTheirEndPixel_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("pixels");
        QTest::newRow("left to right") << QPoint(1, 2) << QPoint(4, 2) << "(1,2) (2,2) (3,2)";
        // The start pixel (4,2) is drawn and the end (1,2) is not, so reversing a line shifts
        // which end is missing. The list is still in reading order.
        QTest::newRow("right to left") << QPoint(4, 2) << QPoint(1, 2) << "(2,2) (3,2) (4,2)";
        QTest::newRow("downwards") << QPoint(2, 0) << QPoint(2, 3) << "(2,0) (2,1) (2,2)";
        QTest::newRow("upwards") << QPoint(2, 3) << QPoint(2, 0) << "(2,1) (2,2) (2,3)";
        QTest::newRow("one pixel long") << QPoint(2, 2) << QPoint(3, 2) << "(2,2)";
        QTest::newRow("no length") << QPoint(2, 2) << QPoint(2, 2) << "";
        // Halves go to the larger coordinate: y = x / 2 gives 0.5 at x = 1, drawn on row 1, and
        // 1.5 at x = 3, drawn on row 2. The reversed line has to choose the same pixels between
        // its ends, and the steep one follows the same rule with x and y exchanged.
        QTest::newRow("shallow slope") << QPoint(0, 0) << QPoint(4, 2) << "(0,0) (1,1) (2,1) (3,2)";
        QTest::newRow("shallow slope reversed")
            << QPoint(4, 2) << QPoint(0, 0) << "(1,1) (2,1) (3,2) (4,2)";
        QTest::newRow("steep slope") << QPoint(0, 0) << QPoint(2, 4) << "(0,0) (1,1) (1,2) (2,3)";
        QTest::newRow("from outside the image")
            << QPoint(-100, 1) << QPoint(3, 1) << "(0,1) (1,1) (2,1)";
    }
    void shouldDrawLinesWithoutTheirEndPixel()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, pixels);
        QImage image = canvas(6, 6);
        paint(image, {step(DrawStep::Kind::Line, from, to)});
        QCOMPARE(blackPixels(image), pixels);
    }

    void shouldDrawArrowHeadsThroughTheirVerticesWhateverTheirOrder()
    {
        // One triangle, its vertices listed in three different orders. Its bounding box is columns
        // 0 to 20 and rows 2 to 19, the size of the heads in the diagrams.
        const QList<QList<QPoint>> orders = {{{20, 2}, {20, 19}, {0, 11}},
                                             {{0, 11}, {20, 19}, {20, 2}},
                                             {{20, 19}, {0, 11}, {20, 2}}};
        QString first;
        for (const QList<QPoint> &v : orders) {
            QImage image = canvas(24, 24);
            paint(image, {step(DrawStep::Kind::ArrowHead, v[0], v[1], v[2])});
            for (const QPoint &p : v)
                QCOMPARE(image.pixel(p), Black);
            QCOMPARE(holeInArrow(image, QRect(0, 2, 21, 18)), QString());
            QCOMPARE(image.pixel(10, 11), White);
            // Nothing outside the triangle's rows and columns.
            for (int x = 0; x < 24; ++x) {
                QCOMPARE(image.pixel(x, 1), Background);
                QCOMPARE(image.pixel(x, 20), Background);
            }
            for (int y = 0; y < 24; ++y)
                QCOMPARE(image.pixel(21, y), Background);
            // The first order supplies the reference that the later ones must match. The vertices
            // were already found black by then, so the string is no longer empty after the first
            // pass.
            if (first.isEmpty())
                first = blackPixels(image);
            else
                QCOMPARE(blackPixels(image), first);
        }
    }

    void shouldScalePointsAtTheScreenResolution_data()
    {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("pixels");
        // The pixel size is points * dpi / 72, rounded to the nearest integer: 10 * 96 / 72 = 13.3
        // gives 13, while 10 * 120 / 72 = 16.7 gives 17.
        QTest::newRow("12 pt at 96 dpi") << qreal(96) << 12 << 16;
        QTest::newRow("10 pt at 96 dpi") << qreal(96) << 10 << 13;
        QTest::newRow("9 pt at 96 dpi") << qreal(96) << 9 << 12;
        QTest::newRow("12 pt at 120 dpi") << qreal(120) << 12 << 20;
        QTest::newRow("10 pt at 120 dpi rounds up") << qreal(120) << 10 << 17;
        QTest::newRow("9 pt at 144 dpi") << qreal(144) << 9 << 18;
    }
    void shouldScalePointsAtTheScreenResolution()
    {
        QFETCH(qreal, dpi);
        QFETCH(int, points);
        QFETCH(int, pixels);
        const DiagramPainter painter(QApplication::font(), dpi, Qt::black);
        const QFont font = painter.font(TextStyle {points, false, false});
        QCOMPARE(font.pixelSize(), pixels);
        QCOMPARE(font.family(), QApplication::font().family());
        // The other tests rely on this: with antialiasing, glyph edges would take mixed colours
        // and fail the exact comparisons with red, black and white.
        QVERIFY(font.styleStrategy() & QFont::NoAntialias);
    }

    void shouldDrawTextOnAWhiteCellOfItsAdvanceAndLineHeight_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::newRow("9 pt") << 9 << false << false;
        QTest::newRow("10 pt bold") << 10 << true << false;
        QTest::newRow("12 pt bold underlined") << 12 << true << true;
    }
    void shouldDrawTextOnAWhiteCellOfItsAdvanceAndLineHeight()
    {
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        const TextStyle style {points, bold, underline};
        const DiagramPainter diagramPainter = painterFor(Qt::red);
        const QFontMetrics metrics(diagramPainter.font(style));
        // The cell expected is measured with the painter's own font, so the test holds for
        // whatever font the platform supplies.
        const QRect cell(10, 10, metrics.horizontalAdvance("HIH"), metrics.height());
        QCOMPARE(diagramPainter.textHeight(style), metrics.height());

        QImage image = canvas(100, 60);
        {
            QPainter painter(&image);
            diagramPainter.paint(painter, {textStep(cell.topLeft(), "HIH", style)});
        }
        int glyphPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Each pixel falls into one of three groups: outside the cell it must be
                // background, inside it must be glyph red or cell white. Background showing
                // through inside the cell fails as well.
                if (!cell.contains(x, y)) {
                    if (pixel != Background)
                        QFAIL(qPrintable(
                            QStringLiteral("(%1,%2) outside the cell was drawn").arg(x).arg(y)));
                } else if (pixel == Red) {
                    ++glyphPixels;
                } else if (pixel != White) {
                    QFAIL(qPrintable(
                        QStringLiteral("(%1,%2) is %3").arg(x).arg(y).arg(colourName(pixel))));
                }
            }
        }
        QVERIFY(glyphPixels > 10);
        // "HIH" has no descenders: only an underline puts glyph pixels below the baseline.
        int belowBaseline = 0;
        // The baseline lies ascent rows below the cell's top, so the loop covers the descent part
        // of the cell.
        for (int y = cell.top() + metrics.ascent(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                belowBaseline += image.pixel(x, y) == Red;
        // An underline spans the text and colours more than half the cell's width in red; without
        // one the count must stay at or below that. Comparing the result with the flag tests both
        // directions at once.
        QCOMPARE(belowBaseline > cell.width() / 2, underline);
    }

    void shouldDrawNothingForAnEmptyText()
    {
        QImage image = canvas(40, 40);
        // An empty text must not leave even a white cell behind, hence the comparison with an
        // untouched canvas.
        paint(image, {textStep({5, 5}, "", TextStyle {})});
        QCOMPARE(image, canvas(40, 40));
    }

    void shouldRecolourTextsOnlyAndLeaveLinesBlack()
    {
        const QStringList rows = {"Kosten|pro|3", "Zeit|contra|5"};
        const QImage black = diagram(rows, Qt::black);
        const QImage red = diagram(rows, Qt::red);
        int recoloured = 0;
        for (int y = 0; y < red.height(); ++y) {
            for (int x = 0; x < red.width(); ++x) {
                // The one change allowed between the two drawings is black turning into red. A red
                // pixel must have been black before, and any other pixel must be identical, which
                // also fixes the positions of cells and glyphs.
                if (red.pixel(x, y) == Red) {
                    ++recoloured;
                    QCOMPARE(black.pixel(x, y), Black);
                } else if (red.pixel(x, y) != black.pixel(x, y)) {
                    QFAIL(qPrintable(QStringLiteral("(%1,%2) changed to %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(colourName(red.pixel(x, y)))));
                }
            }
        }
        QVERIFY(recoloured > 100);
        // Lines and outlines stay black: axis, centre line, a box and an arrow head.
        for (const QPoint p :
             {QPoint(20, 145), QPoint(340, 90), QPoint(250, 100), QPoint(160, 109)})
            QCOMPARE(red.pixel(p), Black);
        // Title, headings, descriptions and label all turned red.
        for (const QRect area :
             {QRect(280, 30, 150, 19), QRect(310, 60, 28, 15), QRect(350, 60, 50, 15),
              QRect(182, 102, 40, 14), QRect(352, 122, 30, 14), QRect(342, 152, 60, 14)}) {
            bool hasRed = false;
            for (int y = area.top(); y <= area.bottom() && !hasRed; ++y)
                for (int x = area.left(); x <= area.right() && !hasRed; ++x)
                    hasRed = red.pixel(x, y) == Red;
            QVERIFY2(
                hasRed,
                qPrintable(QStringLiteral("no red text at (%1,%2)").arg(area.x()).arg(area.y())));
        }
    }

    void shouldDrawEmptyRowsAsIfTheyWereNotThere()
    {
        const QStringList three = {"Kosten|contra|4", "Zeit|pro|5", "Risiko|contra|2"};
        const QImage alone = diagram(three);
        // Without this check, two blank images would satisfy the comparisons that follow.
        QVERIFY(alone != canvas());
        // Empty rows stand before, between and after the others, and one holds just blanks and a
        // tab. Counting any of them would move the later rows down.
        const QStringList spaced = {"||", three[0], " \t| |", "||", three[1], three[2], "||"};
        QCOMPARE(diagram(spaced), alone);
        QCOMPARE(diagram(spaced, Qt::red), diagram(three, Qt::red));
        // Not the same picture as the rows with the empty ones counted.
        QVERIFY(diagram({three[0], three[1], three[2], "|x|1"}) != alone);
    }

    void shouldShowTheMissingStrengthInOneLineOfTheTextColour()
    {
        const QImage image = diagram({"Kosten|contra|4", "Zeit|pro|", "||"}, Qt::red);
        // One text cell where the title would stand, and nothing else: every pixel that is
        // not the background lies in one band from the title's top, and some are red.
        QRect touched;
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Masks off the alpha byte, so just red, green and blue are compared.
                const QRgb pixel = image.pixel(x, y) & 0xffffff;
                if (pixel == (Background & 0xffffff))
                    continue;
                // A default QRect is null, and uniting it with another gives the other one, so
                // touched grows from the first drawn pixel into the bounding box of all of them.
                touched |= QRect(x, y, 1, 1);
                red += pixel == (Red & 0xffffff);
                QVERIFY2(pixel == (Red & 0xffffff) || pixel == (White & 0xffffff),
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        QVERIFY(red > 50);
        QCOMPARE(touched.topLeft(), QPoint(280, 30));
        const int lineHeight = painterFor().textHeight(TextStyle {10, false, false});
        QCOMPARE(touched.height(), lineHeight);
        QVERIFY(touched.width() > 150);
    }

    void shouldDrawLaterStepsOverEarlierOnes()
    {
        // The description runs past its bar and across the centre line, which is drawn later.
        const QImage image = diagram({"Eine sehr lange Beschreibung|pro|1", "B|contra|2"}, Qt::red);
        QCOMPARE(image.pixel(300, 102), White); // the description's cell, past its bar's end
        // With red text, black in column 340 can come just from the centre line, so black on these
        // rows proves it was painted over the description's cell.
        for (int y = 102; y < 116; ++y)
            QCOMPARE(image.pixel(340, y), Black);
    }

    void shouldFillTheCellOfAHugeTextToTheEdge()
    {
        // Far more text than the image can show: the part inside the image must still be drawn
        // like that of a short text.
        const std::string huge(300000, 'W');
        const QStringList rows = {QStringLiteral("A|pro|1"),
                                  QString::fromStdString(huge) + QStringLiteral("|contra|1")};
        const QImage image = diagram(rows);
        // The cell starts at (352,122) and runs off the right edge; glyphs in black on white.
        for (int x = 352; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, 122);
            QVERIFY2(pixel == White || pixel == Black, qPrintable(QString::number(x)));
        }
        int glyphPixels = 0;
        // The bar of strength 1 ends with its arrow tip at column 419, so black on row 128 from
        // column 600 on can come just from glyphs.
        for (int x = 600; x < image.width(); ++x)
            glyphPixels += image.pixel(x, 128) == Black;
        QVERIFY(glyphPixels > 10);
    }

    // On an image of device pixel ratio 2 the lines, outlines and arrow heads cover exactly
    // the 2 x 2 blocks of their pixels at ratio 1, while the texts are drawn at the finer
    // resolution: no mere enlargement of the drawing at ratio 1.
    void shouldDrawAtTheDeviceResolutionOnAFinerImage()
    {
        const ListedRows table(
            {"Kosten|contra|4", "Schnellere Abläufe|pro|5", "Schulung|Pro|1", "Umzug|contra|4"});
        DiagramLayout layout;
        layout.build(table, scanRows(table), DiagramPlacement {});
        // Draws the same steps at a given ratio, with or without the texts. Setting the ratio on
        // the image before painting keeps the steps in the 704 x 430 coordinates; at ratio 2 they
        // fill 1408 x 860 device pixels.
        const auto drawn = [&](qreal ratio, bool withTexts) {
            std::vector<DrawStep> steps;
            for (const DrawStep &s : layout.steps())
                if (withTexts || s.kind != DrawStep::Kind::Text)
                    steps.push_back(s);
            QImage image(QSize(704, 430) * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Background);
            paint(image, steps);
            image.setDevicePixelRatio(1); // compared pixel for pixel
            return image;
        };
        // Qt::FastTransformation repeats pixels without smoothing, so each one becomes a 2 x 2
        // block of exactly its own colour.
        const auto enlarged = [](const QImage &image) {
            return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        };

        const QImage lines = drawn(2, false);
        QCOMPARE(lines.size(), QSize(1408, 860));
        QCOMPARE(lines, enlarged(drawn(1, false)));
        QCOMPARE(zw::test::unevenBlocks(lines), 0);

        const QImage whole = drawn(2, true);
        // Two signs of text drawn at the finer resolution: the picture differs from the enlarged
        // one, and many blocks are uneven, where the lines alone gave none.
        QVERIFY(whole != enlarged(drawn(1, true)));
        QVERIFY2(zw::test::unevenBlocks(whole) > 100,
                 qPrintable(QString::number(zw::test::unevenBlocks(whole))));
    }

    // A scrolled view: the painter moved by a translation draws, on an image of the view's
    // size, exactly that part of the whole drawing, at ratio 1 and 2.
    void shouldDrawThePartOfAScrolledView_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
    }
    void shouldDrawThePartOfAScrolledView()
    {
        QFETCH(qreal, ratio);
        QStringList rows;
        // Every third row is contra, and the strengths i % 6 + 1 run through 2 to 6 and then 1, so
        // all bar lengths occur on the sheet.
        for (int i = 1; i <= 30; ++i)
            rows << QStringLiteral("Faktor %1|%2|%3")
                        .arg(i)
                        .arg(i % 3 ? "pro" : "contra")
                        .arg(i % 6 + 1);
        const ListedRows table(rows);
        DiagramLayout layout;
        layout.build(table, scanRows(table), DiagramPlacement {350, 80});
        // Again one more than the number of rows: 80 + 20 * 31 = 700, and 40 more for what lies
        // below the last row.
        const QSize whole(704, 80 + 20 * 31 + 40);
        QImage all(whole * ratio, QImage::Format_RGB32);
        all.setDevicePixelRatio(ratio);
        all.fill(Background);
        paint(all, layout.steps());

        const QRect view(37, 301, 300, 200); // a part that cuts bars, texts and arrow heads
        QImage part(view.size() * ratio, QImage::Format_RGB32);
        part.setDevicePixelRatio(ratio);
        part.fill(Background);
        {
            QPainter painter(&part);
            // Moves point (37,301) of the diagram to the image's corner. The steps are the same as
            // for the whole drawing, so the painter itself has to honour the translation and clip
            // the rest.
            painter.translate(-view.topLeft());
            painterFor().paint(painter, layout.steps());
        }
        // With the ratio back at 1, copy() and the comparison work in device pixels. At ratio 2
        // the part copied is therefore 600 x 400 pixels starting at (74,602).
        all.setDevicePixelRatio(1);
        part.setDevicePixelRatio(1);
        QCOMPARE(part, all.copy(QRect(view.topLeft() * ratio, view.size() * ratio)));
        // Measures the length of the text, not the number of pixels; a hundred characters amount
        // to a dozen pixels or so.
        QVERIFY(blackPixels(part).size() > 100); // something of the diagram is in it
    }

    void shouldClipStepsFarOutsideTheImage()
    {
        // 2^28 leaves room in a 32-bit int: the box from -far to far is 2^29 wide, which still
        // fits.
        const int far = 1 << 28;
        QImage image = canvas(8, 8);
        // Just the vertical line crosses the image. The box's sides lie far outside and its
        // interior is not filled, the arrow head is far to the right, and the text ends long
        // before it reaches column 0.
        paint(image, {step(DrawStep::Kind::BoxOutline, {-far, -far}, {far, far}),
                      step(DrawStep::Kind::Line, {5, -far}, {5, far}),
                      step(DrawStep::Kind::ArrowHead, {far, 0}, {far, 17}, {far - 20, 9}),
                      textStep({-far, 2}, "pro (123456789)", TextStyle {})});
        QCOMPARE(blackPixels(image), QString("(5,0) (5,1) (5,2) (5,3) (5,4) (5,5) (5,6) (5,7)"));
    }
};

// Supplies main() with the QApplication that QApplication::font() and the text drawing need. The
// .moc file is included because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestDiagramPainter)
#include "tst_diagrampainter.moc"
