/*
 * Checks filter expressions, field and record constraints, and the wildcard matching used for text
 * comparisons. Each filter case compiles its text on a fresh record set, applies it and compares
 * the IDs that stay visible. Constraints are compiled from text in the same way but run against a
 * single record buffer that the test creates and frees itself. The matcher is also called
 * directly, without a record set.
 */
#include "TestRecordSet.h"

#include "data/memory/UCondition.h"
#include "platform/UException.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// ID, Name, Code, X (one null), Flag, Day
std::unique_ptr<TTestRecordSet> People()
{
    // The rows are chosen to tell close cases apart: names that differ only in case, values
    // containing *, _ and a backslash as ordinary characters, an empty Code in row 4 and a null
    // one in row 6.
    auto data = std::make_unique<TTestRecordSet>(
        std::vector<TColumn>{{"ID", dtInt32}, {"Name", dtString, 20}, {"Code", dtString, 10},
                             {"X", dtFloat}, {"Flag", dtBoolean}, {"Day", dtDate},
                             {"Full Name", dtExtString, 30}},
        std::vector<std::vector<Variant>>{
            {Variant(1), Variant(QByteArray("Anna")), Variant(QByteArray("A_1")), Variant(0.0),
             Variant(true), Variant::FromDateTime(EncodeDate(2024, 1, 1)), Variant(QByteArray("Anna Ek"))},
            {Variant(2), Variant(QByteArray("abc")), Variant(QByteArray("AB1")), Variant(1.0),
             Variant(false), Variant::FromDateTime(EncodeDate(2024, 2, 1)), Variant(QByteArray("x"))},
            {Variant(3), Variant(QByteArray("ABC")), Variant(QByteArray("A\\B")), Variant(2.0),
             Variant(true), Variant::FromDateTime(EncodeDate(2024, 3, 1)), Variant(QByteArray(""))},
            {Variant(4), Variant(QByteArray("Bo")), Variant(QByteArray("")), Variant(3.0),
             Variant(false), Variant(), Variant()},
            {Variant(5), Variant(QByteArray("A*")), Variant(QByteArray("Z")), Variant(4.0),
             Variant(true), Variant(), Variant()},
            {Variant(6), Variant(QByteArray("it's")), Variant(), Variant(), Variant(), Variant(),
             Variant()}});
    data->Open();
    return data;
}

} // namespace

TEST(TFilter, Grammar)
{
    // Plain = takes %, * and _ as wildcards unless noPartial is set, while LIKE keeps them even
    // then. A backslash makes _ literal, so 'A\_1' finds only row 1 and 'A_1' also finds AB1. An
    // empty string counts as null, which is why Code IS NULL gives 4 and 6. A null X matches
    // neither BETWEEN nor NOT BETWEEN. Entries of another type in an IN list, such as 'a' for ID,
    // match nothing and raise no error.
    const struct { const char *filter; const char *ids; bool noPartial = false;
                   bool caseInsensitive = false; } cases[] = {
        {"   ", "1 2 3 4 5 6"},
        {"Name = 'A%'", "1 3 5"},
        {"Name = 'A%'", "", true},
        {"Name LIKE 'A%'", "1 3 5", true},
        {"Name = 'A*'", "1 3 5"},
        {"Name = 'A*'", "5", true},
        {"Code = 'A\\_1'", "1"},
        {"Code = 'A_1'", "1 2"},
        {"Code LIKE 'A\\B'", "3"},
        {"X BETWEEN 1 AND 3", "2 3 4"},
        {"X NOT BETWEEN 1 AND 3", "1 5"},
        {"ID IN (1, 2.5, 'a', 4)", "1 4"},
        {"ID NOT IN (1)", "2 3 4 5 6"},
        {"X > NULL", ""},
        {"X IS NULL", "6"},
        {"Code IS NULL", "4 6"},
        {"X IS NOT NULL", "1 2 3 4 5"},
        {"Name = 'abc'", "2"},
        {"Name = 'abc'", "2 3", false, true},
        {"UPPER(Name) = 'ABC'", "2 3"},
        {"LOWER(Name) = 'abc'", "2 3"},
        {"LOWER(Name) = 'abc'", "", false, true},
        {"Name = 'it''s'", "6"},
        {"Flag = TRUE AND NOT (ID > 3)", "1 3"},
        {"Flag = FALSE OR ID = 6", "2 4 6"},
        {"Day >= '2024-02-01'", "2 3"},
        {"X >= -1.5 and x < +2", "1 2"},
        {"[Full Name] = 'Anna Ek'", "1"},
        {"ID <> 2 AND ID <= 3", "1 3"},
        {"TRUE", "1 2 3 4 5 6"},
        {"FALSE", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        auto data = People();
        // Both switches are set before the text, so they are in force when the expression is
        // compiled and when it is applied.
        data->FilterNoPartialCompare = c.noPartial;
        data->FilterCaseInsensitive = c.caseInsensitive;
        data->SetFilterText(QString::fromUtf8(c.filter));
        // Setting the text compiles it; this call tests the records again, so the IDs are read
        // only afterwards.
        data->FilterUpdated();
        QStringList ids;
        for (const QString &id : data->Column("ID"))
            ids << id;
        EXPECT_EQ(ids.join(u' '), QString::fromUtf8(c.ids));
        // The record count has to follow the filter, not the six stored rows.
        EXPECT_EQ(data->GetRecordCount(), ids.size());
    }
}

TEST(TFilter, ErrorsLeaveNoExpression)
{
    // An unknown field is reported by name, and the other errors share one message. BETWEEN takes
    // constants as bounds, so a field there is refused, as are an empty IN list and UPPER applied
    // to a number.
    const struct { const char *filter; const char *message; } cases[] = {
        {"Missing = 1", "Field Missing not found"},
        {"ID = ", "Illegal filter expression"},
        {"ID = 1 2", "Illegal filter expression"},
        {"(ID = 1", "Illegal filter expression"},
        {"ID IN ()", "Illegal filter expression"},
        {"ID BETWEEN 1 AND Name", "Illegal filter expression"},
        {"UPPER(1) = 'A'", "Illegal filter expression"},
        {"ID IS 5", "Illegal filter expression"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        auto data = People();
        try {
            // Compiling happens here, so a bad text raises at once and not when records are
            // tested.
            data->SetFilterText(QString::fromUtf8(c.filter));
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        // After a failure no half-built tree may remain, or later filtering would work with it.
        EXPECT_EQ(data->Filter()->Expression(), nullptr);
    }
}

TEST(TConstraint, FieldAndRecordConstraints)
{
    auto data = People();
    TFieldDesc *x = data->FieldByName(QStringLiteral("X"));
    // VALUE stands for the field's own value. The condition names no other field, so it can be
    // tested as soon as X is written.
    TFieldConstraint positive(data.get(), true, x, QStringLiteral("X must be positive"),
                              QStringLiteral("VALUE > 0"));
    EXPECT_FALSE(positive.Complex());
    x->CustomConstraint = &positive;
    // Only ID is given, as 9, which the later comparisons of X with ID depend on.
    void *record = data->MakeRecord({Variant(9)});
    const double five = 5, minusOne = -1;
    // PutField takes the address of the native value, here a double.
    EXPECT_NO_THROW(data->PutField(x, record, false, false, &five));
    try {
        data->PutField(x, record, false, false, &minusOne);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("X must be positive"));
    }
    // The check comes before the store, so the refused -1 leaves the earlier 5 in place.
    EXPECT_EQ(data->GetFieldAsVariant(x, record).AsDouble(), 5); // unchanged
    x->CustomConstraint = nullptr;

    // Naming another field makes it complex: it is not tested when X alone is written.
    TFieldConstraint complex(data.get(), true, x, QStringLiteral("bad"),
                             QStringLiteral("X > ID"));
    EXPECT_TRUE(complex.Complex());
    x->CustomConstraint = &complex;
    // With X at -1 and ID at 9 the condition is false, yet the write goes through.
    EXPECT_NO_THROW(data->PutField(x, record, false, false, &minusOne));
    // The field keeps only a pointer to a local constraint. The record set outlives that
    // constraint, so the pointer is cleared here.
    x->CustomConstraint = nullptr;

    // Unlike the field constraints above, this one is handed over to the list, which then owns it.
    data->RecordConstraints().Add(std::make_unique<TConstraint>(
        data.get(), true, QStringLiteral("X above ID"), QStringLiteral("X > ID")));
    // X is -1 from the write above and ID is 9, so X > ID fails. Storing 100 makes it hold.
    EXPECT_THROW(data->CheckConstraints(record, data->RecordConstraints()), Exception);
    data->PutFieldAsVariant(x, record, Variant(100.0));
    EXPECT_NO_THROW(data->CheckConstraints(record, data->RecordConstraints()));
    try {
        // The constructor compiles the condition, so the error comes from there and no object is
        // created.
        TConstraint broken(data.get(), true, QString(), QStringLiteral("X >"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal constraint expression"));
    }
    // Values that complex fields hold outside the buffer are released first, while the buffer
    // still leads to them.
    data->FreeComplexFields(record, true);
    data->FreeRecBuf(record);
}

TEST(MatchLikePattern, Wildcards)
{
    // A pattern has to cover the whole text, so "a_" does not match "abc", and letter case counts.
    // A backslash takes the special meaning from _ but is an ordinary character before a letter
    // such as c. With noPartial a * matches only itself. The final case has many % signs and a
    // text that cannot match: a matcher that tried every split would need an enormous number of
    // steps there.
    const struct { const char *text, *pattern; bool match; bool noPartial = false; } cases[] = {
        {"abc", "a%", true}, {"abc", "%c", true}, {"abc", "a_c", true}, {"abc", "a_", false},
        {"a_c", "a\\_c", true}, {"abc", "a\\_c", false}, {"a\\c", "a\\c", true},
        {"", "%", true}, {"", "_", false}, {"abc", "ABC", false}, {"aXbXc", "a%b%c", true},
        {"a*", "a*", true, true}, {"ab", "a*", false, true}, {"ab", "a*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "%a%a%a%a%a%a%a%a%c", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(MatchLikePattern(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern),
                                   c.noPartial),
                  c.match);
    }
}
