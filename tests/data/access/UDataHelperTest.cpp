/*
 * Copies the same source records into a target twice, once through a Variant and once directly,
 * and requires equal results. The fixture keeps the source, and its Copied method takes the copy
 * step as a function, so the two runs differ in nothing else. Each run reopens the source, builds
 * a fresh target and returns its contents as rows of text. The test repeats this with trimming off
 * and on.
 */
#include "data/access/provider/UDataHelper.h"

#include "tests/data/memory/TestRecordSet.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Every text kind a provider fetches, and a number, each copied into a short and a long text
// field: the direct copy must leave what the Variant way leaves.
struct TCopyFixture
{
    // Each row must hold five values in the order of these fields: four texts and a number.
    explicit TCopyFixture(std::vector<std::vector<Variant>> rows)
        : Source({{"w", dtWideString, 20}, {"xw", dtExtWideString, 20}, {"s", dtString, 20},
                  {"xs", dtExtString, 20}, {"n", dtInt32}},
                 std::move(rows))
    {
    }

    // The copy of every source row, field by field, through copy(target, field, source, from).
    template<class TCopy>
    std::vector<std::vector<QString>> Copied(TCopy copy)
    {
        // Every source field has two neighbouring target fields, one of 8 and one of 40
        // characters, so each value meets both a tight and a roomy target.
        TTestRecordSet target({{"w8", dtString, 8}, {"w40", dtString, 40}, {"xw8", dtString, 8},
                               {"xw40", dtString, 40}, {"s8", dtString, 8}, {"s40", dtString, 40},
                               {"xs8", dtString, 8}, {"xs40", dtString, 40}, {"n8", dtString, 8},
                               {"n40", dtString, 40}});
        target.Open();
        // Reopening puts the source back to its start, so a second call reads the same records
        // again.
        Source.Close();
        Source.Open();
        Source.SetToBegin();
        TDataHelper from(Source);
        TDataHelper to(target);
        while (from.NextRecord()) {
            to.NewRecord();
            // Fields count from 1. Source field 3 goes to target fields 5 and 6, the short one
            // first.
            for (int field = 1; field <= 5; ++field) {
                copy(to, field * 2 - 1, from, field);
                copy(to, field * 2, from, field);
            }
            to.AppendRecord();
        }
        // Column returns the values of one field, so they are regrouped by record: rows[r][c] is
        // record r and target field c + 1.
        std::vector<std::vector<QString>> rows(size_t(target.GetRecordCount()));
        for (const auto &field : target.Fields()) {
            const std::vector<QString> column = target.Column(field->Name.toUtf8().constData());
            for (size_t row = 0; row < column.size() && row < rows.size(); ++row)
                rows[row].push_back(column[row]);
        }
        return rows;
    }

    TTestRecordSet Source;
};

} // namespace

TEST(TDataHelper, CopyFieldValueLeavesWhatTheVariantWayLeaves)
{
    const QString pair = QString::fromUtf16(u"a\U0001D11Ebcdef"); // a surrogate pair at the cut
    // The texts sit around the limit of 8: "exactly8" just fills it and "longer than eight" passes
    // it. The accented ones take more bytes in UTF-8 than they have characters, and the lone
    // surrogate has no valid UTF-8 form.
    const QString texts[] = {
        QStringLiteral("T00001"), QString(), QStringLiteral("exactly8"),
        QStringLiteral("longer than eight"), QString::fromUtf8("caf\xC3\xA9 na\xC3\xAFve"),
        QString::fromUtf8("abcdef\xC3\xA9z"), pair, QStringLiteral("  spaced  "),
        QString(QChar(0xD800)) + QStringLiteral("lone")};
    for (const bool trim : {false, true}) {
        std::vector<std::vector<Variant>> rows;
        for (const QString &text : texts)
            rows.push_back({Variant(text), Variant(text), Variant(text), Variant(text),
                            Variant(int(text.size()))});
        // The null record comes last, which is why back() finds it below.
        rows.push_back({Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
                        Variant::Null()});
        TCopyFixture fixture(rows);
        fixture.Source.SetTrimVarChar(trim);
        SCOPED_TRACE(trim ? "trimmed" : "as fetched");
        const auto viaVariant =
            fixture.Copied([](TDataHelper &to, int field, TDataHelper &from, int fromField) {
                to.SetFieldValue(field, from.GetFieldValue(fromField));
            });
        const auto direct =
            fixture.Copied([](TDataHelper &to, int field, TDataHelper &from, int fromField) {
                to.CopyFieldValue(field, from, fromField);
            });
        // Nine texts and the null record make ten rows.
        ASSERT_EQ(viaVariant.size(), std::size(texts) + 1);
        EXPECT_EQ(direct, viaVariant);
        // Equality alone would also hold if both ways failed alike, so a few results are fixed.
        // Row 3 is "longer than eight": whole in the field of 40, cut to its first eight
        // characters in the field of 8.
        EXPECT_EQ(direct[3][1], QStringLiteral("longer than eight"));
        EXPECT_EQ(direct[3][0], QStringLiteral("longer t"));
        EXPECT_EQ(direct.back()[0], QStringLiteral("null"));
    }
}
