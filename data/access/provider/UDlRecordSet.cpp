// The provider record set's life cycle, block fetch and navigation. The fields' tables of origin
// and the key and data fields are in UDlRecordSetFields.cpp.
#include "data/access/provider/UDlRecordSet.h"

#include "data/access/provider/UDlAccess.h"
#include "data/access/provider/UDlMappedValue.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/URecordSlot.h"
#include "platform/UScopeGuard.h"

#include <cstring>

namespace tolvane {

// --- TDlFieldDesc --------------------------------------------------------------------------

void TDlFieldDesc::Assign(const TFieldDesc &source)
{
    // The base part is copied before the type check, so a source that is not a TDlFieldDesc throws
    // with the base fields already taken over. Of this class only the database type and mapping
    // members follow; TableInfo, Expression, DefaultExpr and the encryption members keep the
    // values they had here.
    TFieldDesc::Assign(source);
    const auto *other = dynamic_cast<const TDlFieldDesc *>(&source);
    if (!other)
        throw EAssertionFailed(QStringLiteral("TDlFieldDesc.Assign"));
    DBType = other->DBType;
    DBLength = other->DBLength;
    DBScale = other->DBScale;
    MapRule = other->MapRule;
    MapLength = other->MapLength;
    MapScale = other->MapScale;
    // MapRule and Converter are plain pointers, so both descriptions point at the same rule and
    // converter afterwards and neither owns them.
    Converter = other->Converter;
}

QString TDlFieldDesc::GetActualNameQuoted(const TSQLInfo &info, bool alwaysQuote) const
{
    // Slot 0 holds the name quoted only where it needs quotes, slot 1 the one quoted in any case.
    // An empty slot is filled from the SQL info given and later calls return that text as it is,
    // which is why the array is mutable in a const method.
    QString &cached = FQuotedName[alwaysQuote ? 1 : 0];
    if (cached.isEmpty())
        cached = alwaysQuote || info.QuotesNeeded(ActualName) ? info.QuoteName(ActualName)
                                                                : ActualName;
    return cached;
}

// --- TDlRecordSet: life cycle ----------------------------------------------------------------

TDlRecordSet::TDlRecordSet()
{
    // The driver fills the records once, in order: the first touch of huge pages would cost
    // more than they give back (see TBlockMemory).
    SetHugePages(false);
}

TDlRecordSet::~TDlRecordSet()
{
    try {
        // Virtual calls made during destruction reach this class's versions, as a derived
        // provider's part is already gone. An exception leaving a destructor would end the
        // program, hence the catch.
        Close();
    } catch (...) {
        // A destructor goes on; the command frees its statement below.
    }
    FreeFetchBuffer();
}

void TDlRecordSet::Setup()
{
    // The command has to exist first, since the next two lines ask it which table info class to
    // use and which factory makes the map rules.
    CreateCommand();
    FTablesInfo = std::make_unique<TDlTablesInfo>(FCommand->GetTableInfoClass());
    FDataTypeMap = FCommand->GetMapRulesClass()();
}

void TDlRecordSet::SetCommand(std::unique_ptr<TDlCommand> command)
{
    // The record set takes ownership, and a command held before is destroyed by the assignment.
    FCommand = std::move(command);
}

const TSQLInfo &TDlRecordSet::SQLInfo() const
{
    return FCommand->GetSQLInfo();
}

void TDlRecordSet::SetTrimFixedChar(bool value)
{
    TMemData::SetTrimFixedChar(value);
    FCommand->SetTrimFixedChar(value);
}

void TDlRecordSet::InternalPrepare()
{
    FCommand->Prepare();
}

void TDlRecordSet::InternalUnPrepare()
{
    FCommand->Unprepare();
}

void TDlRecordSet::Prepare()
{
    // Preparing twice does nothing, so the fields described the first time stay.
    if (FPrepared)
        return;
    TMemData::Prepare();
    if (!NeedInitFieldsOnPrepare())
        return;
    // Runs only when InitFields throws: a statement whose fields could not be described does not
    // stay prepared, and the next Prepare starts from the beginning instead of returning early.
    const TScopeFail undo([this] {
        FPrepared = false;
        InternalUnPrepare();
    });
    InitFields();
}

void TDlRecordSet::UnPrepare()
{
    // A scope guard, so the tables are forgotten after the base has unprepared and also when it
    // throws.
    const TScopeExit forgetTables([this] { FTablesInfo->Clear(); });
    TMemData::UnPrepare();
}

void TDlRecordSet::ForceUnPrepare()
{
    // Unlike UnPrepare, this releases the command's statement without the base's work and without
    // clearing FTablesInfo. Fetch uses it once the rows are read, while the record set is still
    // open.
    InternalUnPrepare();
    FPrepared = false;
}

bool TDlRecordSet::NeedInitFieldsOnPrepare() const
{
    return FCommand->CommandType() == ctCursor;
}

bool TDlRecordSet::NeedInitFieldsOnFetch() const
{
    // An empty field list means that nothing was described yet; the flag forces a new description
    // although fields exist.
    return FForceInitFields || FFields.Count() == 0;
}

void TDlRecordSet::ClearFields()
{
    // Clearing fulfils a ForceInitFields request; left set, the flag would have the fields
    // described again at later executions too.
    FForceInitFields = false;
    ClearCachedFields();
    TMemData::ClearFields();
}

void TDlRecordSet::InternalOpen(bool disableInitFields)
{
    // State left from an earlier open is reset first. FOrderBefore at 0 makes the first row
    // fetched number 1.
    FFetchBreak = false;
    FNoCountData = false;
    FExtFieldsInfoDone = false;
    FOrderBefore = 0;
    // The fields are described after the execution, by ExecFetch.
    TMemData::InternalOpen(true);
    FEOF = false;
    try {
        // An ordinary open executes and fetches here, with disableInitFields passed on as the
        // reexecute argument; smart fetch goes through its own phases.
        if (FSmartFetchState == sfNone)
            ExecFetch(disableInitFields);
        else
            OpenSmartFetch();
    } catch (...) {
        // The bindings of a fetch that failed point at the fields described for it, which the
        // next open describes afresh.
        FreeFetchBuffer();
        // A statement prepared by the user survives the failure, while one that was not is
        // released.
        if (!FPrepared)
            InternalUnPrepare();
        // States above 6 start at csExecuted (7). Going back to prepared or inactive keeps a later
        // call from fetching from an execution that failed.
        if (FCommand->GetCursorState() > 6)
            FCommand->SetCursorState(FPrepared ? csPrepared : csInactive);
        throw;
    }
}

void TDlRecordSet::InternalClose()
{
    FNoCountData = false;
    FExtFieldsInfoDone = false;
    FreeFetchBuffer();
    // Going back to sfMetaInfo makes the next open start with the first phase again, with the
    // user's statement back in the command. The test is for null, not empty, so a kept statement
    // without text still counts as kept.
    if (FSmartFetchState != sfNone && !FKeptSQL.isNull()) {
        FSmartFetchState = sfMetaInfo;
        RestoreUserSQL();
    }
}

void TDlRecordSet::Reopen()
{
    // Smart fetch opens in its phases again: the keys first.
    if (FSmartFetchState != sfNone) {
        TMemData::Reopen();
        return;
    }
    // Lowers an executed or fetched cursor to prepared, so that InternalOpen executes the
    // statement again without preparing it anew.
    if (FCommand->GetCursorState() > csPrepared)
        FCommand->SetCursorState(csPrepared);
    FreeData();
    InitData();
    if (OnReopen)
        OnReopen();
    // With true, ExecFetch treats this as a reexecution and keeps the described fields unless
    // NeedInitFieldsOnReexecute says otherwise. The filter is applied afterwards, when there are
    // rows to test.
    InternalOpen(true);
    if (HasFilters())
        FilterUpdated();
}

bool TDlRecordSet::NeedConvertEOL() const
{
    return FConnection && FConnection->ConvertEOL();
}

void TDlRecordSet::ExecCommand(int iterations, int offset)
{
    TParamDescs &params = FCommand->Params();
    // The first parameter's array size stands for all of them. One iteration from offset 0 with
    // scalar parameters is a plain execution; 5 iterations, or one over array parameters, go to
    // ExecuteBatch.
    if (iterations == 1 && offset == 0
        && (params.Count() == 0 || params.Items(0)->GetArraySize() <= 1)) {
        // The batch properties are set to a single pass, so values from an earlier batch do not
        // reach this execution.
        FCommand->SetProp(prBatchIters, Variant(1));
        FCommand->SetProp(prBatchOffset, Variant(0));
        FCommand->Execute();
    } else {
        FCommand->ExecuteBatch(iterations, offset);
    }
    // A BreakFetch requested up to this point is forgotten; one requested later makes the next
    // DoBeforeFetch throw.
    FFetchBreak = false;
}

void TDlRecordSet::ExecFetch(bool reexecute)
{
    try {
        TParamDescs &params = FCommand->Params();
        ExecCommand(params.Count() > 0 ? params.Items(0)->GetArraySize() : 1, 0);
        // On a first open, an unprepared statement gets its fields here, after execution. A
        // prepared one already has them and is described again only if the list is empty or
        // ForceInitFields was called. A reexecution skips this unless the provider asks for it.
        if ((!reexecute || NeedInitFieldsOnReexecute()) && (!FPrepared || NeedInitFieldsOnFetch()))
            InitFields();
        // Smart fetch reads all rows of its statement even without FFetchAll. Otherwise one block
        // is read here and navigation fetches the rest on demand.
        if (FFetchAll || FSmartFetchState != sfNone)
            FetchAllRows();
        else
            Fetch(false);
    } catch (...) {
        // The callback hears of the failure before the exception travels on to the caller.
        if (OnAfterExecFetch)
            OnAfterExecFetch(false);
        throw;
    }
    if (OnAfterExecFetch)
        OnAfterExecFetch(true);
}

void TDlRecordSet::FetchAllRows()
{
    // Fetch does its work in the condition: each true means that a further block was read, and the
    // first false ends the loop.
    while (Fetch(false)) {
    }
    if (OnAfterFetchAll)
        OnAfterFetchAll();
}

bool TDlRecordSet::IsAllFetched() const
{
    const std::uint8_t state = FCommand->GetCursorState();
    // An inactive cursor counts as fetched too, since there is nothing left to read from it.
    return state == csInactive || state == csFetched;
}

bool TDlRecordSet::IsQuery() const
{
    return FCommand->CommandType() == ctCursor;
}

void TDlRecordSet::SetConnection(TDlConnection *connection)
{
    // Kept here as well as in the command, because line-end conversion and the default sort type
    // are read from the connection directly.
    FConnection = connection;
    FCommand->SetConnection(connection);
}

void TDlRecordSet::SetTransaction(TDlTransaction *transaction)
{
    FCommand->SetTransaction(transaction);
}

void TDlRecordSet::SetSQL(const QString &sql)
{
    FCommand->SetSQL(sql);
}

// --- Fetching --------------------------------------------------------------------------------

bool TDlRecordSet::Fetch(bool backwards)
{
    bool obtained = false;
    const std::uint8_t state = FCommand->GetCursorState();
    // A closed or exhausted cursor is not touched: the result is false and the before and after
    // callbacks stay silent.
    if (state != csInactive && state != csFetched) {
        bool cancel = false;
        DoBeforeFetch(cancel);
        // A cancelled fetch returns before any block is allocated, and OnAfterFetch is not called
        // for it.
        if (cancel)
            return false;
        try {
            obtained = FetchBlock(backwards);
        } catch (...) {
            // The end in the direction of the failed fetch is marked as reached before the
            // exception goes on, and OnAfterFetch still runs to match OnBeforeFetch.
            if (backwards)
                FBOF = true;
            else
                FEOF = true;
            DoAfterFetch();
            throw;
        }
        DoAfterFetch();
    }
    if (FCommand->GetCursorState() == csFetched && NeedUnPrepareAfterFetch()) {
        // The command type is read before unpreparing and put back afterwards, so IsQuery still
        // answers for the statement whose rows are held.
        const TCommandType type = FCommand->CommandType();
        ForceUnPrepare();
        FCommand->SetCommandType(type);
    }
    return obtained;
}

void TDlRecordSet::DoBeforeFetch(bool &cancel)
{
    // BreakFetch only sets a flag. It takes effect here, before the next block, and not in the
    // middle of a running one.
    if (FFetchBreak)
        throw Exception(QStringLiteral("Query opening was canceled during data fetching"));
    cancel = false;
    if (OnBeforeFetch)
        OnBeforeFetch(cancel);
    const std::uint8_t state = FCommand->GetCursorState();
    // Cancelling while rows are being read closes the matter: Fetch and IsAllFetched then see a
    // finished cursor. Cancelled in csExecuted, before the first block, the state stays and a
    // later Fetch may try again.
    if (cancel && (state == csFetching || state == csFetchingAll))
        FCommand->SetCursorState(csFetched);
}

void TDlRecordSet::DoAfterFetch()
{
    if (OnAfterFetch)
        OnAfterFetch();
}

void TDlRecordSet::FreeFetchBuffer()
{
    // Clearing alone would keep the vector's capacity, so the shrink asks for the memory back.
    FFetchBuffer.clear();
    FFetchBuffer.shrink_to_fit();
}

void TDlRecordSet::InitFetchedBlock(TBlockHeader *block)
{
    // Complex slots start empty, changed indicators cleared.
    for (int i = 0; i < block->ItemCount; ++i)
        std::memset(TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, i)), 0,
                    size_t(FRecordSize));
}

void TDlRecordSet::ReleaseBlockRecords(TBlockHeader *block, int count)
{
    // Without complex fields the records own nothing outside their slots, and the walk is spared.
    if (!FHasComplexFields)
        return;
    for (int i = 0; i < count; ++i)
        FreeComplexFields(TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, i)), true);
}

bool TDlRecordSet::HoldsOneBlock() const
{
    return FUniDirectional || CanFetchBackward();
}

void TDlRecordSet::ReleaseRows(bool backwards)
{
    // Rows read forward follow the last visible row; hidden rows carry no number, and without a
    // visible row the number before the rows let go stays. Rows read backwards come before
    // the first row, whose number is kept already.
    if (!backwards) {
        TItemHeader *last = LastItem();
        while (last && IsItemOmitted(last))
            last = last->Prev;
        // For a held block numbered 26 to 50 this keeps 50, and LinkBlock numbers the next block
        // from 51.
        if (last)
            FOrderBefore = last->Order;
    }
    // Removing from the head until the list is empty goes through RemoveItem for each row, so a
    // derived or overriding removal still does its part.
    while (TItemHeader *item = FirstItem())
        RemoveItem(item);
}

bool TDlRecordSet::FetchBlock(bool backwards)
{
    // Any state below csFetching (8), such as csExecuted, rises to it with the first block.
    // csFetchingAll is higher and stays.
    if (FCommand->GetCursorState() < csFetching)
        FCommand->SetCursorState(csFetching);
    if (!CanFetch(backwards))
        return false;
    // The old rows go before the new block is allocated, so two blocks are not held at once. This
    // also sets FOrderBefore, which LinkBlock needs because the list is empty by then.
    if (HoldsOneBlock() && FirstItem())
        ReleaseRows(backwards);
    TBlockManager &blocks = BlockManager();
    const bool byKey = DataByKeyFetching();
    // A fetch by key fills the block that smart fetch keeps; other fetches get a new block of
    // FFetchRows slots. That is why the error path below frees only the latter.
    TBlockHeader *block = byKey ? SmartFetchBlock() : blocks.AllocBlock(FFetchRows);
    InitFetchedBlock(block);
    int rows = 0;
    // While this is set, GetNull reads a slot as it is and does not call CheckRecordFetched, which
    // is meant for records already in the list.
    FInFetching = true;
    try {
        rows = FetchRowsIntoBlock(block, backwards);
    } catch (const std::exception &error) {
        FInFetching = false;
        // The failure may have come at any row, so all slots are released. InitFetchedBlock zeroed
        // them beforehand, which leaves no stale pointers in slots the driver did not reach.
        ReleaseBlockRecords(block, block->ItemCount);
        if (!byKey)
            blocks.FreeBlock(block);
        // A provider may take the error as the end of the fetch by answering true; the caller then
        // sees false, as with no rows.
        if (ProcessFetchException(error))
            return false;
        throw;
    }
    FInFetching = false;
    FLastRowsObtained = rows;
    if (byKey) {
        // The rows wait in the block until they are merged into the records of their keys;
        // the slots the driver did not fill let go of the objects they were given.
        block->UsedItems = quint16(std::max(rows, 0));
        FByKeyBlockFilled = true;
        if (FHasComplexFields)
            for (int i = block->UsedItems; i < block->ItemCount; ++i)
                FreeComplexFields(TBlockManager::GetRecordPtr(blocks.BlockItem(block, i)), true);
        if (FEncryptedCount > 0)
            for (int i = 0; i < rows; ++i)
                DecryptRecord(TBlockManager::GetRecordPtr(blocks.BlockItem(block, i)));
        // Rows fetched by key are not linked, numbered or counted here, as they belong to records
        // the list already has.
        return rows > 0;
    }
    // An empty block is given back whole. If the list is empty as well, InitData puts the record
    // store into its initial state.
    if (rows <= 0) {
        ReleaseBlockRecords(block, block->ItemCount);
        blocks.FreeBlock(block);
        FreeFetchBuffer();
        AfterNoRowsFetched(backwards);
        if (!FirstItem())
            InitData();
        return false;
    }
    LinkBlock(block, rows, backwards);
    AfterBlockFetched(block, backwards);
    // The driver may have reported the end along with this block, in which case the buffer is of
    // no more use and goes now rather than at close.
    const std::uint8_t state = FCommand->GetCursorState();
    if (state == csInactive || state == csFetched)
        FreeFetchBuffer();
    return true;
}

void TDlRecordSet::LinkBlock(TBlockHeader *block, int count, bool backwards)
{
    TBlockManager &blocks = BlockManager();
    const int slotCount = block->ItemCount;
    block->UsedItems = quint16(slotCount);
    // A new block has raw item headers, so every slot gets its block, flag and empty links before
    // it is put on the free list or into the record list.
    for (int i = 0; i < slotCount; ++i) {
        TItemHeader *item = blocks.BlockItem(block, i);
        item->Block = block;
        item->Flag = ItemLive;
        item->Prev = item->Next = nullptr;
    }
    // The slots the driver did not fill wait on the free list for inserted records.
    for (int i = count; i < slotCount; ++i) {
        TItemHeader *item = blocks.BlockItem(block, i);
        if (FHasComplexFields)
            FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
        InitItem(item);
        blocks.FreeItem(item);
    }
    if (backwards) {
        // Rows read backwards come before the first item, the last row of the block first.
        int order = FirstItem()        ? FirstItem()->Order
                    : HoldsOneBlock() ? FOrderBefore + 1
                                      : FRecordCount + 1;
        // Numbers count down while rows are linked to the front. If the first item is number 51, a
        // block of 25 rows gets 50 down to 26.
        for (int i = count - 1; i >= 0; --i) {
            TItemHeader *item = blocks.BlockItem(block, i);
            InitItem(item);
            item->Order = --order;
            LinkItemFirst(item);
        }
        // Keeps the number before the new first row. With rows 26 to 50 let go, FOrderBefore is 25
        // and counting starts at 26; 25 rows become 25 down to 1, and this leaves 0.
        if (HoldsOneBlock())
            FOrderBefore = order - 1;
    } else {
        // Continues after the last row held. If the list was emptied by ReleaseRows or has had no
        // rows yet, FOrderBefore supplies the number to follow.
        int order = LastItem() ? LastItem()->Order : FOrderBefore;
        for (int i = 0; i < count; ++i) {
            TItemHeader *item = blocks.BlockItem(block, i);
            InitItem(item);
            item->Order = ++order;
            LinkItem(item);
        }
    }
    // Decrypting comes before CountFetchedRows, so that renumbering under a filter works on plain
    // values.
    if (FEncryptedCount > 0)
        for (int i = 0; i < count; ++i)
            DecryptRecord(TBlockManager::GetRecordPtr(blocks.BlockItem(block, i)));
    // Rows from the key-only phase get state 0, where InitRecord gives a new record 1.
    if (FSmartFetchState == sfKeyOnly)
        for (int i = 0; i < count; ++i)
            InitSmartFetchRecord(blocks.BlockItem(block, i), 0);
    // Has to run before FNoCountData is raised below. A last block of 10 rows in 25 slots is then
    // still added to FRecordCount.
    CountFetchedRows(count, backwards);
    if (!backwards) {
        if (!FNoCountData)
            RowsFetched += count;
        // A block that is not full ends the counting: later blocks add neither to RowsFetched nor,
        // without a filter, to FRecordCount.
        if (count < slotCount)
            FNoCountData = true;
    }
}

void TDlRecordSet::CountFetchedRows(int count, bool backwards)
{
    // Under a filter not every fetched row gets a number, so the rows are renumbered rather than
    // the count simply added.
    if (HasFilters() && !FFetchAll) {
        // A forward block only follows the rows numbered before it: numbering all rows again
        // for every block would make a big fetch quadratic.
        TItemHeader *first = LastItem();
        // Steps back count - 1 times from the last item to the first row of the new block: for 3
        // rows, two steps.
        for (int i = 1; first && i < count; ++i)
            first = first->Prev;
        // Numbering can start at the new block if rows precede it in the list, or if FOrderBefore
        // stands for the ones let go. The very first block of an ordinary record set, and blocks
        // read backwards, take the full reordering.
        if (!backwards && first && (first->Prev || HoldsOneBlock()))
            RenumberItems(first, true, false, FOrderBefore);
        else
            ReorderItems(FirstItem(), 2);
    } else if (!backwards && !FNoCountData) {
        FRecordCount += count;
    }
}

// --- Navigation ------------------------------------------------------------------------------

void TDlRecordSet::GetNextRecord(void *record)
{
    if (!HoldsOneBlock()) {
        TMemData::GetNextRecord(record);
        return;
    }
    if (GetEOF())
        return;
    // The rows before are gone after a fetch: continue with the first new item.
    TItemHeader *item = CurrentItem() ? CurrentItem()->Next : FirstItem();
    for (;;) {
        if (!item) {
            // Fetch replaces the held rows, so the search goes on from the new first item. It
            // repeats block after block while all rows of a block are omitted, and stops at the
            // end when no more rows come.
            if (!Fetch(false) || !(item = FirstItem())) {
                SetToEnd();
                return;
            }
        }
        if (!IsItemOmitted(item))
            break;
        item = item->Next;
    }
    GotoItem(item);
    // A null record only moves the position; otherwise the row is also copied out.
    if (record)
        BlockManager().GetRecord(item, record);
}

void TDlRecordSet::GetPriorRecord(void *record)
{
    // Rows already passed cannot be read again from a unidirectional cursor, so going back ends at
    // the beginning.
    if (FUniDirectional) {
        SetToBegin();
        FBOF = true;
        return;
    }
    if (!CanFetchBackward()) {
        TMemData::GetPriorRecord(record);
        return;
    }
    if (GetBOF())
        return;
    TItemHeader *item = CurrentItem() ? CurrentItem()->Prev : LastItem();
    for (;;) {
        if (!item) {
            // The rows before the first one come from the cursor, read backwards, in place of
            // the rows read so far.
            if (!Fetch(true) || !LastItem()) {
                SetToBegin();
                return;
            }
            // The last row of a block read backwards is the one directly before the rows let go.
            item = LastItem();
        }
        if (!IsItemOmitted(item))
            break;
        item = item->Prev;
    }
    GotoItem(item);
    if (record)
        BlockManager().GetRecord(item, record);
}

void TDlRecordSet::DeleteRecord()
{
    // The base would fetch the next block before the last record goes, and a record set that
    // holds one block lets the records of the block before go when it fetches.
    TItemHeader *item = CurrentItem();
    if (!HoldsOneBlock() || !item) {
        TMemData::DeleteRecord();
        return;
    }
    DoDelete();
    // Has to be asked before RemoveItem, after which the item is no longer in the list to compare
    // with.
    const bool wasLast = item == LastItem();
    RemoveItem(item);
    --FRecordCount;
    // The rows after the deleted one move up a number; after the last, the next block does.
    if (!wasLast) {
        RenumberItems(CurrentItem(), false, false, FOrderBefore);
        return;
    }
    // If rows 26 to 50 are held and 50 is deleted, the fetch lets go of rows up to 49 and the next
    // block starts at 50, taking the deleted row's number.
    if (Fetch(false) && FirstItem())
        GotoItem(FirstItem());
    else
        SetToEnd();
}

bool TDlRecordSet::FilterUpdated()
{
    const bool result = TMemData::FilterUpdated();
    // A new filter may let through rows that are still to be read, so the end is open again as
    // long as the cursor has some.
    if (!IsAllFetched())
        FEOF = false;
    return result;
}

void TDlRecordSet::InitSortColumn(TSortColumn &column)
{
    TMemData::InitSortColumn(column);
    if (FConnection)
        column.SortType = TSortType(FConnection->DefaultSortType());
}

void TDlRecordSet::SortItems()
{
    // Sorting a part of the rows would give a wrong order once more arrive, so an index brings in
    // the whole result first.
    if (IndexFields().Count() > 0)
        FetchAllRows();
    TMemData::SortItems();
}

// --- Records ---------------------------------------------------------------------------------

bool TDlRecordSet::GetNull(const TFieldDesc *field, void *record)
{
    // Outside a fetch, a key-only record may have to get its remaining values before its null
    // state can be answered.
    if (!FInFetching)
        CheckRecordFetched(record, field);
    return TMemData::GetNull(field, record);
}

void TDlRecordSet::InitRecordSize()
{
    TMemData::InitRecordSize();
    // Areas are appended to the base record in a fixed order: changed bits, encryption bits,
    // smart-fetch data, padding. One bit per field, rounded up to bytes: 10 fields take (10 - 1) /
    // 8 + 1 = 2 bytes.
    if (FInsertAllSetFields && FFields.Count() > 0) {
        FChangedOffset = FRecordSize;
        FRecordSize += (int(FFields.Count()) - 1) / 8 + 1;
    }
    FEncryptionOffset = FRecordSize;
    if (FEncryptedCount > 0)
        FRecordSize += (FEncryptedCount - 1) / 8 + 1;
    // Smart fetch: a state byte, a 32-bit reference index and the owning item's address.
    FSmartFetchOffset = FRecordSize;
    // That is 13 bytes where pointers have 8. InitRecord relies on this layout: state at 0, index
    // at 1, address at 5.
    if (FSmartFetchState != sfNone)
        FRecordSize += 1 + 4 + int(sizeof(void *));
    // Rounds an odd size up to an even one: 101 becomes 102, and 102 stays.
    FRecordSize += FRecordSize % 2;
}

void TDlRecordSet::InitRecord(void *record)
{
    TMemData::InitRecord(record);
    if (FSmartFetchState != sfNone) {
        auto *state = static_cast<char *>(record) + FSmartFetchOffset;
        state[0] = 1;
        // An index of -1 means that no reference count belongs to the record yet.
        Store<qint32>(state + 1, -1);
        StorePtr(state + 5, nullptr);
    }
    if (FInsertAllSetFields && FFields.Count() > 0)
        std::memset(static_cast<char *>(record) + FChangedOffset, 0,
                    size_t((FFields.Count() - 1) / 8 + 1));
}

void TDlRecordSet::SetNull(const TFieldDesc *field, void *record, bool isNull)
{
    TMemData::SetNull(field, record, isNull);
    // Giving an encrypted field a value sets its bit, and setting it to null clears the bit.
    // Fields of the calculated area are not provider fields and have none.
    if (field->FieldDescKind != TFieldDesc::fkCalculatedArea)
        SetEncryptionBit(static_cast<const TDlFieldDesc &>(*field), record, !isNull);
}

// --- Encryption ------------------------------------------------------------------------------

void TDlRecordSet::RebuildFieldDescs()
{
    TMemData::RebuildFieldDescs();
    // Mapping comes before the encryption is bound. The FEncryptedCount found there is what
    // InitRecordSize reserves bytes for.
    MapFields();
    BindEncryptedFields();
}

bool TDlRecordSet::IsEncryptableDataType(std::uint16_t dataType) const
{
    // Two closed ranges of type codes, so the test depends on the numeric order of the constants.
    // Types between the ranges are refused unless a provider overrides this.
    return (dataType >= dtString && dataType <= dtExtWideString)
        || (dataType >= dtVarBytes && dataType <= dtWideMemo);
}

void TDlRecordSet::BindEncryptedFields()
{
    FEncryptedCount = 0;
    if (!FEncryptor || FEncryptedFields.trimmed().isEmpty())
        return;
    const QStringList names = SQLInfo().TextToNames(FEncryptedFields, true);
    for (const auto &item : FFields) {
        auto &field = static_cast<TDlFieldDesc &>(*item);
        // Each field is reset first, so one dropped from the list since the last binding is no
        // longer treated as encrypted.
        field.Encryptor = nullptr;
        field.Decryptor = nullptr;
        field.EncryptionState = -1;
        // Either the shown name or the actual column name may be in the list.
        if (!IsListedForEncryption(names, field.Name)
            && !IsListedForEncryption(names, field.ActualName))
            continue;
        // A mapped field is decrypted in the form it is stored in, before it is converted.
        if (field.FieldDescKind != TFieldDesc::fkData || field.HasParent
            || !IsEncryptableDataType(field.StoredDataType())) {
            const TDBTypeInfo *info = TDBTypeInfos::Instance().FindTypeInfo(field.DBType);
            throw Exception(QStringLiteral("Data type cannot be encrypted: %1")
                                .arg(info ? info->Name : QString::number(field.StoredDataType())));
        }
        field.Encryptor = TDlEncryptorUtils::GetEncryptProc(*FEncryptor);
        field.Decryptor = TDlEncryptorUtils::GetDecryptProc(*FEncryptor);
        // Mask in the low byte, byte index above it. The tenth encrypted field has FEncryptedCount
        // 9: mask 1 << 1 = 2, index 1, stored as 258. SetEncryptionBit gets them back as 258 >> 8
        // = 1 and 258 & 0xFF = 2.
        field.EncryptionState = (1 << (FEncryptedCount % 8)) | ((FEncryptedCount / 8) << 8);
        ++FEncryptedCount;
    }
}

bool TDlRecordSet::IsListedForEncryption(const QStringList &names, const QString &name) const
{
    return !names.isEmpty() && names.contains(SQLInfo().NormalizeName(name, false, true));
}

void TDlRecordSet::SetEncryptionBit(const TDlFieldDesc &field, void *record, bool value) const
{
    if (field.EncryptionState < 0)
        return;
    auto *byte = static_cast<quint8 *>(record) + FEncryptionOffset + (field.EncryptionState >> 8);
    const auto mask = quint8(field.EncryptionState & 0xFF);
    *byte = value ? quint8(*byte | mask) : quint8(*byte & ~mask);
}

bool TDlRecordSet::IsEncrypted(const TDlFieldDesc &field, const void *record) const
{
    if (field.EncryptionState < 0)
        return false;
    const quint8 byte =
        static_cast<const quint8 *>(record)[FEncryptionOffset + (field.EncryptionState >> 8)];
    return (byte & (field.EncryptionState & 0xFF)) != 0;
}

void TDlRecordSet::DecryptRecord(void *record)
{
    // Needs FEncryptedCount above 0, which the callers check: at 0 the expression would still give
    // one byte, though no area is reserved. Clearing first leaves the bits of null fields, skipped
    // below, at 0.
    std::memset(static_cast<char *>(record) + FEncryptionOffset, 0,
                size_t((FEncryptedCount - 1) / 8 + 1));
    for (const auto &item : FFields) {
        auto &field = static_cast<TDlFieldDesc &>(*item);
        if (field.Decryptor && !TMemData::GetNull(&field, record))
            DecryptField(field, record);
    }
}

// The value goes to the decryptor in the form it takes: text terminated by a zero, bytes with
// their length, a BLOB as itself, and memo text as the bytes its BLOB holds.
void TDlRecordSet::DecryptField(TDlFieldDesc &field, void *record)
{
    char *slot = FieldPtr(record, &field);
    const std::uint16_t dataType = field.StoredDataType();
    void *data = slot;
    qsizetype length = 0;
    QByteArray memo;
    char *counted = nullptr; // the 16-bit length in front of var bytes
    std::uint16_t passedType = GetEncryptionDataType(dataType);
    switch (dataType) {
    case dtString: case dtWideString:
        break;
    case dtExtString: case dtExtWideString:
        // The slot of these types holds a pointer to the text, so the decryptor gets the text
        // itself under the type code of the inline form.
        data = LoadPtr(slot);
        passedType = GetEncryptionDataType(dataType == dtExtString ? dtString : dtWideString);
        break;
    case dtVarBytes: case dtExtVarBytes:
        counted = dataType == dtVarBytes ? slot : static_cast<char *>(LoadPtr(slot));
        data = counted + 2;
        // Var bytes carry a 16-bit length in their first two bytes, and the data follows it. The
        // decryptor sees the data alone, as plain bytes.
        length = Load<quint16>(counted);
        passedType = GetEncryptionDataType(dtBytes);
        break;
    case dtBlob:
        data = GetBlob(&field, record);
        break;
    case dtMemo: case dtWideMemo:
        // The decryptor works on a copy of the memo's bytes, so the result has to be written back
        // to the BLOB below. A dtBlob value is handed over as the object and needs no such step.
        memo = GetBlob(&field, record)->GetAsBytes();
        data = memo.data();
        length = memo.size();
        break;
    default:
        throw Exception(QStringLiteral("Data type cannot be encrypted: %1").arg(dataType));
    }
    // Starts as not encrypted, so a decryptor that reports nothing leaves the value untouched and
    // its bit clear.
    quint8 status = dsNotEncrypted;
    field.Decryptor(data, passedType, status, length);
    // Nothing left after skipping means that there is no value to show, so the field becomes null;
    // SetNull also clears the bit.
    if (status == dsSkipped && length == 0) {
        SetNull(&field, record, true);
        return;
    }
    // The plain text is the value as fetched, not an edit that Cancel would take back.
    if (status == dsDecrypted || status == dsSkipped) {
        // The plain value may be shorter than the stored one. The new length goes in front of var
        // bytes, or cuts the memo's copy.
        if (counted)
            Store<quint16>(counted, quint16(length));
        else if (!memo.isNull())
            GetBlob(&field, record)->SetAsBytesUnedited(memo.left(length));
    }
    SetEncryptionBit(field, record, status == dsDecrypted);
}

bool TDlRecordSet::GetChanged(const TFieldDesc *field, const void *record) const
{
    if (!FInsertAllSetFields)
        return false;
    // FieldNo counts from 1. Field 10 is bit 9, which is byte 1, mask 2. Without
    // FInsertAllSetFields the area does not exist, hence the early return.
    const int bit = field->FieldNo - 1;
    const auto *bytes = static_cast<const quint8 *>(record) + FChangedOffset;
    return (bytes[bit / 8] >> (bit % 8)) & 1;
}

void TDlRecordSet::SetChanged(const TFieldDesc *field, void *record, bool value)
{
    if (!FInsertAllSetFields)
        return;
    const int bit = field->FieldNo - 1;
    auto *bytes = static_cast<quint8 *>(record) + FChangedOffset;
    if (value)
        bytes[bit / 8] |= quint8(1 << (bit % 8));
    else
        bytes[bit / 8] &= quint8(~(1 << (bit % 8)));
}

// --- Properties ------------------------------------------------------------------------------

bool TDlRecordSet::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prUniDirectional:
        // Unidirectional reading and fetching all exclude each other: turning the first on turns
        // the second off, and prFetchAll below stays false while it is on.
        FUniDirectional = value.AsBoolean();
        if (FUniDirectional)
            FFetchAll = false;
        return true;
    case prFetchRows: {
        const int rows = value.AsInteger();
        // A block keeps its number of used items in 16 bits, which sets the upper limit of 65535.
        if (rows < 1 || rows > 65535)
            throw Exception(QStringLiteral("Invalid FetchRows value: %1").arg(rows));
        // The buffer is dropped when the block size changes, so the next fetch does not use one
        // made for the old number of rows.
        if (rows != FFetchRows)
            FreeFetchBuffer();
        FFetchRows = rows;
        return true;
    }
    case prFetchAll:
        // Under prLockFetchAll the request is ignored, yet it is answered with true like an
        // accepted one.
        if (!FLockFetchAll)
            FFetchAll = value.AsBoolean() && !FUniDirectional;
        return true;
    case prLongStrings: FLongStrings = value.AsBoolean(); return true;
    case prFlatBuffers: FFlatBuffers = value.AsBoolean(); return true;
    case prReadOnly: FReadOnly = value.AsBoolean(); return true;
    case prLockFetchAll: FLockFetchAll = value.AsBoolean(); return true;
    case prExtendedFieldsInfo: FExtendedFieldsInfo = value.AsBoolean(); return true;
    case prDefaultValues: FDefaultValues = value.AsBoolean(); return true;
    case prFieldOrigins: FFieldOrigins = value.AsInteger(); return true;
    case prFullRefresh: FFullRefresh = value.AsBoolean(); return true;
    case prSetFieldsReadOnly: FSetFieldsReadOnly = value.AsBoolean(); return true;
    case prPrefetchedFields: FPrefetchedFields = value.AsString(); return true;
    case prLiveBlock: FLiveBlock = value.AsBoolean(); return true;
    case prInsertAllSetFields: FInsertAllSetFields = value.AsBoolean(); return true;
    case prIndexFieldNames: SetIndexFieldNames(value.AsString()); return true;
    case prCompressBlobMode: return FCommand->SetProp(prop, value);
    case prRefreshOptions: return true;
    case prEncryptedFields: FEncryptedFields = value.AsString(); return true;
    case prKeyFields:
        FKeyFields = value.AsString();
        ClearCachedKeyFields();
        return true;
    case prUpdatingTable:
        FUpdatingTable = value.AsString();
        ClearCachedFields();
        // An open record set finds its updating table and identity field again at once, in this
        // order; a closed one only has its caches cleared.
        if (FActive) {
            ResolveUpdatingTable();
            DetectIdentityField();
        }
        return true;
    default:
        // A property not listed is a programming error and throws, rather than returning false.
        throw EAssertionFailed(QString::number(prop));
    }
}

bool TDlRecordSet::GetProp(int prop, Variant &value)
{
    switch (prop) {
    case prFetchAll: value = Variant(FFetchAll); return true;
    case prReadOnly: value = Variant(FReadOnly); return true;
    case prExtendedFieldsInfo: value = Variant(FExtendedFieldsInfo); return true;
    case prDefaultValues: value = Variant(FDefaultValues); return true;
    case prFieldOrigins: value = Variant(FFieldOrigins); return true;
    case prFullRefresh: value = Variant(FFullRefresh); return true;
    case prSetFieldsReadOnly: value = Variant(FSetFieldsReadOnly); return true;
    case prKeyFields: value = Variant(FKeyFields); return true;
    case prInsertAllSetFields: value = Variant(FInsertAllSetFields); return true;
    default: throw EAssertionFailed(QString::number(prop));
    }
}

const TDlMapRule *TDlRecordSet::GetColumnRule(const QString &name, std::uint16_t dbType,
                                              int length, int scale) const
{
    // The record set's own rules count only when enabled and not empty.
    const bool own = FDataTypeMap && FDataTypeMap->Enabled && FDataTypeMap->Count() > 0;
    const bool connection = FConnectionMapRules && FConnectionMapRules->Count() > 0;
    if (!own && !connection)
        return nullptr;
    // A name match outranks a type match wherever it is found: the connection's rule for this
    // column by name wins over the record set's own rule for its database type.
    if (own)
        if (const TDlMapRule *rule = FDataTypeMap->FindByFieldName(name, dbType, length, scale))
            return rule;
    if (connection)
        if (const TDlMapRule *rule = FConnectionMapRules->FindByFieldName(name, dbType, length, scale))
            return rule;
    if (own)
        if (const TDlMapRule *rule = FDataTypeMap->FindByDBType(dbType, length, scale))
            return rule;
    if (connection)
        return FConnectionMapRules->FindByDBType(dbType, length, scale);
    return nullptr;
}

} // namespace tolvane
