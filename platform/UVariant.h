#pragma once
#include "platform/UBcd.h"
#include "platform/UCurrency.h"
#include "platform/UDateTime.h"
#include "platform/UFormatSettings.h"
#include "platform/USqlTimeStamp.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolvane {

// Variant type codes. The numbers are part of stored data and of the database layer's
// conversions and are never changed.
using TVarType = uint16_t;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;  // 16-bit signed
constexpr TVarType varInteger = 0x0003;   // 32-bit signed
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;    // wide string
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;   // element type of a Variant array
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varDecimal = 0x000E;
constexpr TVarType varShortInt = 0x0010;  // 8-bit signed
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varString = 0x0100;    // 8-bit string
constexpr TVarType varUString = 0x0102;   // Unicode string
// This program's own kinds, placed after the string codes where no standard code lies.
constexpr TVarType varSQLTimeStamp = 0x0110;
constexpr TVarType varSQLTimeStampOffset = 0x0111;
constexpr TVarType varFMTBcd = 0x0112;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

class EVariantError : public Exception
{
public:
    explicit EVariantError(QString message);
};

// A Variant cannot be converted into the asked type (Null into a number, "abc" into a date).
class EVariantTypeCastError : public EVariantError
{
public:
    EVariantTypeCastError(TVarType from, TVarType to);
};

// The value does not fit the asked type.
class EVariantOverflowError : public EVariantError
{
public:
    EVariantOverflowError(TVarType from, TVarType to);
};

// The name of a type code for messages: "Integer", "Null", "Array of Byte", "ByRef Double".
QString VarTypeAsText(TVarType type);

struct TVariantPayload;

// A value of one of the variant kinds. Empty (never assigned) and Null (no value) are distinct.
// Integers remember their width, strings whether they are 8-bit (UTF-8 bytes) or wide. Arrays
// are one-dimensional with a low bound: arrays of bytes (varArray | varByte) and of Variants
// (varArray | varVariant). A by-reference Variant carries a pointer it does not own with the
// code of the referenced value | varByRef; its conversions read through the pointer.
// Conversions take the settings for texts: decimal separator, date and time formats.
class Variant
{
public:
    Variant() noexcept;
    Variant(bool value);
    Variant(signed char value);        // varShortInt
    Variant(unsigned char value);      // varByte
    Variant(short value);              // varSmallint
    Variant(unsigned short value);     // varWord
    Variant(int value);                // varInteger
    Variant(unsigned int value);       // varLongWord
    Variant(long value);               // varInt64
    Variant(long long value);          // varInt64
    Variant(unsigned long value);      // varUInt64
    Variant(unsigned long long value); // varUInt64
    Variant(float value);
    Variant(double value);
    Variant(Currency value);
    Variant(const QString &value);     // varUString
    Variant(const char *value);        // varUString from UTF-8
    Variant(const QByteArray &value);  // varString
    Variant(const TBcd &value);        // varFMTBcd
    Variant(const TSQLTimeStamp &value);
    Variant(const TSQLTimeStampOffset &value);
    // Other pointers would silently become booleans.
    Variant(const void *) = delete;

    static Variant Null();
    static Variant FromDateTime(TDateTime value);
    static Variant FromOleStr(const QString &value);
    // A byte array with the bounds 0 and size - 1.
    static Variant FromBytes(const QByteArray &bytes);
    // A Variant array of Empty elements with the given bounds (high may be low - 1: no items).
    static Variant CreateArray(int lowBound, int highBound);
    static Variant ArrayOf(const std::vector<Variant> &items);
    // A reference to a value of the given type (without varByRef) that the caller keeps alive.
    // The referenced C++ types: int16_t, int32_t, float, double, Currency, TDateTime (double),
    // QString (varOleStr, varUString), bool, Variant, int8_t, uint8_t, uint16_t, uint32_t,
    // int64_t, uint64_t, QByteArray (varString), TBcd, TSQLTimeStamp(Offset); varEmpty carries
    // an opaque pointer that only compares by address.
    static Variant ByRef(TVarType type, void *reference);
    // An interface reference (varUnknown or varDispatch), shared.
    static Variant FromInterface(TVarType type, std::shared_ptr<void> object);

    TVarType VarType() const noexcept { return FType; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNull() const noexcept { return FType == varNull; }
    bool IsArray() const noexcept { return (FType & varArray) != 0; }
    bool IsByRef() const noexcept { return (FType & varByRef) != 0; }
    // Any string kind, or by reference to one.
    bool IsStr() const noexcept;
    bool IsByteArray() const noexcept { return FType == (varArray | varByte); }

    // Conversions. Null raises EVariantTypeCastError, Empty gives 0, false, "" or day 0. Booleans
    // are -1 and 0 as numbers; any non-zero number is true. Floats become integers rounded half
    // to even; values beyond the target raise EVariantOverflowError.
    int32_t AsInteger(const TFormatSettings &settings = FormatSettings()) const;
    int64_t AsInt64(const TFormatSettings &settings = FormatSettings()) const;
    uint64_t AsUInt64(const TFormatSettings &settings = FormatSettings()) const;
    double AsDouble(const TFormatSettings &settings = FormatSettings()) const;
    bool AsBoolean(const TFormatSettings &settings = FormatSettings()) const;
    Currency AsCurrency(const TFormatSettings &settings = FormatSettings()) const;
    TDateTime AsDateTime(const TFormatSettings &settings = FormatSettings()) const;
    QString AsString(const TFormatSettings &settings = FormatSettings()) const;
    // 8-bit strings as they are, everything else as the UTF-8 bytes of AsString.
    QByteArray AsAnsiString(const TFormatSettings &settings = FormatSettings()) const;
    TBcd AsBcd(const TFormatSettings &settings = FormatSettings()) const;
    TSQLTimeStamp AsSQLTimeStamp(const TFormatSettings &settings = FormatSettings()) const;
    TSQLTimeStampOffset
    AsSQLTimeStampOffset(const TFormatSettings &settings = FormatSettings()) const;

    // Arrays. Element access outside the bounds raises EVariantError; elements of a byte array
    // are varByte Variants and take values of 0 to 255.
    int ArrayLowBound() const;
    int ArrayHighBound() const;
    Variant GetElement(int index) const;
    void PutElement(int index, const Variant &value);
    // The bytes of a byte array.
    const QByteArray &Bytes() const;

    // By reference: the pointer, and a copy of the referenced value.
    void *Reference() const;
    Variant Dereference() const;
    const std::shared_ptr<void> &Interface() const;

private:
    TVarType FType = varEmpty;
    union
    {
        int64_t I; // signed and narrow unsigned integers, currency, array low bound
        uint64_t U;
        double D;  // single, double, date
        bool B;
        void *P;   // by-reference target
    } FValue{};
    QString FText;         // varOleStr, varUString
    QByteArray FBytes;     // varString, byte arrays
    std::shared_ptr<TVariantPayload> FPayload; // timestamps, decimals, Variant arrays, interfaces

    // The referenced value; an opaque reference raises the cast error into the given type.
    Variant Resolved(TVarType to) const;
    [[noreturn]] void CastError(TVarType to) const;
    int CheckedIndex(int index) const;
};

// The text of a Variant where Null reads as the empty text.
QString VarToStr(const Variant &value, const TFormatSettings &settings = FormatSettings());

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// Orders two Variants. Empty equals Empty and Null equals Null; Null against anything else is
// vrNotEqual. Two strings compare as text (case-sensitive, the locale's order); a string against
// a number, boolean or date is converted to that kind first. Numbers compare by value in the
// widest kind involved (decimal, float, currency, integer); false sorts before true. Arrays,
// interfaces and texts that do not convert raise.
TVariantRelationship VarCompareValue(const Variant &a, const Variant &b,
                                     const TFormatSettings &settings = FormatSettings());

// Equality by VarCompareValue that never raises: values that cannot be compared are not equal.
// Arrays are equal with the same bounds and equal elements (byte arrays: the same bytes).
bool operator==(const Variant &a, const Variant &b);

} // namespace tolvane
