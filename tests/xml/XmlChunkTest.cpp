// Every construct of a document read through a stream that hands out only a few bytes per
// read: whatever the place where a chunk ends, the tree and the messages are the same.
#include "XmlTestSupport.h"

#include "common/src/xml/xdStreams.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A memory stream whose reads return at most a few bytes, as a pipe or a slow disk may; the
// first read may return another number of bytes than the others.
class TTrickleStream : public TxdStringStream
{
public:
    TTrickleStream(const QByteArray &text, int step, int firstStep = 0)
        : TxdStringStream(text), FStep(step), FFirstStep(firstStep)
    {
    }
    int64_t Read(void *buffer, int64_t count) override
    {
        const int step = FFirstStep > 0 ? std::exchange(FFirstStep, 0) : FStep;
        return TxdStringStream::Read(buffer, std::min<int64_t>(count, step));
    }

private:
    int FStep;
    int FFirstStep;
};

struct TLoad
{
    QByteArray Written;
    QByteArray Values;
    QByteArrayList Messages;
};

void CollectValues(const TXmlNode *node, QByteArray &out)
{
    out += node->GetElementTypeName() + ":" + node->GetName() + "=" + node->GetValue() + ";";
    for (int i = 0; const TXmlNode *child = node->GetNodes(i); ++i)
        CollectValues(child, out);
}

TLoad Load(const QByteArray &bytes, int step)
{
    TLoad result;
    TXmlTree doc;
    doc.OnDebugOut = [&](TxdObject *, TxdDebugLevel level, const QByteArray &text) {
        result.Messages << QByteArray(DebugLevelName(level)) + " " + text;
    };
    if (step == 0) {
        doc.LoadFromText(bytes);
    } else {
        TTrickleStream stream(bytes, step);
        doc.LoadFromStream(stream);
    }
    for (const TXmlNode *n = doc.Nodes().First(); n; n = n->Next())
        CollectValues(n, result.Values);
    result.Written = doc.SaveToText();
    return result;
}

} // namespace

TEST(TxdXmlParserChunks, EveryConstructSplitAnywhereReadsTheSame)
{
    const QByteArray body =
        "<!DOCTYPE r [<!ENTITY e \"v\"> <!ELEMENT r ANY>]>\r\n"
        "<!-- a comment -- with dashes --->\r\n"
        "<?pi target?>\r\n"
        "<r a=\"1 &amp; 2\" b='&#x20AC;'>\r\n"
        "  <c>Grüße &#228; &lt;&gt; 日本 𠀋</c>\r\n"
        "  <d><![CDATA[x]]]]><![CDATA[>y]]></d>\r\n"
        "  <e/><f></f>\r\r\n"
        "</r>\r\n";
    const struct
    {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"UTF-8 with mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + body},
        {"UTF-16LE", "\xFF\xFE" + Encode(QString::fromUtf8("<?xml version=\"1.0\"?>" + body), "UTF-16LE")},
        {"UTF-16BE", "\xFE\xFF" + Encode(QString::fromUtf8("<?xml version=\"1.0\"?>" + body), "UTF-16BE")},
        {"GB18030", Encode(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"GB18030\"?>" + body), "GB18030")},
        {"Shift_JIS", Encode(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + body).remove(QRegularExpression(QStringLiteral("[üß𠀋]"))), "SHIFT_JIS")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.bytes.isEmpty());
        const TLoad whole = Load(c.bytes, 0);
        EXPECT_FALSE(whole.Messages.join('\n').contains("fail")) << whole.Messages.join('\n').constData();
        for (int step : {1, 2, 3, 5, 7}) {
            SCOPED_TRACE(step);
            const TLoad split = Load(c.bytes, step);
            EXPECT_EQ(split.Values, whole.Values);
            EXPECT_EQ(split.Written, whole.Written);
            EXPECT_EQ(split.Messages, whole.Messages);
        }
    }
}

TEST(TxdXmlParserChunks, ADeclarationConvertsTheChunkItEndsInAgain)
{
    // The first read holds only the start of the declaration; the next chunk holds its end and
    // Latin-1 text after it, first read as UTF-8 and then converted again once the declaration
    // is known. Chunks are read straight into the parser's text, and line breaks change that
    // text, so the chunk's own bytes must be what is converted again.
    for (const char *lineBreak : {"\n", "\r\n"}) {
        SCOPED_TRACE(std::strlen(lineBreak));
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + lineBreak
                                 + "<r a=\"\xE9t\xE9\">" + lineBreak + "caf\xE9" + lineBreak + "</r>"
                                 + lineBreak;
        TXmlTree doc;
        QByteArrayList messages;
        doc.OnDebugOut = [&](TxdObject *, TxdDebugLevel level, const QByteArray &text) {
            messages << QByteArray(DebugLevelName(level)) + " " + text;
        };
        TTrickleStream stream(bytes, 4096, 5);
        doc.LoadFromStream(stream);
        EXPECT_TRUE(doc.Refusal().isEmpty()) << messages.join('\n').constData();
        const TXmlNode *root = doc.GetRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetValue(), "caf\xC3\xA9");
        EXPECT_EQ(root->GetAttributeValueByName("a"), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(doc.CodePage, 28591);
    }
}
