// Texts of several megabytes are kept in a file instead of memory: every way of reading them
// must give what the same text kept in memory gives.
#include "common/src/xml/XmlTree.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A text a little over the spill length, of the unit repeated, so that multi-byte characters
// and line feeds fall across the pieces it is converted in.
QByteArray Long(const QByteArray &unit)
{
    QByteArray text;
    while (size_t(text.size()) <= TxdStringTable::SpillLength)
        text += unit;
    return text;
}

class TxdSpilledTexts : public testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = qgetenv("TMPDIR");
        qputenv("TMPDIR", XML_TEST_SPILL_DIR);
    }
    void TearDown() override { qputenv("TMPDIR", FSaved); }

    QByteArray FSaved;
};

} // namespace

TEST_F(TxdSpilledTexts, ReadAsTheSameTextInMemory)
{
    const QByteArray letters = Long("abcdefghij");
    const QByteArray wide = Long("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 "); // a é € 😀
    const QByteArray lines = Long("line\n");
    const struct
    {
        const char *name;
        QByteArray xml;
        QString value; // of the record's attribute "v", else of the record
    } cases[] = {
        {"attribute", "<r><rec v=\"" + letters + "\"/></r>", QString::fromUtf8(letters)},
        {"characters across pieces", "<r><rec v=\"" + wide + "\"/></r>", QString::fromUtf8(wide)},
        // A leading byte order mark goes, as it goes from a text kept in memory.
        {"byte order mark", "<r><rec>\xEF\xBB\xBF" + letters + "</rec></r>",
         QString::fromUtf8("\xEF\xBB\xBF" + letters)},
        {"attribute with a reference", "<r><rec v=\"&amp;" + letters + "\"/></r>",
         u'&' + QString::fromUtf8(letters)},
        {"text trimmed, line feeds as CR LF", "<r><rec>  \n" + lines + "  </rec></r>",
         QString::fromUtf8(lines.trimmed()).replace(u"\n"_qs, u"\r\n"_qs)},
        {"text with a reference", "<r><rec>&lt;" + letters + "</rec></r>",
         u'<' + QString::fromUtf8(letters)},
        {"CDATA keeps its &", "<r><rec><![CDATA[&amp;" + letters + "]]></rec></r>",
         u"&amp;"_qs + QString::fromUtf8(letters)},
        {"blank text", "<r><rec>" + QByteArray(int(TxdStringTable::SpillLength), ' ') + "</rec></r>",
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlTree doc;
        doc.LoadFromText(c.xml);
        ASSERT_TRUE(doc.Refusal().isEmpty()) << doc.Refusal().constData();
        const auto *rec = static_cast<const TxdContainerNode *>(doc.GetRoot()->GetContainers(0));
        // The reader's way: attributes where they are, the element's value.
        QString read = rec->GetValueWide();
        rec->ForEachAttributeText([&](const TxdAttributeText &attribute) { read = rec->ValueWide(attribute); });
        EXPECT_EQ(read, c.value);
        // The nodes' way, which reads the text back whole.
        const TXmlNode *valued = rec->GetAttributeCount() ? rec->GetAttributes(0) : rec;
        EXPECT_EQ(QString::fromUtf8(valued->GetValue()), c.value);
        // Saved, the document is the text it was read from.
        TXmlTree again;
        again.LoadFromText(doc.SaveToText());
        EXPECT_EQ(again.SaveToText(), doc.SaveToText());
    }
}

TEST_F(TxdSpilledTexts, KeptOutOfMemoryOnceAndStillCounted)
{
    const QByteArray value = Long("0123456789");
    TXmlTree doc;
    doc.LoadFromText("<r><a v=\"" + value + "\"/><b v=\"" + value + "\"/></r>");
    std::vector<int> ids;
    for (const TXmlNode *n = doc.GetRoot()->GetContainers(0); n; n = n->Next())
        static_cast<const TxdContainerNode *>(n)->ForEachAttributeText(
            [&](const TxdAttributeText &attribute) { ids.push_back(attribute.StoredId); });
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]) << "an equal text has its id";
    QString wide;
    EXPECT_TRUE(doc.StringTable().GetSpilledWide(ids[0], false, false, true, wide));
    EXPECT_EQ(wide, QString::fromUtf8(value));
    // A spilled text counts among the bytes held, so the memory limit of a parse still sees it:
    // reading it makes a copy of that size.
    EXPECT_GT(doc.HeldBytes(), value.size());
    TXmlTree limited;
    limited.MaxMemory = value.size() / 2;
    limited.LoadFromText("<r><a v=\"" + value + "\"/><b/></r>");
    EXPECT_TRUE(limited.MemoryExceeded());
}
