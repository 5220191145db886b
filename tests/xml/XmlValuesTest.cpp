/*
 * Checks that typed values survive the way into and out of a node's text: numbers, dates, colours,
 * binary data, wide strings, pens and brushes. The tests load a small document or build an
 * element, then read it through the typed readers or compare the written XML. Settings that change
 * the outcome lie on the document and are set before the load, write or read they affect. The time
 * zone is the exception: it is set through TTimeZoneScope, outside any document.
 */
#include "TimeZoneScope.h"
#include "XmlTestSupport.h"

#include "common/src/xml/xdStreams.h"

#include <QList>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

// The digits are significant digits, not decimals: 1234567 to 6 digits is 1234570, and 2/3 to 3
// digits is 0.667. Even in scientific mode a plain number is kept where it is short enough:
// 123456789 is filled up with zeros, while 1234567890, one digit longer, gets an exponent. On the
// small side 0.5 stays plain and 0.05 becomes 5E-2.
TEST(TXmlNodeValues, FloatTexts)
{
    const struct
    {
        double value;
        int digits;
        bool scientific;
        const char *expected;
    } cases[] = {
        {0, 6, true, "0"},          {1.5, 6, true, "1.5"},        {-2.25, 6, true, "-2.25"},
        {1234567890, 6, true, "1.23457E9"}, {123456789, 6, true, "123457000"},
        {1234567, 6, true, "1234570"}, {0.05, 6, true, "5E-2"},    {0.05, 6, false, "0.05"},
        {0.5, 6, true, "0.5"},      {100, 1, true, "100"},        {2.0 / 3.0, 3, true, "0.667"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatText(c.value, c.digits, c.scientific), c.expected);
    }
    // A digit count out of range is refused, not clamped: 10 is too many and 0 too few.
    EXPECT_THROW(FloatText(1, 10, true), Exception);
    EXPECT_THROW(FloatText(1, 0, true), Exception);
}

TEST(TXmlNodeValues, ValuesConvertWithFixedSettings)
{
    TXmlTree doc;
    // The forms a reader must accept whatever the system's locale: hexadecimal after a dollar
    // sign, a comma as decimal separator, and a boolean in capitals.
    doc.LoadFromText("<r><i>42</i><h>$1F</h><f>3,5</f><b>TRUE</b><d>2024-02-29T13:45:30.250Z</d>"
                     "<bad>x</bad></r>");
    TXmlNode *r = doc.GetRoot();
    EXPECT_EQ(r->ReadInteger("i"), 42);
    EXPECT_EQ(r->ReadInteger("h"), 31);
    EXPECT_DOUBLE_EQ(r->ReadFloat("f"), 3.5);
    EXPECT_TRUE(r->ReadBool("b"));
    // The given default covers both an unreadable text and a missing element. GetValueAsInteger
    // takes no default, so the same unreadable text throws there.
    EXPECT_EQ(r->ReadInteger("bad", 7), 7);
    EXPECT_EQ(r->ReadInteger("missing", 9), 9);
    EXPECT_THROW(r->FindChild("bad")->GetValueAsInteger(), Exception);
    // 2024-02-29 is day 45351 after 1899-12-30.
    EXPECT_NEAR(r->ReadDateTime("d"), 45351 + (13 * 3600 + 45 * 60 + 30.25) / 86400.0, 1e-9);

    TXmlNode *w = TXmlNode::Create<TxdElement>(&doc, "w");
    w->WriteInteger("n", 5);
    w->WriteDateTime("when", 45351.5);
    w->WriteColor("c", 0x00FF00);
    w->WriteFloat("x", 0.125);
    w->WriteAttributeBool("on", true);
    // From here on a value equal to its default is not written, so neither "skipped" nor "s" shows
    // up in the output below. What was written before stays.
    doc.WriteDefaults = false;
    w->WriteInteger("skipped", 3, 3);
    w->WriteAttributeString("s", "", "");
    // Child elements do not count as the element's own value.
    EXPECT_EQ(w->GetValue(), "");
    TxdStringStream out;
    w->WriteTo(out);
    EXPECT_EQ(out.DataString(), "<w on=\"true\"><n>5</n><when>2024-02-29T12:00:00Z</when>"
                                "<c>$0000FF00</c><x>0.125</x></w>");
    EXPECT_EQ(w->ReadColor("c"), 0xFF00);
}

// With the zone on, a date-time is written in local time with the zone's offset and read back
// as the same local time, also where the zone differs from the text's offset.
TEST(TXmlNodeValues, DateTimesWithTheirZoneReadBackInLocalTime)
{
    // Declared before the first Set, so that it outlives every zone change made in this test.
    const test::TTimeZoneScope zone;
    constexpr double Winter = 45351.5; // 2024-02-29 12:00
    constexpr double Summer = 45474.5; // 2024-07-01 12:00
    // In this POSIX notation the sign is reversed: CET-1 is one hour ahead of UTC, and 3:30 in the
    // table below is behind it. Summer time runs from the last Sunday of March to the last Sunday
    // of October, so Winter and Summer get different offsets.
    const char *const central = "CET-1CEST,M3.5.0,M10.5.0/3";
    const struct
    {
        const char *zone;
        double local;
        const char *written;
    } written[] = {
        {central, Winter, "2024-02-29T12:00:00+01:00"},
        {central, Summer, "2024-07-01T12:00:00+02:00"},
        {"<-0330>3:30", Winter, "2024-02-29T12:00:00-03:30"},
        {"UTC0", Winter, "2024-02-29T12:00:00+00:00"},
    };
    for (const auto &c : written) {
        SCOPED_TRACE(c.zone);
        test::TTimeZoneScope::Set(c.zone);
        TXmlTree doc;
        doc.DateWithZone = true;
        TXmlNode *r = doc.GetRoot();
        // The default of -1 is far from both dates, so the value counts as non-default here, and a
        // text that could not be read back would fail the comparison below.
        r->WriteAttributeDateTime("d", c.local, -1);
        EXPECT_EQ(r->GetAttributeValueByName("d"), c.written);
        EXPECT_NEAR(r->ReadAttributeDateTime("d", -1), c.local, 1e-9);
    }
    // Texts from elsewhere: the offset is read after the seconds and their fraction, and the
    // time is moved from it to the local zone.
    const struct
    {
        const char *text;
        double local;
    } read[] = {
        {"2024-02-29T12:00:00.000+01:00", Winter},
        {"2024-02-29T11:00:00Z", Winter},
        {"2024-02-29T06:00:00-05:00", Winter},
        {"2024-02-29T16:30:00+05:30", Winter},
        {"2024-07-01T10:00:00+00:00", Summer},
    };
    // All texts are read in one zone, whatever offset they carry. For example 06:00-05:00 is 11:00
    // UTC and so 12:00 in winter, while 10:00 UTC in July is 12:00 with the summer offset of two
    // hours.
    test::TTimeZoneScope::Set(central);
    for (const auto &c : read) {
        SCOPED_TRACE(c.text);
        TXmlTree doc;
        doc.DateWithZone = true;
        TXmlNode *r = doc.GetRoot();
        r->SetAttributeValueByName("d", c.text);
        EXPECT_NEAR(r->ReadAttributeDateTime("d", -1), c.local, 1e-9);
    }
}

TEST(TXmlNodeValues, BinaryValues)
{
    TXmlTree doc;
    doc.OutputFormat = 1;
    doc.LineBreakStyle = 0;
    TXmlNode *root = doc.GetRoot();
    root->SetName("r");
    TXmlNode *data = root->AddChild("data");
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes.append(char(i * 7));
    data->BufferWrite(bytes.constData(), int(bytes.size()));
    // In base64, 100 bytes take 34 groups of four characters, 136 in all: one line of 76 and one
    // of 60.
    const QByteArray text = data->GetValue();
    // Lines of 76 characters, each on a line of its own indented under the element.
    EXPECT_EQ(text.split('\n').size(), 2);
    EXPECT_EQ(text.split('\n')[0].size(), 76);
    EXPECT_TRUE(text.split('\n')[1].startsWith("\t") && !text.split('\n')[1].startsWith("\t\t"));
    // The length is that of the decoded bytes, so the break and the indent inside the value must
    // be skipped.
    EXPECT_EQ(data->BufferLength(), 100);
    QByteArray back(100, '\0');
    data->BufferRead(back.data(), 100);
    EXPECT_EQ(back, bytes);
    // Asking for one byte more than the value holds throws instead of filling the buffer in part.
    EXPECT_THROW(data->BufferRead(back.data(), 101), Exception);

    TXmlNode *hex = root->AddChild("hex");
    hex->SetValue("0aFF");
    char two[2];
    // The last argument, 1, reads the value as pairs of hexadecimal digits in either case.
    hex->BufferRead(two, 2, 1);
    EXPECT_EQ(QByteArray(two, 2), QByteArray("\x0A\xFF", 2));
    // Three characters are neither whole hexadecimal pairs nor a whole base64 group, so the read
    // as hexadecimal and the length in the default format both throw.
    hex->SetValue("abc");
    EXPECT_THROW(hex->BufferRead(two, 1, 1), Exception);
    EXPECT_THROW(hex->BufferLength(), Exception);
}

namespace {

// Every node below node, attributes and text nodes included, depth first.
void CollectNodes(const TXmlNode *node, std::vector<const TXmlNode *> &nodes)
{
    // The starting node goes in as well, ahead of its subnodes.
    nodes.push_back(node);
    for (const TXmlNode *sub = node->GetNodes(0); sub; sub = sub->Next())
        CollectNodes(sub, nodes);
}

} // namespace

// The wide value read straight from the document equals the decoded GetValue under every
// setting that changes values: references, CDATA, blanks around text, line breaks.
TEST(TXmlNodeValues, WideValuesEqualTheDecodedValues)
{
    const char *text =
        "<r a=\"plain\" b=\"x &amp; y\" c=\"\" d=\" blank \" e=\"&#233;t&#xE9;\">"
        "<p>plain</p><q>  padded \n text  </q><s>a &lt; b</s><t><![CDATA[ raw & <x> ]]></t>"
        "<u></u><v/><w>caf\xC3\xA9 \xE2\x82\xAC</w><x>line\none</x><y>  </y>"
        "<z>mixed<!-- note -->parts</z><m><n k=\"1\">deep</n></m></r>";
    for (const bool keepWhiteSpace : {false, true})
        for (const int lineBreakStyle : {0, 1})
            for (const bool rawLineBreaks : {false, true}) {
                SCOPED_TRACE(testing::Message() << keepWhiteSpace << lineBreakStyle
                                                << rawLineBreaks);
                // Each of the eight combinations loads the text anew, with its settings in place
                // before parsing.
                TXmlTree doc;
                doc.KeepWhiteSpace = keepWhiteSpace;
                doc.LineBreakStyle = lineBreakStyle;
                doc.RawLineBreaks = rawLineBreaks;
                doc.LoadFromText(text);
                std::vector<const TXmlNode *> nodes;
                CollectNodes(doc.GetRoot(), nodes);
                // Guards against a comparison that passes because hardly any nodes were collected.
                ASSERT_GT(nodes.size(), 25u);
                for (const TXmlNode *node : nodes)
                    EXPECT_EQ(node->GetValueWide(), QString::fromUtf8(node->GetValue()))
                        << node->GetName().toStdString();
            }
}

// A pen and a brush are stored as child elements; missing parts (or a missing child) read as
// a solid black pen of width 1 in copy mode and a solid white brush.
TEST(TXmlNodeValues, PensAndBrushesInChildElements)
{
    TXmlTree doc;
    doc.LoadFromText("<r><p><Color>$000000FF</Color><Width>3</Width></p><b><Style>2</Style></b>"
                     "<bad><Mode>x</Mode></bad></r>");
    const TXmlNode *r = doc.GetRoot();
    // The fields are colour, mode, style and width. The element gives only colour and width, so
    // mode 4 and style 0 are the defaults.
    EXPECT_EQ(r->ReadPen("p"), (TxdPen{0xFF, 4, 0, 3}));
    EXPECT_EQ(r->ReadPen("missing"), TxdPen());
    EXPECT_EQ(r->ReadPen("bad"), TxdPen()) << "an unreadable part keeps its default";
    EXPECT_EQ(r->ReadBrush("b"), (TxdBrush{0xFFFFFF, 2}));
    EXPECT_EQ(r->ReadBrush("missing"), (TxdBrush{0xFFFFFF, 0}));

    const struct { bool writeDefaults; const char *expected; } cases[] = {
        {true, "<w><p><Color>$00FF0000</Color><Mode>4</Mode><Style>1</Style><Width>1</Width></p>"
               "<b><Color>$00FFFFFF</Color><Style>0</Style></b></w>"},
        {false, "<w><p><Color>$00FF0000</Color><Style>1</Style></p><b/></w>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.writeDefaults);
        TXmlTree out;
        out.WriteDefaults = c.writeDefaults;
        TXmlNode *w = TXmlNode::Create<TxdElement>(&out, "w");
        // Only colour and style differ from the defaults, so without WriteDefaults mode and width
        // are left out. The default brush then shrinks to an empty element, which is still
        // written.
        const TxdPen pen{0xFF0000, 4, 1, 1};
        w->WritePen("p", pen);
        w->WriteBrush("b", TxdBrush());
        TxdStringStream text;
        w->WriteTo(text);
        EXPECT_EQ(text.DataString(), c.expected);
        // Reading fills in the parts left out, so both forms give back the same pen and brush.
        EXPECT_EQ(w->ReadPen("p"), pen);
        EXPECT_EQ(w->ReadBrush("b"), TxdBrush());
    }
}
