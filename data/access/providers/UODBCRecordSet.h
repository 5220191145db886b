#pragma once
// The record set of the CLI provider: runs its command, describes the result columns from the
// driver, binds them straight into the record store's blocks (or into a fetch buffer when a
// column needs converting), fetches blocks of rows, reads long columns in pieces, and moves to
// further result sets.
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/providers/UCliTypes.h"

namespace tolvane {

class TODBCCommand;
struct TODBCFieldType;
class TODBCConnection;

class TODBCFieldDesc : public TDlFieldDesc
{
public:
    using TDlFieldDesc::TDlFieldDesc;
    // Decimals, dates and times, counted bytes and GUIDs arrive in the driver's form and are
    // converted into the record.
    void SetDataType(quint16 dataType) override;

    bool Converted = false;
    // Fixed by the data type, looked up once: the zero the driver writes after a text, and
    // whether a value longer than the buffer could come.
    int Terminator = 0;
    bool CutCandidate = false;
    // A long column (LONG VARCHAR, CLOB, LONG VARBINARY, BLOB...): read in pieces, never bound,
    // so no value is cut to the size the driver reports.
    bool LongColumn = false;
    // Bytes reserved for the driver's value, and the buffer length given to it (-1: the column
    // is not bound and is read with SQLGetData).
    int BindSize = 0;
    SQLLEN BufferLength = 0;
};

class TODBCRecordSet : public TDlRecordSet
{
public:
    TODBCRecordSet();

    void CreateCommand() override;
    void InternalPrepare() override;
    void InternalUnPrepare() override;
    void InternalClose() override;
    void DescribeFields() override;
    void InitRecordSize() override;
    int GetIndicatorItemSize() const override { return int(sizeof(SQLLEN)); }
    int GetBufferSize(quint16 dataType, int length) const override;
    TFieldDescClass GetFieldDescClass() const override
    {
        return &NewInstance<TODBCFieldDesc, TFieldDesc, const TRecordSetClass &>;
    }
    bool ReadNullFlag(void *record, const TFieldDesc *field) const override;
    void WriteNullFlag(void *record, const TFieldDesc *field, bool isNull) const override;
    void SetToEnd() override;
    bool SkipSQLFieldAnalysis() const override { return false; }
    bool IsIdentityFieldUpdatable() const override { return true; }
    bool NeedUnPrepareAfterFetch() const override;
    void FillExtFieldsInfo(const std::vector<std::array<QString, 4>> &tables,
                           TDlColumnsInfo &columns) override;
    void AllocFetchBuffer() override;
    void FreeFetchBuffer() override;
    int FetchRowsIntoBlock(TBlockHeader *block, bool backwards) override;
    void InitFetchedBlock(TBlockHeader *block) override;
    void ExecCommand(int iterations, int offset) override;
    bool SetProp(int prop, const Variant &value) override;
    bool GetProp(int prop, Variant &value) override;

    virtual int GetFieldBindSize(const TODBCFieldDesc &field) const;
    virtual SQLLEN GetFieldBufferLength(const TODBCFieldDesc &field) const;
    // Converts one fetched value into the record; false when it stands for no value.
    virtual bool ReadFetchedValue(TODBCFieldDesc &field, const char *source, SQLLEN indicator,
                                  void *record);

    // Moves to the next result set of the statement; false when there is none. While its
    // dataset reopens it, the result is described and fetched by the open that follows.
    bool OpenNext();
    TODBCCommand &Command() const;
    bool RowByRow() const { return FRowByRow; }

protected:
    TODBCConnection &Connection() const;
    void Check(SQLRETURN rc);
    void DescribeColumn(TODBCFieldDesc &field, SQLUSMALLINT column);
    static void SetColumnType(TODBCFieldDesc &field, const TODBCFieldType &type);
    // Where the driver puts a field's value and indicator for a row of the block.
    struct TBinding
    {
        TODBCFieldDesc *Field;
        bool InBuffer;          // the value goes to the fetch buffer, to be converted
        bool IndicatorInBuffer; // else the indicator is the record's
        size_t ValueAt;         // offsets of row 0 in the buffer
        size_t IndicatorAt;
        size_t ValueStride;     // bytes from one row to the next in the buffer
        size_t IndicatorStride;
        size_t RecordNullAt;    // the indicator's offset in the record
    };
    std::vector<TODBCFieldDesc *> BoundFields() const;
    // The data fields of the record that no column of the result fills: they stay null.
    std::vector<TFieldDesc *> FieldsWithoutColumn() const;
    void NullFieldsWithoutColumn(TBlockHeader *block, int rows);
    void LayOutBindings();
    void BindColumns(char *firstRecord);
    void MoveRowsIntoRecords(TBlockHeader *block, int rows);
    int FetchBlockRows(TBlockHeader *block);
    int FetchRowByRow(TBlockHeader *block);
    void MoreResultsAfterEnd();
    // A value longer than its bound buffer raises: nothing is cut silently.
    void CheckWhole(const TODBCFieldDesc &field, SQLLEN indicator) const;
    void CheckBoundValues(char *firstRecord, int rows, size_t stride) const;

    SQLULEN FRowsFetchedCount = 0;
    bool FHasConvertedFields = false;
    bool FHasUnboundFields = false;
    bool FSeparateBuffer = false;
    bool FRowByRow = false;
    bool FColumnWise = false;
    bool FBindingsReady = false;
    // The columns are bound to the fetch buffer, which stays put from block to block.
    bool FBoundInBuffer = false;
    int FBoundRowSize = 0;
    int FTotalBindSize = 0;
    bool FFieldsAsString = false;
    bool FUnknownAsString = false;
    bool FMoreResultsPending = false;
    bool FReopenInProgress = false;
    std::vector<TBinding> FBindings;
    std::vector<TFieldDesc *> FFieldsWithoutColumn;
};

class TDB2RecordSet : public TODBCRecordSet
{
public:
    void CreateCommand() override;
};

} // namespace tolvane
