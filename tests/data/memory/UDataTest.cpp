/*
 * Tests the in-memory record store directly, with no dataset above it. TTestRecordSet takes
 * columns and, where needed, rows; Open lays the fields out, after which AllocRecBuf and
 * InitRecord give a record to write and read. Values pass either as Variants or, through PutField
 * and GetField, as raw buffers. Records with heap or BLOB values need FreeComplexFields before
 * FreeRecBuf. The rest covers comparing keys with fields, a filter that fails at opening,
 * bookmarks, and the line break and rounding helpers.
 */
#include "TestRecordSet.h"

#include "data/memory/UCondition.h"
#include "platform/UException.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace tolvane;
using namespace tolvane::test;

TEST(TData, RecordLayoutWithNullBytes)
{
    // Text fields take one more unit than their length for the terminator: 4 bytes for N, 3 + 1
    // for S, (2 + 1) * 2 for W, 14 in all. Behind them comes one null byte per field, which makes
    // 17, and the record size is the even 18.
    TTestRecordSet data({{"N", dtInt32}, {"S", dtString, 3}, {"W", dtWideString, 2}});
    data.Open();
    const TFieldDescs &f = data.Fields();
    EXPECT_EQ(f[0]->Offset, 0);
    EXPECT_EQ(f[1]->Offset, 4);
    EXPECT_EQ(f[2]->Offset, 8);
    EXPECT_EQ(data.DataSize(), 14);
    EXPECT_EQ(data.RecordSize(), 18);
    void *record = data.AllocRecBuf();
    data.InitRecord(record);
    // The null byte of the third field is at 14 + 2. InitRecord leaves the field null, and storing
    // a value sets the byte to 0.
    EXPECT_EQ(data.NullPtr(record, f[2]) - static_cast<char *>(record), 16);
    EXPECT_TRUE(data.GetNull(f[2], record));
    data.PutFieldAsVariant(f[2], record, Variant(QStringLiteral("ab")));
    EXPECT_FALSE(data.GetNull(f[2], record));
    EXPECT_EQ(static_cast<char *>(record)[16], 0);
    data.FreeRecBuf(record);
    EXPECT_EQ(data.CalcRecordSize(), 0);

    // A wide string after an odd-sized field starts on an even offset; a calculated field
    // gets the area after the record.
    TTestRecordSet odd({{"B", dtBytes, 2}, {"W", dtWideString, 1}, {"C", dtInt16}});
    // Runs inside Open, before the offsets are worked out, so the field can still be moved to the
    // calculated area. It therefore has to be assigned before Open.
    odd.OnGetCachedFields = [&odd] { odd.Fields()[2]->FieldDescKind = TFieldDesc::fkCalculatedArea; };
    odd.Open();
    EXPECT_EQ(odd.Fields()[1]->Offset, 4);
    EXPECT_EQ(odd.DataSize(), 8);
    EXPECT_EQ(odd.Fields()[2]->Offset, odd.RecordSize());
    EXPECT_EQ(odd.CalcRecordSize(), 4);
}

TEST(TData, UniqueFieldNames)
{
    // Names are compared without regard to case. The first holder keeps its name; later ones keep
    // their own spelling and get a suffix that counts up: id becomes id_1 and the second ID
    // becomes ID_2.
    TTestRecordSet data({{"ID", dtInt32}, {"id", dtInt32}, {"Name", dtString, 5}, {"ID", dtInt32}});
    data.Open();
    std::vector<QString> names;
    for (const auto &f : data.Fields())
        names.push_back(f->Name);
    EXPECT_EQ(names, Texts({"ID", "id_1", "Name", "ID_2"}));

    TTestRecordSet unnamed({{"A", dtInt32}, {"", dtInt32}});
    unnamed.Open();
    EXPECT_EQ(unnamed.Fields()[1]->Name, QStringLiteral("_0"));
}

TEST(TData, ValueExchangePerDataType)
{
    TSQLTimeStamp stamp{2024, 3, 5, 14, 7, 9, 5};
    TBcd decimal = StrToBcd(QStringLiteral("-12.345"));
    // Texts are cut to the field's length, abcdefg to abcde. With scale 2, 1.125 becomes 1.13: a
    // half is rounded away from zero, where rounding to even would give 1.12. The Currency is
    // given in ten-thousandths, 123450 for 12.345, and the UInt64 value lies above the signed
    // range.
    const struct { TColumn column; Variant in; QString out; } cases[] = {
        {{"S", dtString, 5}, Variant(QByteArray("abcdefg")), QStringLiteral("abcde")},
        {{"HS", dtExtString, 20}, Variant(QStringLiteral("heap \u00E4")), QStringLiteral("heap \u00E4")},
        {{"W", dtWideString, 3}, Variant(QStringLiteral("\u00E4bcd")), QStringLiteral("\u00E4bc")},
        {{"HW", dtExtWideString, 9}, Variant(QStringLiteral("wide")), QStringLiteral("wide")},
        {{"I8", dtInt8}, Variant(-5), QStringLiteral("-5")},
        {{"I16", dtInt16}, Variant(QStringLiteral("-300")), QStringLiteral("-300")},
        {{"I32", dtInt32}, Variant(70000), QStringLiteral("70000")},
        {{"I64", dtInt64}, Variant(QStringLiteral("9000000000")), QStringLiteral("9000000000")},
        {{"U8", dtUInt8}, Variant(200), QStringLiteral("200")},
        {{"U16", dtUInt16}, Variant(65535), QStringLiteral("65535")},
        {{"U32", dtUInt32}, Variant(QStringLiteral("4000000000")), QStringLiteral("4000000000")},
        {{"U64", dtUInt64}, Variant(18000000000000000000ull), QStringLiteral("18000000000000000000")},
        {{"F", dtFloat, 0, 2}, Variant(1.125), QStringLiteral("1.13")},
        {{"BCD", dtBCD}, Variant(Currency::FromScaled(123450)), QStringLiteral("12.345")},
        {{"FMT", dtFMTBCD, 10, 3}, Variant(decimal), QStringLiteral("-12.345")},
        {{"TS", dtSQLTimeStamp}, Variant(stamp), Variant(stamp).AsString()},
        {{"BOOL", dtBoolean}, Variant(QStringLiteral("True")), Variant(true).AsString()},
        {{"VB", dtVarBytes, 4}, Variant::FromBytes(QByteArray("ab")), QStringLiteral("bytes 6162")},
        {{"HVB", dtExtVarBytes, 4}, Variant::FromBytes(QByteArray("xy")), QStringLiteral("bytes 7879")},
        {{"BY", dtBytes, 2}, Variant::FromBytes(QByteArray("pq")), QStringLiteral("bytes 7071")},
        {{"BLOB", dtBlob}, Variant::FromBytes(QByteArray("\x01", 1)), QStringLiteral("bytes 01")},
        {{"MEMO", dtMemo}, Variant(QStringLiteral("memo text")), QStringLiteral("memo text")},
        {{"WMEMO", dtWideMemo}, Variant(QStringLiteral("wide \u20AC")), QStringLiteral("wide \u20AC")},
        {{"V", dtVariant}, Variant(42), QStringLiteral("42")},
        {{"G", dtGuid}, Variant(QByteArray("{11111111-2222-3333-4444-555555555555}")),
         QStringLiteral("{11111111-2222-3333-4444-555555555555}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column.Name);
        TTestRecordSet data({c.column}, {{c.in}});
        data.Open();
        data.SetToBegin();
        data.GetNextRecord(nullptr);
        const Variant v = data.Value(c.column.Name);
        EXPECT_EQ(v.IsByteArray() ? QStringLiteral("bytes ") + QString::fromLatin1(v.Bytes().toHex())
                                  : v.AsString(),
                  c.out);
    }
}

TEST(TData, ValueRulesAndErrors)
{
    TTestRecordSet data({{"F", dtFloat, 0, 1}, {"F0", dtFloat}, {"I32", dtInt32}, {"I64", dtInt64},
                         {"D", dtDate}, {"T", dtTime}, {"G", dtGuid}, {"B", dtBytes, 2},
                         {"BOOL", dtBoolean}});
    data.Open();
    void *record = data.AllocRecBuf();
    data.InitRecord(record);
    auto field = [&](const char *name) { return data.FieldByName(QString::fromUtf8(name)); };
    // Writes and reads the same field of one shared record. exact turns off the rounding to the
    // field's scale: with scale 1, 1.25 comes back as 1.3, with exact as 1.25.
    auto roundTrip = [&](const char *name, const Variant &v, bool exact = false) {
        data.PutFieldAsVariant(field(name), record, v, exact);
        return data.GetFieldAsVariant(field(name), record);
    };
    EXPECT_EQ(roundTrip("F", Variant(1.25)).AsDouble(), 1.3);
    EXPECT_EQ(roundTrip("F", Variant(-1.25)).AsDouble(), -1.3);
    EXPECT_EQ(roundTrip("F", Variant(1.25), true).AsDouble(), 1.25);
    EXPECT_EQ(roundTrip("F0", Variant(1.25)).AsDouble(), 1.25);
    // Ten digits: parsed as 64-bit and range-checked, not cut.
    EXPECT_THROW(roundTrip("I32", Variant(QStringLiteral("4294967297"))), Exception);
    EXPECT_EQ(roundTrip("I32", Variant(QStringLiteral("2147483647"))).AsInt64(), 2147483647);
    // 4294967297 is 2^32 + 1; cut to 32 bits it would turn into 1, which is why the Int32 field
    // has to raise and the Int64 field takes it.
    EXPECT_EQ(roundTrip("I64", Variant(QStringLiteral("4294967297"))).AsInt64(), 4294967297LL);
    EXPECT_THROW(roundTrip("I32", Variant(QStringLiteral("x"))), Exception);
    EXPECT_THROW(roundTrip("I32", Variant::FromBytes(QByteArray("1"))), Exception);
    // Three bytes for a field of two raise, whereas an overlong text is cut.
    EXPECT_THROW(roundTrip("B", Variant::FromBytes(QByteArray("abc"))), Exception);
    // Any integer but 0 is true, also one whose low 16 bits are 0.
    for (const qint64 n : {qint64(0), qint64(1), qint64(-1), qint64(65536), qint64(1) << 40}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(roundTrip("BOOL", Variant(n)).AsBoolean(), n != 0);
    }

    const TDateTime newYear = EncodeDate(2020, 1, 1);
    EXPECT_EQ(roundTrip("D", Variant::FromDateTime(newYear)).AsDateTime(), newYear);
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), roundTrip("T", Variant::FromDateTime(0.5)).AsDateTime()),
              QStringLiteral("12:00"));
    EXPECT_EQ(roundTrip("G", Variant(QByteArray(""))).AsString(),
              QStringLiteral("{00000000-0000-0000-0000-000000000000}"));

    // The external form of dates is the dataset's native form.
    data.PutFieldAsVariant(field("D"), record, Variant::FromDateTime(newYear));
    qint32 day = 0;
    bool isNull = true;
    data.GetField(field("D"), record, isNull, true, &day);
    EXPECT_FALSE(isNull);
    // The buffer form is a day number: the whole days of the TDateTime plus DateDelta.
    EXPECT_EQ(day, qint32(newYear) + DateDelta);
    data.FreeRecBuf(record);
}

// A text longer than a fixed-size text field is cut before the first character that does not
// fit whole, both from a Variant and from the dataset's buffer form: no field ends in half a
// UTF-8 sequence or half a surrogate pair.
TEST(TData, OverLongTextIsCutAtACharacterBoundary)
{
    // "a\u00E4\u20AC" is 61 | C3 A4 | E2 82 AC in UTF-8; U+1D11E is a surrogate pair in UTF-16.
    const QString text = QStringLiteral("a\u00E4\u20AC");
    const QString clef = QStringLiteral("a\U0001D11Eb");
    // Length counts bytes for narrow and 16-bit units for wide fields. With 5 bytes, the first two
    // characters take 1 + 2 and the euro sign needs 3 more, so the text ends after 3. With 2 units
    // the second half of the clef would not fit, so only the a stays.
    const struct { TColumn column; QString in, out; } cases[] = {
        {{"S", dtString, 1}, text, QStringLiteral("a")},
        {{"S", dtString, 2}, text, QStringLiteral("a")},
        {{"S", dtString, 3}, text, QStringLiteral("a\u00E4")},
        {{"S", dtString, 5}, text, QStringLiteral("a\u00E4")},
        {{"S", dtString, 6}, text, text},
        {{"W", dtWideString, 2}, clef, QStringLiteral("a")},
        {{"W", dtWideString, 3}, clef, QStringLiteral("a\U0001D11E")},
        {{"W", dtWideString, 4}, clef, clef},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.column.Length).arg(c.in).toStdString());
        TTestRecordSet data({c.column});
        data.Open();
        TFieldDesc *field = data.Fields()[0];
        void *record = data.AllocRecBuf();
        data.InitRecord(record);
        data.PutFieldAsVariant(field, record,
                               c.column.DataType == dtString ? Variant(c.in.toUtf8()) : Variant(c.in));
        EXPECT_EQ(data.GetFieldAsVariant(field, record).AsString(), c.out) << "from a Variant";
        // PutField is given no length, so both buffers have to end in a zero; constData and utf16
        // provide one.
        const QByteArray utf8 = c.in.toUtf8();
        if (c.column.DataType == dtString)
            data.PutField(field, record, false, false, utf8.constData());
        else
            data.PutField(field, record, false, false, c.in.utf16());
        EXPECT_EQ(data.GetFieldAsVariant(field, record).AsString(), c.out) << "from a buffer";
        data.FreeRecBuf(record);
    }

    // A heap string longer than its field's length is handed out cut the same way.
    TTestRecordSet heap({{"HS", dtExtString, 5}, {"HW", dtExtWideString, 2}},
                        {{Variant(text.toUtf8()), Variant(clef)}});
    heap.Open();
    heap.SetToBegin();
    heap.GetNextRecord(nullptr);
    // This record lies in the store itself, so it is neither allocated nor freed here.
    void *record = TBlockManager::GetRecordPtr(heap.CurrentItem());
    char bytes[8] = {};
    char16_t units[4] = {};
    bool isNull = true;
    heap.GetField(heap.Fields()[0], record, isNull, false, bytes);
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("a\u00E4"));
    heap.GetField(heap.Fields()[1], record, isNull, false, units);
    EXPECT_EQ(QString::fromUtf16(units), QStringLiteral("a"));
}

// Unsigned 64-bit fields take every value of their range from text, also those above the
// signed range; texts outside it raise.
TEST(TData, UnsignedSixtyFourBitFieldsTakeTheirWholeRangeFromText)
{
    TTestRecordSet data({{"U64", dtUInt64}});
    data.Open();
    TFieldDesc *field = data.Fields()[0];
    void *record = data.AllocRecBuf();
    data.InitRecord(record);
    // The second and third values lie on either side of the signed limit 2^63 - 1. Blanks around
    // the number, a plus sign and "$" for hexadecimal are accepted, so $FF is 255.
    const struct { const char *in; quint64 out; } values[] = {
        {"0", 0}, {"9223372036854775807", 9223372036854775807ull},
        {"9223372036854775808", 9223372036854775808ull},
        {" 18446744073709551615 ", 18446744073709551615ull}, {"+42", 42}, {"$FF", 255},
    };
    for (const auto &c : values) {
        SCOPED_TRACE(c.in);
        data.PutFieldAsVariant(field, record, Variant(QString::fromUtf8(c.in)));
        EXPECT_EQ(data.GetFieldAsVariant(field, record).AsUInt64(), c.out);
    }
    // The first text is 2^64, one above the largest value, and a wrap-around would store 0; -1
    // would wrap to the largest value. Both have to raise instead.
    for (const char *bad : {"18446744073709551616", "-1", "12x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(data.PutFieldAsVariant(field, record, Variant(QString::fromUtf8(bad))),
                     Exception);
    }
    data.FreeRecBuf(record);
}

TEST(TData, TrimmingAndEmptyStringsAsNull)
{
    TTestRecordSet data({{"FX", dtString, 5}, {"VAR", dtString, 5}});
    data.Open();
    // Set on the open store: the flag matters when values are read, not for the layout.
    data.Fields()[0]->Fixed = true;
    void *record = data.AllocRecBuf();
    data.InitRecord(record);
    // Both texts go in with their blanks. Trimming happens only on reading, which is why switching
    // it off brings the blanks of FX back further down.
    data.PutField(data.Fields()[0], record, false, false, "ab   ");
    data.PutField(data.Fields()[1], record, false, false, "cd   ");
    char text[8];
    bool isNull;
    data.SetTrimFixedChar(true);
    data.GetField(data.Fields()[0], record, isNull, false, text);
    EXPECT_STREQ(text, "ab");
    data.GetField(data.Fields()[1], record, isNull, false, text);
    EXPECT_STREQ(text, "cd   ");
    data.SetTrimFixedChar(false);
    data.SetTrimVarChar(true);
    data.GetField(data.Fields()[0], record, isNull, false, text);
    EXPECT_STREQ(text, "ab   ");
    EXPECT_EQ(data.GetFieldAsVariant(data.Fields()[1], record).AsString(), QStringLiteral("cd"));

    data.EmptyStrToNull = true;
    data.PutField(data.Fields()[1], record, false, false, "");
    EXPECT_TRUE(data.GetNull(data.Fields()[1], record));
    data.PutField(data.Fields()[1], record, false, false, "x");
    EXPECT_FALSE(data.GetNull(data.Fields()[1], record));
    data.FreeRecBuf(record);
}

// A wide text is empty when its first 16-bit unit is zero: U+0100 starts with a zero byte in
// memory and is still a character.
TEST(TData, EmptyStringToNullLooksAtTheFirstCharacter)
{
    TTestRecordSet data({{"S", dtString, 5}, {"HS", dtExtString, 5}, {"W", dtWideString, 5},
                         {"HW", dtExtWideString, 5}});
    data.Open();
    data.EmptyStrToNull = true;
    // The void pointer carries narrow and wide texts alike; the field at the given index decides
    // how it is read. In little-endian memory U+0100 is the bytes 00 01 and U+2000 is 00 20, so a
    // test of the first byte alone would take both for empty.
    const struct { const char *name; int field; const void *value; bool isNull; } cases[] = {
        {"empty inline text", 0, "", true},
        {"inline text", 0, "a", false},
        {"empty heap text", 1, "", true},
        {"heap text", 1, "a", false},
        {"empty inline wide text", 2, u"", true},
        {"inline wide text", 2, u"a", false},
        {"inline wide text with a zero low byte", 2, u"\u0100", false},
        {"empty heap wide text", 3, u"", true},
        {"heap wide text", 3, u"a", false},
        {"heap wide text with a zero low byte", 3, u"\u0100b", false},
        {"heap wide text of a zero-byte character", 3, u"\u2000", false},
    };
    void *record = data.AllocRecBuf();
    data.InitRecord(record);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFieldDesc *field = data.Fields()[c.field];
        data.PutField(field, record, false, false, c.value);
        EXPECT_EQ(data.GetNull(field, record), c.isNull);
    }
    // Frees the heap texts while the record still refers to them; FreeRecBuf then releases the
    // record itself.
    data.FreeComplexFields(record, false);
    data.FreeRecBuf(record);
}

TEST(TData, BlobFieldsThroughTheStore)
{
    TTestRecordSet data({{"ID", dtInt32}, {"MEMO", dtMemo}, {"BIN", dtBlob}});
    data.Open();
    const TFieldDesc *memo = data.Fields()[1];
    void *record = data.AllocRecBuf();
    data.InitRecord(record);
    // Gives the record its BLOB objects; a new, empty one still reads as null.
    data.CreateComplexFields(record, true);
    EXPECT_TRUE(data.GetNull(memo, record));
    data.GetBlob(memo, record)->SetAsAnsiString("abc");
    // Filled through its object: the field reads as not null and the null byte is cleared.
    EXPECT_FALSE(data.GetNull(memo, record));
    EXPECT_EQ(*data.NullPtr(record, memo), 0);
    // Wide reads of an ANSI BLOB convert.
    EXPECT_EQ(data.GetBlobSize(memo, record, true), 6);
    char16_t wide[3];
    EXPECT_EQ(data.ReadBlob(memo, record, 0, 6, wide, true), 6);
    EXPECT_EQ(std::u16string(wide, 3), u"abc");
    // A position before the start reads nothing, in either mode.
    EXPECT_EQ(data.ReadBlob(memo, record, -2, 2, wide, true), 0);
    EXPECT_EQ(data.ReadBlob(memo, record, -2, 2, wide, false), 0);
    data.TruncateBlob(memo, record, 0, false);
    EXPECT_TRUE(data.GetNull(memo, record));
    EXPECT_THROW(data.GetBlob(data.Fields()[0], record), Exception);
    data.FreeComplexFields(record, true);
    data.FreeRecBuf(record);
}

TEST(TData, CompareFieldWithValue)
{
    TTestRecordSet data({{"S", dtString, 10}, {"I", dtInt32}, {"B", dtBytes, 3}});
    data.Open();
    void *record = data.MakeRecord({Variant(QByteArray("abc")), Variant(1),
                                    Variant::FromBytes(QByteArray("xyz"))});
    const TFieldDesc *s = data.Fields()[0];
    // The result is the order of the key against the field value abc: abd gives 1, ab gives -1.
    // With coPartialKey the value only has to begin with the key; with coPartialCompare the key
    // may stand anywhere in it, as bc does. By plain code order ABC is smaller, as A is 65 and a
    // is 97.
    const struct { const char *key; int options; int expected; } texts[] = {
        {"ab", coPartialKey, 0}, {"abd", coPartialKey, 1}, {"abcd", coPartialKey, 1},
        {"bc", coPartialCompare, 0}, {"x", coPartialCompare, 1}, {"ABC", coCaseInsensitive, 0},
        {"abc", 0, 0}, {"abd", 0, 1}, {"ab", 0, -1}, {"ABC", coOrdinalCompare, -1}};
    for (const auto &c : texts) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(data.CompareFieldWithValue(c.key, dtString, c.options, record, s), c.expected);
    }
    // A text key against an integer field: the integer is turned into text.
    EXPECT_EQ(data.CompareFieldWithValue("1", dtString, 0, record, data.Fields()[1]), 0);
    const qint32 two = 2;
    EXPECT_EQ(data.CompareFieldWithValue(&two, dtInt32, 0, record, data.Fields()[1]), 1);
    // The key and its length come first, the value's length and the value last. yz is found inside
    // xyz; xy is longer than x and so cannot be its beginning.
    EXPECT_EQ(data.CompareBinary("yz", 2, coPartialCompare, 3, "xyz"), 0);
    EXPECT_EQ(data.CompareBinary("xy", 2, coPartialKey, 1, "x"), 1);
    data.FreeComplexFields(record, true);
    data.FreeRecBuf(record);
}

// Bytes against bytes of another form (a fixed-length key on a variable-length field, a counted
// key on a fixed one) compare byte by byte, as bytes of one form do, not shorter first.
TEST(TData, BytesOfEitherFormCompareByteByByte)
{
    TTestRecordSet data({{"VB", dtVarBytes, 4}, {"B", dtBytes, 3}});
    data.Open();
    void *record = data.MakeRecord({Variant::FromBytes(QByteArray("b")),
                                    Variant::FromBytes(QByteArray("xyz"))});
    const TFieldDesc *varBytes = data.Fields()[0];
    const TFieldDesc *fixed = data.Fields()[1];
    // The keys are padded to the field's full length of 4 bytes, as the fixed form carries no
    // count. Against the single byte b, a decides at the first byte with -1 although the key is
    // longer; b is equal there, so the longer key is greater.
    const struct
    {
        const char *key;
        int expected;
    } fixedKeys[] = {{"a\0\0\0", -1}, {"b\0\0\0", 1}, {"c\0\0\0", 1}};
    for (const auto &c : fixedKeys) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(data.CompareFieldWithValue(c.key, dtBytes, 0, record, varBytes), c.expected);
    }
    // Builds the counted form: a two-byte count in the machine's byte order, then the bytes.
    const auto counted = [](const QByteArray &bytes) {
        QByteArray key(2, '\0');
        const quint16 count = quint16(bytes.size());
        std::memcpy(key.data(), &count, 2);
        return key + bytes;
    };
    // z is shorter than xyz but greater at the first byte, so the result is 1; comparing lengths
    // first would give -1. xyzz agrees on three bytes and is greater by being longer.
    const struct
    {
        const char *bytes;
        int options;
        int expected;
    } countedKeys[] = {{"z", 0, 1}, {"a", 0, -1}, {"xyz", 0, 0}, {"xyzz", 0, 1},
                       {"xy", coPartialKey, 0}, {"yz", coPartialCompare, 0},
                       {"zz", coPartialCompare, 1}};
    for (const auto &c : countedKeys) {
        SCOPED_TRACE(c.bytes);
        const QByteArray key = counted(QByteArray(c.bytes));
        EXPECT_EQ(data.CompareFieldWithValue(key.constData(), dtVarBytes, c.options, record, fixed),
                  c.expected);
    }
    data.FreeComplexFields(record, true);
    data.FreeRecBuf(record);
}

TEST(TData, OpeningWithABadFilterLeavesTheStoreClosed)
{
    TTestRecordSet data({{"ID", dtInt32}}, {{Variant(1)}});
    // The second "=" makes the expression invalid. Setting the text raises nothing here; the error
    // comes from Open.
    data.SetFilterText(QStringLiteral("ID = = 1"));
    try {
        data.Open();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal filter expression"));
    }
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(data.FirstItem(), nullptr);
    data.SetFilterText(QStringLiteral("ID = 1"));
    // The same store can be opened after the failure, and a count of one shows that the first
    // attempt left no record behind.
    data.Open();
    EXPECT_EQ(data.GetRecordCount(), 1);
}

TEST(TData, BookmarksOfTheBaseStore)
{
    TTestRecordSet data({{"ID", dtInt32}});
    TRecBookmark some;
    some.Order = 3;
    // The qualified call reaches TData's own version even where the record set overrides it. A
    // null bookmark ranks after a real one: -1 when the null is second, 1 when it is first.
    EXPECT_EQ(data.TData::CompareBookmarks(&some, nullptr), -1);
    EXPECT_EQ(data.TData::CompareBookmarks(nullptr, &some), 1);
    EXPECT_EQ(data.TData::CompareBookmarks(nullptr, nullptr), 0);
}

TEST(TData, LineBreakConversions)
{
    char target[16];
    // Only a lone line feed gets a carriage return; the existing pair stays, so 6 characters
    // become 7. The terminator is not counted.
    EXPECT_EQ(ExpandLineBreaksA("a\nb\r\nc", 6, target, sizeof target), 7);
    EXPECT_STREQ(target, "a\r\nb\r\nc");
    EXPECT_EQ(ExpandLineBreaksA("a\nb", 3, target, 4), 3); // the full target stops it
    EXPECT_STREQ(target, "a\r\n");
    // The source length is 5, but the zero byte ends the copy after ab.
    EXPECT_EQ(ExpandLineBreaksA("ab\0cd", 5, target, sizeof target), 2);
    // Pairs lose their carriage return, while the lone one before c stays: 7 characters become 6.
    EXPECT_EQ(CollapseLineBreaksA("a\r\nb\rc\n", 7, target, sizeof target), 6);
    EXPECT_EQ(std::string(target, 6), "a\nb\rc\n");
    char16_t wide[8];
    EXPECT_EQ(ExpandLineBreaksW(u"\nx", 2, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"\r\nx");
    // The value is 2^50 + 0.5. Times 10 it passes 2^53, above which a double no longer holds every
    // integer, so scaling and rounding could alter it; it must come back unchanged.
    EXPECT_EQ(RoundToScale(1125899906842624.5, 1), 1125899906842624.5);
    // A half goes away from zero with either sign.
    EXPECT_EQ(RoundToScale(0.05, 1), 0.1);
    EXPECT_EQ(RoundToScale(-0.05, 1), -0.1);
}
