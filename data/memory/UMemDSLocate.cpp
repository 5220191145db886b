// The memory dataset's locate and lookup: key values in the record store's form, a binary
// search along the sort order or a sequential scan.
#include "data/memory/UMemDS.h"

#include "data/memory/UMemData.h"
#include "platform/UBcd.h"
#include "platform/UFormatSettings.h"
#include "platform/UScopeGuard.h"

#include <cstdlib>
#include <cstring>

namespace tolvane {

namespace {

// Extended locate options.
constexpr int lxCaseInsensitive = 1;
// ExtendedOptions maps the public locate options to this flag and lxCaseInsensitive only, so
// Locate and LocateEx set neither a direction nor a nearest match.
constexpr int lxPartialKey = 2;
// Accepts the first scanned record that sorts after the keys when none before it matches. Running
// off the end counts as found too.
constexpr int lxNearest = 4;
// The search starts at the record after the current one, not at the beginning.
constexpr int lxNext = 8;
// The search runs towards the first record, starting just before the current one.
constexpr int lxUp = 16;
constexpr int lxPartialCompare = 32;

// The memory is zeroed, which gives text keys their terminator without a separate write. The size
// is at least one because a null pointer stands for a null key, so a real key must have an
// address.
void *NewKey(size_t size)
{
    void *buffer = std::calloc(1, std::max<size_t>(size, 1));
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

// Copies the raw bytes of the value, so T must be a plain type that owns nothing. The caller
// releases the result with FreeLocateValue.
template<typename T>
void *KeyOf(T value)
{
    void *buffer = NewKey(sizeof(T));
    std::memcpy(buffer, &value, sizeof(T));
    return buffer;
}

[[noreturn]] void CannotConvertType()
{
    throw EConvertError(QStringLiteral("Cannot convert type"));
}

TDateTime ParseDate(const QString &text, bool (*parse)(const QString &, TDateTime &,
                                                      const TFormatSettings &))
{
    TDateTime value = 0;
    if (!parse(text, value, FormatSettings()))
        CannotConvertType();
    return value;
}

} // namespace

// Pairs with the calloc in NewKey. Passing null is fine, so null keys need no test.
void TMemDataSet::FreeLocateValue(void *buffer)
{
    std::free(buffer);
}

// Builds the key for one field and sets keyType to the form it was stored in, which may differ
// from the column's type. A null buffer on return means a null key. With convertStrings, text is
// first turned into the column's type: "12" for a dtInt32 column becomes a four-byte 12. Without
// it the key stays the wide text "12" and is compared as text. The caller owns the buffer.
void TMemDataSet::ConvertLocateValue(const Variant &input, void *&buffer, bool convertStrings,
                                     quint16 dataType, quint16 &keyType)
{
    buffer = nullptr;
    keyType = dataType;
    if (input.IsNull() || input.IsEmpty())
        return;
    Variant value = input;
    if (value.IsStr()) {
        if (!convertStrings) {
            // These types handle text in the switch below under their own type; the others fall
            // back to wide text. The range tests here and below depend on the numeric order of the
            // dt constants.
            const bool keeps = dataType == dtString || dataType == dtExtString
                            || (dataType >= dtBoolean && dataType <= dtMemo) || dataType == dtGuid;
            if (!keeps)
                keyType = dtWideString;
        } else if (dataType >= dtInt8 && dataType <= dtSQLTimeStamp) {
            const QString text = value.AsString();
            switch (dataType) {
            case dtInt64: case dtUInt32: case dtUInt64:
                value = Variant(static_cast<long long>(Variant(text).AsInt64())); break;
            case dtSingle: value = Variant(float(Variant(text).AsDouble())); break;
            case dtFloat: case dtCurrency: case dtBCD: case dtFMTBCD:
                value = Variant(Variant(text).AsDouble()); break;
            // The text stays as it is here; the dtExtended case below converts it through
            // AsDouble.
            case dtExtended: break;
            case dtDate: value = Variant::FromDateTime(ParseDate(text, TryStrToDate)); break;
            case dtTime: value = Variant::FromDateTime(ParseDate(text, TryStrToTime)); break;
            case dtDateTime: value = Variant::FromDateTime(ParseDate(text, TryStrToDateTime)); break;
            case dtSQLTimeStamp: value = Variant(Variant(text).AsSQLTimeStamp()); break;
            default: value = Variant(Variant(text).AsInteger()); break;
            }
        }
    }
    switch (keyType) {
    case dtString: case dtExtString: case dtBlob: case dtMemo: case dtVariant: case dtGuid: {
        const QByteArray text = value.AsAnsiString();
        keyType = dtString;
        // With EmptyStrToNull an empty text leaves the buffer null, so it is matched against null
        // fields and not against empty strings.
        if (text.isEmpty() && FIRecordSet && FIRecordSet->EmptyStrToNull)
            return;
        buffer = NewKey(size_t(text.size()) + 1);
        std::memcpy(buffer, text.constData(), size_t(text.size()));
        return;
    }
    case dtWideString: case dtExtWideString: case dtWideMemo: {
        const QString text = value.AsString();
        keyType = dtWideString;
        if (text.isEmpty() && FIRecordSet && FIRecordSet->EmptyStrToNull)
            return;
        // Sizes are in UTF-16 units of two bytes: "ab" takes (2 + 1) * 2 = 6 bytes, 4 of them
        // copied and the last 2 left zero as the terminator.
        buffer = NewKey((size_t(text.size()) + 1) * 2);
        std::memcpy(buffer, text.utf16(), size_t(text.size()) * 2);
        return;
    }
    // The narrow integers are all widened to four bytes while keyType keeps the column's own type,
    // so whatever reads the key must not take its width from that type.
    case dtInt8: case dtInt16: case dtInt32: case dtUInt8: case dtUInt16:
        buffer = KeyOf(qint32(value.AsInteger()));
        return;
    case dtInt64: buffer = KeyOf(qint64(value.AsInt64())); return;
    case dtUInt32: buffer = KeyOf(quint32(quint64(value.AsInt64()))); return;
    case dtUInt64: buffer = KeyOf(quint64(value.AsUInt64())); return;
    case dtSingle: buffer = KeyOf(float(value.AsDouble())); return;
    case dtFloat: case dtCurrency: buffer = KeyOf(value.AsDouble()); return;
    // Ten bytes of the long double are copied and the rest of the 16 stay zero. The value comes
    // through a double, so it carries no more than double precision.
    case dtExtended: {
        const long double extended = value.AsDouble();
        buffer = NewKey(16);
        std::memcpy(buffer, &extended, 10);
        return;
    }
    case dtBCD: buffer = KeyOf(qint64(value.AsCurrency().Value)); return;
    case dtFMTBCD: buffer = KeyOf(value.AsBcd()); return;
    case dtDate: case dtTime: case dtDateTime:
        // The three date and time types share one form, a double, and keyType says dtFloat so that
        // the comparison reads it as such.
        buffer = KeyOf(double(value.AsDateTime()));
        keyType = dtFloat;
        return;
    case dtSQLTimeStamp: buffer = KeyOf(value.AsSQLTimeStamp()); return;
    case dtBoolean:
        // Booleans take two bytes in a record; the key has the same width.
        buffer = KeyOf(quint16(value.AsBoolean() ? 1 : 0));
        return;
    case dtBytes: case dtVarBytes: case dtExtVarBytes: {
        QByteArray bytes;
        if (value.IsByteArray())
            bytes = value.Bytes();
        else if (value.IsStr())
            bytes = value.AsAnsiString();
        else
            CannotConvertType();
        // The length prefix has 16 bits, so the data must be cut to 65535 bytes before the length
        // is taken. The key is the length followed by the bytes: three bytes of data make a buffer
        // of five.
        bytes.truncate(0xFFFF);
        keyType = dtVarBytes;
        buffer = NewKey(size_t(bytes.size()) + 2);
        const auto length = quint16(bytes.size());
        std::memcpy(buffer, &length, 2);
        std::memcpy(static_cast<char *>(buffer) + 2, bytes.constData(), size_t(bytes.size()));
        return;
    }
    default:
        CannotConvertType();
    }
}

// Compares the keys with the record in the scratch buffer along the indexed keys: negative
// when the keys sort before it. Nulls sort first.
int TMemDataSet::CompareLocateKeys(const std::vector<TFieldDesc *> &keys,
                                   const std::vector<void *> &values,
                                   const std::vector<quint16> &types, int indexed, int flags,
                                   const std::vector<int> &columnFlags)
{
    // The caller positions the data first. The current record is read into the scratch buffer
    // here, overwriting what it held.
    TData &data = *FIRecordSet;
    char *record = TempBuffer();
    data.GetRecord(record);
    for (int i = 0; i < indexed; ++i) {
        const bool recordNull = data.GetNull(keys[size_t(i)], record);
        const bool keyNull = values[size_t(i)] == nullptr;
        int result = 0;
        if (recordNull && keyNull)
            result = 0;
        else if (recordNull)
            result = 1;
        else if (keyNull)
            result = -1;
        else
            result = data.CompareFieldWithValue(values[size_t(i)], types[size_t(i)],
                                                flags | (columnFlags[size_t(i)] & coOrdinalCompare),
                                                record, keys[size_t(i)]);
        // Bit 0 marks a descending column, so coOrdinalCompare must not use that bit. The reversal
        // also covers the null results above, which puts nulls last in a descending column.
        if (columnFlags[size_t(i)] & 1)
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

// Finds a record in up to two stages. Keys that follow the sort order are looked up by binary
// search; if other keys remain, or no key could use the order, a sequential scan tests all the
// keys. On success the cursor stays on the record unless keepPosition is set; otherwise it goes
// back to where it was.
bool TMemDataSet::LocateRecord(const std::vector<TFieldDesc *> &keyFields,
                               const Variant &keyValues, bool keepPosition, int options)
{
    if (keyFields.empty())
        return false;
    CheckBrowseMode();
    CursorPosChanged();
    UpdateCursorPos();
    TData &data = *FIRecordSet;
    int flags = 0;
    if (options & lxCaseInsensitive)
        flags |= coCaseInsensitive;
    if (options & lxPartialKey)
        flags |= coPartialKey;
    if (options & lxPartialCompare)
        flags |= coPartialCompare;
    ReleaseReference(TempBuffer());
    FLocating = true;

    std::vector<TFieldDesc *> keys = keyFields;
    // Starts with nulls, so a key without a value of its own looks for a null field.
    std::vector<Variant> values(keys.size(), Variant::Null());
    // An array gives one value per key, except that a single key with several elements takes the
    // whole array as its value. Keys A and B with [5, "x"] get 5 and "x"; A alone with [5] gets 5,
    // with [5, 6] the array. A byte array counts as one value.
    const bool elementwise = keyValues.IsArray() && !keyValues.IsByteArray()
                          && !(keys.size() == 1
                               && keyValues.ArrayHighBound() > keyValues.ArrayLowBound());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (elementwise) {
            const int index = keyValues.ArrayLowBound() + int(i);
            if (index <= keyValues.ArrayHighBound())
                values[i] = keyValues.GetElement(index);
        } else if (i == 0) {
            values[i] = keyValues;
        }
    }

    // Keys that follow the sort order lead, so that a binary search can use them.
    int indexed = 0;
    std::vector<int> columnFlags(keys.size(), 0); // 1 descending, coOrdinalCompare binary
    TMemData *memData = MemData();
    // Partial and nearest matches leave indexed at 0 and go straight to the scan.
    if (memData && !(options & (lxPartialKey | lxPartialCompare | lxNearest))) {
        const auto &index = memData->IndexFields();
        for (qsizetype c = 0; c < index.Count(); ++c) {
            const TSortColumn &column = *index[c];
            const bool insensitiveColumn = column.SortType == stCaseInsensitive;
            // The binary search must compare the way the column was sorted. A column whose case
            // handling differs from the request ends the usable prefix.
            if (insensitiveColumn != bool(options & lxCaseInsensitive))
                break;
            // Looks among the keys not yet placed and swaps the match to the front, its value
            // along with it. With the sort order A, B, C and the keys C and A, A moves first and
            // indexed becomes 1; B has no key, so the loop stops and C is left to the scan.
            size_t j = size_t(indexed);
            while (j < keys.size() && keys[j] != column.Field)
                ++j;
            if (j == keys.size())
                break;
            std::swap(keys[j], keys[size_t(indexed)]);
            std::swap(values[j], values[size_t(indexed)]);
            columnFlags[size_t(indexed)] = (column.Descending ? 1 : 0)
                                         | (column.SortType == stBinary ? coOrdinalCompare : 0);
            ++indexed;
        }
    }

    std::vector<void *> buffers(keys.size(), nullptr);
    std::vector<quint16> types(keys.size(), 0);
    TRecBookmark saved;
    // Declared after the vectors, so it runs before they are destroyed. It covers the early return
    // and exceptions from here on.
    TScopeExit cleanUp([&] {
        for (void *buffer : buffers)
            FreeLocateValue(buffer);
        FLocating = false;
    });
    // May run twice, so it frees the buffer of an earlier attempt before building a new one.
    auto prepare = [&](bool convertIndexed) {
        for (size_t i = 0; i < keys.size(); ++i) {
            FreeLocateValue(buffers[i]);
            buffers[i] = nullptr;
            ConvertLocateValue(values[i], buffers[i], convertIndexed && int(i) < indexed,
                               keys[i]->GetDataType(), types[i]);
        }
    };
    try {
        prepare(true);
    } catch (const Exception &) {
        // An indexed text key that does not parse as its column's type is compared as text in
        // a plain scan. A key that has no form to compare with raises: scanning with it left
        // out would find records the caller never asked for.
        indexed = 0;
        try {
            prepare(false);
        } catch (const Exception &) {
            CannotConvertType();
        }
    }

    // Taken before anything below moves the cursor; the search itself works by moving it.
    data.GetBookmark(saved);
    int low = 1;
    int high = data.GetRecordCount();
    if (options & lxNext) {
        // Only the binary search needs this step. The scan moves on by itself before it reads its
        // first record.
        if (indexed > 0) {
            data.GetNextRecord(nullptr);
            if (data.GetEOF()) {
                if (!data.GetBOF())
                    data.SetToBookmark(saved);
                return false;
            }
        }
        low = data.GetRecordNo();
    }
    if (options & lxUp) {
        if (indexed > 0)
            data.GetPriorRecord(nullptr);
        high = data.GetRecordNo();
    }

    bool found = false;
    bool candidate = false;
    const bool allIndexed = indexed == int(keys.size());
    if (indexed > 0 && memData) {
        high = std::min(high, memData->BuildRecordNoCache());
        // Each probe moves the cursor and refills the scratch buffer, so the position has to be
        // set again once the search is over.
        auto compareAt = [&](int number) {
            data.SetRecordNo(number);
            return CompareLocateKeys(keys, buffers, types, indexed, flags, columnFlags);
        };
        // An empty range leaves both found and candidate false, and the scan is skipped as well.
        if (low <= high) {
            int position = 0;
            // Both ends are tested first. Keys that sort before the first record or after the last
            // one are settled without a search.
            int result = compareAt(low);
            if (result <= 0) {
                found = result == 0;
                position = low;
            } else if ((result = compareAt(high)) >= 0) {
                found = result == 0;
                position = high;
            } else {
                // From here the keys sort after the record at low and before the one at high, and
                // the loop keeps it so until the two are adjacent. With a match at 5 in 1 to 8,
                // the probes are 4, 6 and 5.
                while (high - low > 1) {
                    const int middle = (low + high) / 2;
                    result = compareAt(middle);
                    if (result == 0) {
                        found = true;
                        position = middle;
                        break;
                    }
                    if (result < 0)
                        high = middle;
                    else
                        low = middle;
                }
            }
            if (found) {
                // The first of several equal records (the last one searching upwards).
                const bool up = options & lxUp;
                // Walks one record at a time through the equal ones. If 3, 4 and 5 are equal and
                // the search hit 4, it ends on 3, or on 5 when searching upwards.
                int number = position;
                data.SetRecordNo(number);
                for (;;) {
                    const int next = up ? number + 1 : number - 1;
                    if (next < low || next > high) {
                        data.SetRecordNo(number);
                        break;
                    }
                    // The cursor now stands just outside the equal records. With all keys indexed
                    // it steps back; otherwise it may stay, since the scan goes on from here in
                    // the direction that leads into them.
                    if (compareAt(next) != 0) {
                        if (allIndexed)
                            data.SetRecordNo(number);
                        break;
                    }
                    number = next;
                }
                // The walk compared its way past the found record: the scratch buffer, which
                // Lookup reads, holds the found record again.
                if (allIndexed)
                    data.GetRecord(TempBuffer());
                // Only the leading keys are known to match, so the scan must still check the
                // others, starting with the current record.
                candidate = !allIndexed;
            }
        }
    }

    if (indexed == 0 || candidate) {
        found = false;
        const bool up = options & lxUp;
        // The scan moves before it reads. Without this reset it carries on from the current
        // record, which is what lxNext and lxUp rely on.
        if (!(options & (lxNext | lxUp)) && indexed == 0)
            data.SetToBegin();
        // Key fields that are not plain data must be computed for each record before they can be
        // compared.
        bool anyCalculated = false;
        for (TFieldDesc *key : keys)
            anyCalculated = anyCalculated || key->FieldDescKind != TFieldDesc::fkData;
        const int scanFlags = flags & ~coOrdinalCompare;
        char *record = TempBuffer();
        bool first = candidate;
        for (;;) {
            if (first) {
                data.GetRecord(record);
                first = false;
            } else if (up) {
                data.GetPriorRecord(record);
            } else {
                data.GetNextRecord(record);
            }
            // With lxNearest the end counts as a hit and the cursor is left there.
            if (data.GetEOF() || data.GetBOF()) {
                found = options & lxNearest;
                break;
            }
            if (anyCalculated)
                GetCalcFields(record);
            bool match = true;
            bool nearestHit = false;
            for (size_t i = 0; i < keys.size() && match; ++i) {
                const bool recordNull = data.GetNull(keys[i], record);
                const bool keyNull = buffers[i] == nullptr;
                // A null matches only a null, and a null on one side alone never counts as a
                // nearest hit.
                if (recordNull || keyNull) {
                    match = recordNull && keyNull;
                    continue;
                }
                const int result =
                    data.CompareFieldWithValue(buffers[i], types[i], scanFlags, record, keys[i]);
                if (result != 0) {
                    match = false;
                    // The first key that differs decides. Looking for 5 among 2, 4 and 7 passes 2
                    // and 4 and stops on 7, the first record the key sorts before.
                    nearestHit = (options & lxNearest) && result < 0;
                }
            }
            if (match || nearestHit) {
                found = true;
                break;
            }
        }
    }
    if (keepPosition || !found)
        if (!(data.GetBOF() && data.GetEOF()) || found)
            data.SetToBookmark(saved);
    // Served only after the position is settled, so that Resync works from the final record.
    // FLocating is still set at this point, since cleanUp runs on return.
    if (FResyncRequested) {
        FResyncRequested = false;
        UpdateCursorPos();
        CursorPosChanged();
        Resync(0);
    }
    return found;
}

static int ExtendedOptions(int locateOptions)
{
    return ((locateOptions & loCaseInsensitive) ? lxCaseInsensitive : 0)
         | ((locateOptions & loPartialKey) ? lxPartialKey : 0);
}

// Field names are separated by semicolons, trimmed, and skipped when blank, so "ID; Name;" gives
// two keys. DoBeforeScroll runs whatever the outcome, DoAfterScroll only when a record is found.
bool TMemDataSet::Locate(const QString &keyFields, const Variant &keyValues,
                         TLocateOptions options)
{
    CheckActive();
    DoBeforeScroll();
    std::vector<TFieldDesc *> keys;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            keys.push_back(FIRecordSet->FieldByName(name.trimmed()));
    const bool found = LocateRecord(keys, keyValues, false, ExtendedOptions(options));
    if (found) {
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

// Null fields and fields without a descriptor are passed over. If none are left, LocateRecord
// returns false.
bool TMemDataSet::LocateEx(const std::vector<TField *> &fields, const Variant &keyValues,
                           TLocateOptions options)
{
    CheckActive();
    DoBeforeScroll();
    std::vector<TFieldDesc *> keys;
    for (TField *field : fields)
        if (field)
            if (TFieldDesc *desc = GetFieldDesc(field))
                keys.push_back(desc);
    const bool found = LocateRecord(keys, keyValues, false, ExtendedOptions(options));
    if (found) {
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

// Returns null when no record matches. The match is exact and case-sensitive, and the cursor goes
// back to its place; the values are read from the scratch buffer, where LocateRecord leaves the
// found record.
Variant TMemDataSet::Lookup(const QString &keyFields, const Variant &keyValues,
                            const QString &resultFields)
{
    CheckActive();
    Variant result = Variant::Null();
    if (Filtered()) {
        // The filter may have changed since the records were last filtered.
        const TBookmark bookmark = GetBookmark();
        CheckBrowseMode();
        CursorPosChanged();
        UpdateCursorPos();
        FIRecordSet->FilterUpdated();
        Resync(0);
        // The refreshed filter may have dropped the record the cursor was on; the first record is
        // used then.
        if (!bookmark.isEmpty() && BookmarkValid(bookmark))
            GotoBookmark(bookmark);
        else
            First();
    }
    std::vector<TFieldDesc *> keys;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            keys.push_back(FIRecordSet->FieldByName(name.trimmed()));
    if (!LocateRecord(keys, keyValues, true, 0))
        return result;
    char *record = TempBuffer();
    // The result fields may be calculated ones, so they are filled in before the values are read.
    GetCalcFields(record);
    const TDataSetState previous = SetTempState(dsCalcFields);
    char *previousBuffer = CalcBuffer();
    // While the state is dsCalcFields, field values are read from this buffer and not from the
    // active record.
    SetCalcBuffer(record);
    // Puts back the buffer and the state even if reading the values throws. The return value is
    // built before this runs.
    TScopeExit restore([&] {
        SetCalcBuffer(previousBuffer);
        RestoreState(previous);
    });
    return GetFieldValues(resultFields);
}

} // namespace tolvane
