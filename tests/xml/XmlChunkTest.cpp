// Every construct of a document read through a stream that hands out only a few bytes per
// read: whatever the place where a chunk ends, the tree and the messages are the same.
#include "XmlTestSupport.h"

#include "common/src/xml/xdStreams.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A memory stream whose reads return at most a few bytes, as a pipe or a slow disk may.
class TTrickleStream : public TxdStringStream
{
public:
    TTrickleStream(const QByteArray &text, int step) : TxdStringStream(text), FStep(step) {}
    int64_t Read(void *buffer, int64_t count) override
    {
        return TxdStringStream::Read(buffer, std::min<int64_t>(count, FStep));
    }

private:
    int FStep;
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
