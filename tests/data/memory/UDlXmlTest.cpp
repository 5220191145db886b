/*
 * Feeds short XML texts to a streaming reader and compares its nodes with a one-line dump, then
 * checks the decoding of character references and the routines that insert attributes into a start
 * tag already written. Dump calls Read until it returns false and takes the attributes of a node
 * before going on. In a dump 1 is a start tag, 2 a closing tag, 3 an empty element, 5 a comment, 6
 * the declaration, 7 the document type and 8 text. The last test joins both halves: what the
 * writer routines produce must read back equal.
 */
#include "data/memory/UDlXml.h"

#include "QStringPrinter.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Holds the bytes and the stream a reader reads.
struct TXmlSource
{
    // The stream is set on the Bytes member and not on the argument: a caller may pass a
    // temporary, and QBuffer keeps just a pointer to the array it reads.
    explicit TXmlSource(const QByteArray &bytes) : Bytes(bytes), Stream(&Bytes)
    {
        Stream.open(QIODevice::ReadOnly);
    }
    QByteArray Bytes;
    QBuffer Stream;
};

// Every node as "kind name=value", attributes as "@name=value", joined by " | ".
QString Dump(XmlTextReader &reader)
{
    QStringList nodes;
    while (reader.Read()) {
        QString node = QString::number(reader.NodeType()) + u' ' + reader.GetName() + u'='
                       + reader.GetValue();
        for (int i = 0; i < reader.GetAttributeCount(); ++i) {
            // The value is fetched by index before the move, because the move changes what the
            // reader answers: after it GetName gives the attribute's name, and GetValue would give
            // the value with its outer blanks cut. The node's own name and value were taken above
            // for the same reason.
            const QString value = reader.GetAttributeValue(i);
            reader.MoveToAttribute(i);
            node += QStringLiteral(" @") + reader.GetName() + u'=' + value;
        }
        nodes << node;
    }
    return nodes.join(QStringLiteral(" | "));
}

QString DumpText(const char *text, bool namedEntities = false)
{
    TXmlSource source{QByteArray(text)};
    XmlTextReader reader(&source.Stream, namedEntities);
    return Dump(reader);
}

} // namespace

TEST(XmlTextReader, ReadsTheNodesOfADocument)
{
    // Blanks around a text are cut, so " v 1 " comes out as "v 1", and a text of blanks alone
    // gives no node. In the case with "1>2" the quoted ">" does not end the tag, and bare, which
    // has no value, is left out, so two attributes remain.
    const struct
    {
        const char *xml, *expected;
    } cases[] = {
        {"", ""},
        {"<?xml version=\"1.0\"?>\n<!-- saved -->\n<rows>\n<row a=\"1\" b='x y'/>\n</rows>\n",
         "6 xml=version=\"1.0\" | 5 =saved | 1 rows= | 3 row= @a=1 @b=x y | 2 rows="},
        // Text is the content up to the closing tag; names keep digits, hyphens and underscores.
        {"<r><col_1-a> v 1 </col_1-a><c2>x</c2></r>",
         "1 r= | 1 col_1-a= | 8 =v 1 | 2 col_1-a= | 1 c2= | 8 =x | 2 c2= | 2 r="},
        {"<s:r xmlns:s=\"urn:x\"><s:d>-5</s:d></s:r>",
         "1 s:r= @xmlns:s=urn:x | 1 s:d= | 8 =-5 | 2 s:d= | 2 s:r="},
        {"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", "7 r=<!ELEMENT r ANY> | 3 r="},
        // An element without text and a text whose closing tag is written with a blank.
        {"<a>  </a><b>t</b >", "1 a= | 2 a= | 1 b= | 8 =t | 2 b="},
        // Blanks around "=", a ">" inside quotes, a bare value, a value with a prefix.
        {"<a x = \"1>2\" bare y:z='q'>", "1 a= @x=1>2 @y:z=q"},
        {"<a\n\tx=\"1\"\n/>", "3 a= @x=1"},
        // Text across child tags belongs to the outer element.
        {"<a>x<b/>y</a>", "1 a= | 8 =x<b/>y | 2 a="},
        {"<c_2>x<b/>y</c_2>", "1 c_2= | 8 =x<b/>y | 2 c_2="},
        // A start tag that never closes ends the document.
        {"<a><b x=\"1\"", "1 a="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(DumpText(c.xml), QString::fromUtf8(c.expected));
    }
}

TEST(XmlTextReader, MalformedMarkupRaisesAndStopsTheReader)
{
    // The last case fails on the second Read: the first returns the element r, then the text left
    // at the top level raises. The fourth differs from the document type that reads in the test
    // above just by the blanks inside its brackets.
    const struct
    {
        const char *xml, *message;
    } cases[] = {
        {"<!-- open", "Invalid comment tag"},
        {"<?xml version=\"1.0\"", "Invalid declaration tag"},
        {"<!DOCTYPE r><r/>", "Invalid Document type tag"},
        {"<!DOCTYPE r [ <!ELEMENT r ANY> ]><r/>", "Invalid Document type tag"},
        {"<!DOCTYPE r [<!ELEMENT r ANY>", "Invalid Document type tag"},
        {"<r/> trailing text", "Root element missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        TXmlSource source{QByteArray(c.xml)};
        XmlTextReader reader(&source.Stream, false);
        try {
            while (reader.Read()) {
            }
            ADD_FAILURE() << "no error";
        } catch (const XmlException &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        // After the exception a further Read must return false and not raise again, so a caller
        // that goes on reading leaves its loop.
        EXPECT_FALSE(reader.Read());
    }
}

TEST(XmlTextReader, BlanksAfterTheLastNodeEndTheDocument)
{
    TXmlSource source{QByteArray("<r></r>\r\n\t \n")};
    XmlTextReader reader(&source.Stream, false);
    ASSERT_TRUE(reader.Read());
    ASSERT_TRUE(reader.Read());
    // Both nodes are read, but the blanks behind them are still waiting and the end is not known
    // yet. The third Read consumes them, finds no node and returns false.
    EXPECT_FALSE(reader.IsEOF());
    EXPECT_FALSE(reader.Read());
    EXPECT_TRUE(reader.IsEOF());
}

TEST(XmlTextReader, DecodesCharacterReferences)
{
    const struct
    {
        const char *text, *plain, *named;
    } cases[] = {
        {"a&#x26;b", "a&b", "a&b"},
        {"a&amp;b", "a&amp;b", "a&b"},
        // "&#x39;" stands for the apostrophe (39) with a stray hexadecimal marker.
        {"&#x39;&#57;&#X27;&#X39;", "'9''", "'9''"},
        // Windows writers give their quote and dash (0x92, 0x96) as references to the control
        // characters of those numbers: they are read as the apostrophe they stand for.
        {"it&#x92;s&#x96;&#146;", "it's''", "it's''"},
        {"&#13;&#10;&#x9;", "\r\n\t", "\r\n\t"},
        {"&#x20AC;&#233;&#x1F600;", "\xE2\x82\xAC\xC3\xA9\xF0\x9F\x98\x80", nullptr},
        {"&quot;&apos;&lt;&gt;", "&quot;&apos;&lt;&gt;", "\"'<>"},
        // Not a reference to a character: stays as written.
        {"& &#; &#x; &#12 &#0; &#xD800; &#x110000; &#99999999999; &#x4g; &copy;", nullptr,
         nullptr},
        {"tail &", nullptr, nullptr},
        {"&#", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text(c.text);
        // A null plain means that the text must come back unchanged, a null named that the flag
        // makes no difference. Among the references left as written, D800 is a surrogate, 110000
        // hex is one past the last Unicode character, and 99999999999 does not fit 32 bits.
        EXPECT_EQ(DecodeXmlCharRefs(text, false), c.plain ? QByteArray(c.plain) : text);
        EXPECT_EQ(DecodeXmlCharRefs(text, true),
                  c.named ? QByteArray(c.named) : DecodeXmlCharRefs(text, false));
    }
}

TEST(XmlTextReader, NamedEntitiesAreDecodedOnlyWhenAsked)
{
    // Numeric references are decoded in both modes, named ones just in the second. The "<1>" that
    // decoding produces is text and opens no element.
    const char *xml = "<a v=\" x&amp;y&#x26;z \">&lt;1&gt; &#x3c;2&#x3e;</a>";
    EXPECT_EQ(DumpText(xml, false),
              QStringLiteral("1 a= @v= x&amp;y&z  | 8 =&lt;1&gt; <2> | 2 a="));
    EXPECT_EQ(DumpText(xml, true), QStringLiteral("1 a= @v= x&y&z  | 8 =<1> <2> | 2 a="));
}

TEST(XmlTextReader, AttributeValuesKeepTheirBlanksAndBadIndexesRaise)
{
    TXmlSource source{QByteArray("<a v=\"  in \t\"/>")};
    XmlTextReader reader(&source.Stream, false);
    ASSERT_TRUE(reader.Read());
    ASSERT_EQ(reader.GetAttributeCount(), 1);
    EXPECT_EQ(reader.GetAttributeValue(0), QStringLiteral("  in \t"));
    reader.MoveToAttribute(0);
    EXPECT_EQ(reader.GetValue(), QStringLiteral("in"));
    for (int index : {-1, 1}) {
        SCOPED_TRACE(index);
        try {
            reader.MoveToAttribute(index);
            ADD_FAILURE() << "no error";
        } catch (const XmlException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Attribute not found (%1)").arg(index));
        }
        EXPECT_THROW(reader.GetAttributeValue(index), XmlException);
    }
    EXPECT_FALSE(reader.Read());
}

TEST(XmlTextReader, ReadsNodesAndValuesAcrossBlocks)
{
    // Rows and a text several blocks long, so that tags, references and closing tags straddle
    // block ends.
    QByteArray xml = "<rows>";
    // A row is 26 to 29 bytes long, growing with the digits of its id, so block ends do not keep
    // to one place within a row.
    for (int i = 0; i < 3000; ++i)
        xml += "<row id=\"" + QByteArray::number(i) + "\" v=\"a&#x26;b\"/>";
    const QByteArray longText(3 * XmlTextReader::BlockSize + 17, 'x');
    xml += "<big>" + longText + "&amp;</big></rows>";
    TXmlSource source(xml);
    XmlTextReader reader(&source.Stream, true);
    ASSERT_TRUE(reader.Read());
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(reader.Read());
        ASSERT_EQ(reader.NodeType(), xnEmptyElement);
        ASSERT_EQ(reader.GetAttributeValue(0), QString::number(i));
        ASSERT_EQ(reader.GetAttributeValue(1), QStringLiteral("a&b"));
    }
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetName(), QStringLiteral("big"));
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetValue(), QString::fromLatin1(longText + "&"));
    ASSERT_TRUE(reader.Read());
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetName(), QStringLiteral("rows"));
    EXPECT_FALSE(reader.Read());
}

TEST(XmlWriterRoutines, AttributesGoIntoTheOpenStartTag)
{
    TXmlWriterState writer;
    writer.Text.Append(QStringLiteral("<s:row>"));
    // Position 6 is the index of ">" in "<s:row>". The first attribute adds 19 characters there,
    // so the second has to go in at 25 to stand behind it.
    writer.InsertPositions.push_back(6);
    writer.State = 3;
    WriteXmlAttributeString(writer, QStringLiteral("dt"), QStringLiteral("type"),
                            QStringLiteral("a<b"));
    WriteXmlAttribute(writer, QStringLiteral("v"), QStringLiteral("&'\"<>\r\n\t"));
    EXPECT_EQ(writer.Text.ToString(),
              QStringLiteral("<s:row dt:type=\"a&#x3c;b\" "
                             "v=\"&#x26;&#x27;&#x22;&#x3c;&#x3e;&#13;&#10;&#9;\">"));
    EXPECT_EQ(writer.State, 0);

    writer.State = 1; // content written
    try {
        WriteXmlAttribute(writer, QStringLiteral("late"), QString());
        ADD_FAILURE() << "no error";
    } catch (const XmlException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Token WriteAttributeString in state Content would "
                                              "result in an invalid XML document"));
    }
    writer.State = 0;
    // With no insert position left there is no start tag to write into, and the routine raises
    // although the state is the one the successful writes above ended in.
    writer.InsertPositions.clear();
    EXPECT_THROW(WriteXmlAttribute(writer, QStringLiteral("x"), QString()), XmlException);
}

TEST(XmlWriterRoutines, WrittenValuesReadBackEqual)
{
    const QString values[] = {QStringLiteral("plain"), QStringLiteral(" blanks  "),
                              QStringLiteral("a&b<c>d\"e'f"), QStringLiteral("line\r\nnext\ttab"),
                              QStringLiteral("&amp; stays"), QString::fromUtf8("\xE2\x82\xAC 1.5"),
                              QString()};
    for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        TXmlWriterState writer;
        writer.QuoteChar = quote;
        writer.Text.Append(QStringLiteral("<r/>"));
        // Position 2 is in front of "/", so the attributes land inside the empty element and one
        // Read returns them with it. The reader can do without named entities, since the writer
        // gives special characters as numbers: "&amp; stays" goes out as "&#x26;amp; stays" and is
        // decoded once.
        writer.InsertPositions.push_back(2);
        for (size_t i = 0; i < std::size(values); ++i)
            WriteXmlAttribute(writer, QStringLiteral("v%1").arg(i), values[i]);
        TXmlSource source(writer.Text.ToString().toUtf8());
        XmlTextReader reader(&source.Stream, false);
        ASSERT_TRUE(reader.Read());
        ASSERT_EQ(reader.GetAttributeCount(), int(std::size(values)));
        for (int i = 0; i < reader.GetAttributeCount(); ++i)
            EXPECT_EQ(reader.GetAttributeValue(i), values[size_t(i)]);
    }
}
