// The checked XML document: where its faults are placed, and what it relies on in how
// pugixml lays a document parsed in place into its buffer. The second group fails when a
// pugixml update changes that layout.

#include "FileTestSupport.h"
#include "common/Failure.h"
#include "table/core/CheckedXmlDocument.h"

#include <QTest>

#include <pugixml.hpp>

#include <cstring>

using namespace zw;
using zw::test::failureOf;

namespace {

constexpr unsigned InPlaceOptions =
    pugi::parse_minimal | pugi::parse_fragment | pugi::parse_declaration | pugi::parse_cdata;

const QString Path = QStringLiteral("/tmp/x.xml");

// The message a document's check gives, without the file's URL.
QString faultOf(const QByteArray &text)
{
    const QString message = failureOf([&] {
        CheckedXmlDocument xml(text.toStdString(), Path);
        xml.parse();
    });
    return message.isEmpty() ? message : message.mid(message.indexOf(u'('));
}

} // namespace

class TestCheckedXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    // Positions count lines from the text as it was read, also where the parser wrote a 0
    // over the line break after a name, and characters, not bytes.
    void shouldPlaceEachFault_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("repeated attribute after breaks after names")
            << QByteArray("<a\nb='1'\r\nc\n='2'\nb='3'/>")
            << QStringLiteral("(line 5 pos 1): Duplicate attribute 'b'");
        QTest::newRow("repeated attribute among many")
            << QByteArray("<a a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' a10='' "
                          "a11='' a12='' a13='' a14='' a15='' a16='' a17=''\na9=''/>")
            << QStringLiteral("(line 2 pos 1): Duplicate attribute 'a9'");
        QTest::newRow("reference to code 0 after a multi-byte character")
            << QByteArray("<a>\xC3\xA4\xC3\xA4&#0;</a>")
            << QStringLiteral("(line 1 pos 6): Invalid character reference");
        QTest::newRow("surrogate in a value")
            << QByteArray("<a\r\nb='&#xD800;'/>")
            << QStringLiteral("(line 2 pos 4): Invalid character reference");
        QTest::newRow("second declaration")
            << QByteArray("<?xml version='1.0'?><?xml version='1.0'?><a/>")
            << QStringLiteral(
                   "(line 1 pos 22): XML declaration allowed only at the start of the document");
        QTest::newRow("declaration after a space")
            << QByteArray(" <?xml version='1.0'?><a/>")
            << QStringLiteral(
                   "(line 1 pos 2): XML declaration allowed only at the start of the document");
        QTest::newRow("text after the root")
            << QByteArray("<a/>\n  x")
            << QStringLiteral("(line 2 pos 3): Illegal at document level");
        QTest::newRow("CDATA before the root")
            << QByteArray("\n <![CDATA[x]]><a/>")
            << QStringLiteral("(line 2 pos 2): Illegal at document level");
        QTest::newRow("second root")
            << QByteArray("<a/>\r\n<b\n/>")
            << QStringLiteral("(line 2 pos 1): Only one root element is allowed");
        QTest::newRow("no root") << QByteArray("<?xml version='1.0'?>\n")
                                 << QStringLiteral("(line 2 pos 1): Root element is missing");
        QTest::newRow("code 0") << QByteArray("<a>x\0</a>", 9)
                                << QStringLiteral(
                                       "(line 1 pos 5): Character of code 0 is not allowed");
        QTest::newRow("broken UTF-8")
            << QByteArray("<a>\n\xC3(</a>")
            << QStringLiteral("(line 2 pos 1): Invalid UTF-8 byte sequence");
        QTest::newRow("encoding") << QByteArray("<?xml version='1.0' encoding='UTF-16'?><a/>")
                                  << QStringLiteral(
                                         "(line 1 pos 31): Encoding 'UTF-16' is not supported");
        QTest::newRow("well-formed")
            << QByteArray("\xEF\xBB\xBF<a b='&#10;&amp;'>\n<c/>&#x41;</a>") << QString();
    }
    void shouldPlaceEachFault()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, fault);
        QCOMPARE(faultOf(text), fault);
    }

    void shouldDecodeValuesAndKeepOffsetsIntoTheText()
    {
        CheckedXmlDocument xml("<?xml version='1.0' encoding='latin1'?><a b='x&lt;&#228;\xE4&c;'/>",
                               Path);
        xml.parse();
        const pugi::xml_attribute b = xml.root().attribute("b");
        const std::uint32_t at = xml.offsetOf(b.value());
        std::string scratch;
        const std::string bytes = xml.takeBytes();
        QCOMPARE(CheckedXmlDocument::decodedValue(bytes.data() + at, scratch),
                 std::string_view("x<\xC3\xA4\xC3\xA4&c;"));
    }

    // What CheckedXmlDocument.h lists as relied upon beyond pugixml's documented API: the
    // buffer after an in-place parse, byte for byte. The 0 that ends a name or a value is
    // written over the byte after it; a line break after a name is overwritten, one after a
    // closing quote is not; names and values stay where the text had them; with the text's
    // closing 0 handed over as the last byte, the last '>' stays.
    void shouldFindTheBufferLaidOutAsRelied()
    {
        std::string text = "<a\nb=\"1\"\nc='2'>t</a>";
        const std::string before = text;
        pugi::xml_document document;
        QVERIFY(document.load_buffer_inplace(text.data(), text.size() + 1, InPlaceOptions,
                                             pugi::encoding_utf8));
        QCOMPARE(text, std::string("<a\0b\0\"1\0\nc\0'2\0>t\0/a>", 20));
        const pugi::xml_node a = document.first_child();
        QCOMPARE(a.name(), text.data() + 1);
        QCOMPARE(a.first_attribute().name(), text.data() + 3);
        QCOMPARE(a.first_attribute().value(), text.data() + 6);
        QCOMPARE(a.last_attribute().name(), text.data() + 9);
        QCOMPARE(a.last_attribute().value(), text.data() + 12);
        QCOMPARE(text.back(), before.back());
    }

    // offset_debug() places each kind of node where CheckedXmlDocument reads it: on an
    // element's or a declaration's name, on a text's or a CDATA section's first character.
    void shouldPlaceNodesWhereTheSyntaxPutsThem()
    {
        std::string text = "<?xml version='1.0'?>\n<a> t<![CDATA[c]]></a>";
        pugi::xml_document document;
        QVERIFY(document.load_buffer_inplace(text.data(), text.size() + 1, InPlaceOptions,
                                             pugi::encoding_utf8));
        const pugi::xml_node declaration = document.first_child();
        const pugi::xml_node a = declaration.next_sibling();
        QCOMPARE(declaration.offset_debug(), ptrdiff_t(2));
        QCOMPARE(a.offset_debug(), ptrdiff_t(23));
        QCOMPARE(a.first_child().offset_debug(), ptrdiff_t(25));
        QCOMPARE(a.last_child().offset_debug(), ptrdiff_t(27 + std::strlen("<![CDATA[")));
    }
};

QTEST_GUILESS_MAIN(TestCheckedXmlDocument)
#include "tst_checkedxmldocument.moc"
