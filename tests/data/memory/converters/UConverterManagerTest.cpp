/*
 * Pins down the lookup table of converters and the manager that fills it. The dictionary tests
 * work on small tables of their own and cover capacity, hashing, growth and the errors raised; the
 * manager tests look up pairs of source and destination codes and inspect the functions registered
 * for them. Those tests share one constant manager, and the test that tries to add a pair builds
 * its own. The wording of the status messages is checked too.
 */
#include "data/memory/converters/UConverterManager.h"

#include "data/memory/UFieldDesc.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(TConverterDictionary, CapacityRequestsRoundUpAndKeepAQuarterFree)
{
    // The capacity is the smallest power of two that leaves a quarter free at the requested count:
    // 3 is exactly three quarters of 4, while 4 already needs 8. The threshold is a separate
    // figure, half the capacity in each row, so a request for 5 gives 8 slots and a threshold of
    // 4. A request for 0 allocates nothing.
    const struct { int requested, capacity, threshold; } cases[] = {
        {256, 512, 256}, {1024, 2048, 1024}, {3, 4, 2}, {4, 8, 4}, {5, 8, 4}, {0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested);
        TOnDemandConverterDictionary dictionary(c.requested);
        EXPECT_EQ(dictionary.Capacity(), c.capacity);
        EXPECT_EQ(dictionary.GrowThreshold(), c.threshold);
    }
}

TEST(TConverterDictionary, CapacityOutOfBoundsRaises)
{
    EXPECT_THROW(TOnDemandConverterDictionary(-1), EDataTypeMappingError);
    TOnDemandConverterDictionary dictionary;
    // Three entries go in so that the request for 2 below falls under the count. Shrinking that
    // far would lose entries, so it must raise.
    for (std::uint16_t code = 1; code <= 3; ++code)
        dictionary.Add(std::make_unique<TOnDemandConverter>(TOnDemandConverter{code, code}), code,
                       code);
    try {
        dictionary.RequestCapacity(2);
        // Reaching this line means that no exception came.
        FAIL() << "a capacity below the count was taken";
    } catch (const EDataTypeMappingError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List capacity out of bounds"));
    }
}

TEST(TConverterDictionary, HashOfThePairs)
{
    // The formula below would give 0 + 1 = 1 for the pair of zeros. 43 is expected, so a zero
    // result is a case of its own in the hash.
    EXPECT_EQ(TOnDemandConverterDictionary::StoredHash(0, 0), 43u);
    // (1 xor 2) xor (2 shl 3) xor (1 shl 6) xor (2 shl 9) xor (1 shl 12), plus one
    EXPECT_EQ(TOnDemandConverterDictionary::StoredHash(1, 2),
              ((1u ^ 2u) ^ (2u << 3) ^ (1u << 6) ^ (2u << 9) ^ (1u << 12)) + 1);
}

TEST(TConverterDictionary, GrowsFromEmptyAndFindsEveryPairAfterRehashing)
{
    TOnDemandConverterDictionary dictionary;
    // The codes are passed twice, inside the converter and as the key the dictionary hashes. The
    // two must agree, because the predicate given to Find below compares the codes in the
    // converter.
    auto add = [&](std::uint16_t a, std::uint16_t b) {
        dictionary.Add(std::make_unique<TOnDemandConverter>(TOnDemandConverter{a, b}), a, b);
    };
    add(1, 2);
    EXPECT_EQ(dictionary.Capacity(), 4);
    for (std::uint16_t b = 3; b < 40; ++b)
        add(1, b);
    EXPECT_EQ(dictionary.Count(), 38);
    // 37 more pairs make 38. That is above 32, half of 64, so the table has doubled to 128; its
    // threshold of 64 is not reached.
    EXPECT_EQ(dictionary.Capacity(), 128);
    // Entries move when the table grows, so pairs added at a small capacity are looked up again at
    // the final one. The loop starts at 2 to include the very first pair.
    for (std::uint16_t b = 2; b < 40; ++b) {
        const TOnDemandConverter *found =
            dictionary.Find(1, b, [&](const TOnDemandConverter &c) {
                return c.SourceDataType == 1 && c.DestDataType == b;
            });
        ASSERT_NE(found, nullptr) << b;
        EXPECT_EQ(found->DestDataType, b);
    }
    // Clear also gives up the slots. The next Add has to allocate from nothing, as the first one
    // did.
    dictionary.Clear();
    EXPECT_EQ(dictionary.Capacity(), 0);
    add(1, 2);
    EXPECT_EQ(dictionary.Capacity(), 4);
}

class TConverterManagerTest : public ::testing::Test
{
protected:
    // The manager is built on first use and then shared by the tests of the fixture. It is const,
    // so no test can register a pair that another one would see.
    static const TConverterManager &Manager()
    {
        static const TConverterManager manager;
        return manager;
    }
};

TEST_F(TConverterManagerTest, RegistersEveryPairOfTheTableInTwoThousandSlots)
{
    EXPECT_EQ(Manager().OnDemandConverters().Count(), 672);
    // 672 pairs exceed 512, the threshold of 1024 slots, but stay below the 1024 that belongs to
    // 2048.
    EXPECT_EQ(Manager().OnDemandConverters().Capacity(), 2048);
    // Destinations per source code, as the table of mappable pairs lists them.
    const struct { std::uint16_t source; int count; } counts[] = {
        {1, 29}, {4, 29}, {7, 22}, {18, 22}, {19, 23}, {20, 23}, {21, 11}, {22, 11}, {23, 12},
        {25, 12}, {26, 22}, {27, 30}, {29, 30}, {30, 30}, {31, 6}, {32, 6}, {33, 27}, {38, 7},
        {5, 0}, {6, 0}, {34, 0}, {39, 0}};
    for (const auto &c : counts) {
        SCOPED_TRACE(c.source);
        int found = 0;
        // The range reaches one code beyond 1 to 39 on either side, so a pair registered there by
        // mistake would spoil the count.
        for (std::uint16_t dest = 0; dest <= 40; ++dest)
            found += Manager().GetOnDemandConverter(c.source, dest) != nullptr;
        EXPECT_EQ(found, c.count);
    }
}

TEST_F(TConverterManagerTest, PairsAndTheirSizeCalculators)
{
    // Equal codes do not settle the matter: dtInt8 and dtGuid have no converter to themselves,
    // while dtString has one.
    EXPECT_EQ(Manager().GetOnDemandConverter(dtInt8, dtInt8), nullptr);
    EXPECT_EQ(Manager().GetOnDemandConverter(dtDate, dtTime), nullptr);
    EXPECT_EQ(Manager().GetOnDemandConverter(dtGuid, dtGuid), nullptr);
    ASSERT_NE(Manager().GetOnDemandConverter(dtString, dtString), nullptr);

    // Fed 10, the length follows the units of the destination: 10 wide characters are 20 bytes, 10
    // bytes are 5 wide characters, and a GUID text is 38 characters whatever the input. A result
    // of 0 differs from -1, as it means that a calculator exists and returned 0.
    const struct { std::uint16_t source, dest; int length, scale; } cases[] = {
        // -1 stands for "no calculator"; the calculators are fed 10.
        {dtString, dtWideString, 10, -1}, {dtWideString, dtBytes, 20, -1},
        {dtVarBytes, dtExtWideString, 5, -1}, {dtExtString, dtGuid, 38, -1},
        {dtGuid, dtBytes, 38, -1}, {dtInt32, dtFMTBCD, 0, 0}, {dtBytes, dtBCD, 0, 0},
        {dtBCD, dtFMTBCD, 10, 10}, {dtInt32, dtInt16, -1, -1}, {dtDate, dtString, -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.source).arg(c.dest).toStdString());
        const TOnDemandConverter *converter = Manager().GetOnDemandConverter(c.source, c.dest);
        ASSERT_NE(converter, nullptr);
        // Either calculator may be null, so it is tested before the call.
        EXPECT_EQ(converter->CalcLength ? converter->CalcLength(10) : -1, c.length);
        EXPECT_EQ(converter->CalcScale ? converter->CalcScale(10) : -1, c.scale);
    }
}

TEST_F(TConverterManagerTest, AddingARegisteredPairRaises)
{
    TConverterManager manager;
    try {
        // The constructor has already registered this pair. The null functions do not matter,
        // since the duplicate is refused.
        manager.AddOnDemandConverter(dtBoolean, dtInt8, nullptr, nullptr, nullptr, nullptr);
        FAIL() << "a pair was registered twice";
    } catch (const EDataTypeMappingError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List does not allow duplicates"));
    }
    // A newly built manager finds no fetch converter for these arguments and answers with null
    // instead of raising.
    EXPECT_EQ(manager.GetFetchConverter(1, -1, -1, dtString), nullptr);
}

// A registered pair holds two functions, one for each direction. What dtInt64 to dtInt16 uses to
// get data must be what dtInt16 to dtInt64 uses to put it, and the other way round.
TEST_F(TConverterManagerTest, ForwardAndBackwardAreTheTwoDirections)
{
    const TOnDemandConverter *there = Manager().GetOnDemandConverter(dtInt64, dtInt16);
    const TOnDemandConverter *back = Manager().GetOnDemandConverter(dtInt16, dtInt64);
    ASSERT_NE(there, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(there->GetDataConverter, back->PutDataConverter);
    EXPECT_EQ(there->PutDataConverter, back->GetDataConverter);
    // Currency and float must not share a converter, even for the same destination.
    EXPECT_NE(Manager().GetOnDemandConverter(dtCurrency, dtInt8)->GetDataConverter,
              Manager().GetOnDemandConverter(dtFloat, dtInt8)->GetDataConverter);
}

TEST(ConverterStatusMessage, NamesTheValue)
{
    // The value stands before or after the text depending on the status, and success gives an
    // empty message that leaves the value out.
    const struct { ConverterStatus status; const char *message; } cases[] = {
        {csSuccess, ""},
        {csBinaryTruncated, "Binary value is too long: v"},
        {csStringTruncated, "String value is too long: v"},
        {csFractionTruncated, "Fractional part was truncated: v"},
        {csInvalidScale, "v has invalid scale"},
        {csValueOutOfRange, "Value is out of range: v"},
        {csInvalidSQLTimeStampValue, "v is an invalid SQLTimeStamp value"},
        {csInvalidNumericValue, "v is an invalid numeric value"}};
    for (const auto &c : cases)
        EXPECT_EQ(ConverterStatusMessage(c.status, QStringLiteral("v")),
                  QString::fromLatin1(c.message));
}

} // namespace
} // namespace tolvane

namespace tolvane {
namespace {

TEST_F(TConverterManagerTest, EveryPairConvertsBothWays)
{
    // Gaps are collected instead of failing at the first one, so a single run names them together.
    // "a->b" marks a missing get function and "a<-b" a missing put function.
    QStringList missing;
    for (std::uint16_t source = 1; source <= 39; ++source)
        for (std::uint16_t dest = 1; dest <= 39; ++dest) {
            const TOnDemandConverter *converter = Manager().GetOnDemandConverter(source, dest);
            if (!converter)
                continue;
            if (!converter->GetDataConverter)
                missing << QStringLiteral("%1->%2").arg(source).arg(dest);
            if (!converter->PutDataConverter)
                missing << QStringLiteral("%1<-%2").arg(source).arg(dest);
        }
    EXPECT_EQ(missing.join(u' ').toStdString(), "");
}

} // namespace
} // namespace tolvane
