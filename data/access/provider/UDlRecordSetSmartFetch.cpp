// Smart fetch of the provider record set: the three phases of opening, and the fetch by key of
// the records around the one that is read.
#include "data/access/provider/UDlRecordSet.h"

#include "data/access/provider/UDlProps.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "platform/UScopeGuard.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace {

// The state byte says how a record's values are held. It starts key-only, MergeFetchedByKey makes
// it complete, and when the live block moves on DropItemHold turns it back to key-only, or to
// referenced while buffers still hold the values. The last buffer to let go then makes it key-only
// again.
constexpr std::uint8_t RecordKeyOnly = 0;
constexpr std::uint8_t RecordComplete = 1;
// Complete, but only dataset buffers hold its values: the record has left the live block.
constexpr std::uint8_t RecordReferenced = 2;
// Set in the state of a dataset buffer's copy while the buffer holds the record it shows.
constexpr std::uint8_t CopyHolds = 0x80;

constexpr std::uint8_t RefFree = 0;
constexpr std::uint8_t RefInStore = 1;
constexpr std::uint8_t RefRecordGone = 2;
// Holders are counted from 101, so a used entry with a smaller count is taken as corrupt: 101 is
// one holder, 103 is three.
constexpr std::uint8_t OneHolder = 101;
// The limit of the one-byte count, 155 holders. AddRefRecordData throws here, since one more would
// wrap the count to 0.
constexpr std::uint8_t MostHolders = 255;
constexpr int RefCountGrowth = 64;

const QString FieldsDoNotCorrespond =
    QStringLiteral("Fields of received result set do not correspond to fields of source dataset");

// Both phase checks use this to make sure a later result still matches the fields described at
// opening. The type, length, scale, stored type and actual name must agree; only the name can be
// compared without regard to case.
bool SameDescription(const TDlFieldDesc &result, const TDlFieldDesc &field, bool caseSensitive)
{
    return result.DBType == field.DBType && result.DBLength == field.DBLength
        && result.DBScale == field.DBScale && result.StoredDataType() == field.StoredDataType()
        && result.ActualName.compare(field.ActualName,
                                     caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
               == 0;
}

// The descriptor's type and value, an object value by reference.
void CopyParam(TParamDesc &target, const TParamDesc &source)
{
    target.Assign(source);
    if (source.GetNull())
        return;
    if (source.IsObjectDataType())
        target.SetObject(source.GetObject());
    else
        target.SetValue(source.GetValue());
}

} // namespace

// --- Opening ---------------------------------------------------------------------------------

void TDlRecordSet::OpenSmartFetch()
{
    if (FPrepared)
        throw EAssertionFailed(QStringLiteral("DlAccess"));
    // Kept before the first generated statement replaces them: each phase builds its text from
    // this SQL, and the count tells the dataset's own parameters from added ones.
    FKeptSQL = FCommand->UserSQL();
    FKeptParamCount = FCommand->Params().Count();
    try {
        FSmartFetchState = sfMetaInfo;
        PrepareSmartFetchSQL(nullptr, 0);
        InitFields();
        // Makes the first fetch by key prepare its statement and check the columns; InitFields
        // sets the flag once that check has passed.
        FDataFieldsSynchronized = false;
        if (OnFillExtFieldsInfo)
            OnFillExtFieldsInfo();
        else
            AnalyseFields();
        FSmartFetchState = sfKeyOnly;
        PrepareSmartFetchSQL(nullptr, 0);
        ExecFetch(false);
        // Set only after the key values are in. Before this, the counting of holders and
        // CheckRecordFetched do nothing.
        FSmartFetchState = sfDataByKey;
    } catch (...) {
        RestoreUserSQL();
        throw;
    }
}

void TDlRecordSet::SetCommandSQL(const QString &sql)
{
    // The dataset's parameters stay: the generated statements use them as they are. Turning
    // the check back on parses the text anew into fresh descriptors, which take the values.
    TParamDescs &params = FCommand->Params();
    std::vector<std::unique_ptr<TParamDesc>> values;
    for (int i = 0; i < params.Count(); ++i) {
        values.push_back(FCommand->GetParamDescClass()());
        CopyParam(*values.back(), *params.Items(i));
    }
    FCommand->SetProp(prParamCheck, Variant(false));
    // The guard also runs when SetSQL throws, so the check is not left off. Values return by
    // position, not by name: with three saved values and a text of two markers, the first two are
    // used and the third is dropped.
    const TScopeExit paramCheck([&] {
        FCommand->SetProp(prParamCheck, Variant(true));
        for (int i = 0; i < params.Count() && i < int(values.size()); ++i)
            CopyParam(*params.Items(i), *values[size_t(i)]);
    });
    FCommand->SetSQL(sql);
}

void TDlRecordSet::RestoreUserSQL()
{
    // The added parameters must go first, because SetCommandSQL saves the parameters as they stand
    // and hands the values back by position.
    RemoveAddedParams();
    SetCommandSQL(FKeptSQL);
    FKeptSQL = QString();
}

void TDlRecordSet::RemoveAddedParams()
{
    TParamDescs &params = FCommand->Params();
    if (FSmartFetchInfo && FSmartFetchInfo->GeneratedSmartFetchByKey) {
        // A fetch by key puts the dataset's parameters that stand behind the key condition last:
        // the added ones go behind them before they are dropped.
        std::vector<TParamDesc *> added;
        // Own parameters are recognised by descriptor identity, not by name. The added ones are
        // collected before anything moves, since each move shifts the positions behind it.
        for (int i = 0; i < params.Count(); ++i) {
            const auto &own = FSmartFetchInfo->ParamsInfo;
            if (std::none_of(own.begin(), own.end(), [&](const TDAParamInfo &param) {
                    return param.ParamRef == params.Items(i);
                }))
                added.push_back(params.Items(i));
        }
        for (TParamDesc *param : added)
            for (int i = 0; i < params.Count(); ++i)
                if (params.Items(i) == param) {
                    params.MoveToEnd(i);
                    break;
                }
    }
    // With own parameters A and B and key parameters K1 and K2, the order A, K1, K2, B has become
    // A, B, K1, K2 by now, and cutting to two leaves A and B.
    FCommand->TruncateParams(FKeptParamCount);
    if (FSmartFetchInfo)
        FSmartFetchInfo->GeneratedSmartFetchByKey = false;
}

// Gives the command the statement of the current phase. The first item and the count matter only
// for a fetch by key; the opening phases pass null and 0.
void TDlRecordSet::PrepareSmartFetchSQL(TItemHeader *first, int count)
{
    if (!FSQLGenerator)
        throw EAssertionFailed(QStringLiteral("DlAccess"));
    if (!FSmartFetchInfo) {
        FSmartFetchInfo = std::make_unique<TSmartFetchInfo>();
        FSmartFetchInfo->Generator = FSQLGenerator->Clone();
    }
    TSmartFetchInfo &info = *FSmartFetchInfo;
    switch (FSmartFetchState) {
    case sfMetaInfo:
        SetCommandSQL(info.Generator->GenerateSmartFetchMetaInfoSQL(FKeptSQL));
        break;
    case sfKeyOnly: {
        const QString own = OnGetKeyValuesSQL ? OnGetKeyValuesSQL() : QString();
        SetCommandSQL(!own.trimmed().isEmpty()
                          ? own
                          : info.Generator->GenerateSmartFetchKeyOnlySQL(
                                FKeptSQL, GetKeyFields(), FieldsByNames(FPrefetchedFields, true)));
        break;
    }
    case sfDataByKey:
        // Once the columns have been checked, the parsed statement is reused and only the
        // parameters of the last fetch are dropped. Until then the dataset's own statement is put
        // back and analysed, so a first fetch that failed before the check is prepared again in
        // full.
        if (FDataFieldsSynchronized) {
            RemoveAddedParams();
        } else {
            info.KeyFields = GetKeyFields();
            if (info.KeyFields.empty())
                throw ESmartFetchError(QStringLiteral("Key fields not found"));
            SetCommandSQL(FKeptSQL);
            info.ParamCount = FCommand->Params().Count();
            info.ParamsInfo = FCommand->ParamsInfo();
            // The parsed text: the parameter positions are those of its markers.
            info.Generator->PrepareSmartFetchDataByKeySQL(FCommand->SQL(), info);
        }
        if (!first || count <= 0)
            throw ESmartFetchError(QStringLiteral("There is no data to fetch"));
        if (FCommand->GetPrepared())
            FCommand->Unprepare(); // prepared with the text of the fetch before
        FCommand->SetSentSQL(info.Generator->GenerateSmartFetchDataByKeySQL(info, *this, first,
                                                                            count));
        // Tells RemoveAddedParams that key parameters may now stand between the dataset's own
        // ones, so that cutting off the tail alone would drop the wrong ones.
        info.GeneratedSmartFetchByKey = true;
        break;
    default:
        throw EAssertionFailed(QStringLiteral("Unknown smart fetch mode"));
    }
    if (FCommand->SQL().trimmed().isEmpty())
        throw ESmartFetchError(QStringLiteral("Only SELECT statement is allowed"));
}

// --- Describing ------------------------------------------------------------------------------

void TDlRecordSet::InitFields()
{
    // Only the opening phase builds the field list. The later phases compare their result with it
    // and take over column numbers, so the record layout stays as it was described.
    switch (FSmartFetchState) {
    case sfKeyOnly:
        CheckKeyFields(DescribeResult());
        return;
    case sfDataByKey:
        if (!FDataFieldsSynchronized) {
            CheckDataFields(DescribeResult());
            FDataFieldsSynchronized = true;
        }
        return;
    default:
        TMemData::InitFields();
    }
}

TFieldDescs TDlRecordSet::DescribeResult()
{
    TFieldDescs result;
    std::swap(FFields, result);
    // DescribeFields writes into FFields, so the real list is parked in the local one meanwhile.
    // The guard stands after that local and so runs before it is destroyed, which puts the real
    // list back even when describing throws.
    const TScopeExit back([&] { std::swap(FFields, result); });
    DescribeFields();
    return std::exchange(FFields, TFieldDescs());
}

void TDlRecordSet::CheckKeyFields(const TFieldDescs &result)
{
    if (result.Count() == 0)
        throw ESmartFetchError(QStringLiteral("Key fields not found"));
    // Start from nothing: data fields that the key-only result lacks keep -1 as their column
    // number until CheckDataFields assigns one.
    for (const auto &item : FFields) {
        item->IsKey = false;
        static_cast<TDlFieldDesc &>(*item).Prefetched = false;
        if (item->FieldDescKind == TFieldDesc::fkData)
            item->ActualFieldNo = -1;
    }
    for (const auto &item : result) {
        const auto &column = static_cast<const TDlFieldDesc &>(*item);
        auto *field = static_cast<TDlFieldDesc *>(FindField(column.Name));
        // A column with a known table is passed over when no field has its name or when the field
        // of that name belongs to another table. Without table information the name is all there
        // is, so a missing field is an error.
        if (column.TableInfo) {
            if (!field || (field->TableInfo
                           && field->TableInfo->TableName().compare(column.TableInfo->TableName(),
                                                                  Qt::CaseInsensitive) != 0))
                continue;
        } else if (!field) {
            throw ESmartFetchError(QStringLiteral("Key fields not found"));
        }
        if (!SameDescription(column, *field, IsCaseSensitiveFieldNames()))
            throw ESmartFetchError(FieldsDoNotCorrespond);
        field->IsKey = true;
        field->Prefetched = !FPrefetchedFields.trimmed().isEmpty();
        field->ActualFieldNo = column.ActualFieldNo;
    }
}

// Columns are matched to fields by position here, not by name. With four columns and five fields,
// the first four must agree pairwise and the fifth is accepted only if it is not a data field.
void TDlRecordSet::CheckDataFields(const TFieldDescs &result)
{
    if (FFields.Count() < result.Count())
        throw ESmartFetchError(FieldsDoNotCorrespond);
    for (qsizetype i = 0; i < FFields.Count(); ++i) {
        auto &field = static_cast<TDlFieldDesc &>(*FFields.Items(i));
        if (i >= result.Count()) {
            if (field.FieldDescKind == TFieldDesc::fkData)
                throw ESmartFetchError(FieldsDoNotCorrespond);
            continue;
        }
        const auto &column = static_cast<const TDlFieldDesc &>(*result.Items(i));
        if (!SameDescription(column, field, IsCaseSensitiveFieldNames()))
            throw ESmartFetchError(FieldsDoNotCorrespond);
        field.ActualFieldNo = column.ActualFieldNo;
    }
}

// --- Records ---------------------------------------------------------------------------------

void TDlRecordSet::InitSmartFetchRecord(TItemHeader *item, std::uint8_t state, qint32 refIndex)
{
    // The tail of a record is the state in byte 0, the index of its holder count in bytes 1 to 4,
    // and from byte 5 a pointer to its item. A copy of the record carries that pointer along,
    // which is how a dataset buffer finds its record.
    char *at = TBlockManager::GetRecordPtr(item) + FSmartFetchOffset;
    at[0] = char(state);
    Store<qint32>(at + 1, refIndex);
    StorePtr(at + 5, item);
}

bool TDlRecordSet::IsRecordComplete(const void *record) const
{
    // The holding bit is masked out first: a buffer's 0x81 counts as complete and 0x80 as
    // key-only. A referenced record counts as complete too, since its values can still be read.
    return FSmartFetchState == sfNone
        || (std::uint8_t(static_cast<const char *>(record)[FSmartFetchOffset]) & ~CopyHolds)
               != RecordKeyOnly;
}

void TDlRecordSet::FreeData()
{
    if (FSmartFetchBlock) {
        BlockManager().FreeBlock(FSmartFetchBlock, true);
        FSmartFetchBlock = nullptr;
    }
    // Would otherwise point into the record store that is released below.
    FFirstFetchedItem = nullptr;
    // The records release every value they point to, also those only buffers still hold; the
    // buffers' later releases find no count and leave the values alone.
    FRefCounts.clear();
    FLastRefIndex = 0;
    TMemData::FreeData();
}

void TDlRecordSet::RemoveItem(TItemHeader *item)
{
    // The start of the live block goes: its slot may hold an inserted record next.
    if (item == FFirstFetchedItem)
        FFirstFetchedItem = item->Next;
    // Must come before the base removal, while the record's state and index can still be read: if
    // buffers hold the values, the record has to give up its pointers first.
    if (FSmartFetchState == sfDataByKey)
        DropItemHold(item, true);
    TMemData::RemoveItem(item);
}

// --- Holders of the values fetched by key ----------------------------------------------------

bool TDlRecordSet::IsFetchedValue(const TFieldDesc &field) const
{
    // These are the values whose lifetime the holder counts govern. Key and prefetched values stay
    // with the record when it becomes key-only, so they must not be freed along with the others.
    return field.FieldDescKind == TFieldDesc::fkData && field.IsComplex && !field.HasParent
        && !field.IsKey && !static_cast<const TDlFieldDesc &>(field).Prefetched;
}

void TDlRecordSet::FreeFetchedValues(void *record)
{
    for (const auto &field : FFields)
        if (IsFetchedValue(*field))
            FreeComplexField(record, field.get());
}

// Clears the pointers without freeing, for when another copy of the record still refers to the
// same values.
void TDlRecordSet::ForgetFetchedValues(void *record)
{
    for (const auto &field : FFields)
        if (IsFetchedValue(*field))
            StorePtr(FieldPtr(record, field.get()), nullptr);
}

qint32 TDlRecordSet::RefIndex(const void *record) const
{
    return Load<qint32>(static_cast<const char *>(record) + FSmartFetchOffset + 1);
}

TItemRefCount *TDlRecordSet::RefCount(const void *record)
{
    // A buffer filled before the record store was emptied has an index the counts no longer
    // know.
    const qint32 index = RefIndex(record);
    if (index < 0 || index >= qint32(FRefCounts.size()) || FRefCounts[size_t(index)].Used == RefFree)
        return nullptr;
    TItemRefCount &ref = FRefCounts[size_t(index)];
    if (ref.Count < OneHolder)
        throw EAssertionFailed(QStringLiteral("DlAccess"));
    return &ref;
}

// Searches in a circle from the entry handed out last. With no free entry it takes the first one
// past the end: index 0 when the vector is empty, 64 when 64 are in use. Growing may move the
// vector, so pointers from RefCount must not be kept across this call.
qint32 TDlRecordSet::NewRefIndex()
{
    const int size = int(FRefCounts.size());
    int index = size;
    for (int n = 0; n < size; ++n)
        if (FRefCounts[size_t((FLastRefIndex + n) % size)].Used == RefFree) {
            index = (FLastRefIndex + n) % size;
            break;
        }
    if (index == size)
        FRefCounts.resize(size_t(size + RefCountGrowth));
    // The first holder is the live block itself; buffers add theirs through AddRefRecordData.
    FRefCounts[size_t(index)] = {RefInStore, OneHolder};
    FLastRefIndex = index;
    return index;
}

// Called after the record has been copied into the buffer, since the index is read from the copy.
// The holding bit is set even when there is no count, so a key-only copy is also marked as holding
// its record.
void TDlRecordSet::AddRefRecordData(void *record)
{
    if (FSmartFetchState != sfDataByKey || !record)
        return;
    static_cast<char *>(record)[FSmartFetchOffset] |= char(CopyHolds);
    if (TItemRefCount *ref = RefCount(record)) {
        if (ref->Count == MostHolders)
            throw EAssertionFailed(QStringLiteral("DlAccess"));
        ++ref->Count;
    }
}

void TDlRecordSet::ReleaseRecordData(void *record)
{
    if (FSmartFetchState != sfDataByKey || !record)
        return;
    static_cast<char *>(record)[FSmartFetchOffset] &= char(~CopyHolds);
    TItemRefCount *ref = RefCount(record);
    if (!ref)
        return;
    if (ref->Count > OneHolder) {
        --ref->Count;
        return;
    }
    // The last holder, so the record itself no longer holds the values: it has left the live
    // block, and becomes key-only again, or it has left the record store.
    if (ref->Used == RefInStore) {
        // The item is followed only while the record is in the store; once it has been removed,
        // its slot may belong to another record.
        auto *item = static_cast<TItemHeader *>(
            LoadPtr(static_cast<char *>(record) + FSmartFetchOffset + 5));
        // The stored record and this copy point to the same values. The record's pointers are
        // cleared first, and the values are then freed once, through the copy.
        ForgetFetchedValues(TBlockManager::GetRecordPtr(item));
        InitSmartFetchRecord(item, RecordKeyOnly);
    }
    FreeFetchedValues(record);
    *ref = TItemRefCount();
}

// Gives up the live block's hold on a record. With removing set the record leaves the store as
// well; otherwise it stays and can be fetched again.
void TDlRecordSet::DropItemHold(TItemHeader *item, bool removing)
{
    char *record = TBlockManager::GetRecordPtr(item);
    TItemRefCount *ref = RefCount(record);
    if (!ref) {
        // A record inserted here comes from the server again like any other.
        if (!removing) {
            FreeFetchedValues(record);
            InitSmartFetchRecord(item, RecordKeyOnly);
        }
        return;
    }
    // Only the plain complete state means that the live block still holds the values. A referenced
    // record has given up that hold already, and counting it down again would free values a buffer
    // still shows.
    const bool holds = record[FSmartFetchOffset] == char(RecordComplete);
    // Nobody else holds the values. They are freed here if the record stays, and left for the base
    // class to release if it is being removed.
    if (holds && ref->Count == OneHolder) {
        *ref = TItemRefCount();
        if (!removing)
            FreeFetchedValues(record);
        InitSmartFetchRecord(item, removing ? RecordComplete : RecordKeyOnly);
        return;
    }
    if (holds)
        --ref->Count;
    if (removing) {
        // The buffers release the values once they let go.
        ref->Used = RefRecordGone;
        ForgetFetchedValues(record);
    } else {
        // The pointers stay, so the record can be read without a fetch until the last buffer lets
        // go. With the live block and two buffers the count goes from 103 to 102 here, and the
        // second buffer's release then frees the values.
        record[FSmartFetchOffset] = char(RecordReferenced);
    }
}

TBlockHeader *TDlRecordSet::SmartFetchBlock()
{
    TBlockManager &blocks = BlockManager();
    if (!FSmartFetchBlock)
        FSmartFetchBlock = blocks.AllocBlock(FFetchRows, true);
    else if (FSmartFetchBlock->ItemCount < FFetchRows)
        blocks.ReAllocBlock(FSmartFetchBlock, FFetchRows);
    return FSmartFetchBlock;
}

// --- Fetching by key -------------------------------------------------------------------------

void TDlRecordSet::CheckRecordFetched(void *record, const TFieldDesc *field)
{
    // FFetchingByKey keeps a read made during a fetch from starting another one. A null field asks
    // for the whole record, so the exception for key and prefetched fields below does not apply to
    // it.
    if (FSmartFetchState != sfDataByKey || FFetchingByKey || !record || IsRecordComplete(record))
        return;
    if (field && (field->IsKey || static_cast<const TDlFieldDesc *>(field)->Prefetched))
        return;
    auto *asked = static_cast<TItemHeader *>(
        LoadPtr(static_cast<char *>(record) + FSmartFetchOffset + 5));
    // The record itself, or a copy in a dataset buffer. A record whose row is gone is gone
    // too: only a copy can show the neighbour instead.
    const bool own = asked && record == TBlockManager::GetRecordPtr(asked);
    TItemHeader *item = FetchByKey(asked);
    // A different item means that the row asked for is gone. Only a buffer copy in a set without
    // prefetched fields may go on to show the neighbour.
    if (item != asked && (own || !FPrefetchedFields.trimmed().isEmpty()))
        throw ESmartFetchError(QStringLiteral("Record is not found"));
    if (own)
        return;
    // A copy in a dataset buffer that holds the record it shows lets go of it and holds the
    // one now fetched; any other copy only takes the values.
    const bool holds = static_cast<char *>(record)[FSmartFetchOffset] & char(CopyHolds);
    // Letting go must precede the copy, which overwrites the state and the index the release
    // needs. The new hold is taken afterwards, from the index just copied.
    if (holds)
        ReleaseRecordData(record);
    std::memcpy(record, TBlockManager::GetRecordPtr(item), size_t(FRecordSize));
    if (holds)
        AddRefRecordData(record);
}

TItemHeader *TDlRecordSet::FetchByKey(TItemHeader *item)
{
    for (;;) {
        if (!BlockManager().IsLiveItem(item))
            throw ESmartFetchError(QStringLiteral("Record is not found"));
        // Done before the items are chosen, so that records which become key-only here can be part
        // of the new block.
        ReleaseLiveBlock();
        const std::vector<TItemHeader *> items = TakeKeyOnlyItems(item);
        FFirstFetchedItem = items.front();
        // Remembered now, because the merge may remove the item and its links with it. The merge
        // can remove these two as well, hence the check that they are live before one is used.
        TItemHeader *next = item->Next;
        TItemHeader *prior = item->Prev;
        FFetchingByKey = true;
        if (OnConnectRequest)
            OnConnectRequest();
        const TScopeExit done([this] {
            FFetchingByKey = false;
            if (OnDisconnectRequest)
                OnDisconnectRequest();
        });
        FCommand->Close();
        FCommand->SetCursorState(csInactive);
        FCommand->SetCommandType(ctUnknown);
        PrepareSmartFetchSQL(items.front(), int(items.size()));
        FByKeyBlockFilled = false;
        ExecFetch(false);
        // A fetch that BeforeFetch cancelled brought no rows: the records stay key-only, and
        // none of them is taken for a row gone from the server.
        if (!FByKeyBlockFilled)
            return item;
        MergeFetchedByKey(items, FSmartFetchBlock->UsedItems);
        if (BlockManager().IsLiveItem(item))
            return item;
        // The row of the record asked for is gone from the server: its neighbour comes.
        TBlockManager &blocks = BlockManager();
        // The following record is preferred over the preceding one. The loop then runs again to
        // fetch the block around it.
        item = blocks.IsLiveItem(next) ? next : blocks.IsLiveItem(prior) ? prior : nullptr;
    }
}

void TDlRecordSet::ReleaseLiveBlock()
{
    if (!FLiveBlock || !FFirstFetchedItem || !BlockManager().IsLiveItem(FFirstFetchedItem))
        return;
    TItemHeader *item = FFirstFetchedItem;
    // The live block has no stored length: it is taken to run from its first item for at most
    // FFetchRows records and to end at the first key-only one.
    for (int n = 0; item && n < FFetchRows; ++n, item = item->Next) {
        if (!IsRecordComplete(TBlockManager::GetRecordPtr(item)))
            break;
        DropItemHold(item, false);
    }
    FFirstFetchedItem = nullptr;
}

// Returns an unbroken run of neighbours in chain order, since the statement is generated from the
// first item and a count. It fills up forwards and then backwards: with 25 rows to fetch and 9
// key-only records behind the item, up to 15 before it are added.
std::vector<TItemHeader *> TDlRecordSet::TakeKeyOnlyItems(TItemHeader *item)
{
    auto keyOnly = [this](TItemHeader *it) {
        return it && !IsRecordComplete(TBlockManager::GetRecordPtr(it));
    };
    std::vector<TItemHeader *> items{item};
    for (TItemHeader *it = item->Next; keyOnly(it) && int(items.size()) < FFetchRows;
         it = it->Next)
        items.push_back(it);
    for (TItemHeader *it = item->Prev; keyOnly(it) && int(items.size()) < FFetchRows;
         it = it->Prev)
        items.insert(items.begin(), it);
    return items;
}

bool TDlRecordSet::SameKey(void *record, void *row)
{
    for (TFieldDesc *field : FSmartFetchInfo->KeyFields)
        if (!VariantsEqual(GetFieldAsVariant(field, record), GetFieldAsVariant(field, row)))
            return false;
    return true;
}

// Moves the values of a fetched row into the record. Each value that both sides have is freed on
// one side only: the record's for the columns fetched by key, the row's for key and prefetched
// ones.
void TDlRecordSet::AdoptFetchedRow(char *record, char *row)
{
    // The key and prefetched values the record has stay: buffers that show it key-only refer
    // to them.
    for (const auto &field : FFields) {
        if (field->FieldDescKind != TFieldDesc::fkData || !field->IsComplex || field->HasParent)
            continue;
        if (IsFetchedValue(*field)) {
            FreeComplexField(record, field.get());
        } else {
            FreeComplexField(row, field.get());
            StorePtr(FieldPtr(row, field.get()), LoadPtr(FieldPtr(record, field.get())));
        }
    }
    // From here on the record owns what the row points to, so the row must not be freed. The copy
    // also overwrites the record's state, index and item pointer, which the caller has to set
    // again.
    std::memcpy(record, row, size_t(FRecordSize));
}

void TDlRecordSet::MergeFetchedByKey(const std::vector<TItemHeader *> &items, int rows)
{
    TBlockManager &blocks = BlockManager();
    // Rows may come in any order, and each serves one record at most, even if keys repeat. For
    // records A, B, C and rows C, A, record A takes the second row, C takes the first, and B is
    // removed.
    std::vector<bool> used(size_t(rows), false);
    bool removed = false;
    for (TItemHeader *item : items) {
        char *record = TBlockManager::GetRecordPtr(item);
        // After a retry the neighbour can be complete already. It keeps its values, and the row
        // fetched for it is freed below as unused.
        if (IsRecordComplete(record))
            continue;
        int match = 0;
        while (match < rows
               && (used[size_t(match)]
                   || !SameKey(record, TBlockManager::GetRecordPtr(
                                           blocks.BlockItem(FSmartFetchBlock, match)))))
            ++match;
        if (match == rows) {
            RemoveItem(item);
            --FRecordCount;
            removed = true;
            continue;
        }
        used[size_t(match)] = true;
        AdoptFetchedRow(record, TBlockManager::GetRecordPtr(blocks.BlockItem(FSmartFetchBlock, match)));
        InitSmartFetchRecord(item, RecordComplete, NewRefIndex());
    }
    // Frees only the rows that no record took; the others have handed their values over, and
    // freeing them would release those twice.
    for (int row = 0; row < rows; ++row)
        if (!used[size_t(row)])
            FreeComplexFields(
                TBlockManager::GetRecordPtr(blocks.BlockItem(FSmartFetchBlock, row)), true);
    // The block stays allocated for the next fetch by key; only its rows count as gone.
    FSmartFetchBlock->UsedItems = 0;
    if (!removed)
        return;
    // One renumbering after the loop covers all removals. Listeners are told only when records
    // disappeared, not when values were merely filled in.
    RenumberItems(FirstItem(), false, false);
    if (OnDataChanged)
        OnDataChanged();
}

} // namespace tolvane
