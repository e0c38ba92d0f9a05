/*
 * Checks how the text of a strength cell becomes a number from 1 to 6, and which direction texts
 * count as pro. Each check is a pair of slots: Qt Test runs the one ending in _data to build a
 * table of rows, then calls the other once per row. The readers get raw bytes together with their
 * length, so NUL bytes and UTF-8 sequences belong to the tested input.
 */
#include "diagram/core/FactorReading.h"

#include <QTest>

using namespace zw;

// -1 stands for a conversion failure.
constexpr int Fails = -1;

class TestFactorReading : public QObject
{
    Q_OBJECT

private slots:
    // Blank and failing are separate answers. A blank text yields no number either, so its rows
    // expect both true and Fails, while a text such as abc is not blank and still fails.
    void shouldReadStrengthTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<int>("strength");

        QTest::newRow("plain") << QByteArray("3") << false << 3;
        // Blanks and tabs are skipped in front of the number only. Anything left after the digits
        // makes the conversion fail, and a line break fails even in front.
        QTest::newRow("leading blank") << QByteArray(" 4") << false << 4;
        QTest::newRow("leading blanks and tab") << QByteArray("  \t3") << false << 3;
        QTest::newRow("trailing blank") << QByteArray("4 ") << false << Fails;
        QTest::newRow("trailing line break") << QByteArray("3\n") << false << Fails;
        QTest::newRow("leading line break") << QByteArray("\n3") << false << Fails;
        QTest::newRow("letters") << QByteArray("abc") << false << Fails;
        QTest::newRow("fraction") << QByteArray("1.5") << false << Fails;
        QTest::newRow("two numbers") << QByteArray("2 3") << false << Fails;
        // A whole number outside 1 to 6 is not a failure but moves to the nearer end: 0 and -3
        // give 1, 7 and 100 give 6.
        QTest::newRow("zero counts as 1") << QByteArray("0") << false << 1;
        QTest::newRow("negative counts as 1") << QByteArray("-3") << false << 1;
        QTest::newRow("minus zero") << QByteArray("-0") << false << 1;
        QTest::newRow("7 counts as 6") << QByteArray("7") << false << 6;
        QTest::newRow("100 counts as 6") << QByteArray("100") << false << 6;
        QTest::newRow("leading zeros") << QByteArray("0005") << false << 5;
        QTest::newRow("plus sign") << QByteArray("+2") << false << 2;
        QTest::newRow("sign alone") << QByteArray("+") << false << Fails;
        QTest::newRow("blank after sign") << QByteArray("+ 2") << false << Fails;
        QTest::newRow("two signs") << QByteArray("--2") << false << Fails;

        QTest::newRow("dollar hex") << QByteArray("$5") << false << 5;
        QTest::newRow("dollar hex A is 10") << QByteArray("$A") << false << 6;
        QTest::newRow("small hex letter") << QByteArray("$a") << false << 6;
        QTest::newRow("x hex") << QByteArray("x4") << false << 4;
        QTest::newRow("X hex") << QByteArray("X4") << false << 4;
        // Clamping follows the conversion in every number base: 0x1F is 31 and so counts as 6.
        QTest::newRow("0x hex") << QByteArray("0x1F") << false << 6;
        QTest::newRow("0X hex small") << QByteArray("0X3") << false << 3;
        QTest::newRow("signed hex") << QByteArray("+0x2") << false << 2;
        QTest::newRow("negative hex") << QByteArray("-$2") << false << 1;
        QTest::newRow("no hex digit") << QByteArray("$G") << false << Fails;
        QTest::newRow("prefix alone") << QByteArray("$") << false << Fails;
        QTest::newRow("0x alone") << QByteArray("0x") << false << Fails;
        QTest::newRow("sign after prefix") << QByteArray("0x-2") << false << Fails;
        QTest::newRow("binary") << QByteArray("%101") << false << 5;
        QTest::newRow("binary 3") << QByteArray("%11") << false << 3;
        QTest::newRow("binary digit 2") << QByteArray("%2") << false << Fails;
        QTest::newRow("octal 17 is 15") << QByteArray("&17") << false << 6;
        QTest::newRow("octal 5") << QByteArray("&5") << false << 5;
        QTest::newRow("octal digit 8") << QByteArray("&8") << false << Fails;
        QTest::newRow("hex digits in decimal") << QByteArray("1A") << false << Fails;
        // The Arabic-Indic three in UTF-8: only ASCII digits count, even where Unicode calls a
        // character a digit.
        QTest::newRow("arabic-indic digit") << QByteArray("\xd9\xa3") << false << Fails;
        QTest::newRow("fullwidth digit") << QByteArray("\xef\xbc\x94") << false << Fails;

        // Beyond 32 and 64 bits: clamped like any other number, never wrapped.
        QTest::newRow("2^31") << QByteArray("2147483648") << false << 6;
        QTest::newRow("-2^31") << QByteArray("-2147483648") << false << 1;
        // Cut to 32 bits this would become 3, a valid strength, so wrapping would look like a
        // correct reading. In the same way 2^64 + 5 would turn into 5 and the long hex number into
        // 2.
        QTest::newRow("2^32 + 3") << QByteArray("4294967299") << false << 6;
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << false << 6;
        QTest::newRow("2^64 + 5") << QByteArray("18446744073709551621") << false << 6;
        QTest::newRow("-2^63 - 1") << QByteArray("-9223372036854775809") << false << 1;
        QTest::newRow("hex beyond 64 bits") << QByteArray("$10000000000000002") << false << 6;
        QTest::newRow("30 digits") << QByteArray("123456789012345678901234567890") << false << 6;

        QTest::newRow("empty") << QByteArray("") << true << Fails;
        QTest::newRow("blanks") << QByteArray("   ") << true << Fails;
        QTest::newRow("tabs and line breaks") << QByteArray("\t\r\n ") << true << Fails;
        // The length 4 has to be given, since QByteArray would otherwise end the text at the NUL
        // and drop the blank after it.
        QTest::newRow("control codes and NUL") << QByteArray("\x01\x1f\x00 ", 4) << true << Fails;
        QTest::newRow("DEL is no blank") << QByteArray("\x7f") << false << Fails;
        QTest::newRow("no-break space is no blank") << QByteArray("\xc2\xa0") << false << Fails;
        // A conversion that stops at the first NUL would read a plain 3 here; the whole length has
        // to be looked at.
        QTest::newRow("digit after NUL") << QByteArray("3\x00", 2) << false << Fails;
    }
    void shouldReadStrengthTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, blank);
        QFETCH(int, strength);
        const std::string_view view(text.constData(), std::size_t(text.size()));
        QCOMPARE(isBlankStrength(view), blank);
        // An empty optional becomes -1, which lies outside 1 to 6 and so can't be confused with a
        // strength that was read.
        QCOMPARE(readStrength(view).value_or(Fails), strength);
    }

    // Only pro and true count, in upper, lower or mixed case, and the whole text has to match.
    // Nothing is trimmed, unlike the leading blanks of a strength, and every other text simply
    // gives false: there is no failure for directions.
    void shouldReadDirections_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("pro");
        QTest::newRow("pro") << QByteArray("pro") << true;
        QTest::newRow("PRO") << QByteArray("PRO") << true;
        QTest::newRow("Pro") << QByteArray("Pro") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("TRUE") << QByteArray("TRUE") << true;
        QTest::newRow("trailing blank") << QByteArray("pro ") << false;
        QTest::newRow("leading blank") << QByteArray(" pro") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("x") << QByteArray("x") << false;
        QTest::newRow("contra") << QByteArray("contra") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("prefix only") << QByteArray("pr") << false;
        QTest::newRow("longer") << QByteArray("prot") << false;
        // With its length of 4 this differs from pro, although a comparison as C strings would
        // find them equal.
        QTest::newRow("embedded NUL") << QByteArray("pro\x00", 4) << false;
        QTest::newRow("fullwidth letters")
            << QByteArray("\xef\xbd\x90\xef\xbd\x92\xef\xbd\x8f") << false;
    }
    void shouldReadDirections()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, pro);
        QCOMPARE(isProDirection(std::string_view(text.constData(), std::size_t(text.size()))), pro);
    }
};

QTEST_GUILESS_MAIN(TestFactorReading)
#include "tst_factorreading.moc"
