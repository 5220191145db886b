#include "XmlTestSupport.h"

#include "common/src/xml/xdEncodings.h"
#include "common/src/xml/xdStreams.h"
#include "tests/support/FifoWatchdog.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString RootValue(TXmlTree &doc)
{
    TXmlNode *root = doc.GetRoot();
    return root ? root->GetValueWide() : QStringLiteral("<no root>");
}

} // namespace

TEST(TxdXmlParser, ReadsTheEncodingsUsersMeet)
{
    const QString latin = QStringLiteral("Grüße");
    const QString euro = QStringLiteral("Grüße 5 €");
    const QString japanese = QStringLiteral("日本語テキスト");
    const QString chinese = QStringLiteral("中文文本 𠀋");
    auto decl = [](const char *name) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(name));
    };
    const struct
    {
        const char *label;
        QByteArray bytes;
        QString expected;
        int kind;
    } cases[] = {
        {"UTF-8 without mark", ("<r>" + euro + "</r>").toUtf8(), euro, seUTF8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + (decl("UTF-8") + "<r>" + euro + "</r>").toUtf8(), euro, seUTF8},
        {"UTF-16LE with mark", "\xFF\xFE" + Encode(decl("UTF-16") + "<r>" + chinese + "</r>", "UTF-16LE"), chinese, seUTF16LE},
        {"UTF-16BE with mark", "\xFE\xFF" + Encode(decl("UTF-16") + "<r>" + chinese + "</r>", "UTF-16BE"), chinese, seUTF16BE},
        {"UTF-16LE without mark", Encode(decl("UTF-16") + "<r>" + euro + "</r>", "UTF-16LE"), euro, seUTF16LE},
        {"UTF-16BE without mark", Encode(decl("UTF-16") + "<r>" + euro + "</r>", "UTF-16BE"), euro, seUTF16BE},
        {"UTF-16 mark, no encoding named", "\xFF\xFE" + Encode("<?xml version=\"1.0\"?><r>" + euro + "</r>", "UTF-16LE"), euro, seUTF16LE},
        {"ISO-8859-1", Encode(decl("ISO-8859-1") + "<r>" + latin + "</r>", "ISO-8859-1"), latin, seAnsi},
        {"Windows-1252", Encode(decl("windows-1252") + "<r>" + euro + "</r>", "CP1252"), euro, seAnsi},
        {"Shift_JIS", Encode(decl("Shift_JIS") + "<r>" + japanese + "</r>", "SHIFT_JIS"), japanese, seAnsi},
        {"GB18030", Encode(decl("GB18030") + "<r>" + chinese + "</r>", "GB18030"), chinese, seAnsi},
        {"GBK, known to the converter only", Encode(decl("GBK") + "<r>中文</r>", "GBK"), QStringLiteral("中文"), seAnsi},
        {"EUC-KR", Encode(decl("EUC-KR") + "<r>한국어</r>", "EUC-KR"), QStringLiteral("한국어"), seAnsi},
        {"name nobody knows", (decl("x-no-such-code") + "<r>" + euro + "</r>").toUtf8(), euro, seUTF8},
        {"mark over declaration", "\xEF\xBB\xBF" + (decl("ISO-8859-1") + "<r>" + euro + "</r>").toUtf8(), euro, seUTF8},
        {"style sheet first, no declaration", ("<?xml-stylesheet href=\"a.xsl\"?><r>" + euro + "</r>").toUtf8(), euro, seAnsi},
        {"style sheet after ISO-8859-1", Encode(decl("ISO-8859-1") + "<?xml-stylesheet href=\"a.xsl\"?><r>" + latin + "</r>", "ISO-8859-1"), latin, seAnsi},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.bytes);
        EXPECT_EQ(RootValue(d.Doc), c.expected);
        EXPECT_EQ(int(d.Doc.EncodingKind), c.kind);
        EXPECT_FALSE(d.Has(dlFail, ""));
    }
}

TEST(TxdXmlParser, MultiByteCharactersSplitByChunksStayWhole)
{
    // Long enough to cross several chunks at odd places.
    QString text;
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("日𠀋");
    for (const char *encoding : {"SHIFT_JISX0213", "GB18030", "UTF-16LE"}) {
        SCOPED_TRACE(encoding);
        const QString source = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><r>%2</r>")
                                   .arg(QLatin1String(encoding == QByteArray("UTF-16LE") ? "UTF-16" : encoding), text);
        QByteArray bytes = Encode(source, encoding);
        if (encoding == QByteArray("UTF-16LE"))
            bytes.prepend("\xFF\xFE");
        TRecordedDocument d;
        d.Doc.LoadFromText(bytes);
        EXPECT_EQ(RootValue(d.Doc), text);
        EXPECT_FALSE(d.Has(dlFail, ""));
    }
}

TEST(TxdXmlParser, RefusesWhatItCannotRead)
{
    const struct
    {
        const char *label;
        QByteArray bytes;
        TxdDebugLevel level;
        const char *message;
    } cases[] = {
        {"UTF-32 with mark", QByteArray("\xFF\xFE\0\0", 4) + Encode("<r>x</r>", "UTF-32LE"), dlFail, "unsupported encoding (utf-32)"},
        {"UTF-32BE without mark", Encode("<r>x</r>", "UTF-32BE"), dlFail, "unsupported encoding (utf-32BE)"},
        {"UTF-32 declared", "<?xml version=\"1.0\" encoding=\"UTF-32\"?><r>x</r>", dlFail, "unsupported encoding (utf-32)"},
        {"four bytes", "<r/>", dlWarn, "stream terminated prematurely at pos 4"},
        {"bad Shift_JIS byte", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x81</r>", dlFail, "invalid byte sequence"},
        {"Latin-1 byte in UTF-8", "<r>Gr\xFC\xDF" "e</r>", dlFail, "invalid byte sequence for encoding \"UTF-8\" at pos 5"},
        {"Latin-1 byte after a UTF-8 declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE4</r>", dlFail, "invalid byte sequence for encoding \"UTF-8\" at pos 41"},
        {"Latin-1 byte after a UTF-8 mark", "\xEF\xBB\xBF<r>\xE4</r>", dlFail, "invalid byte sequence for encoding \"UTF-8\""},
        {"Latin-1 byte after a style sheet, no declaration", "<?xml-stylesheet href=\"a.xsl\"?><r>caf\xE9</r>", dlFail, "invalid byte sequence for encoding \"UTF-8\" at pos 37"},
        {"overlong UTF-8 form", "<r>\xC0\xAF</r>", dlFail, "invalid byte sequence for encoding \"UTF-8\""},
        {"UTF-8 surrogate", "<r>\xED\xA0\x80</r>", dlFail, "invalid byte sequence for encoding \"UTF-8\""},
        {"UTF-8 cut inside a character", "<r></r>\xE2\x82", dlFail, "invalid byte sequence for encoding \"UTF-8\""},
        {"unpaired surrogate", "\xFF\xFE" + Encode("<r>", "UTF-16LE") + QByteArray("\x00\xD8", 2) + Encode("x</r>", "UTF-16LE"), dlFail, "invalid byte sequence"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.bytes);
        EXPECT_TRUE(d.Has(c.level, c.message)) << (d.Messages.empty() ? "" : d.Messages.back().second.constData());
    }
    TRecordedDocument utf32;
    utf32.Doc.LoadFromText(QByteArray("\xFF\xFE\0\0", 4) + Encode("<r>x</r>", "UTF-32LE"));
    EXPECT_EQ(utf32.Doc.GetRoot(), nullptr);
}

TEST(TxdXmlParser, BrokenFilesAreReportedAtTheirLevelsAndMarkedRefused)
{
    const struct
    {
        const char *label;
        const char *text;
        TxdDebugLevel level;
        const char *message;
    } cases[] = {
        {"truncated in a text", "<root><rec>abc", dlFail, "stream terminated prematurely at pos"},
        {"truncated in an attribute", "<root><rec x=\"1", dlFail, "stream terminated prematurely at pos"},
        {"truncated in a name", "<root><re", dlWarn, "stream terminated prematurely at pos"},
        {"wrong end tag", "<a><b></a>", dlWarn, "begin and end tag mismatch: \"b\" and \"a\""},
        {"line of a message", "<a>\r\n<b x=\"1\"\n  y=\"2\">\n</a>", dlWarn, "begin and end tag mismatch: \"b\" and \"a\" at line 4 (pos 26)"},
        {"level mismatch", "<a><b></a>", dlWarn, "level mismatch between subnode \"b\" and endnode \"a\""},
        {"illegal bang tag", "<a><!x></a>", dlFail, "illegal tag (\"x\") at pos"},
        {"stray end tag", "<a/></b>", dlWarn, "unsupported tag (\"EndTag\") at pos"},
        {"declaration inside", "<a><?xml version=\"1.0\"?></a>", dlWarn, "illegal tag (\"Declaration\") at pos"},
        {"unquoted value", "<a x=1/>", dlWarn, "quote char expected at pos"},
        {"unquoted value fails", "<a x=1/>", dlFail, "attribute value without quotes (\"x\") at pos"},
        {"deep nesting", nullptr, dlFail, "elements nested too deep"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.text ? QByteArray(c.text) : QByteArray("<a>").repeated(5000));
        EXPECT_TRUE(d.Has(c.level, c.message));
        // Whatever the level, the document says it was not read whole.
        EXPECT_FALSE(d.Doc.Refusal().isEmpty());
    }
}

TEST(TxdXmlParser, BrokenMarkupIsRefusedNotReadInPart)
{
    // Each of these once read as a good document that had lost elements or text.
    const struct
    {
        const char *label, *text, *refusal;
    } cases[] = {
        {"lost quote and > after a value", "<r><c a=\"x\" one</c><c a=\"y\">two</c></r>",
         "illegal attribute name (\"one\") at pos 12"},
        {"lost closing quote", "<r><c a=\"x>one</c><c a=\"y\">two</c><d b=\"z\"/></r>",
         "illegal \"<\" in attribute value (\"a\") at pos 14"},
        {"name with white space", "<r><c a b=\"x\"/></r>", "illegal attribute name (\"a b\")"},
        {"name ended by >", "<r><c a>t</c></r>", "illegal attribute name (\"a\")"},
        {"name ended by a quote", "<r><c a\"x\"/></r>", "illegal attribute name (\"a\")"},
        {"value cut short", "<r><c a=\"x", "stream terminated prematurely"},
        {"stray end tag first", "</root>text<root>data</root>", "unsupported tag (\"EndTag\")"},
        {"stray end tag after the root", "<r/></r><more>x</more>", "unsupported tag (\"EndTag\")"},
        {"badly closed start tag", "<r><c a=\"x\"/ ><d>v</d></r>", "illegal end tag (\" \")"},
        {"bad character after <!", "<r><!x></r>", "illegal tag (\"x\")"},
        {"comment opener cut", "<r><!-x--></r>", "illegal tag (\"Error\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.text);
        EXPECT_TRUE(d.Doc.Refusal().startsWith(c.refusal)) << d.Doc.Refusal().constData();
    }
}

// A value whose closing quote was lost runs on past the first chunk of a large file: reading on
// moves the parser's text, and the refusal must still name the attribute.
TEST(TxdXmlParser, ALostQuoteBeyondTheFirstChunkIsRefusedByItsName)
{
    constexpr qsizetype FirstChunk = 64 * 1024;
    const QByteArray record = "<rec><v>filler value</v></rec>\n";
    for (qsizetype before : {1, 2, 9, 300}) {
        SCOPED_TRACE(before);
        QByteArray text = "<r>";
        text += QByteArray(FirstChunk - before - text.size() - 13, ' ');
        text += "<rec amount=\"x"; // the value starts `before` bytes before the chunk's end
        const qsizetype less = text.size();
        text += "<b>" + QByteArray(400, 'y') + "</b></rec><rec c=\"1\"/>\n";
        text += record.repeated(100) + "</r>";
        ASSERT_EQ(less - 1, FirstChunk - before);
        for (bool stop : {false, true}) {
            TXmlTree doc;
            doc.StopOnRefusal = stop;
            doc.LoadFromText(text);
            EXPECT_TRUE(doc.Refusal().startsWith(FormatMessage(
                "illegal \"<\" in attribute value (\"amount\") at pos %lld", (long long)less)))
                << doc.Refusal().constData();
        }
    }
}

TEST(TxdXmlParser, StopOnRefusalEndsTheParseThere)
{
    TXmlTree doc;
    doc.StopOnRefusal = true;
    doc.LoadFromText("<r><a x=\"1\" y></a><b/></r><c/>");
    EXPECT_TRUE(doc.Refusal().startsWith("illegal attribute name (\"y\")"));
    EXPECT_EQ(doc.GetRoot()->FindNode("b"), nullptr);
    EXPECT_EQ(doc.Nodes().Count(), 1);
    // The next load starts clean.
    doc.LoadFromText("<r></r>");
    EXPECT_TRUE(doc.Refusal().isEmpty());
}

TEST(TxdXmlParser, OddButWellFormedMarkupIsReadWhole)
{
    const struct
    {
        const char *label, *text, *root;
    } cases[] = {
        {"content model in a DTD", "<!DOCTYPE d [<!ELEMENT d (a?)>]><d/>", "d"},
        {"DTD groups, enumerations and literals",
         "<!DOCTYPE d [<!ELEMENT d (a*, (b | c)+)><!ATTLIST d k (x|y) 'x' f CDATA #FIXED \"1>2\">"
         "<!ENTITY e \"-->\"><!ENTITY % p \"a\"> %p; <!NOTATION n SYSTEM \"/n\">]><d/>",
         "d"},
        {"instruction whose target begins with xml", "<?xmla x?><d/>", "d"},
        {"style sheet", "<?xml-stylesheet href=\"s.xsl\"?><d/>", "d"},
        {"markup characters inside values", "<d a = \"x>y\" b='say \"hi\"' c=\"a/b\"/>", "d"},
        {"lenient names", "<1d:x-\xC3\xA4 b.c=\"1\" _=\"2\"/>", "1d:x-\xC3\xA4"},
        {"declaration with every part",
         "<?xml version='1.1' encoding = 'ISO-8859-1' standalone='no' ?>\n<d/>", "d"},
        {"public document type, instructions and comments around the root",
         "<?xml version=\"1.0\"?><!-- a --><!DOCTYPE d PUBLIC \"-//x//y\" \"d.dtd\"><?pi a?>"
         "<d>&#9;&#xA;</d><?pi b?><!-- c -->\n",
         "d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.text);
        EXPECT_TRUE(d.Doc.Refusal().isEmpty()) << d.Doc.Refusal().constData();
        ASSERT_NE(d.Doc.GetRoot(), nullptr);
        EXPECT_EQ(d.Doc.GetRoot()->GetName(), c.root);
    }
    TXmlTree doc;
    doc.LoadFromText("<?xmla x?><d a=\" x\ty \" b=\"1\r2\"/>");
    EXPECT_EQ(doc.Nodes().First()->GetElementType(), xeInstruction);
    EXPECT_EQ(doc.GetRoot()->GetAttributeValueByName("a"), " x\ty ");
    EXPECT_EQ(doc.GetRoot()->GetAttributeValueByName("b"), "1\r2");
}

TEST(TxdXmlParser, DtdWithContentModelsKeepsItsLiterals)
{
    const QByteArray text = ReadDataFile("dtd-content-models.xml");
    ASSERT_FALSE(text.isEmpty());
    TRecordedDocument d;
    d.Doc.LoadFromText(text);
    EXPECT_TRUE(d.Doc.Refusal().isEmpty()) << d.Doc.Refusal().constData();
    TXmlNode *root = d.Doc.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "catalog");
    EXPECT_EQ(root->GetNodeCount(), 2);
    EXPECT_EQ(root->GetNodes(1)->FindNode("note")->GetValue(), "x &arrow; y");
    // The literals of the declarations are their sub-nodes: the #FIXED value, the kind's
    // default, the entities' values and the notation's identifier. A group is passed over
    // whole, with the quoted text inside it.
    TXmlNode *docType = d.Doc.Nodes().FindKind(xeDocType);
    ASSERT_NE(docType, nullptr);
    QByteArrayList literals;
    for (int i = 0; TXmlNode *declaration = docType->GetNodes(i); ++i)
        for (int j = 0; TXmlNode *literal = declaration->GetNodes(j); ++j)
            literals << literal->GetValue();
    EXPECT_EQ(literals, (QByteArrayList{"urn:example:catalog", "plain", "name | code", "-->",
                                        "item.dtd", "image/gif"}));
}

TEST(TxdXmlParser, MismatchedEndTagLeavesTheTreeAsRead)
{
    TRecordedDocument d;
    d.Doc.LoadFromText("<a><b></a><c/>");
    ASSERT_EQ(d.Doc.Nodes().Count(), 2);
    TXmlNode *a = d.Doc.GetRoot();
    EXPECT_EQ(a->GetNodeCount(), 1);
    EXPECT_EQ(a->GetNodes(0)->GetName(), "b");
    EXPECT_EQ(d.Doc.Nodes().GetItems(1)->GetName(), "c");
}

TEST(TxdXmlParser, ReferencesAreReplacedInOnePass)
{
    const struct
    {
        const char *text, *expected;
    } cases[] = {
        {"<r>&amp;lt;</r>", "&lt;"},
        {"<r>&#65;&#x20AC;&#X41;&#228;</r>", "A\xE2\x82\xAC&#X41;\xC3\xA4"},
        {"<r>&#0;&#xD800;&#x110000;&#12a;</r>", "&#0;&#xD800;&#x110000;&#12a;"},
        {"<r>&foo; &amp &lt;&gt;&quot;&apos;</r>", "&foo; &amp <>\"'"},
        {"<r>&#x1F600;</r>", "\xF0\x9F\x98\x80"},
        {"<r>&#0000000065;&#x000000041;</r>", "AA"},
        {"<r>&#x0000000000000000000110000;</r>", "&#x0000000000000000000110000;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TXmlTree doc;
        doc.LoadFromText(c.text);
        EXPECT_EQ(doc.GetRoot()->GetValue(), QByteArray(c.expected));
    }
}

TEST(TxdXmlParser, DeclaredEntitiesAreNeverExpandedOrFetched)
{
    const QByteArray laughs = ReadDataFile("billion-laughs.xml");
    ASSERT_FALSE(laughs.isEmpty());
    TRecordedDocument d;
    d.Doc.LoadFromText(laughs);
    TXmlNode *root = d.Doc.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "lolz");
    EXPECT_EQ(root->GetValue(), "&lol9; &ext;");
    TXmlNode *docType = d.Doc.Nodes().FindKind(xeDocType);
    ASSERT_NE(docType, nullptr);
    EXPECT_EQ(docType->GetNodeCount(), 11);
}

TEST(TxdXmlParser, LineBreaksAndWhiteSpace)
{
    TXmlTree doc;
    doc.LoadFromText("<r a=\"x\">\r\n  one\r\n  two\rthree \r\n</r>");
    EXPECT_EQ(doc.GetRoot()->GetValue(), "one\r\n  two\rthree");
    doc.LineBreakStyle = 0;
    EXPECT_EQ(doc.GetRoot()->GetValue(), "one\n  two\rthree");
    doc.KeepWhiteSpace = true;
    doc.LoadFromText("<r><![CDATA[ x ]]></r>");
    EXPECT_EQ(doc.GetRoot()->GetValue(), " x ");
    doc.KeepWhiteSpace = false;
    EXPECT_EQ(doc.GetRoot()->GetValue(), "x");
}

TEST(TxdXmlParser, CrLfSplitAcrossChunksBecomesOneLineFeed)
{
    QByteArray text = "<r>" + QByteArray(64 * 1024 - 4, 'a') + "\r\nb</r>";
    TXmlTree doc;
    doc.LineBreakStyle = 0;
    doc.LoadFromText(text);
    EXPECT_TRUE(doc.GetRoot()->GetValue().endsWith("a\nb"));
}

TEST(TxdXmlParser, LinesAreCountedOverDroppedText)
{
    // A document far larger than the text the parser keeps at a time: the line of a message
    // near its end counts the line feeds of all the text dropped before it.
    QByteArray text = "<r>\n";
    for (int i = 0; i < 40000; ++i)
        text += "  <e a=\"" + QByteArray::number(i) + "\">value " + QByteArray::number(i) + "</e>\r\n";
    text += "<x></y></r>\n";
    TXmlTree doc;
    doc.LoadFromText(text);
    EXPECT_EQ(doc.Refusal(), "begin and end tag mismatch: \"x\" and \"y\" (line 40002, column 8)");
}

// A refusal that names its line says the place once, the line counted from 1 as an editor
// shows it.
TEST(TxdXmlParser, ARefusalNamesItsPlaceOnce)
{
    const struct
    {
        const char *label, *text, *refusal;
    } cases[] = {
        {"end tag on line 4", "<a>\r\n<b x=\"1\"\n  y=\"2\">\n</a>",
         "begin and end tag mismatch: \"b\" and \"a\" (line 4, column 5)"},
        {"on the first line", "<a><b></a>", "begin and end tag mismatch: \"b\" and \"a\" (line 1, column 11)"},
        {"badly closed tag", "<r>\n<c a=\"x\"/ ><d>v</d></r>", "illegal end tag (\" \") (line 2, column 11)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TXmlTree doc;
        doc.LoadFromText(c.text);
        EXPECT_EQ(doc.Refusal(), QByteArray(c.refusal)) << doc.Refusal().constData();
    }
}

TEST(TXmlTree, TopLevelNodes)
{
    TXmlTree fresh;
    ASSERT_NE(fresh.GetRoot(), nullptr);
    EXPECT_EQ(fresh.GetRoot()->GetName(), "");

    const QByteArray text = "<?xml version=\"1.0\"?><!-- c --><a/><b/>";
    TXmlTree doc;
    doc.LoadFromText(text);
    EXPECT_EQ(doc.Nodes().Count(), 4);
    EXPECT_EQ(doc.GetRoot()->GetName(), "a");
    doc.DropCommentsOnParse = true;
    doc.LoadFromText(text);
    EXPECT_EQ(doc.Nodes().Count(), 3);
    doc.LoadFromText("<only/>");
    EXPECT_EQ(doc.Nodes().Count(), 1);
    EXPECT_EQ(doc.GetRoot()->GetName(), "only");
}

TEST(TXmlTree, LoadFromMissingFileRaisesAndKeepsTheDocument)
{
    TXmlTree doc;
    doc.LoadFromText("<kept/>");
    EXPECT_THROW(doc.LoadFromFile("/nonexistent/file.xml"), Exception);
    EXPECT_EQ(doc.GetRoot()->GetName(), "kept");
}

// A document loads from a URL through the fetcher the program gives; without one, or when the
// fetch fails, a message at level fail says so (the URL without its password), the size is 0 and
// the document stays as it was.
TEST(TXmlTree, LoadFromUrlGoesThroughTheFetcherAndSaysWhyNot)
{
    const QString url = QStringLiteral("https://ann:s3cret@example.org/orders.xml");
    const struct
    {
        const char *name;
        TxdUrlFetcher fetcher;
        const char *message;
    } failures[] = {
        {"no fetcher", nullptr, "Unable to initialize WinInet"},
        {"a failing fetcher",
         [](const QString &) -> QByteArray { throw Exception(QStringLiteral("refused")); },
         "Cannot open URL https://ann@example.org/orders.xml"},
    };
    const auto noFetcher = qScopeGuard([] { TXmlTree::SetUrlFetcher({}); });
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        TXmlTree::SetUrlFetcher(c.fetcher);
        TRecordedDocument d;
        d.Doc.LoadFromText("<kept/>");
        d.Messages.clear();
        EXPECT_EQ(d.Doc.LoadFromUrl(url), 0);
        ASSERT_EQ(d.Messages.size(), 1u);
        EXPECT_EQ(d.Messages[0].first, dlFail);
        EXPECT_EQ(d.Messages[0].second, QByteArray(c.message));
        EXPECT_EQ(d.Doc.GetRoot()->GetName(), "kept");
    }
    QString asked;
    TXmlTree::SetUrlFetcher([&asked](const QString &fetched) {
        asked = fetched;
        return QByteArray("<?xml version=\"1.0\"?><orders><order/></orders>");
    });
    TXmlTree doc;
    EXPECT_EQ(doc.LoadFromUrl(url), 46);
    EXPECT_EQ(asked, url);
    EXPECT_EQ(doc.GetRoot()->GetName(), "orders");
}

// A named pipe put where an XML file was expected is refused at once; waiting for a writer
// would hold the run for ever.
TEST(TXmlTree, ANamedPipeIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("orders.xml"));
    ASSERT_TRUE(MakeFifo(pipe));
    const QString refused =
        QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(pipe);
    TXmlTree doc;
    doc.LoadFromText("<kept/>");
    const std::function<void()> reads[] = {
        [&] { doc.LoadFromFile(pipe); },
        [&] { TxdFileStream(pipe, TxdFileStream::fmOpenRead); }};
    for (const auto &read : reads) {
        const TFifoRead result = ReadWithWatchdog(pipe, read);
        EXPECT_TRUE(result.Ended) << "the open waited for a writer";
        EXPECT_EQ(result.Message, refused);
    }
    EXPECT_EQ(doc.GetRoot()->GetName(), "kept");
}

TEST(TXmlTree, UnfinishedDtdDeclarationAbortsTheLoad)
{
    const struct
    {
        const char *text, *message;
    } cases[] = {
        {"<!DOCTYPE a [<!ELEMENT a (b)", "illegal end tag (\"\") at line 1 (streampos 28)"},
        {"<!DOCTYPE a [\r\n<!ATTLIST a b CDATA \"x\"",
         "illegal end tag (\"\") at line 2 (streampos 37)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TXmlTree doc;
        try {
            doc.LoadFromText(c.text);
            ADD_FAILURE() << "loaded";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(TxdXmlParser, InputsFoundByFuzzingEndWithoutHangOrCrash)
{
    // Each file once made the parser hang or crash; any message or error is fine.
    const char *const files[] = {"fuzz-hang-unfinished-comment.xml"};
    for (const char *name : files) {
        SCOPED_TRACE(name);
        const QByteArray bytes = ReadDataFile(name);
        ASSERT_FALSE(bytes.isEmpty());
        for (bool keep : {false, true}) {
            TRecordedDocument d;
            d.Doc.KeepWhiteSpace = keep;
            try {
                d.Doc.LoadFromText(bytes);
                d.Doc.SaveToText();
            } catch (const Exception &) {
            }
        }
    }
}

TEST(TXmlTree, HooksSeeEveryNodeAndCanStopTheParse)
{
    TXmlTree doc;
    QByteArrayList created, loaded;
    int64_t lastProgress = -1;
    doc.OnNodeNew = [&](TXmlTree *, TXmlNode *node) { created << node->GetElementTypeName() + ":" + node->GetName(); };
    doc.OnNodeLoaded = [&](TXmlTree *, TXmlNode *node) { loaded << node->GetName(); };
    doc.OnProgress = [&](TXmlTree *, int64_t position) { lastProgress = position; };
    const QByteArray text = "<r a=\"1\"><b>t</b></r>";
    doc.LoadFromText(text);
    EXPECT_EQ(created, (QByteArrayList{"Element:r", "Attribute:", "Element:b", "CharData:CharData"}));
    EXPECT_EQ(loaded, (QByteArrayList{"a", "CharData", "b", "r"}));
    EXPECT_EQ(lastProgress, text.size());

    // A hook that sets the stop flag ends the parse at the next check.
    doc.OnNodeLoaded = [&](TXmlTree *document, TXmlNode *node) {
        if (node->GetName() == "first")
            document->Stop = true;
    };
    doc.LoadFromText("<r><first/><second/></r>");
    EXPECT_EQ(doc.GetRoot()->GetNodeCount(), 1);
}

TEST(TXmlTree, KeptWhiteSpaceWritesBackAsRead)
{
    const QByteArray text = "<r\n  a=\"1\"\tb='2'> x <c/></r>";
    TXmlTree doc;
    doc.KeepWhiteSpace = true;
    doc.LoadFromText(text);
    EXPECT_EQ(doc.GetRoot()->GetValue(), " x ");
    EXPECT_EQ(doc.SaveToText(), text);
}

TEST(TxdXmlParser, EveryCutOfADocumentIsReportedAsTruncated)
{
    // The XML reader refuses a document that was not read whole: a file cut at any byte of its
    // root element must be one, or the records before the cut are imported.
    auto Refused = [](const TRecordedDocument &d) { return !d.Doc.Refusal().isEmpty(); };
    const QByteArray text = "<?xml version=\"1.0\"?><root a=\"1\"><rec id='7'>x &amp; y</rec>"
                            "<rec><![CDATA[z]]><!-- c --><?pi p?><e/></rec></root>";
    const qsizetype rootStart = text.indexOf("<root");
    for (qsizetype cut = rootStart + 1; cut < text.size(); ++cut) {
        SCOPED_TRACE(text.left(cut).constData());
        TRecordedDocument d;
        d.Doc.LoadFromText(text.left(cut));
        EXPECT_TRUE(Refused(d));
    }
    TRecordedDocument whole;
    whole.Doc.LoadFromText(text);
    EXPECT_FALSE(Refused(whole));
}

TEST(TxdXmlParser, SingleByteCodePagesAreReadByteForByte)
{
    // A converter composes a letter and the point or accent after it into one presentation
    // form; the text must keep the characters of the file.
    auto decl = [](const char *name) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"") + name + "\"?>";
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"windows-1255", "\xF4\xCF", QString::fromUtf16(u"\u05E4\u05BF")},
        {"windows-1255", "\xE1\xCC\xE9\xC4", QString::fromUtf16(u"\u05D1\u05BC\u05D9\u05B4")},
        {"windows-1258", "a\xECo\xDE", QString::fromUtf16(u"a\u0301o\u0303")},
        {"iso-8859-1", "Gr\xFC\xDF" "e", QStringLiteral("Grüße")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRecordedDocument d;
        d.Doc.LoadFromText(decl(c.name) + "<r>" + c.bytes + "</r>");
        EXPECT_EQ(RootValue(d.Doc), c.expected);
        EXPECT_TRUE(d.Doc.Refusal().isEmpty()) << d.Doc.Refusal().constData();
    }
    // Every pair of high bytes gives two characters in every single-byte code page a
    // declaration can name (a byte the code page lacks gives one replacement character).
    QByteArray pairs;
    for (int a = 0x80; a < 0x100; ++a)
        for (int b = 0x80; b < 0x100; ++b)
            pairs += char(a), pairs += char(b);
    const char *const names[] = {
        "windows-874", "windows-1250", "windows-1251", "windows-1252", "windows-1253",
        "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
        "iso-8859-1", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
        "iso-8859-7", "iso-8859-8", "iso-8859-8-i", "iso-8859-9", "iso-8859-13", "iso-8859-15",
        "koi8-r", "koi8-u", "IBM437", "ibm737", "ibm775", "ibm850", "ibm852", "IBM855",
        "ibm857", "IBM00858", "IBM860", "ibm861", "DOS-862", "IBM863", "IBM864", "IBM865",
        "cp866", "ibm869", "ASMO-708", "macintosh", "x-mac-cyrillic", "x-mac-ce",
        "x-mac-icelandic", "x-mac-ukrainian"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        TXmlTree doc;
        doc.LoadFromText(decl(name) + "<r>" + pairs + "</r>");
        EXPECT_EQ(doc.EncodingKind, seAnsi);
        EXPECT_EQ(RootValue(doc).toUcs4().size(), pairs.size());
    }
}

TEST(TxdXmlParser, ThaiFilesReadTheBytesOfTheWindowsCodePage)
{
    // Thai text from Windows holds the euro sign and typographic quotes of code page 874,
    // which the standard the file names leaves out.
    for (const char *name : {"TIS-620", "tis620", "TIS620-0"}) {
        SCOPED_TRACE(name);
        TRecordedDocument d;
        d.Doc.LoadFromText(QByteArray("<?xml version=\"1.0\" encoding=\"") + name
                           + "\"?><r>\x80 \x93\xA1\x94\x85</r>");
        EXPECT_TRUE(d.Doc.Refusal().isEmpty()) << d.Doc.Refusal().constData();
        EXPECT_EQ(RootValue(d.Doc), QString::fromUtf16(u"\u20AC \u201C\u0E01\u201D\u2026"));
    }
}

TEST(TxdXmlParser, DecodingErrorsGiveTheBadBytesPosition)
{
    const QByteArray sjis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";        // 42 bytes
    const QByteArray hebrew = "<?xml version=\"1.0\" encoding=\"windows-1255\"?>"; // 45 bytes
    const QByteArray far(100000, 'a');
    const struct
    {
        const char *label;
        QByteArray bytes;
        const char *refusal;
    } cases[] = {
        // A CR LF before the byte counts as one, as everywhere in the text; lines and columns
        // count from 1.
        {"Shift_JIS lead byte without its second", sjis + "\r\n<r>\x81</r>",
         "invalid byte sequence for encoding \"CP932\" at pos 46 (line 2, column 4)"},
        {"byte windows-1255 lacks", hebrew + "\r\n<r>ab\xFF</r>",
         "invalid byte sequence for encoding \"CP1255\" at pos 51 (line 2, column 6)"},
        {"in a later chunk", hebrew + "<r>" + far + "\xFF</r>",
         "invalid byte sequence for encoding \"CP1255\" at pos 100048 (line 1, column 100049)"},
        {"unpaired surrogate",
         "\xFF\xFE" + Encode("<r>\r\nab", "UTF-16LE") + QByteArray("\x00\xD8", 2)
             + Encode("x</r>", "UTF-16LE"),
         "invalid byte sequence for encoding \"UTF-16LE\" at pos 6 (line 2, column 3)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.bytes);
        EXPECT_EQ(d.Doc.Refusal(), QByteArray(c.refusal));
    }
}

TEST(CodePages, EveryDeclaredNameOfTheTableIsFound)
{
    const struct
    {
        const char *name;
        int codePage;
    } cases[] = {
        {"IBM037", 37}, {"ASMO-449+", 709}, {"BCON V4", 709}, {"IBM01140", 1140},
        {"IBM01149", 1149}, {"WINDOWS-1255", 1255}, {"x-mac-japanese", 10001},
        {"x-mac-croatian", 10082}, {"x-Chinese_CNS", 20000}, {"x-IA5-Norwegian", 20108},
        {"IBM00924", 20924}, {"x-Europa", 29001}, {"EUC-JP", 20932}, {"euc-jp", 20932},
        {"iso-2022-jp", 50220}, {"csISO2022JP", 50221}, {"x-cp50227", 50227},
        {"x-iscii-de", 57002}, {"x-iscii-pa", 57011}, {"utf-7", 65000}, {"utf-8", 65001},
        {"UTF-16LE", 0}, {"UTF-16BE", 0}, {"latin1", 0}, {"ISO-10646-UCS-2", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodePageOfName(c.name), c.codePage);
    }
}

TEST(TxdXmlParser, FilesOfInstalledPackagesAreReadWhole)
{
    // Real files with document types, content models, comments and many encodings of
    // names; each is read when the package that ships it is installed.
    const char *const files[] = {
        "/usr/share/mime/packages/freedesktop.org.xml",
        "/usr/share/xml/iso-codes/iso_639-3.xml",
        "/usr/share/xml/iso-codes/iso_3166-2.xml",
        "/usr/share/fontconfig/conf.avail/45-latin.conf",
        "/usr/share/dbus-1/interfaces/org.freedesktop.PackageKit.xml",
        "/usr/share/X11/xkb/rules/evdev.xml",
        "/usr/share/xml/schema/xml-core/catalog.xml",
    };
    int read = 0;
    for (const char *file : files) {
        if (!QFileInfo::exists(QString::fromUtf8(file)))
            continue;
        SCOPED_TRACE(file);
        TXmlTree doc;
        doc.StopOnRefusal = true;
        doc.LoadFromFile(QString::fromUtf8(file));
        EXPECT_TRUE(doc.Refusal().isEmpty()) << doc.Refusal().constData();
        EXPECT_NE(doc.GetRoot(), nullptr);
        ++read;
    }
    if (read == 0)
        GTEST_SKIP() << "none of the packages' files is installed";
}
