#pragma once
// The registry of converters between data type codes: for each pair of codes that a mapping
// rule may join, the routines that convert a value each way and compute the mapped field's
// length and scale. A provider's manager is filled once when it is created and only read after.
#include "platform/UException.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TStringHeap;

// Base of every error of data type mapping.
class EDataTypeMappingError : public Exception
{
public:
    using Exception::Exception;
};

// What a converter answers: 0 when the value converted, else the number of its problem.
using ConverterStatus = std::uint8_t;
constexpr ConverterStatus csSuccess = 0;
constexpr ConverterStatus csBinaryTruncated = 1;
constexpr ConverterStatus csStringTruncated = 2;
constexpr ConverterStatus csDateTimeTruncated = 3;
constexpr ConverterStatus csFractionTruncated = 4;
constexpr ConverterStatus csInvalidBinaryValue = 5;
constexpr ConverterStatus csInvalidBlobValue = 6;
constexpr ConverterStatus csCannotConvert = 7;
constexpr ConverterStatus csInvalidScale = 8;
constexpr ConverterStatus csValueTooLong = 9;
constexpr ConverterStatus csValueOutOfRange = 10;
constexpr ConverterStatus csInvalidBooleanValue = 11;
constexpr ConverterStatus csInvalidGUIDValue = 12;
constexpr ConverterStatus csInvalidIntervalValue = 13;
constexpr ConverterStatus csInvalidDateTimeValue = 14;
constexpr ConverterStatus csInvalidSQLTimeStampValue = 15;
constexpr ConverterStatus csInvalidIntegerValue = 16;
constexpr ConverterStatus csInvalidNumericValue = 17;

// The message of a problem status with the value's text in its place; empty for success.
QString ConverterStatusMessage(ConverterStatus status, const QString &valueText);

// One value handed to a converter; the caller fills it anew before every call.
struct TConvertInfo
{
    TStringHeap *TextHeap = nullptr; // heap of the text and var-bytes values held by reference
    const void *SrcBuf = nullptr;    // the source in its record-buffer form
    int SrcPos = 0;                  // where reading a text or byte source starts
    int SrcSize = 0;
    int SrcDecimals = 0;
    void *DstBuf = nullptr;          // the destination; for values held by reference, the slot
    int DstPos = 0;                  // where writing a text or byte destination starts
    int DstSize = 0;                 // capacity on entry; text and byte writers give the length
    int DstDecimals = 0;
    bool AllowClip = false;          // store the clipped value and still answer the problem
    QString FormatText;              // the rule's format of dates and times
};

using TDataConverter = ConverterStatus (*)(TConvertInfo &info);
using TSizeConverter = int (*)(int size);

// The mapped length or scale of a pair, from the column's own.
struct TSizeConverters
{
    static int SameSize(int size) { return size; }
    static int DoubleSize(int size) { return size * 2; }
    static int HalfSize(int size) { return size / 2; }
    static int ZeroSize(int) { return 0; }
    static int GuidTextSize(int) { return 38; }
};

// One registered pair. Forward converts a source value for reading the mapped field, backward
// converts the mapped field's value back when it is written; any routine may be absent.
struct TOnDemandConverter
{
    std::uint16_t SourceDataType = 0;
    std::uint16_t DestDataType = 0;
    TSizeConverter CalcLength = nullptr;
    TSizeConverter CalcScale = nullptr;
    TDataConverter GetDataConverter = nullptr;
    TDataConverter PutDataConverter = nullptr;
};

// A converter chosen by the database type and size of a column rather than by its data type.
struct TFetchConverter
{
    std::uint16_t DBType = 0;
    int DBLengthMin = -1, DBLengthMax = -1, DBScaleMin = -1, DBScaleMax = -1;
    std::uint16_t DestDataType = 0;
};

// An open-addressed table of converters keyed by a pair of 16-bit codes; it owns them.
template <class TEntry>
class TConverterDictionary
{
public:
    explicit TConverterDictionary(int capacity = 0);

    int Capacity() const { return int(FItems.size()); }
    int Count() const { return FCount; }
    int GrowThreshold() const { return FGrowThreshold; }

    // Makes room for at least n converters; 0 frees them all.
    void RequestCapacity(int n);
    void SetCapacity(int capacity);
    void Clear();
    // Adds a converter under its pair; a pair held already raises.
    void Add(std::unique_ptr<TEntry> entry, std::uint16_t a, std::uint16_t b);
    // The first converter of the pair that the predicate accepts, or none.
    const TEntry *Find(std::uint16_t a, std::uint16_t b,
                       const std::function<bool(const TEntry &)> &matches) const;

    static std::uint32_t StoredHash(std::uint16_t a, std::uint16_t b);

private:
    struct TItem
    {
        std::uint32_t Hash = 0; // 0 marks an empty slot
        std::unique_ptr<TEntry> Entry;
    };
    template <class TMatch>
    int Probe(std::uint32_t hash, TMatch matches) const;

    std::vector<TItem> FItems;
    int FCount = 0;
    int FGrowThreshold = 0;
};

using TOnDemandConverterDictionary = TConverterDictionary<TOnDemandConverter>;
using TFetchConverterDictionary = TConverterDictionary<TFetchConverter>;

// A provider's converters. The constructor registers every pair that mapping rules may join.
class TConverterManager
{
public:
    TConverterManager();
    virtual ~TConverterManager();

    virtual QString GetDefaultDateFormat() const { return {}; }
    virtual QString GetDefaultTimeFormat() const { return {}; }
    virtual QString GetDefaultDateTimeFormat() const { return {}; }
    // The first of the provider's database type codes.
    virtual std::uint16_t GetDBProvider() const { return 0; }

    void AddOnDemandConverter(std::uint16_t source, std::uint16_t dest, TDataConverter forward,
                              TDataConverter backward, TSizeConverter calcLength,
                              TSizeConverter calcScale);
    const TOnDemandConverter *GetOnDemandConverter(std::uint16_t source,
                                                   std::uint16_t dest) const;
    const TFetchConverter *GetFetchConverter(std::uint16_t dbType, int dbLength, int dbScale,
                                             std::uint16_t dest) const;

    const TOnDemandConverterDictionary &OnDemandConverters() const { return FOnDemand; }

private:
    void RegisterOnDemandConverters();

    TFetchConverterDictionary FFetch;
    TOnDemandConverterDictionary FOnDemand;
};

} // namespace tolvane
