/*
 * Checks query parameters that hold either one value or a DML array of values, and the list that
 * owns them. A parameter starts single and untyped; typed setters give it a type, SetValueCount
 * turns it into an array and back, and GetParamValue hands out an accessor for one element.
 * Element 0 and the single value are the same datum in two forms, so many tests move a value
 * across that border and look for loss. The later tests cover BLOB objects and their reference
 * counts, assignment from other objects, types the owner refuses, and storing the list and reading
 * it back.
 */
#include "data/access/components/UDAParams.h"

#include "data/access/provider/UDlCommand.h"
#include "data/memory/UBlob.h"
#include "platform/UDateTime.h"
#include "platform/UFiler.h"
#include "platform/UStreamPersist.h"
#include "platform/dataset/UFields.h"

#include <QBuffer>
#include <QStringList>
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolvane;

namespace {

// GoogleTest builds a new fixture object for each test, so FParams starts empty and the names made
// by Param start again at P0.
class TDAParamTest : public ::testing::Test
{
protected:
    TDAParam &Param(TFieldType type = ftUnknown)
    {
        // The name takes the count before the new parameter is added, so the first is P0 and the
        // second P1; tests that look up or compare names rely on this. The list keeps the object,
        // and tests go on using earlier references after adding further parameters.
        return *FParams.CreateParam(type, QStringLiteral("P%1").arg(FParams.Count()), ptInput);
    }

    TDAParams FParams;
};

// Passes only if the action throws an Exception with exactly this message. A normal return is
// recorded as a failure without ending the test, and an exception of an unrelated type is not
// caught here, so GoogleTest reports it.
template<typename Action>
void ExpectMessage(Action action, const char *message)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(message));
    }
}

} // namespace

TEST_F(TDAParamTest, NewParameterIsBoundSingleAndUnassigned)
{
    TDAParam &param = Param();
    EXPECT_TRUE(param.Bound);
    EXPECT_EQ(param.GetValueCount(), 1);
    EXPECT_TRUE(param.GetValue().IsEmpty());
    EXPECT_TRUE(param.GetIsNull());
}

TEST_F(TDAParamTest, ValueCountCarriesTheSingleValueIntoElementZeroAndBack)
{
    TDAParam &param = Param();
    // A count of zero must not leave the parameter without a value: back at 1 it is again a
    // single, empty value.
    param.SetValueCount(0);
    param.SetValueCount(1);
    EXPECT_EQ(param.GetValueCount(), 1);
    EXPECT_TRUE(param.GetValue().IsEmpty());

    // The 5 is set while the parameter is single, so growing to three has to move it into element
    // 0 and leave elements 1 and 2 NULL.
    param.SetAsInteger(5);
    param.SetValueCount(3);
    EXPECT_EQ(param.GetValueCount(), 3);
    EXPECT_EQ(param.GetParamValue(0)->GetAsInteger(), 5);
    EXPECT_TRUE(param.GetParamValue(1)->GetIsNull());
    EXPECT_TRUE(param.GetParamValue(2)->GetIsNull());
    EXPECT_FALSE(param.GetIsNull()); // a DML array as a whole is never null

    param.GetParamValue(2)->SetAsInteger(7);
    param.SetValueCount(4); // growing keeps the elements
    EXPECT_EQ(param.GetParamValue(2)->GetAsInteger(), 7);
    EXPECT_TRUE(param.GetParamValue(3)->GetIsNull());

    // Shrinking to one keeps element 0 only: the 5 becomes the single value again with its integer
    // type, and the 7 in element 2 is dropped.
    param.SetValueCount(1);
    EXPECT_EQ(param.GetAsInteger(), 5);
    EXPECT_EQ(param.GetDataType(), ftInteger);
}

TEST_F(TDAParamTest, ElementSettersCheckTheParameterType)
{
    // An integer element fits a parameter typed integer, large integer or long word, and an
    // untyped one. Smallint is refused although it is a whole-number type too, so the check goes
    // by a list of types and not by the value.
    const struct
    {
        TFieldType type;
        bool accepted;
    } cases[] = {{ftUnknown, true}, {ftInteger, true}, {ftLargeint, true}, {ftLongWord, true},
                 {ftSmallint, false}, {ftString, false}, {ftFloat, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.type));
        TDAParams params;
        TDAParam *param = params.CreateParam(c.type, QStringLiteral("P"), ptInput);
        // With three elements, index 2 is the last valid one, which shows that the type check does
        // not depend on writing element 0 first.
        param->SetValueCount(3);
        if (c.accepted) {
            param->GetParamValue(2)->SetAsInteger(11);
            EXPECT_EQ(param->GetParamValue(2)->GetAsInteger(), 11);
            // The first typed setter fixes the type of all elements.
            EXPECT_EQ(param->GetDataType(), c.type == ftUnknown ? ftInteger : c.type);
        } else {
            ExpectMessage([&] { param->GetParamValue(2)->SetAsInteger(11); },
                          "The parameter has different data type");
        }
    }
}

TEST_F(TDAParamTest, ElementBytesGetterChecksTheParameterTypeUnlessItIsABlob)
{
    // The length is passed because of the zero byte: taken as a C string, the literal would end
    // after its first byte.
    const QByteArray bytes("\x01\x00\xFE", 3);
    const struct
    {
        TFieldType type;
        bool accepted;
        // The type expected after the access. Only the untyped parameter changes, to ftBytes; the
        // BLOB kinds and ftVarBytes keep their own type, and a refused read leaves the type alone.
        TFieldType typeAfter;
    } cases[] = {{ftUnknown, true, ftBytes},   {ftBytes, true, ftBytes},
                 {ftVarBytes, true, ftVarBytes}, {ftBlob, true, ftBlob},
                 {ftMemo, true, ftMemo},        {ftString, false, ftString},
                 {ftInteger, false, ftInteger}};
    // Runs with one value and with three, since the accessor from GetParamValue(0) has to apply
    // the same check to a single value as to an array element.
    for (const int count : {1, 3}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " x" + std::to_string(count));
            TDAParams params;
            TDAParam *param = params.CreateParam(c.type, QStringLiteral("P"), ptInput);
            param->SetValueCount(count);
            // The refused types get a real value first, so the error has to come from the type and
            // not from an element that is still empty.
            if (c.type == ftString)
                param->GetParamValue(0)->SetAsAnsiString("text");
            else if (c.type == ftInteger)
                param->GetParamValue(0)->SetAsInteger(7);
            TDAParamValue *element = param->GetParamValue(0);
            if (c.accepted) {
                // Reading first: a parameter without a type takes the bytes type.
                EXPECT_TRUE(element->GetAsBytes().isEmpty());
                element->SetAsBytes(bytes);
                EXPECT_EQ(element->GetAsBytes(), bytes);
            } else {
                ExpectMessage([&] { element->GetAsBytes(); },
                              "The parameter has different data type");
            }
            EXPECT_EQ(param->GetDataType(), c.typeAfter);
        }
    }
}

TEST_F(TDAParamTest, StringSetterOfAnElementMakesTheParameterWide)
{
    // The type belongs to the whole parameter, so writing wide text to element 1 turns the
    // ftString array into ftWideString for element 0 as well.
    TDAParam &param = Param(ftString);
    param.SetValueCount(2);
    param.GetParamValue(1)->SetAsString(QStringLiteral("zwölf"));
    EXPECT_EQ(param.GetDataType(), ftWideString);
    EXPECT_EQ(param.GetParamValue(1)->GetAsString(), QStringLiteral("zwölf"));

    TDAParam &fresh = Param();
    fresh.SetAsString(QStringLiteral("x"));
    EXPECT_EQ(fresh.GetDataType(), ftWideString);
    // Unlike ftString elements and untyped parameters, a fixed-length character parameter keeps
    // its type when it is given wide text.
    TDAParam &ansi = Param(ftFixedChar);
    ansi.SetAsString(QStringLiteral("x"));
    EXPECT_EQ(ansi.GetDataType(), ftFixedChar);
}

TEST_F(TDAParamTest, AccessorIsOneObjectPointingAtTheLastIndex)
{
    // A parameter has one accessor object that each GetParamValue call moves. Code that keeps a
    // pointer from an earlier call will read the element asked for last: here the pointer fetched
    // for index 1 reports index 2.
    TDAParam &param = Param();
    param.SetValueCount(3);
    TDAParamValue *first = param.GetParamValue(1);
    TDAParamValue *second = param.GetParamValue(2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->Index(), 2);
    // Valid indexes run from 0 to count - 1, so 3 is the first one refused above and -1 the first
    // one below.
    EXPECT_THROW(param.GetParamValue(3), ERangeError);
    ExpectMessage([&] { param.GetParamValue(-1); }, "Array index out of range");
}

TEST_F(TDAParamTest, SingleValueGetterRefusesADmlArray)
{
    TDAParam &param = Param(ftInteger);
    param.SetValueCount(2);
    // The getters refuse because no single element could stand for the whole array. The setter
    // further down has no such doubt: it replaces all the elements with one value.
    ExpectMessage([&] { param.GetAsInteger(); }, "Can not access a DML array as a single value");
    ExpectMessage([&] { param.GetAsString(); }, "Can not access a DML array as a single value");
    // A single-value setter turns the array back into one value.
    param.SetAsInteger(3);
    EXPECT_EQ(param.GetValueCount(), 1);
    EXPECT_EQ(param.GetAsInteger(), 3);
}

TEST_F(TDAParamTest, VariantArrayBecomesADmlArrayTypedByItsElements)
{
    TDAParam &numbers = Param();
    // Setting a Variant array on an untyped parameter fixes both the count, 3, and the type,
    // ftInteger, taken from the elements.
    numbers.SetValue(Variant::ArrayOf({Variant(1), Variant(2), Variant(3)}));
    EXPECT_EQ(numbers.GetValueCount(), 3);
    EXPECT_EQ(numbers.GetDataType(), ftInteger);
    EXPECT_EQ(numbers.GetParamValue(2)->GetAsInteger(), 3);
    // GetValue of a DML array is the whole array; giving it back changes nothing.
    const Variant whole = numbers.GetValue();
    // The bounds start at zero, so three elements give a high bound of 2.
    EXPECT_EQ(whole.ArrayHighBound(), 2);

    TDAParam &nulls = Param(ftString);
    // No element of an all-NULL array can supply a type, so the parameter ends as ftUnknown even
    // though it was created as ftString.
    nulls.SetValue(Variant::ArrayOf({Variant::Null(), Variant::Null()}));
    EXPECT_EQ(nulls.GetValueCount(), 2);
    EXPECT_EQ(nulls.GetDataType(), ftUnknown);
    EXPECT_TRUE(nulls.GetParamValue(1)->GetIsNull());

    TDAParam &bytes = Param();
    bytes.SetValue(Variant::FromBytes("ab"));
    EXPECT_EQ(bytes.GetValueCount(), 1); // an array of bytes is one value
}

TEST_F(TDAParamTest, ParameterListSizesEveryParameter)
{
    TDAParams empty;
    // The list takes its count from its parameters. An empty list has nothing to carry the 5 and
    // therefore still reports 1.
    empty.SetValueCount(5);
    EXPECT_EQ(empty.GetValueCount(), 1);

    Param(ftInteger);
    Param(ftString);
    FParams.SetValueCount(4);
    EXPECT_EQ(FParams.GetValueCount(), 4);
    EXPECT_EQ(FParams.Items(1)->GetValueCount(), 4);
    // The parameter was created as "P1", so the lookup has to ignore case. FindParam answers an
    // unknown name with a null pointer and throws nothing.
    EXPECT_EQ(FParams.ParamByName(QStringLiteral("p1")), FParams.Items(1));
    EXPECT_EQ(FParams.FindParam(QStringLiteral("none")), nullptr);
}

TEST_F(TDAParamTest, NullFlagOfSingleValuesAndElements)
{
    TDAParam &param = Param(ftInteger);
    // Clearing the flag on a parameter that never had a value makes it non-NULL without giving it
    // content: its text is empty.
    param.SetIsNull(false);
    EXPECT_FALSE(param.GetIsNull());
    EXPECT_EQ(param.GetValue().AsString(), QString());
    param.SetIsNull(true);
    EXPECT_TRUE(param.GetIsNull());

    param.SetValueCount(2);
    param.GetParamValue(0)->SetAsInteger(1);
    // The NULL flag of an element discards the 1 just written and leaves the array as it is,
    // whereas the flag of the parameter further down collapses the array.
    param.GetParamValue(0)->SetIsNull(true);
    EXPECT_TRUE(param.GetParamValue(0)->GetIsNull());
    // Null for the whole DML array leaves one NULL value, not element 0's old one.
    param.GetParamValue(1)->SetAsInteger(2);
    param.SetValue(Variant::ArrayOf({Variant(4), Variant(5)}));
    param.SetIsNull(true);
    EXPECT_EQ(param.GetValueCount(), 1);
    EXPECT_TRUE(param.GetIsNull());
}

TEST_F(TDAParamTest, TypedSingleValuesAndDateTexts)
{
    TDAParam &param = Param();
    // 1 << 40 needs more than 32 bits, so the value would not survive a detour through a plain
    // integer.
    param.SetAsLargeInt(1LL << 40);
    EXPECT_EQ(param.GetDataType(), ftLargeint);
    EXPECT_EQ(param.GetAsLargeInt(), 1LL << 40);
    // A typed setter on a single value changes the type freely, here from ftLargeint to ftFloat,
    // where an array element would be checked against the existing type.
    param.SetAsFloat(2.5);
    EXPECT_EQ(param.GetDataType(), ftFloat);
    EXPECT_DOUBLE_EQ(param.GetAsFloat(), 2.5);

    // Read as ANSI or wide text, a date parameter gives its date, a time parameter its time
    // and a date-time parameter both.
    const TDateTime moment = EncodeDateTime(2024, 3, 1, 13, 45, 0, 0);
    const struct {
        TFieldType type;
        QString text;
    } cases[] = {{ftDate, DateToStr(moment)},
                 {ftTime, TimeToStr(moment)},
                 {ftDateTime, DateTimeToStr(moment)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        TDAParam &param = Param(c.type);
        // All three types receive the same full moment; which part appears in the text is decided
        // by the parameter's type when it is read.
        param.SetValue(Variant::FromDateTime(moment));
        EXPECT_EQ(param.GetAsAnsiString(), c.text.toUtf8());
        EXPECT_EQ(param.GetAsWideString(), c.text);
    }

    TDAParam &date = Param(ftDateTime);
    date.SetValue(Variant::FromDateTime(moment));
    date.SetValueCount(2);
    // SetAsDate on an element of a date-time parameter does not cut off the time: the text read
    // back still contains 13:45.
    date.GetParamValue(1)->SetAsDate(moment);
    EXPECT_EQ(date.GetParamValue(1)->GetAsString(), DateTimeToStr(moment));
    EXPECT_DOUBLE_EQ(date.GetParamValue(0)->GetAsDateTime(), moment);
}

TEST_F(TDAParamTest, BlobValuesLiveInTheParameterObject)
{
    TDAParam &memo = Param(ftMemo);
    // The object exists as soon as the type is a BLOB type, before a value is set. A NULL memo
    // therefore shows in GetIsNull and not in a null reference.
    ASSERT_NE(memo.GetAsMemoRef(), nullptr);
    EXPECT_TRUE(memo.GetIsNull());
    EXPECT_TRUE(memo.GetValue().IsNull()); // a NULL memo is not an empty text
    memo.SetAsString(QStringLiteral("long text"));
    EXPECT_EQ(memo.GetAsMemoRef()->GetAsWideString(), QStringLiteral("long text"));
    EXPECT_EQ(memo.GetValue().AsString(), QStringLiteral("long text"));
    memo.SetValue(Variant::Null());
    EXPECT_TRUE(memo.GetIsNull());

    // The type chosen at creation also sets up the object: a wide memo holds Unicode before any
    // text is written.
    TDAParam &wide = Param(ftWideMemo);
    EXPECT_TRUE(wide.GetAsMemoRef()->IsUnicode());

    TDAParam &blob = Param();
    blob.SetAsBlob(QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(blob.GetDataType(), ftBlob);
    EXPECT_EQ(blob.GetAsBytes(), QByteArray("\x00\x01\x02", 3));

    // Changing the type away from a BLOB drops the object.
    blob.SetDataType(ftInteger);
    EXPECT_EQ(blob.GetAsBlobRef(), nullptr);
}

TEST_F(TDAParamTest, SharedBlobIsHeldWithAReferenceOfItsOwn)
{
    // The new object starts with one reference, which belongs to the test. Setting it on a
    // parameter makes two and copying that parameter makes three; when the list goes out of scope
    // both are given back, and the final Release drops the last one.
    auto *blob = new TBlob();
    blob->SetAsWideString(QStringLiteral("shared"));
    {
        TDAParams params;
        TDAParam *param = params.CreateParam(ftUnknown, QStringLiteral("P"), ptInput);
        param->SetAsBlobRef(blob);
        EXPECT_EQ(blob->RefCount(), 2);
        TDAParam *copy = params.CreateParam(ftUnknown, QStringLiteral("Q"), ptInput);
        // Assign shares the BLOB object and does not copy its content, so a change made through
        // one parameter is visible in the other. It also takes over the name, which turns Q into
        // P.
        copy->Assign(*param);
        EXPECT_EQ(copy->GetAsBlobRef(), blob);
        EXPECT_EQ(blob->RefCount(), 3);
        EXPECT_EQ(copy->Name, QStringLiteral("P"));
    }
    EXPECT_EQ(blob->RefCount(), 1);
    blob->Release();
}

TEST_F(TDAParamTest, BlobElementsOfADmlArray)
{
    TDAParam &param = Param(ftMemo);
    param.SetValueCount(3);
    param.GetParamValue(0)->SetAsMemo(QStringLiteral("first"));
    // Both ways into a BLOB element, the typed setter and a Variant, must write to the object of
    // that element. Elements sharing one object would show "second" in both.
    param.GetParamValue(1)->SetValue(Variant(QStringLiteral("second")));
    EXPECT_EQ(param.GetParamValue(0)->GetAsString(), QStringLiteral("first"));
    EXPECT_EQ(param.GetParamValue(1)->GetValue().AsString(), QStringLiteral("second"));
    EXPECT_TRUE(param.GetParamValue(2)->GetIsNull());
    EXPECT_NE(param.GetParamValue(0)->GetParamObject(), param.GetParamValue(1)->GetParamObject());
    // Memo text on a parameter of another type is refused, not written into a BLOB.
    TDAParam &number = Param(ftInteger);
    number.SetValueCount(2);
    ExpectMessage([&] { number.GetParamValue(0)->SetAsMemo(QStringLiteral("x")); },
                  "The parameter has different data type");

    param.SetValueCount(1); // element 0 comes back as the single value
    EXPECT_EQ(param.GetAsString(), QStringLiteral("first"));
}

// A single value takes a large value whatever its type was, as the parameter's own setters do.
TEST_F(TDAParamTest, ALargeValueOfASingleValueRetypesTheParameter)
{
    // The test keeps its own reference to this object for the whole loop and gives it back at the
    // end; the parameter that receives it takes its own.
    auto *shared = new TBlob;
    shared->SetAsBytes("shared");
    const struct
    {
        const char *name;
        std::function<void(TDAParamValue &)> set;
        TFieldType type;
        QByteArray bytes;
    } cases[] = {
        {"memo", [](TDAParamValue &value) { value.SetAsMemo(QStringLiteral("text")); }, ftMemo,
         "text"},
        {"blob", [](TDAParamValue &value) { value.SetAsBlob("bytes"); }, ftBlob, "bytes"},
        {"blob reference", [&](TDAParamValue &value) { value.SetAsBlobRef(shared); }, ftBlob,
         "shared"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as an integer holding 5, so each setter has to replace both the type and the
        // value. The same memo setter is refused on an integer array of two elements, so the
        // freedom to retype is for single values only.
        TDAParam &param = Param(ftInteger);
        param.SetAsInteger(5);
        c.set(*param.GetParamValue(0));
        EXPECT_EQ(param.DataType, c.type);
        ASSERT_NE(param.GetAsBlobRef(), nullptr);
        EXPECT_EQ(param.GetAsBlobRef()->GetAsBytes(), c.bytes);
    }
    // Asked for its BLOB, a single value of another type has none.
    EXPECT_EQ(Param(ftInteger).GetParamValue(0)->GetAsBlobRef(), nullptr);
    shared->Release();
}

TEST_F(TDAParamTest, BlobBytesMoveBetweenTheSingleValueAndElementZeroUnchanged)
{
    // Bytes that are no UTF-8 text.
    const QByteArray bytes("\xFF\x00\x80", 3);
    // 0xFF never occurs in UTF-8, so a conversion to text anywhere on the way into element 0 or
    // back would alter the bytes. The memo type is included because it normally carries text.
    for (const TFieldType type : {ftBlob, ftGraphic, ftMemo}) {
        SCOPED_TRACE(int(type));
        TDAParam &param = Param(type);
        param.SetAsBytes(bytes);
        param.SetValueCount(2);
        EXPECT_EQ(param.GetParamValue(0)->GetAsBytes(), bytes);
        EXPECT_TRUE(param.GetParamValue(1)->GetIsNull());
        param.SetValueCount(1);
        EXPECT_EQ(param.GetAsBytes(), bytes);

        // Written into element 0 of an array, and a NULL element 0 that stays NULL.
        param.SetValueCount(3);
        // Six bytes replace the original three while the parameter is an array, so a single value
        // restored from an old copy would be noticed.
        param.GetParamValue(0)->SetAsBytes(bytes.repeated(2));
        param.SetValueCount(1);
        EXPECT_EQ(param.GetAsBytes(), bytes.repeated(2));
        EXPECT_FALSE(param.GetIsNull());
        param.SetValueCount(2);
        // NULL has to be carried back as well: the single value must not reappear with the bytes
        // it held before the array was made.
        param.GetParamValue(0)->SetIsNull(true);
        param.SetValueCount(1);
        EXPECT_TRUE(param.GetIsNull());
    }
}

TEST_F(TDAParamTest, LoadFromStreamTakesOnlyBlobTypes)
{
    QByteArray content("stream content");
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(6); // read from the start whatever the position
    TDAParam &param = Param();
    // The type is passed along with the stream and is applied to the untyped parameter; a type
    // that is no BLOB, such as ftString, is refused.
    param.LoadFromStream(buffer, ftBlob);
    EXPECT_EQ(param.GetAsBytes(), content);
    ExpectMessage([&] { param.LoadFromStream(buffer, ftString); }, "Data type is not supported");
}

TEST_F(TDAParamTest, LinesBecomeAMemo)
{
    TStringList lines;
    lines.SetText(QStringLiteral("first\nsecond"));
    TDAParam &param = Param();
    param.Assign(lines);
    EXPECT_EQ(param.GetDataType(), ftMemo);
    // Compared with the list's own text and not with the literal, so the line break the list uses
    // between its lines does not matter.
    EXPECT_EQ(param.GetAsString(), lines.Text());
}

// A picture as an object that writes itself to a stream.
class TPicture : public IStreamPersist
{
public:
    explicit TPicture(QByteArray content) : FContent(std::move(content)) {}
    void LoadFromStream(QIODevice &stream) override { FContent = stream.readAll(); }
    void SaveToStream(QIODevice &stream) const override { stream.write(FContent); }

private:
    QByteArray FContent;
};

TEST_F(TDAParamTest, AnObjectThatWritesItselfBecomesABlob)
{
    // Seven bytes with a zero in the middle; the explicit length keeps what follows the zero.
    const QByteArray content("\x89PNG\0\r\n", 7);
    const TPicture picture(content);
    const struct
    {
        // The type before and after the assignment. A graphic parameter keeps its type, while a
        // memo becomes ftBlob, since what the object writes is bytes and not text.
        TFieldType Before, After;
    } cases[] = {{ftUnknown, ftBlob}, {ftString, ftBlob}, {ftMemo, ftBlob}, {ftGraphic, ftGraphic}};
    for (const auto &c : cases) {
        TDAParam &param = Param(c.Before);
        param.SetValueCount(2); // a DML array becomes the one value
        param.Assign(picture);
        EXPECT_EQ(param.GetDataType(), c.After);
        EXPECT_EQ(param.GetValueCount(), 1);
        EXPECT_EQ(param.GetAsBytes(), content);
    }
}

TEST_F(TDAParamTest, OwnerMayRefuseATypeForDmlArrays)
{
    // The list's callback decides which types may form an array. It is asked both when a typed
    // parameter gets a second value and when an existing array changes its type.
    FParams.ArrayTypeAllowed = [](TFieldType type) { return type != ftBlob && type != ftString; };
    TDAParam &param = Param(ftBlob);
    ExpectMessage([&] { param.SetValueCount(2); }, "Data type is not allowed for a DML array");
    // A refusal must leave the parameter as it was: the count stays 1 here, and the integer array
    // below keeps its type.
    EXPECT_EQ(param.GetValueCount(), 1);
    TDAParam &number = Param(ftInteger);
    number.SetValueCount(2);
    ExpectMessage([&] { number.SetDataType(ftBlob); }, "Data type is not allowed for a DML array");
    EXPECT_EQ(number.GetDataType(), ftInteger);
    // An array of Variants starts untyped; its first element's type is the one checked.
    TDAParam &untyped = Param();
    untyped.SetValue(Variant::ArrayOf({Variant(1), Variant(2)}));
    EXPECT_EQ(untyped.GetDataType(), ftInteger);
    // The parameter itself is untyped, which the callback allows, so the refusal can only come
    // from the type taken from the first element.
    TDAParam &ansi = Param();
    ExpectMessage(
        [&] { ansi.SetValue(Variant::ArrayOf({Variant(QByteArray("x")), Variant(QByteArray())})); },
        "Data type is not allowed for a DML array");
}

TEST_F(TDAParamTest, AssignCopiesAPlainParameterAndKeepsTheOwnDirection)
{
    // The source is an output parameter of the base class. Name, type and value are copied, but
    // the direction stays ptInput because it belongs to the receiving parameter.
    TParam plain(nullptr, QStringLiteral("SRC"), ptOutput);
    plain.SetAsInteger(9);
    TDAParam &param = *FParams.CreateParam(ftUnknown, QString(), ptInput);
    param.Assign(plain);
    EXPECT_EQ(param.Name, QStringLiteral("SRC"));
    EXPECT_EQ(param.ParamType, ptInput);
    EXPECT_EQ(param.GetDataType(), ftInteger);
    EXPECT_EQ(param.GetAsInteger(), 9);

    TDAParams copy;
    copy.Assign(FParams);
    ASSERT_NE(dynamic_cast<TDAParam *>(copy[0]), nullptr); // the list makes its own kind
    EXPECT_EQ(copy.Items(0)->GetAsInteger(), 9);
}

TEST_F(TDAParamTest, FieldValuesChooseTheParameterType)
{
    const struct
    {
        int size;
        TFieldType expected;
    } cases[] = {{10, ftMemo}, {255, ftMemo}, {256, ftString}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        TMemoField memo;
        memo.SetSize(c.size);
        TDAParam &param = Param();
        param.AssignFieldValue(memo, Variant(QStringLiteral("text")));
        EXPECT_EQ(param.GetDataType(), c.expected);
        EXPECT_EQ(param.GetAsString(), QStringLiteral("text"));
        // Follows a real value on purpose: a NULL field must clear the "text" assigned just
        // before.
        param.AssignFieldValue(memo, Variant::Null());
        EXPECT_TRUE(param.GetIsNull());
    }
}

TEST_F(TDAParamTest, DisconnectReachesEveryLargeObject)
{
    // Counts the calls that reach it, so the test can tell whether each object was visited exactly
    // once.
    class TCountingBlob : public TBlob
    {
    public:
        explicit TCountingBlob(int &count) : FCount(count) {}
        void Disconnect() override { ++FCount; }

    private:
        int &FCount;
    };
    int disconnects = 0;
    TDAParam &single = Param();
    auto *blob = new TCountingBlob(disconnects);
    single.SetAsBlobRef(blob);
    // Gives back the test's reference, which leaves the parameter as the only holder; the elements
    // below are handled the same way.
    blob->Release();
    TDAParam &array = Param(ftBlob);
    array.SetValueCount(2);
    for (int i = 0; i < 2; ++i) {
        auto *element = new TCountingBlob(disconnects);
        array.GetParamValue(i)->SetAsBlobRef(element);
        element->Release();
    }
    Param(ftInteger);
    FParams.DisconnectObjects();
    // One object from the single parameter and two from the array elements make 3; the integer
    // parameter has no object and adds nothing.
    EXPECT_EQ(disconnects, 3);
}

TEST_F(TDAParamTest, ATypeBeyondTheFrameworksIsStoredAsExtDataType)
{
    const struct
    {
        // Whether the type goes into the separate ExtDataType property. Types the framework knows
        // write nothing here, while 52 and 200 are written and must return as the same number.
        TFieldType Type;
        bool Stored;
    } cases[] = {{ftString, false}, {ftSingle, false}, {TFieldType(52), true},
                 {TFieldType(200), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Type));
        TDAParam &param = Param(c.Type);
        TPropertyWriter writer;
        param.DefineProperties(writer);
        ASSERT_EQ(writer.Properties().size(), c.Stored ? 1u : 0u);
        if (!c.Stored)
            continue;
        EXPECT_EQ(writer.Properties()[0].first, QStringLiteral("ExtDataType"));
        TDAParam &read = Param();
        TPropertyReader reader(writer.Properties()[0].first, writer.Properties()[0].second);
        read.DefineProperties(reader);
        EXPECT_TRUE(reader.Found());
        EXPECT_EQ(read.DataType, c.Type);
    }
    // 200 is accepted and 256 is not, since the value no longer fits the range of a stored type.
    TPropertyReader beyond(QStringLiteral("ExtDataType"), 256);
    ExpectMessage([&] { Param().DefineProperties(beyond); }, "Invalid property value");
}

TEST_F(TDAParamTest, StoredParametersComeBackWithTheirTypesSizesAndBoundValues)
{
    Param(ftInteger).SetAsInteger(5);
    TDAParam &text = Param(ftString);
    text.ParamType = ptOutput;
    text.SetSize(20);
    text.SetAsString(QStringLiteral("abc"));
    TDAParam &memo = Param(ftMemo);
    memo.SetAsMemo(QStringLiteral("line 1\r\nline 2"));
    TDAParam &extended = Param(TFieldType(60));
    extended.ParamType = ptUnknown;
    // An unbound parameter without a direction has little to store: only its name and its
    // ExtDataType are written, as the list of names below shows.
    extended.Bound = false;
    TDAParam &array = Param(ftInteger);
    // Arrays are not stored. P4 comes back as a single integer without a value, and the 7 in
    // element 1 is lost.
    array.SetValueCount(3);
    array.GetParamValue(1)->SetAsInteger(7);
    // Bytes that are no text come back as they were.
    const QByteArray picture("\xFF\xD8\x00\x80\x41", 5);
    Param(ftBlob).SetAsBytes(picture);

    const Variant stored = FParams.WriteData();
    TDAParams read;
    // Reading replaces the content of the list, so this parameter must be gone afterwards: six
    // were stored and the count is exactly 6.
    read.CreateParam(ftDate, QStringLiteral("Gone"), ptInput);
    read.ReadData(stored);

    const struct
    {
        const char *Name;
        TFieldType Type;
        TParamType ParamType;
        int Size;
        Variant Value;
    } expected[] = {{"P0", ftInteger, ptInput, 0, 5},
                    {"P1", ftString, ptOutput, 20, QStringLiteral("abc")},
                    {"P2", ftMemo, ptInput, 0, QStringLiteral("line 1\r\nline 2")},
                    {"P3", TFieldType(60), ptUnknown, 0, Variant()},
                    {"P4", ftInteger, ptInput, 0, Variant()}};
    ASSERT_EQ(read.Count(), 6);
    EXPECT_EQ(read.Items(5)->GetAsBytes(), picture);
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const auto &e = expected[i];
        SCOPED_TRACE(e.Name);
        TDAParam &param = *read.Items(i);
        EXPECT_EQ(param.Name, QString::fromUtf8(e.Name));
        EXPECT_EQ(param.DataType, e.Type);
        EXPECT_EQ(param.ParamType, e.ParamType);
        EXPECT_EQ(param.GetSize(), e.Size);
        EXPECT_EQ(param.GetValueCount(), 1);
        EXPECT_TRUE(param.GetValue() == e.Value);
    }
    // The framework's types are stored as DataType, the others only as ExtDataType.
    const auto names = [&](int index) {
        QStringList list;
        for (const auto &value : StoredItemValues(stored.GetElement(index)))
            list << value.first;
        return list;
    };
    // Properties are written only when they differ from their empty state: P1 has a size and a
    // value, while P4 has neither.
    EXPECT_EQ(names(1), QStringList({"Name", "DataType", "ParamType", "Size", "Value"}));
    EXPECT_EQ(names(3), QStringList({"Name", "ExtDataType"}));
    EXPECT_EQ(names(4), QStringList({"Name", "DataType", "ParamType"}));
    EXPECT_TRUE(read.Items(2)->IsBlobDataType());
}

TEST_F(TDAParamTest, StoredParametersOutsideTheirRangesAreRefused)
{
    const struct
    {
        const char *Property;
        // Each value lies outside its own property's range. 52 is the telling one: it is refused
        // as DataType although the same number is accepted as ExtDataType.
        int Value;
    } cases[] = {{"DataType", 52}, {"DataType", -1}, {"ParamType", 5}, {"ExtDataType", -3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Property);
        TDAParams read;
        const Variant stored = Variant::ArrayOf(
            {StoredItem({{QStringLiteral("Name"), QStringLiteral("P")},
                         {QString::fromUtf8(c.Property), c.Value}})});
        ExpectMessage([&] { read.ReadData(stored); }, "Invalid property value");
    }
}
