/*
 * Checks what starting the data layer sets up: the lexeme lists of the three lexers, the order of
 * its units, the refresh iterations of record lists and the formats used by the converters. The
 * layer's state is global, so the tests depend on the order of InitializeDataLayer and
 * FinalizeDataLayer calls, and those that need a fresh start finalise first. Tables asked for
 * after finalisation are built again on demand. The helpers turn a list or a parser's output into
 * plain containers that can be compared whole.
 */
#include "data/memory/UDlStartup.h"

#include "data/memory/UCondition.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UDlParser.h"
#include "data/memory/UMemData.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>
#include <map>

using namespace tolvane;

namespace {

using TEntries = std::map<QString, int>;

// A map ignores order and folds equal keys into one, so a duplicate in the list would vanish here.
// The caller compares the counts for that reason.
TEntries Entries(const TLexemList &list)
{
    TEntries entries;
    for (qsizetype i = 0; i < list.Count(); ++i)
        entries[list.GetKey(i)] = list.GetValue(i);
    return entries;
}

TEntries Expected(std::initializer_list<std::pair<const char *, int>> entries)
{
    TEntries expected;
    for (const auto &[key, code] : entries)
        expected[QString::fromLatin1(key)] = code;
    return expected;
}

// Takes a temporary parser and reads it to its end, keeping the codes and dropping the texts.
QList<int> Codes(TParser &&parser)
{
    QList<int> codes;
    QString token;
    // The end of the text is code 0, which stops the loop.
    while (const int code = parser.GetNext(token))
        codes << code;
    return codes;
}

} // namespace

TEST(DataLayerStartup, LexemeListsHoldTheirCodes)
{
    // The codes are the characters' places in this string, counted from 1: "!" is 1, "*" is 10,
    // "=" is 19 and the backquote is 28. Moving or inserting a character would shift all codes
    // after it.
    TEntries commonSymbols;
    int code = 1;
    for (const char c : QByteArray("!\"#$%&'()*+,-./:;<=>?@[\\]^_`"))
        commonSymbols[QString(QChar(c))] = code++;
    const struct
    {
        const char *name;
        // Held by reference, so the lists themselves are examined and not copies of them.
        const TLexemList &list;
        TEntries expected;
    } lists[] = {
        {"common symbols", BaseSymbolLexems(), commonSymbols},
        {"common keywords", BaseKeywordLexems(), Expected({{"AND", 29}, {"NOT", 30}, {"OR", 31}})},
        {"SQL symbols", SqlSymbolLexems(),
         Expected({{"*", 10}, {",", 12}, {".", 14}, {"/", 15}, {":", 16}, {";", 17}, {"=", 19},
                   {"(", 8}, {")", 9}, {"@", 22}, {"?", 21}})},
        {"SQL keywords", SqlKeywordLexems(),
         Expected({{"ALL", 100},       {"AND", 101},       {"AS", 102},        {"BEGIN", 103},
                   {"BY", 104},        {"CASE", 105},      {"COMMIT", 106},    {"DELETE", 108},
                   {"DESC", 109},      {"DISTINCT", 110},  {"ELSE", 111},      {"END", 112},
                   {"EXECUTE", 113},   {"FETCH", 114},     {"FOR", 115},       {"FROM", 116},
                   {"FULL", 117},      {"GROUP", 118},     {"HAVING", 119},    {"INNER", 120},
                   {"INSERT", 121},    {"INTO", 123},      {"IS", 124},        {"JOIN", 125},
                   {"LEFT", 126},      {"LIMIT", 127},     {"LOCK", 128},      {"MINUS", 129},
                   {"NOT", 130},       {"OFFSET", 131},    {"ON", 132},        {"OR", 134},
                   {"ORDER", 135},     {"OUTER", 137},     {"RELEASE", 142},   {"RETURNING", 143},
                   {"RIGHT", 144},     {"ROLLBACK", 145},  {"SAVEPOINT", 146}, {"SELECT", 147},
                   {"SET", 148},       {"THEN", 149},      {"TO", 150},        {"TRANSACTION", 151},
                   {"UNION", 152},     {"UPDATE", 153},    {"WHEN", 154},      {"WHERE", 155},
                   {"WITH", 156},      {"VALUES", 157}})},
        {"filter symbols", FilterSymbolLexems(),
         Expected({{"=", 1}, {">", 2}, {"<", 3}, {">=", 4}, {"<=", 5}, {"<>", 6}, {"(", 7},
                   {")", 8}, {"-", 9}, {"+", 10}, {"[", 11}, {"]", 12}})},
        {"filter keywords", FilterKeywordLexems(),
         Expected({{"AND", 13}, {"FALSE", 14}, {"IS", 15}, {"LIKE", 16}, {"NOT", 17}, {"NULL", 18},
                   {"OR", 19}, {"TRUE", 20}, {"IN", 21}, {"LOWER", 22}, {"UPPER", 23},
                   {"BETWEEN", 24}})},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        // Checked apart from the contents, because the map comparison below would pass for an
        // unsorted list too.
        EXPECT_TRUE(l.list.Sorted());
        EXPECT_EQ(l.list.Count(), qsizetype(l.expected.size())); // no duplicates
        EXPECT_EQ(Entries(l.list), l.expected);
    }
    // The clause list keeps the order of the clauses in a statement.
    EXPECT_EQ(SqlClauses(), (TClauseList{155, 118, 119, 152, 122, 129, 135}));
}

TEST(DataLayerStartup, EachLexerFindsItsOwnCodes)
{
    // One text goes through all three lexers, since the same word or sign has a different code in
    // each. "=" is 19 in the common and the SQL list but 1 in the filter list, and "+" is 11, a
    // bare lxSymbol and 10. A mixed-up list would show at once.
    const struct
    {
        const char *text;
        QList<int> common, sql, filter;
    } cases[] = {
        // "values" stands after "WITH" in the list and is still found, in any case.
        {"values VALUES", {lcIdent, lcIdent}, {157, 157}, {lcIdent, lcIdent}},
        // 122 is a clause code without a word.
        {"into is", {lcIdent, lcIdent}, {123, 124}, {lcIdent, 15}},
        {"+ - < > [ ]", {11, 13, 18, 20, 23, 25},
         {lxSymbol, lxSymbol, lxSymbol, lxSymbol, lxSymbol, lxSymbol}, {10, 9, 3, 2, 11, 12}},
        {"= not AND", {19, 30, 29}, {19, 130, 101}, {1, 17, 13}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(Codes(TParser(text)), c.common);
        EXPECT_EQ(Codes(TSQLParser(text)), c.sql);
        EXPECT_EQ(Codes(TBoolParser(text)), c.filter);
    }
}

TEST(DataLayerStartup, RunsOnceInUnitOrderAndStartsAgainAfterFinalisation)
{
    QStringList names;
    for (const TDlUnit &unit : DataLayerUnits())
        names << QString::fromLatin1(unit.Name);
    // The order is part of the check: the names are joined as the units are listed.
    EXPECT_EQ(names.join(u' '), QStringLiteral("DlTypes CLRClasses DlParser MTSCall MemUtils "
                                                "MemData DlDataTypeMap DlEncryption "
                                                "DlServerEnumerator"));

    InitializeDataLayer();
    // Takes a refresh iteration now. Each new list takes the next number, which makes the counter
    // visible from outside.
    const TMemData before;
    {
        // A second start-up, of the layer or of one unit, resets nothing.
        InitializeDataLayer();
        MemDataInitialization();
        DlParserInitialization();
        const TMemData after;
        // Exactly one more than before: had one of the repeated start-ups reset the counter, the
        // number would not follow on.
        EXPECT_EQ(after.GetRefreshIteration(), before.GetRefreshIteration() + 1);
    }

    // Sets a hook so that its removal by the finalisation can be seen below.
    StartWaitHook() = [] {};
    FinalizeDataLayer();
    // Finalising a layer that is already finalised must do no harm.
    FinalizeDataLayer();
    // The tables come back on first use.
    const QString with = QStringLiteral("with");
    // No start-up is called before this; asking for the list is enough to fill it, and the
    // lower-case word is found as 156.
    EXPECT_EQ(SqlKeywordLexems().FindLexem(with.constData(), with.size()), 156);
    EXPECT_EQ(StartWaitHook(), nullptr);
    EXPECT_EQ(Codes(TBoolParser(QStringLiteral("a <> b"))), (QList<int>{lcIdent, 6, lcIdent}));
    // Lists of the new start-up never take an iteration a list made before it holds: its
    // bookmarks would find their records.
    const TMemData first, second;
    // The list in the inner block took the number after that of the first one, so the new numbers
    // must lie beyond both.
    EXPECT_GT(first.GetRefreshIteration(), before.GetRefreshIteration() + 1);
    EXPECT_EQ(second.GetRefreshIteration(), first.GetRefreshIteration() + 1);
}

// A record list made before the layer starts must not share a refresh iteration with a later
// filling: a bookmark of the one would pass as valid in the other.
TEST(DataLayerStartup, AStartUpAfterARecordListNeverGivesItsIterationAgain)
{
    // Makes the next record list come before the start-up, whatever tests ran earlier.
    FinalizeDataLayer();
    TMemData early;
    const int iteration = early.GetRefreshIteration();
    InitializeDataLayer();
    const TMemData later;
    // Filling the early list again gives it a fresh iteration, which must come after the later
    // list's and not repeat it.
    early.InitData();
    EXPECT_GT(later.GetRefreshIteration(), iteration);
    EXPECT_GT(early.GetRefreshIteration(), later.GetRefreshIteration());
}

TEST(DataLayerStartup, ConvertersKeepTheFormatsOfTheStartUp)
{
    FinalizeDataLayer();
    // A copy, not a reference: it has to keep these values while the override below changes the
    // formats in force.
    const TFormatSettings atStartUp = FormatSettings();
    InitializeDataLayer();
    {
        // Replaces the formats until the end of this block. The converters must go on using those
        // taken at the start-up.
        TFormatSettingsOverride german(TFormatSettings::FromLocaleName(QStringLiteral("de_DE")));
        EXPECT_EQ(ConverterFormatSettings().DecimalSeparator, atStartUp.DecimalSeparator);
        EXPECT_EQ(ConverterFormatSettings().DateSeparator, atStartUp.DateSeparator);
        EXPECT_EQ(ConverterFormatSettings().ShortDateFormat, atStartUp.ShortDateFormat);
        // The next start-up takes the formats in force then.
        FinalizeDataLayer();
        // This first use after the finalisation takes the formats afresh, and now they are the
        // German ones, with a decimal comma and dots in dates.
        EXPECT_EQ(ConverterFormatSettings().DecimalSeparator, QChar(u','));
        EXPECT_EQ(ConverterFormatSettings().DateSeparator, QChar(u'.'));
        // Drops the German formats before the block ends. Otherwise they would stay with the
        // converters, and the check after the block and later tests would see a decimal comma.
        FinalizeDataLayer();
    }
    EXPECT_EQ(ConverterFormatSettings().DecimalSeparator, atStartUp.DecimalSeparator);
}
