/*
 * Fixes how a Variant, a value carrying its own type code, is built, converted, indexed and
 * compared. Tables pair values with expected results, and CSettings or GermanSettings are passed
 * where separators or date order matter. A conversion gives a value, raises EVariantTypeCastError
 * when the source has no reading in the target type, or raises EVariantOverflowError when it has
 * one that does not fit. Comparison converts as well, so the text "1" equals the number 1, while
 * Null, arrays and object carriers follow rules of their own.
 */
#include "platform/UVariant.h"

#include <gtest/gtest.h>

#include "LocaleSettings.h"

#include <functional>

using namespace tolvane;

TEST(Variant, ConstructorsChooseTheTypeCode)
{
    // The C++ type of the argument picks the code, so short(1), 1 and 1u give three codes for one
    // number. Where that type cannot tell, a named factory does: FromDateTime(1) is a date, not an
    // integer. int64_t and qint64 are both listed because they can be distinct types, long and
    // long long, on one platform. Arrays combine varArray with the code of their elements.
    const struct { Variant value; TVarType type; } cases[] = {
        {Variant(), varEmpty},
        {Variant::Null(), varNull},
        {Variant(true), varBoolean},
        {Variant((signed char)-1), varShortInt},
        {Variant((unsigned char)1), varByte},
        {Variant(short(1)), varSmallint},
        {Variant((unsigned short)1), varWord},
        {Variant(1), varInteger},
        {Variant(1u), varLongWord},
        {Variant(int64_t(1)), varInt64},
        {Variant(qint64(1)), varInt64},
        {Variant(uint64_t(1)), varUInt64},
        {Variant(1.5f), varSingle},
        {Variant(1.5), varDouble},
        {Variant(Currency::FromScaled(1)), varCurrency},
        {Variant::FromDateTime(1), varDate},
        {Variant("abc"), varUString},
        {Variant(QStringLiteral("abc")), varUString},
        {Variant::FromOleStr(QStringLiteral("abc")), varOleStr},
        {Variant(QByteArray("abc")), varString},
        {Variant(TBcd()), varFMTBcd},
        {Variant(TSQLTimeStamp{}), varSQLTimeStamp},
        {Variant(TSQLTimeStampOffset{}), varSQLTimeStampOffset},
        {Variant::FromBytes(QByteArray(3, 'x')), varArray | varByte},
        {Variant::CreateArray(1, 2), varArray | varVariant},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(VarTypeAsText(c.type).toStdString());
        EXPECT_EQ(c.value.VarType(), c.type);
    }
    // Our own kinds do not take a code of the standard set.
    for (TVarType own : {varSQLTimeStamp, varSQLTimeStampOffset, varFMTBcd})
        for (TVarType standard : {varString, varUString, TVarType(0x0101)})
            EXPECT_NE(own, standard);
}

TEST(Variant, EmptyAndNullDiffer)
{
    // The empty variant converts to the neutral value of the type asked for and equals both 0 and
    // "". Null equals another Null, but not the empty variant, 0 or "".
    const Variant empty, null = Variant::Null();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(empty.AsInteger(), 0);
    EXPECT_EQ(empty.AsDouble(), 0);
    EXPECT_FALSE(empty.AsBoolean());
    EXPECT_EQ(empty.AsString(), QString());
    EXPECT_EQ(empty.AsDateTime(), 0);
    // VarToStr turns Null into an empty text, where AsString raises, as the next test shows.
    EXPECT_EQ(VarToStr(null), QString());
    EXPECT_TRUE(null == Variant::Null());
    EXPECT_TRUE(empty == Variant());
    EXPECT_FALSE(null == empty);
    EXPECT_FALSE(null == Variant(0));
    EXPECT_TRUE(empty == Variant(0));
    EXPECT_TRUE(empty == Variant(""));
    EXPECT_FALSE(null == Variant(""));
}

TEST(Variant, NullRaisesACastErrorNamingBothTypes)
{
    const Variant null = Variant::Null();
    // The results are dropped because only the exception matters. The target is the type name in
    // the message, which need not match the method: AsDateTime reports "Date" and AsString
    // "UnicodeString".
    const struct { std::function<void()> convert; const char *target; } cases[] = {
        {[&] { null.AsInteger(); }, "Integer"},
        {[&] { null.AsInt64(); }, "Int64"},
        {[&] { null.AsDouble(); }, "Double"},
        {[&] { null.AsBoolean(); }, "Boolean"},
        {[&] { null.AsString(); }, "UnicodeString"},
        {[&] { null.AsCurrency(); }, "Currency"},
        {[&] { null.AsDateTime(); }, "Date"},
        {[&] { null.AsBcd(); }, "FMTBcd"},
        {[&] { null.AsSQLTimeStamp(); }, "SQLTimeStamp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        try {
            c.convert();
            ADD_FAILURE() << "no error";
        } catch (const EVariantTypeCastError &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Cannot convert a Variant of type Null into type ")
                          + QLatin1String(c.target));
        }
    }
}

TEST(Variant, ConvertsToNumbersWithTheOriginalRules)
{
    // True converts to -1, not 1. Rounding goes to the nearest integer for every kind of source: "
    // 12.7 " gives 13, the date 1.75 gives 2, and the Currency -3.5 goes to the even -4. Currency
    // counts ten-thousandths, so FromScaled(25000) is 2.5.
    const struct { Variant value; int64_t integer; double real; bool boolean; } cases[] = {
        {Variant(true), -1, -1, true},
        {Variant(false), 0, 0, false},
        {Variant(42), 42, 42, true},
        {Variant(uint64_t(7)), 7, 7, true},
        {Variant(2.5), 2, 2.5, true},   // halves to even
        {Variant(3.5), 4, 3.5, true},
        {Variant(-2.5), -2, -2.5, true},
        {Variant(0.25f), 0, 0.25, true},
        {Variant(Currency::FromScaled(25000)), 2, 2.5, true},
        {Variant(Currency::FromScaled(-35000)), -4, -3.5, true},
        {Variant("12"), 12, 12, true},
        {Variant(" 12.7 "), 13, 12.7, true},
        {Variant(QByteArray("-3")), -3, -3, true},
        {Variant(StrToBcd(QStringLiteral("-12.5"), TFormatSettings())), -12, -12.5, true},
        {Variant(StrToBcd(QStringLiteral("0"), TFormatSettings())), 0, 0, false},
        {Variant::FromDateTime(1.75), 2, 1.75, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.AsString(CSettings()).toStdString());
        // Explicit settings keep texts such as "12.7" readable whatever decimal separator the
        // process uses.
        EXPECT_EQ(c.value.AsInt64(CSettings()), c.integer);
        EXPECT_DOUBLE_EQ(c.value.AsDouble(CSettings()), c.real);
        EXPECT_EQ(c.value.AsBoolean(CSettings()), c.boolean);
    }
}

TEST(Variant, TextsFollowTheDecimalSeparatorOfTheSettings)
{
    const Variant german("1,5"), plain("1.5");
    EXPECT_EQ(german.AsDouble(GermanSettings()), 1.5);
    EXPECT_EQ(plain.AsDouble(CSettings()), 1.5);
    EXPECT_THROW(german.AsDouble(CSettings()), EVariantTypeCastError);
    // The wrong separator is an error and is not skipped as a thousands mark, which would turn
    // "1.5" into 15.
    EXPECT_THROW(plain.AsDouble(GermanSettings()), EVariantTypeCastError);
    // Value is in ten-thousandths: 1.5 times 10000 is 15000.
    EXPECT_EQ(german.AsCurrency(GermanSettings()).Value, 15000);
    // Read under one separator and written under the other: the BCD holds the number, not its
    // spelling.
    EXPECT_EQ(BcdToStr(german.AsBcd(GermanSettings()), CSettings()), QStringLiteral("1.5"));

    EXPECT_EQ(Variant(1.5).AsString(GermanSettings()), QStringLiteral("1,5"));
    EXPECT_EQ(Variant(1.5).AsString(CSettings()), QStringLiteral("1.5"));
    EXPECT_EQ(Variant(Currency::FromScaled(-12500)).AsString(GermanSettings()),
              QStringLiteral("-1,25"));
    // Widened to double, 1.1f is about 1.1000000238, so the text must be made with no more digits
    // than a single carries.
    EXPECT_EQ(Variant(1.1f).AsString(CSettings()), QStringLiteral("1.1")); // single precision

    // The process-wide settings are the default.
    TFormatSettingsOverride override(GermanSettings());
    // This variant was built before the override, so the default settings are looked up when
    // converting, not when constructing.
    EXPECT_EQ(german.AsDouble(), 1.5);
    EXPECT_EQ(Variant(0.25).AsString(), QStringLiteral("0,25"));
}

TEST(Variant, ConvertsToText)
{
    const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // A time of midnight is left out, also in front of an offset. The last two fields of the
    // offset type are hours and minutes: -5 and 30 print as -05:30, and with 0 hours the minutes
    // carry the sign, so 0 and -30 print as -00:30. The large uint64_t lies beyond the signed
    // range and has to be printed unsigned.
    const struct { Variant value; const char *c, *de; } cases[] = {
        {Variant(true), "True", "True"},
        {Variant(-42), "-42", "-42"},
        {Variant(uint64_t(18446744073709551615u)), "18446744073709551615",
         "18446744073709551615"},
        {Variant::FromDateTime(afternoon), "2024-03-05 14:07:09", "05.03.24 14:07:09"},
        {Variant::FromDateTime(EncodeDate(2024, 3, 5)), "2024-03-05", "05.03.24"},
        {Variant(QByteArray("Gr\xC3\xBC\xC3\x9F" "e")), "Grüße", "Grüße"},
        {Variant(TSQLTimeStamp{2024, 3, 5, 14, 7, 9, 0}), "2024-03-05 14:07:09",
         "05.03.24 14:07:09"},
        {Variant(TSQLTimeStampOffset{2024, 3, 5, 0, 0, 0, 0, -5, 30}), "2024-03-05 -05:30",
         "05.03.24 -05:30"},
        {Variant(TSQLTimeStampOffset{2024, 3, 5, 0, 0, 0, 0, 0, -30}), "2024-03-05 -00:30",
         "05.03.24 -00:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(c.value.AsString(CSettings()), QString::fromUtf8(c.c));
        EXPECT_EQ(c.value.AsString(GermanSettings()), QString::fromUtf8(c.de));
    }
    EXPECT_EQ(Variant("Grüße").AsAnsiString(), QByteArray("Gr\xC3\xBC\xC3\x9F" "e"));
    // A byte string passes through untouched. FF is not valid UTF-8, so a detour through QString
    // would not bring it back.
    EXPECT_EQ(Variant(QByteArray("\xFF")).AsAnsiString(), QByteArray("\xFF"));
}

TEST(Variant, ConvertsToDatesAndTimestamps)
{
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // German settings read a four-digit year although they write two digits, as the table in the
    // previous test shows.
    EXPECT_EQ(Variant("05.03.2024 14:07:09").AsDateTime(GermanSettings()), value);
    EXPECT_EQ(Variant("2024-03-05 14:07:09").AsDateTime(CSettings()), value);
    // Order and separators come from the settings too, so an ISO date does not fit the German
    // format.
    EXPECT_THROW(Variant("2024-03-05").AsDateTime(GermanSettings()), EVariantTypeCastError);
    EXPECT_EQ(Variant(2.5).AsDateTime(), 2.5);
    const TSQLTimeStamp stamp{2024, 3, 5, 14, 7, 9, 0};
    EXPECT_EQ(Variant(stamp).AsDateTime(), value);
    EXPECT_EQ(Variant::FromDateTime(value).AsSQLTimeStamp(), stamp);
    EXPECT_EQ(Variant(stamp).AsSQLTimeStamp(), stamp);
    // The offset that is added is not asserted, only that the clock time survives the way there
    // and back.
    const TSQLTimeStampOffset local = Variant(stamp).AsSQLTimeStampOffset();
    EXPECT_EQ(Variant(local).AsSQLTimeStamp(), stamp);
}

TEST(Variant, ConversionErrorsAndOverflows)
{
    EXPECT_THROW(Variant("abc").AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant("abc").AsBoolean(), EVariantTypeCastError);
    EXPECT_THROW(Variant("abc").AsCurrency(), EVariantTypeCastError);
    // The text is a valid number, so this is an overflow and not a cast error: 9999999999 exceeds
    // 2147483647 but fits into 64 bits.
    EXPECT_THROW(Variant("9999999999").AsInteger(), EVariantOverflowError);
    EXPECT_EQ(Variant("9999999999").AsInt64(), 9999999999);
    // A leading "$" marks hexadecimal, so FF is read as 255.
    EXPECT_EQ(Variant("$FF").AsInteger(), 255);
    EXPECT_THROW(Variant(1e19).AsInt64(), EVariantOverflowError);
    // Int64 ends at 2^63 - 1, so 2^63 is the first value too many. The text below is 2^64 - 1,
    // which a double cannot hold exactly, so it has to be read as an integer.
    EXPECT_THROW(Variant(uint64_t(1) << 63).AsInt64(), EVariantOverflowError);
    EXPECT_EQ(Variant("18446744073709551615").AsUInt64(), UINT64_MAX);
    EXPECT_THROW(Variant(-1).AsUInt64(), EVariantOverflowError);
    EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantOverflowError);
    // A byte array has no reading as text and an interface none as a number, so both give the cast
    // error.
    EXPECT_THROW(Variant::FromBytes("ab").AsString(), EVariantTypeCastError);
    EXPECT_THROW(Variant::FromInterface(varUnknown, std::make_shared<int>(1)).AsInteger(),
                 EVariantTypeCastError);
    try {
        Variant(3.5e9).AsInteger();
        FAIL() << "no error";
    } catch (const EVariantOverflowError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Overflow while converting a Variant of type Double into type "
                                 "Integer"));
    }
}

TEST(Variant, ByteArraysAndVariantArrays)
{
    Variant bytes = Variant::FromBytes(QByteArray("\x01\x02\xFF", 3));
    // Byte arrays count from 0: three bytes have the bounds 0 and 2. An empty one has the upper
    // bound -1, so a loop from low to high runs zero times.
    EXPECT_EQ(bytes.ArrayLowBound(), 0);
    EXPECT_EQ(bytes.ArrayHighBound(), 2);
    EXPECT_EQ(bytes.GetElement(2).VarType(), varByte);
    EXPECT_EQ(bytes.GetElement(2).AsInteger(), 255);
    bytes.PutElement(0, Variant(65));
    EXPECT_EQ(bytes.Bytes(), QByteArray("A\x02\xFF", 3));
    // An element holds 0 to 255, and 256 has to raise instead of wrapping to 0.
    EXPECT_THROW(bytes.PutElement(1, Variant(256)), EVariantOverflowError);
    EXPECT_THROW(bytes.GetElement(3), EVariantError);
    EXPECT_EQ(Variant::FromBytes(QByteArray()).ArrayHighBound(), -1);

    // Both bounds belong to the array: 1 to 3 makes three elements, which start out empty, and 0
    // and 4 are outside. Reversed bounds are refused below.
    Variant items = Variant::CreateArray(1, 3);
    EXPECT_TRUE(items.GetElement(1).IsEmpty());
    items.PutElement(2, Variant("x"));
    const Variant copy = items;
    items.PutElement(2, Variant("y")); // copies keep their own elements
    EXPECT_EQ(copy.GetElement(2).AsString(), QStringLiteral("x"));
    EXPECT_EQ(items.GetElement(2).AsString(), QStringLiteral("y"));
    EXPECT_THROW(items.GetElement(0), EVariantError);
    EXPECT_THROW(items.GetElement(4), EVariantError);
    EXPECT_THROW(Variant(1).GetElement(0), EVariantError);
    EXPECT_THROW(Variant::CreateArray(3, 1), EVariantError);

    // Byte arrays are equal when their bytes are, but not to a byte string with the same content.
    // Variant arrays compare element by element with the usual conversions, so 1 matches 1.0.
    EXPECT_TRUE(Variant::FromBytes("ab") == Variant::FromBytes("ab"));
    EXPECT_FALSE(Variant::FromBytes("ab") == Variant::FromBytes("abc"));
    EXPECT_FALSE(Variant::FromBytes("ab") == Variant(QByteArray("ab")));
    EXPECT_TRUE(Variant::ArrayOf({Variant(1), Variant("a")})
                == Variant::ArrayOf({Variant(1.0), Variant("a")}));
    // Arrays can be tested for equality but have no order, so even two equal ones raise here.
    EXPECT_THROW(VarCompareValue(Variant::FromBytes("a"), Variant::FromBytes("a")), EVariantError);
}

TEST(Variant, ByReferenceReadsThroughThePointer)
{
    // The by-reference variants below keep the addresses of these locals. Declared first, the
    // locals are destroyed last and outlive them.
    int32_t number = 5;
    QString text = QStringLiteral("abc");
    Variant target = Variant(2.5);
    const Variant byNumber = Variant::ByRef(varInteger, &number);
    const Variant byText = Variant::ByRef(varUString, &text);
    const Variant byVariant = Variant::ByRef(varVariant, &target);
    EXPECT_EQ(byNumber.VarType(), varInteger | varByRef);
    EXPECT_EQ(byNumber.AsInteger(), 5);
    // Changed after the variant was made: the next read gives 6, so no copy was taken.
    number = 6;
    EXPECT_EQ(byNumber.AsString(), QStringLiteral("6"));
    EXPECT_TRUE(byText.IsStr());
    EXPECT_EQ(byText.AsString(), QStringLiteral("abc"));
    EXPECT_EQ(byVariant.AsDouble(), 2.5);
    // Dereference drops the varByRef flag and gives the code of the target itself.
    EXPECT_EQ(byVariant.Dereference().VarType(), varDouble);
    EXPECT_TRUE(byNumber == Variant(6));

    // An object carrier has no readable value and compares by address.
    int object = 0;
    const Variant carrier = Variant::ByRef(varEmpty, &object);
    EXPECT_EQ(carrier.VarType(), varByRef);
    EXPECT_EQ(carrier.Reference(), &object);
    EXPECT_THROW(carrier.AsInteger(), EVariantTypeCastError);
    EXPECT_TRUE(carrier == Variant::ByRef(varEmpty, &object));
    EXPECT_FALSE(carrier == Variant::ByRef(varEmpty, &number));
}

TEST(Variant, ComparesByValueAcrossKinds)
{
    const TBcd twelveAndAHalf = StrToBcd(QStringLiteral("12.5"), TFormatSettings());
    // The relation is that of a to b. UINT64_MAX and -1 share the same 64 bits, so the sign has to
    // be taken into account or they would be equal. True equals -1 because it converts to it, yet
    // false is less than true: as numbers, 0 would be greater than -1, so two Booleans need their
    // own order.
    const struct { Variant a, b; TVariantRelationship relation; } cases[] = {
        {Variant(1), Variant(2.0), vrLessThan},
        {Variant(2), Variant(int64_t(2)), vrEqual},
        {Variant(uint64_t(UINT64_MAX)), Variant(-1), vrGreaterThan},
        {Variant(Currency::FromScaled(15000)), Variant(1), vrGreaterThan},
        {Variant(Currency::FromScaled(10000)), Variant(1), vrEqual},
        {Variant(twelveAndAHalf), Variant(12.5), vrEqual},
        {Variant(twelveAndAHalf), Variant(13), vrLessThan},
        {Variant("abc"), Variant(QByteArray("abc")), vrEqual},
        {Variant("abc"), Variant("abd"), vrLessThan},
        {Variant("abc"), Variant("ABC"), vrNotEqual},
        {Variant("10"), Variant(9), vrGreaterThan}, // the text is read as a number
        {Variant("1"), Variant(1), vrEqual},
        {Variant(false), Variant(true), vrLessThan},
        {Variant(true), Variant(-1), vrEqual},
        {Variant::FromDateTime(2), Variant(2.0), vrEqual},
        {Variant(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 1}), Variant(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 2}),
         vrLessThan},
        {Variant::Null(), Variant::Null(), vrEqual},
        {Variant::Null(), Variant(1), vrNotEqual},
        {Variant(), Variant(0), vrEqual},
        {Variant(), Variant(""), vrEqual},
    };
    for (const auto &c : cases) {
        // VarToStr is needed for the label, since AsString would raise on the Null rows.
        SCOPED_TRACE(VarToStr(c.a, CSettings()).toStdString() + " / "
                     + VarToStr(c.b, CSettings()).toStdString());
        TVariantRelationship relation = c.relation;
        // Case only decides through the locale's collation when it tells the two apart.
        if (relation == vrNotEqual) {
            // In this table vrNotEqual demands only that the two differ, whichever unequal result
            // comes back.
            EXPECT_NE(VarCompareValue(c.a, c.b, CSettings()), vrEqual);
        } else {
            EXPECT_EQ(VarCompareValue(c.a, c.b, CSettings()), relation);
        }
        // The operator has to agree with VarCompareValue although it takes no settings.
        EXPECT_EQ(c.a == c.b, relation == vrEqual);
    }
    // Ordering a text that is no number against a number raises, while == answers false, so a test
    // for equality needs no handler.
    EXPECT_THROW(VarCompareValue(Variant("abc"), Variant(1), CSettings()), EVariantTypeCastError);
    EXPECT_FALSE(Variant("abc") == Variant(1));
}
