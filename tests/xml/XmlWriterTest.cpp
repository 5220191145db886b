#include "XmlTestSupport.h"

#include "common/src/xml/xdStreams.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Compares with a golden file; XML_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const QByteArray &actual, const char *name)
{
    const QString path = QStringLiteral(XML_TEST_DATA_DIR "/") + QString::fromUtf8(name);
    if (qEnvironmentVariableIsSet("XML_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(actual);
        return;
    }
    EXPECT_EQ(actual, ReadDataFile(name)) << name;
}

} // namespace

TEST(TxdXmlWriter, CompactAndIndentedRoundTrips)
{
    TXmlTree doc;
    doc.LoadFromText(ReadDataFile("roundtrip.xml"));
    const QByteArray compact = doc.SaveToText();
    ExpectGolden(compact, "roundtrip-compact.golden");
    doc.OutputFormat = 1;
    doc.LineBreakStyle = 0;
    const QByteArray indented = doc.SaveToText();
    ExpectGolden(indented, "roundtrip-indented.golden");

    // Reading what was written gives the same document again.
    for (const QByteArray &text : {compact, indented}) {
        TXmlTree again;
        again.LoadFromText(text);
        again.OutputFormat = 1;
        again.LineBreakStyle = 0;
        EXPECT_EQ(again.SaveToText(), indented);
    }
}

TEST(TxdXmlWriter, ClosingStyles)
{
    const QByteArray text = "<r><a></a><b/></r>";
    const struct
    {
        int style;
        const char *expected;
    } cases[] = {
        {2, "<r><a/><b/></r>"},
        {0, "<r><a></a><b/></r>"},
        {1, "<r><a></a><b></b></r>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        TXmlTree doc;
        doc.LoadFromText(text);
        doc.ClosingStyle = c.style;
        EXPECT_EQ(doc.SaveToText(), c.expected);
    }
}

TEST(TxdXmlWriter, EncodingsOfSavedDocuments)
{
    TXmlTree doc;
    doc.LoadFromText("<r>€ 𠀋</r>");
    doc.EncodingKind = seUTF16LE;
    TxdStringStream utf16;
    doc.SaveToStream(utf16);
    EXPECT_EQ(utf16.DataString(), QByteArray("\xFF\xFE") + Encode(QStringLiteral("<r>€ 𠀋</r>"), "UTF-16LE"));

    TXmlTree again;
    again.LoadFromText(utf16.DataString());
    EXPECT_EQ(again.GetRoot()->GetValueWide(), QStringLiteral("€ 𠀋"));

    doc.EncodingKind = seUTF16BE;
    TxdStringStream big;
    doc.SaveToStream(big);
    EXPECT_EQ(big.DataString(), QByteArray("\xFE\xFF") + Encode(QStringLiteral("<r>€ 𠀋</r>"), "UTF-16BE"));

    TRecordedDocument ansi;
    ansi.Doc.LoadFromText("<r>é € 𠀋</r>");
    ansi.Doc.EncodingKind = seAnsi;
    ansi.Doc.CodePage = 28591;
    TxdStringStream latin;
    ansi.Doc.SaveToStream(latin);
    EXPECT_EQ(latin.DataString(), "<r>\xE9 ? ?</r>");
    EXPECT_TRUE(ansi.Has(dlWarn, "default char used for codepage substitution"));

    ansi.Doc.EncodingKind = seUTF32LE;
    TxdStringStream none;
    ansi.Doc.SaveToStream(none);
    EXPECT_EQ(none.DataString(), "");
    EXPECT_TRUE(ansi.Has(dlFail, "unsupported encoding (utf-32)"));
}

TEST(TxdXmlWriter, FilesAndRequiredRoot)
{
    const QString path = QStringLiteral("/tmp/tolvane-xml-writer-test.xml");
    TXmlTree doc;
    doc.NewDocument();
    doc.GetRoot()->SetName("root");
    doc.GetRoot()->SetChildValue("x", "1");
    doc.SaveToFile(path);
    TXmlTree loaded;
    loaded.LoadFromFile(path);
    QFile::remove(path);
    EXPECT_EQ(loaded.SaveToText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><x>1</x></root>");

    TXmlTree empty(nullptr, true, false);
    empty.RequireRoot = true;
    TxdStringStream out;
    EXPECT_THROW(empty.SaveToStream(out), Exception);
    EXPECT_THROW(doc.SaveToFile("/nonexistent-folder/x.xml"), Exception);
}
