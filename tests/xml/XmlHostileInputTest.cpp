// Documents that a reader taking values as data must refuse, rather than take part of them or
// take them for something they do not say.
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QByteArray Utf16Le(const char16_t *text, size_t length)
{
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text),
                                               qsizetype(length * sizeof(char16_t)));
}

} // namespace

TEST(TxdXmlHostileInput, ContentThatNoReaderWouldSeeIsRefused)
{
    const struct
    {
        const char *label;
        QByteArray text;
        const char *refusal;
    } cases[] = {
        // A value holding a 0 was cut short at it.
        {"NUL in a text", QByteArray("<r><c>a\0b</c></r>", 17),
         "illegal character (NUL) at pos 7"},
        {"NUL in a value", QByteArray("<r><c a=\"\0\"/></r>", 17),
         "illegal character (NUL) at pos 9"},
        {"NUL in UTF-16", Utf16Le(u"<r>a\0b</r>", 10), "illegal character (NUL)"},
        // The records of a second root were never read.
        {"element after the root", "<r><c>1</c></r><r><c>2</c></r>",
         "element after the root element at pos 16"},
        {"text after the root", "<?xml version=\"1.0\"?><r/>\n tail",
         "text after the root element"},
        {"text before the root", "junk <r/>", "text before the root element at pos 6"},
        // The text before it was read in one encoding, the rest in the other.
        {"second declaration",
         "<?xml version=\"1.0\"?><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xC3\xA9</r>",
         "misplaced declaration at pos 26"},
        {"declaration after a comment",
         "<!-- c --><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", "misplaced declaration"},
        // Which of the two values a reader took was chance.
        {"attribute given twice", "<r><c id=\"1\" id=\"2\"/></r>",
         "attribute \"id\" given twice at pos 13"},
        {"attribute given twice among many",
         "<r><c a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" "
         "a10=\"\" a11=\"\" a12=\"\" a13=\"\" a14=\"\" a15=\"\" a16=\"\" a17=\"\" a18=\"\" "
         "a3=\"\"/></r>",
         "attribute \"a3\" given twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TRecordedDocument d;
        d.Doc.LoadFromText(c.text);
        EXPECT_TRUE(d.Doc.Refusal().startsWith(c.refusal)) << d.Doc.Refusal().constData();
    }
}

TEST(TxdXmlHostileInput, WhatMayFollowTheRootIsRead)
{
    TRecordedDocument d;
    d.Doc.LoadFromText("<r>v</r>\n<!-- end --><?done?>\n");
    EXPECT_TRUE(d.Doc.Refusal().isEmpty()) << d.Doc.Refusal().constData();
    EXPECT_EQ(d.Doc.GetRoot()->GetValue(), "v");
}

// A reference kept as written would be read as the value "&name;": where asked, the document
// is refused instead. An "&" that starts no reference is text.
TEST(TxdXmlHostileInput, UnresolvedReferencesAreRefusedWhereAsked)
{
    const struct
    {
        const char *text, *refusal;
    } cases[] = {
        {"<r><c>&e;</c></r>", "unresolved reference (\"&e;\") at pos 6"},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>a &e;</r>", "unresolved reference (\"&e;\")"},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>",
         "unresolved reference (\"&e;\")"},
        {"<r><c a=\"x&#0;\"/></r>", "unresolved reference (\"&#0;\") at pos 10"},
        {"<r><c a=\"&#xD800;\">t</c></r>", "unresolved reference (\"&#xD800;\")"},
        {"<r>&#x110000;</r>", "unresolved reference (\"&#x110000;\")"},
        {"<r>&#99999999999999999999;</r>", "unresolved reference (\"&#99999999999999999999;\")"},
        {"<r>&#12a;</r>", "unresolved reference (\"&#12a;\")"},
        {"<r><c a=\"1\" b=\"&nbsp;\"/></r>", "unresolved reference (\"&nbsp;\")"},
        {"<r>&amp;&lt;&#65;&#x1F600; Tom & Jerry; &amp &#a b;</r>", ""},
        {"<r a=\"&quot;&apos;&gt;\"><![CDATA[&e;]]></r>", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TRecordedDocument d;
        d.Doc.RefuseUnresolvedReferences = true;
        d.Doc.LoadFromText(c.text);
        EXPECT_EQ(d.Doc.Refusal().isEmpty(), *c.refusal == 0) << d.Doc.Refusal().constData();
        EXPECT_TRUE(d.Doc.Refusal().startsWith(c.refusal)) << d.Doc.Refusal().constData();
        // Without the setting the reference reads as written, and nothing is refused.
        TXmlTree lenient;
        lenient.LoadFromText(c.text);
        EXPECT_TRUE(lenient.Refusal().isEmpty()) << lenient.Refusal().constData();
    }
}

// Broken documents as the import loads them. Each must be refused, and the refusal must say
// where, so that the file can be mended; the place is where the message's position stands.
TEST(TxdXmlHostileInput, BrokenDocumentsAreRefusedWithTheirLineAndColumn)
{
    const struct
    {
        const char *label;
        QByteArray text;
        const char *refusal, *place;
    } cases[] = {
        // No root element: there is nothing to read, which is not an empty table.
        {"only a declaration", "<?xml version=\"1.0\"?>\n",
         "document ends before its root element at pos 22", "(line 2, column 1)"},
        {"declaration, document type and comments",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<!-- c -->",
         "document ends before its root element at pos 45", "(line 3, column 11)"},
        {"only a comment", "<!-- nothing -->", "document ends before its root element",
         "(line 1, column 17)"},
        {"only white space", "  \n\t \n ", "document ends before its root element at pos 7",
         "(line 3, column 2)"},
        {"only an instruction", "<?pi x?>\n", "document ends before its root element",
         "(line 2, column 1)"},
        // The declaration.
        {"declaration's ?> broken", "<?xml version=\"1.0\"? >\n<r/>", "illegal end tag",
         "(line 1, column 22)"},
        {"declaration's ?> missing", "<?xml version=\"1.0\"\n<r/>", "illegal",
         "(line 2, column 1)"},
        {"declaration's > missing", "<?xml version=\"1.0\"?\n<r/>", "illegal end tag",
         "(line 2, column 1)"},
        {"declaration without version", "<?xml encoding=\"UTF-8\"?><r/>",
         "illegal declaration", "(line 1, column 7)"},
        {"declaration with a broken version", "<?xml version=\"one\"?><r/>",
         "illegal declaration", "(line 1, column 7)"},
        {"declaration with an empty encoding", "<?xml version=\"1.0\" encoding=\"\"?><r/>",
         "illegal declaration", "(line 1, column 21)"},
        {"declaration with a broken encoding", "<?xml version=\"1.0\" encoding=\"UTF 8\"?><r/>",
         "illegal declaration", "(line 1, column 21)"},
        {"declaration with a broken standalone",
         "<?xml version=\"1.0\" standalone=\"maybe\"?><r/>", "illegal declaration",
         "(line 1, column 21)"},
        {"declaration with an unknown part", "<?xml version=\"1.0\" lang=\"en\"?><r/>",
         "illegal declaration", "(line 1, column 21)"},
        {"declaration parts out of order",
         "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><r/>",
         "illegal declaration", "(line 1, column 38)"},
        // Start and end tags.
        {"empty-element tag without >", "<r><a/<b/></r>", "illegal end tag", "(line 1, column 8)"},
        {"start tag without > before the next tag", "<r><a<b/></r>", "illegal element name",
         "(line 1, column 5)"},
        {"start tag with a quote in its name", "<r><a\"b\"/></r>", "illegal element name",
         "(line 1, column 5)"},
        {"element without a name", "<r><>x</></r>", "illegal element name", "(line 1, column 5)"},
        {"element whose name is cut by white space", "<r>< a=\"1\"/></r>",
         "illegal element name", "(line 1, column 5)"},
        {"end tag without >", "<r><a>x</a\n<b/></r>", "begin and end tag mismatch",
         "(line 2, column 5)"},
        {"end tag cut", "<r>x</r", "stream terminated prematurely", "(line 1, column 8)"},
        {"stray end tag", "<r/></r>", "unsupported tag", "(line 1, column 7)"},
        // Attributes.
        {"attribute without value", "<r a/>", "illegal attribute name", "(line 1, column 4)"},
        {"attribute with = but no value", "<r a=/>", "attribute value without quotes",
         "(line 1, column 7)"},
        {"attribute without quotes", "<r a=1>x</r>", "attribute value without quotes",
         "(line 1, column 7)"},
        {"attribute without closing quote", "<r a=\"1>x</r>", "stream terminated prematurely",
         "(line 1, column 14)"},
        {"attribute without name", "<r =\"1\"/>", "illegal attribute name", "(line 1, column 4)"},
        {"attributes without white space between", "<r a=\"1\"b=\"2\"/>",
         "white space missing before attribute", "(line 1, column 9)"},
        {"< in an attribute value", "<r a=\"x<y\"/>", "illegal \"<\" in attribute value",
         "(line 1, column 8)"},
        // References to what is no character.
        {"reference to a control character", "<r>&#1;</r>", "unresolved reference",
         "(line 1, column 4)"},
        {"reference to U+FFFE", "<r a=\"&#xFFFE;\"/>", "unresolved reference",
         "(line 1, column 7)"},
        // Instructions, comments, CDATA sections and document types.
        {"instruction without target", "<?" "?><r/>", "instruction without target",
         "(line 1, column 3)"},
        {"instruction with white space for target", "<? pi?><r/>", "instruction without target",
         "(line 1, column 3)"},
        {"instruction cut after the root", "<r/><?pi x", "stream terminated prematurely",
         "(line 1, column 11)"},
        {"comment cut before the root", "<!-- c -><r/>", "stream terminated prematurely",
         "(line 1, column 14)"},
        {"comment opener broken", "<!- c --><r/>", "illegal tag", "(line 1, column 5)"},
        {"CDATA section before the root", "<![CDATA[x]]><r/>", "misplaced tag (\"CData\")",
         "(line 1, column 10)"},
        {"CDATA section after the root", "<r/><![CDATA[x]]>", "misplaced tag (\"CData\")",
         "(line 1, column 14)"},
        {"CDATA section cut", "<r><![CDATA[x</r>", "stream terminated prematurely",
         "(line 1, column 18)"},
        {"document type after the root", "<r/><!DOCTYPE r>", "misplaced tag (\"DocType\")",
         "(line 1, column 14)"},
        {"second document type", "<!DOCTYPE r><!DOCTYPE r><r/>", "misplaced tag (\"DocType\")",
         "(line 1, column 22)"},
        {"document type without name", "<!DOCTYPE><r/>", "document type without name",
         "(line 1, column 11)"},
        {"document type literal without quotes", "<!DOCTYPE r SYSTEM r.dtd><r/>",
         "quote char expected", "(line 1, column 21)"},
        {"document type subset not closed", "<!DOCTYPE r [<!ELEMENT r ANY>\n<r/>", "illegal tag",
         "(line 2, column 2)"},
        {"document type cut", "<!DOCTYPE r", "stream terminated prematurely",
         "(line 1, column 12)"},
        {"markup declaration outside a document type", "<!ELEMENT r ANY><r/>",
         "misplaced tag (\"DtdElement\")", "(line 1, column 10)"},
        // Lines and columns counted over text the parser has already let go of.
        {"far along one long line",
         "<r>" + QByteArray("<a/>").repeated(1000) + "<b =\"1\"/></r>", "illegal attribute name",
         "(line 1, column 4007)"},
        {"after many lines", "<r>\n" + QByteArray("<a/>\n").repeated(1000) + "<b =\"1\"/></r>",
         "illegal attribute name", "(line 1002, column 4)"},
        // Content outside the root.
        {"text after the root", "<r/>x", "text after the root element", "(line 1, column 5)"},
        {"second element after the root", "<r/>\n<r/>", "element after the root element",
         "(line 2, column 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TXmlTree doc;
        doc.StopOnRefusal = true;
        doc.RefuseUnresolvedReferences = true;
        try {
            doc.LoadFromText(c.text);
        } catch (const Exception &error) {
            ADD_FAILURE() << "raised " << error.Message().toStdString();
            continue;
        }
        const QByteArray &refusal = doc.Refusal();
        EXPECT_TRUE(refusal.startsWith(c.refusal)) << refusal.constData();
        EXPECT_TRUE(refusal.endsWith(c.place)) << refusal.constData();
    }
    // A declaration of the document type that is cut short raises, and says where too, by its
    // line and stream position.
    TXmlTree cut;
    try {
        cut.LoadFromText("<!DOCTYPE r [\n<!ELEMENT r (a)");
        ADD_FAILURE() << "read";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("at line 2 (streampos 29)")))
            << error.Message().toStdString();
    }
}

// A document whose tree takes more than its memory limit stops there, refused and marked as
// such, also when the document asked not to stop at refusals; within the limit, or without
// one, it is read whole. The limit counts the nodes and the texts.
TEST(TxdXmlHostileInput, ATreeOverItsMemoryLimitIsRefused)
{
    QByteArray text = "<r>";
    for (int i = 0; i < 20000; ++i)
        text += "<e a=\"" + QByteArray::number(i) + "\">v" + QByteArray::number(i) + "</e>";
    text += "</r>";
    const struct
    {
        const char *label;
        int64_t limit;
        bool stopOnRefusal, exceeded;
    } cases[] = {{"no limit", 0, true, false},
                 {"within", 16 << 20, true, false},
                 {"over", 1 << 20, true, true},
                 {"over, not stopping at refusals", 1 << 20, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TXmlTree doc;
        doc.StopOnRefusal = c.stopOnRefusal;
        doc.MaxMemory = c.limit;
        doc.LoadFromText(text);
        EXPECT_EQ(doc.MemoryExceeded(), c.exceeded);
        EXPECT_EQ(doc.Refusal().startsWith("document needs more than "), c.exceeded)
            << doc.Refusal().constData();
        const int children = doc.GetRoot()->GetContainerCount();
        if (c.exceeded) {
            EXPECT_LT(children, 20000);
            EXPECT_LE(doc.HeldBytes(), c.limit + (1 << 20)); // one more block at most
        } else {
            EXPECT_EQ(children, 20000);
        }
    }
}
