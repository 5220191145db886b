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
