/*
 * Checks which date format is proposed for a column from a few sample rows. The table matcher
 * first looks up the column's type by name and proposes formats for date types only, the file
 * matcher goes by the sample alone, and the base matcher proposes nothing. An empty answer means
 * that there is no proposal.
 */
#include "core/read/UDateFormatMatcher.h"

#include "core/read/UDB2DateFormatParser.h"
#include "core/read/UTableStruct.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TDateFormatMatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TDB2DateFormatParser::KeepClass();
        FTable.SetDBType(QStringLiteral("DB2"));
    }

    TFormatSettingsOverride FLocale{TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"))};
    TTableStruct FTable;
    // One row serves all tests: the column index passed to a matcher selects the kind of value it
    // sees.
    const TSampleRows FRows = {
        {"Smith", "2020-06-05 13:45:10", "43831", "202006", "2020-06-05T13:45:10Z", "tomorrow"},
    };
};

} // namespace

TEST_F(TDateFormatMatcherTest, TableColumnsOfDateTypesGetAProposal)
{
    FTable.FieldTypes().Add(QStringLiteral("NAME"), ftString);
    FTable.FieldTypes().Add(QStringLiteral("STAMP"), ftTimeStamp);
    const TTableDateFormatMatcher matcher(FTable);

    // The lower-case name finds the field added as "NAME", and its string type rules out a
    // proposal.
    EXPECT_EQ(matcher.MatchColumnFormat(QStringLiteral("name"), 0, FRows), QString());
    EXPECT_EQ(matcher.MatchColumnFormat(QStringLiteral("stamp"), 1, FRows),
              QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    // A serial in a table column resolves to its spreadsheet format.
    EXPECT_EQ(matcher.MatchColumnFormat(QStringLiteral("stamp"), 2, FRows), QStringLiteral("EXCEL DATE"));
    // A column the table does not have is an error, not an empty proposal.
    EXPECT_THROW(matcher.MatchColumnFormat(QStringLiteral("other"), 0, FRows), ETableStructError);
    EXPECT_EQ(matcher.GetDateFormats(), FTable.DateFormatParser().FormatCatalogue());
}

TEST_F(TDateFormatMatcherTest, FileColumnsOfSerialsAndUnknownFormatsStayUnchanged)
{
    const TFileDateFormatMatcher matcher(FTable);
    // Columns 2 and 3 do fit a format, as a serial and as yyyymm, yet get no proposal here;
    // columns 0 and 5 fit none at all.
    const struct { int column; const char *expected; } cases[] = {
        {0, ""},
        {1, "YYYY-MM-DD HH24:MI:SS"},
        {2, ""}, // Excel serial
        {3, ""}, // yyyymm
        {4, "YYYY-MM-DDTHH24:MI:SSZ"},
        {5, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(matcher.MatchColumnFormat(QStringLiteral("any"), c.column, FRows),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(TDateFormatMatcherTest, BaseMatcherOffersNothing)
{
    const TDateFormatMatcher matcher;
    // Column 1 holds a plain timestamp, so the empty answer shows that the sample is not
    // consulted.
    EXPECT_EQ(matcher.MatchColumnFormat(QStringLiteral("any"), 1, FRows), QString());
    EXPECT_TRUE(matcher.GetDateFormats().isEmpty());
}
