/*
 * Checks the two functions that choose which part of the paint box is exported. copyCaptureRect
 * cuts the box off below a band whose height grows with the row count, and saveCaptureRect takes
 * the box whole. The rows of each _data slot run through the slot of the same name, and both share
 * two rules: a negative size becomes 0 and the position of the box passes through unchanged.
 */
#include "diagram/core/CaptureRect.h"

#include <QTest>

#include <limits>

using namespace zw;

class TestCaptureRect : public QObject
{
    Q_OBJECT

private slots:
    void copyTakesTheBandDownToBelowTheBalance_data()
    {
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<int>("obenY");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QRect>("expected");

        // With intObenY = 80 the band is 20 × rowCount + 125 pixel rows high.
        const int maxRows = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("5 rows at start") << 704 << 437 << 80 << 5 << QRect {0, 0, 704, 225};
        QTest::newRow("6 rows: 20 more") << 704 << 437 << 80 << 6 << QRect {0, 0, 704, 245};
        QTest::newRow("box just as high as the band")
            << 697 << 245 << 80 << 6 << QRect {0, 0, 697, 245};
        QTest::newRow("box one row lower than the band")
            << 697 << 244 << 80 << 6 << QRect {0, 0, 697, 244};
        QTest::newRow("box much lower than the band")
            << 704 << 200 << 80 << 5 << QRect {0, 0, 704, 200};
        // The band starts at the top of the box, so a smaller intObenY shortens it: 20 × 5 + 30 +
        // 45 = 175.
        QTest::newRow("the band follows intObenY")
            << 704 << 437 << 30 << 5 << QRect {0, 0, 704, 175};
        QTest::newRow("rows past 32-bit pixel rows")
            << 704 << 437 << 80 << maxRows << QRect {0, 0, 704, 437};
        // 20 × 107374183 wraps to a negative number in 32 bits.
        QTest::newRow("rows that would wrap")
            << 704 << 437 << 80 << 107374183 << QRect {0, 0, 704, 437};
        // Here the sum is 100 - 1000 + 45 = -855, and the height stops at 0 instead of turning
        // negative.
        QTest::newRow("a band above the box") << 704 << 437 << -1000 << 5 << QRect {0, 0, 704, 0};
        QTest::newRow("box with no height") << 704 << 0 << 80 << 5 << QRect {0, 0, 704, 0};
        // Width and height are limited separately, so a missing width leaves the band height of
        // 225 as it is.
        QTest::newRow("box with no width") << 0 << 437 << 80 << 5 << QRect {0, 0, 0, 225};
        QTest::newRow("negative size counts as none") << -4 << -9 << 80 << 5 << QRect {0, 0, 0, 0};
    }
    void copyTakesTheBandDownToBelowTheBalance()
    {
        QFETCH(int, boxWidth);
        QFETCH(int, boxHeight);
        QFETCH(int, obenY);
        QFETCH(int, rowCount);
        QFETCH(QRect, expected);

        const QRect rect = copyCaptureRect({0, 0, boxWidth, boxHeight}, obenY, rowCount);
        QCOMPARE(rect, expected);
        // Callers can rely on isEmpty() to recognise a capture without pixels, whichever side is
        // 0.
        QCOMPARE(rect.isEmpty(), expected.width() == 0 || expected.height() == 0);
        // The box's position in its page carries over unchanged.
        const QRect moved = copyCaptureRect({3, 7, boxWidth, boxHeight}, obenY, rowCount);
        QCOMPARE(moved, (QRect {3, 7, expected.width(), expected.height()}));
    }

    void saveTakesTheWholeBox_data()
    {
        QTest::addColumn<int>("boxLeft");
        QTest::addColumn<int>("boxTop");
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("at start") << 0 << 0 << 704 << 437 << QRect {0, 0, 704, 437};
        // With no row count to go by, a height of 5000 is kept in full.
        QTest::newRow("taller than any band") << 0 << 0 << 697 << 5000 << QRect {0, 0, 697, 5000};
        QTest::newRow("position carries over") << 3 << 7 << 10 << 20 << QRect {3, 7, 10, 20};
        QTest::newRow("negative size counts as none") << 0 << 0 << -1 << 12 << QRect {0, 0, 0, 12};
    }
    void saveTakesTheWholeBox()
    {
        QFETCH(int, boxLeft);
        QFETCH(int, boxTop);
        QFETCH(int, boxWidth);
        QFETCH(int, boxHeight);
        QFETCH(QRect, expected);
        QCOMPARE(saveCaptureRect({boxLeft, boxTop, boxWidth, boxHeight}), expected);
    }
};

QTEST_GUILESS_MAIN(TestCaptureRect)
#include "tst_capturerect.moc"
