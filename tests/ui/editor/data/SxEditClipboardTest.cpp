/*
 * Runs the clipboard functions against an in-memory fake that holds formats by name. Writing
 * offers only the wide format, while reading prefers wide text and falls back to 8-bit text
 * decoded by the locale entry. The clipboard is one global pointer, so the fixture installs the
 * fake and takes it out again around each test.
 */
#include "ui/editor/data/SxEditClipboard.h"

#include "SxEditTestClipboard.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using test::TFakeClipboard;

class TSxEditClipboardTest : public testing::Test
{
protected:
    // The global pointer refers to a member of the fixture, so TearDown must clear it before the
    // member is destroyed.
    void SetUp() override { SetSxClipboard(&FClipboard); }
    void TearDown() override { SetSxClipboard(nullptr); }
    TFakeClipboard FClipboard;
};

} // namespace

TEST_F(TSxEditClipboardTest, PutsOnlyWideTextAndNeverTheEmptyText)
{
    SetClipboardText(QString());
    EXPECT_EQ(FClipboard.Writes, 0);
    // Leftover 8-bit text must vanish with the write, since the format list afterwards holds the
    // wide entry alone.
    FClipboard.Content[SxCfText] = "old";
    SetClipboardText(QStringLiteral("grüß\ndich"));
    EXPECT_EQ(FClipboard.Writes, 1);
    EXPECT_EQ(FClipboard.Formats(), QStringList{SxCfUnicodeText});
    EXPECT_EQ(FClipboard.Data(SxCfUnicodeText), QByteArray("gr\xc3\xbc\xc3\x9f\ndich"));
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), u"grüß\ndich");
}

TEST_F(TSxEditClipboardTest, ReadsWideTextFirstThen8BitTextInTheLocaleCodePage)
{
    const struct
    {
        // A null pointer leaves that format off the clipboard.
        const char *wide, *eightBit, *locale;
        const char16_t *expected;
    } cases[] = {
        {"wide\xc3\xbc", "8bit", "x.1252", u"wideü"},
        {"up to\0zero", nullptr, nullptr, u"up to"},
        {nullptr, "gr\xfc\xdf", "de_DE.28591", u"grüß"},
        {nullptr, "gr\xc3\xbc\xc3\x9f", nullptr, u"grüß"}, // no locale: the program's UTF-8
        {nullptr, nullptr, "de_DE.1252", u""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expected).toStdString());
        FClipboard.Content.clear();
        // The explicit length 10 keeps the embedded zero and the text after it, where -1 would
        // stop at the zero.
        if (c.wide)
            FClipboard.Content[SxCfUnicodeText] = QByteArray(c.wide, c.wide[0] == 'u' ? 10 : -1);
        if (c.eightBit)
            FClipboard.Content[SxCfText] = c.eightBit;
        if (c.locale)
            FClipboard.Content[SxCfLocale] = c.locale;
        // A locale entry alone does not count as text.
        EXPECT_EQ(ClipboardHasText(), c.wide || c.eightBit);
        EXPECT_EQ(GetClipboardText(), QString::fromUtf16(c.expected));
    }
}

TEST(SxEditClipboard, WithoutAClipboardNothingIsReadOrWritten)
{
    ASSERT_EQ(SxClipboard(), nullptr);
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), QString());
    SetClipboardText(QStringLiteral("dropped"));
}
