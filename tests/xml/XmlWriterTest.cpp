/*
 * Checks the bytes a document is saved as: layout, closing tags, encodings, progress reports and
 * files. The tests load or build a tree, set output options on the document, save it and compare
 * the result with literal text, converted text or golden files. The options are applied at saving,
 * so one loaded document can be saved in several forms in turn.
 */
#include "XmlTestSupport.h"

#include "common/src/xml/xdStreams.h"

#include <QFile>
#include <vector>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Compares with a golden file; XML_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const QByteArray &actual, const char *name)
{
    const QString path = QStringLiteral(XML_TEST_DATA_DIR "/") + QString::fromUtf8(name);
    // Only the presence of the variable counts, so even a value of 0 rewrites the file. Nothing is
    // compared in such a run.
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
        // Both forms are saved indented for the comparison. The indented one must not gain a
        // second layer of white space from the blanks it was read with.
        TXmlTree again;
        again.LoadFromText(text);
        again.OutputFormat = 1;
        again.LineBreakStyle = 0;
        EXPECT_EQ(again.SaveToText(), indented);
    }
}

// Style 2 shortens every empty element, style 1 writes out both tags, and style 0 keeps the form
// each element had in the source, which the tree therefore has to remember from loading.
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
    // Encode adds no byte order mark for an encoding with a named byte order, so the expected mark
    // is put in front by hand.
    EXPECT_EQ(utf16.DataString(), QByteArray("\xFF\xFE") + Encode(QStringLiteral("<r>€ 𠀋</r>"), "UTF-16LE"));

    TXmlTree again;
    // The text has no XML declaration, so the encoding has to be found from the bytes themselves.
    again.LoadFromText(utf16.DataString());
    EXPECT_EQ(again.GetRoot()->GetValueWide(), QStringLiteral("€ 𠀋"));

    doc.EncodingKind = seUTF16BE;
    TxdStringStream big;
    doc.SaveToStream(big);
    EXPECT_EQ(big.DataString(), QByteArray("\xFE\xFF") + Encode(QStringLiteral("<r>€ 𠀋</r>"), "UTF-16BE"));

    // A character the code page cannot hold is written as "?" and said so; without a
    // converter for the code page, that is every character beyond ASCII. Code page 0 is the
    // system's own, UTF-8.
    const struct
    {
        int codePage;
        QByteArray expected;
        bool substituted;
    } codePages[] = {
        {28591, "<r>\xE9 ? ? x</r>", true},
        {10001, "<r>? ? ? x</r>", true},
        {0, "<r>é € 𠀋 x</r>", false},
        {65001, "<r>é € 𠀋 x</r>", false},
    };
    for (const auto &c : codePages) {
        SCOPED_TRACE(c.codePage);
        // A new recorder for each case keeps a warning from one code page from counting for the
        // next.
        TRecordedDocument ansi;
        ansi.Doc.LoadFromText("<r>é € 𠀋 x</r>");
        ansi.Doc.EncodingKind = seAnsi;
        ansi.Doc.CodePage = c.codePage;
        TxdStringStream out;
        ansi.Doc.SaveToStream(out);
        // In code page 28591 é is the single byte E9, while € and 𠀋 become one "?" each, although
        // they take three and four bytes in UTF-8.
        EXPECT_EQ(out.DataString(), c.expected);
        EXPECT_EQ(ansi.Has(dlWarn, "default char used for codepage substitution"), c.substituted);
    }

    TRecordedDocument ansi;
    ansi.Doc.LoadFromText("<r>x</r>");
    ansi.Doc.EncodingKind = seUTF32LE;
    TxdStringStream none;
    ansi.Doc.SaveToStream(none);
    // An unsupported encoding does not throw: nothing is written, not even a byte order mark, and
    // the failure is reported as a message.
    EXPECT_EQ(none.DataString(), "");
    EXPECT_TRUE(ansi.Has(dlFail, "unsupported encoding (utf-32)"));
}

// Saving reports 0 first and the size of the whole saved text last, also when the end of the
// text is still held by the writer and when the text is converted.
TEST(TxdXmlWriter, ProgressEndsWithTheSizeOfTheSavedText)
{
    const struct
    {
        const char *label;
        QByteArray text;
        TxdEncodingKind kind;
    } cases[] = {
        {"shorter than a chunk", "<r>x</r>", seUTF8},
        {"many chunks", "<r>" + QByteArray("<a b=\"1\">text</a>").repeated(100) + "</r>", seUTF8},
        {"UTF-16", "<r>" + QByteArray("<a>€</a>").repeated(50) + "</r>", seUTF16LE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TXmlTree doc;
        doc.LoadFromText(c.text);
        doc.EncodingKind = c.kind;
        std::vector<int64_t> progress;
        // Attached after loading, so that only positions reported while saving are recorded.
        doc.OnProgress = [&](TXmlTree *, int64_t position) { progress.push_back(position); };
        TxdStringStream out;
        doc.SaveToStream(out);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), 0);
        // The position counts bytes as saved, not as held in UTF-8. The UTF-16 case has 407
        // characters, which make 814 bytes and 816 with the byte order mark.
        EXPECT_EQ(progress.back(), out.Size());
        EXPECT_GT(out.Size(), 0);
    }
}

TEST(TxdXmlWriter, FilesAndRequiredRoot)
{
    const QString path = QStringLiteral("/tmp/tolvane-xml-writer-test.xml");
    TXmlTree doc;
    doc.NewDocument();
    doc.GetRoot()->SetName("root");
    // The child does not exist yet, so setting its value also creates it.
    doc.GetRoot()->SetChildValue("x", "1");
    doc.SaveToFile(path);
    TXmlTree loaded;
    loaded.LoadFromFile(path);
    // The loaded tree no longer needs the file once loading has returned.
    QFile::remove(path);
    EXPECT_EQ(loaded.SaveToText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><x>1</x></root>");

    TXmlTree empty(nullptr, true, false);
    // With this set, a document without a root element is refused with an exception instead of
    // being saved as empty text.
    empty.RequireRoot = true;
    TxdStringStream out;
    EXPECT_THROW(empty.SaveToStream(out), Exception);
    // A file that cannot be created also throws, so the caller learns that nothing was saved.
    EXPECT_THROW(doc.SaveToFile("/nonexistent-folder/x.xml"), Exception);
}
