#pragma once
// The in-memory table: a memory dataset whose columns are defined by the program (field
// definitions added by name and type) and whose records live only in memory.
#include "data/memory/UMemData.h"
#include "data/memory/UMemDS.h"

#include <QIODevice>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

namespace tolvane {

class TVirtualTable;

// An auto-increment field whose values the table gives itself: the counter to each new record,
// growing by Increment, and past any value written into the field while InitialValue is -1.
class TVirtualAutoIncField : public TAutoIncField
{
public:
    TAutoRefreshFlag AutoGenerateValue = arAutoInc;
    int Increment = 1;
    // The next value to give.
    int Counter = 1;
    // The counter went past the largest integer: no value is left to give.
    bool Exhausted = false;

    int InitialValue() const { return FInitialValue; }
    // -1 for none: the counter starts at 1.
    void SetInitialValue(int value);

private:
    int FInitialValue = -1;
};

enum TVirtualTableOption {
    voPersistentData = 1,            // closing keeps the records
    voStored = 2,                    // the records are stored with the component
    voSetEmptyStrToNull = 4,         // the record store turns empty strings into null
    voSkipUnSupportedFieldTypes = 8, // copying a dataset skips columns of other types
};
// A set of TVirtualTableOption bits.
using TVirtualTableOptions = int;

// Told while records are saved and loaded, with the share done in percent.
using TVirtualTableProgressEvent = std::function<void(TVirtualTable &sender, int percent)>;

// The record store of a virtual table: it describes its columns from the table's field
// definitions, or from its persistent fields, and keeps its records when refreshed.
class TVirtualTableData : public TMemData
{
public:
    explicit TVirtualTableData(TVirtualTable &table) : FTable(table) {}

    void DescribeFields() override;
    void Reopen() override {}
    void InitSortColumn(TSortColumn &column) override;

    // The column laid out from the definition, which keeps it when renamed or retyped; null
    // when the columns were not laid out from it, or its type has no column.
    TFieldDesc *ColumnOf(const TFieldDef &def) const;
    // Whether the columns were laid out from the definition (it is no new one).
    bool LaidOutFrom(const TFieldDef &def) const { return LaidOutDef(def) != nullptr; }
    // Gives a definition the columns were laid out from the type and size it had then; false
    // for a new definition.
    bool TypeBack(TFieldDef &def) const;

private:
    // A definition the columns were laid out from, as it stood then.
    struct TLaidOutDef
    {
        quint64 Serial;
        QString Name;
        TFieldType DataType;
        int Size;
        int Precision;
        bool Required;
        TFieldAttribute Attributes;
        int FieldNo;
        // The field number of its column; 0 when the table holds no column of its type.
        int Column;
    };

public:
    // How the columns are laid out: the definitions as they stood then (from persistent
    // fields, those the columns kept) and, from persistent fields, the names of the columns.
    struct TLayout
    {
        bool FromDefs = false;
        std::vector<TLaidOutDef> Defs;
        std::vector<QString> Columns;
    };
    TLayout Layout() const;
    // Puts back what described the columns when they were laid out as given. The table's
    // definitions: a definition still there gets its settings back, a missing one is made
    // again, one added since goes. Laid out from persistent fields, a data field added since
    // goes as well.
    void PutBack(TLayout layout);
    // Laid out from persistent fields, the definitions the table holds now stand for the
    // columns of their names: renamed or retyped later, each keeps its column, as a definition
    // the columns were laid out from does.
    void KeepDefsOfColumns();

private:
    // A descriptor for a column of the type; false for a type the table does not hold.
    bool AddDescriptor(const QString &name, TFieldType type, int size, int precision,
                       bool required, bool fixed);
    const TLaidOutDef *LaidOutDef(const TFieldDef &def) const;
    void RemoveFieldsAddedSince(const std::vector<QString> &columns);
    void PutBackDefs();

    TVirtualTable &FTable;
    bool FLaidOutFromDefs = false;
    std::vector<TLaidOutDef> FLaidOutDefs;
};

class TVirtualTable : public TMemDataSet
{
public:
    explicit TVirtualTable(QString name = {});
    ~TVirtualTable() override;

    TVirtualTableOptions Options() const { return FOptions; }
    void SetOptions(TVirtualTableOptions options);
    TSortType DefaultSortType = stCaseSensitive;

    // Raises for a type the table cannot hold. The table takes the new column at once and keeps
    // its records.
    void AddField(const QString &name, TFieldType type, int size = 0, bool required = false);
    // Drops every record; an open table stays open and empty.
    void Clear();
    // Drops every record, field definition and field.
    void DeleteFields();
    // Takes the columns and the records of another dataset, which is left on its record; a
    // column of a type the table cannot hold is skipped with voSkipUnSupportedFieldTypes and
    // refused otherwise.
    void LoadFromDataSet(TDataSet &source);
    // Another in-memory table is copied through its binary form with its fields; any other
    // dataset is taken as by LoadFromDataSet.
    void Assign(TDataSet &source);

    // The table in its binary form: the field definitions, with fields the persistent fields,
    // and the records (with saveAll those a master or a filter hides as well).
    void SaveToStream(QIODevice &stream, bool withFields, bool saveAll);
    // Takes a binary form or a rowset XML document. With fields the stream's definitions and
    // fields replace the table's; without them its columns fill the fields of the same name.
    void LoadFromStream(QIODevice &stream, bool withFields, bool decodeNamedEntities);
    TVirtualTableProgressEvent OnProgress;
    static bool IsSupportedFieldType(TFieldType type);
    // What a binary form holds ahead of its records.
    struct TSavedHead;

    // Reading the table as a stored component: the reader calls BeginReading, sets the stored
    // properties (the records through the binary property "Data", ReadData), then calls
    // Loaded. Until Loaded, opening the table is only noted.
    void BeginReading() { FReading = true; }
    bool Reading() const { return FReading; }
    // Whether the property "Data" is stored with the component: with voStored.
    bool DataStored() const { return (FOptions & voStored) != 0; }
    // The definitions are stored with the component when there are any.
    bool FieldDefsStored() const { return FieldDefs().Count() > 0; }
    // The property "Data" read: its bytes from the stream's position to its end wait for Loaded.
    void ReadData(QIODevice &stream);
    // The property "Data" written: the definitions and all the records, without fields.
    void WriteData(QIODevice &stream);
    // Ends the reading: the records of the property "Data" are loaded, and the table opens
    // when that was asked while it was being read.
    void Loaded();
    void SetActive(bool value) override;

    bool GetCanModify() const override { return Active() && !ReadOnly; }
    void SetFieldData(TField *field, const void *buffer) override;
    bool IsSequenced() const override { return true; }

protected:
    TFieldClass GetFieldClassForType(TFieldType type, quint16 dataType) const override;
    bool CreateFieldDefs() override;
    void OpenCursor(bool infoQuery) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FActive; }
    void DoOnNewRecord() override;
    void HandleDataEvent(TDataEvent event, std::intptr_t info) override;
    void FieldDefsChanged() override;

private:
    // Raised while the table opens, closes, rebuilds or saves itself: the definitions it
    // changes then are its own doing and call for no rebuild.
    class TNested
    {
    public:
        explicit TNested(TVirtualTable &table) : FTable(table) { ++FTable.FNesting; }
        ~TNested() { --FTable.FNesting; }
        TNested(const TNested &) = delete;
        TNested &operator=(const TNested &) = delete;

    private:
        TVirtualTable &FTable;
    };

    friend class TVirtualTableData;
    int DataFieldCount() const;
    // Whether the definitions, rather than the persistent fields, describe the columns the
    // record store lays out when it opens.
    bool DefsDescribeColumns() const;
    // A value written into an auto-increment field that numbers from 1: the counter moves
    // past it, so that it is never given again.
    static void CountPast(TField *field);
    // Default fields go with each close; the settings of the auto-increment ones wait for the
    // fields of the next open, which go on numbering where these stopped.
    void KeepAutoIncSettings();
    void RestoreAutoIncSettings();
    // The fields, filters and master/detail keys of the cursor go; the records stay with
    // voPersistentData.
    void ReleaseCursor();
    // While the table takes its own records back (laid out anew, or stored with it), neither
    // its ReadOnly nor its fields' ReadOnly and Required refuse them.
    class TOwnRecordsBack
    {
    public:
        explicit TOwnRecordsBack(TVirtualTable &table);
        ~TOwnRecordsBack();
        TOwnRecordsBack(const TOwnRecordsBack &) = delete;
        TOwnRecordsBack &operator=(const TOwnRecordsBack &) = delete;

    private:
        TVirtualTable &FTable;
        bool FReadOnly;
        bool FOwnRecords;
    };
    // The fields' ReadOnly and Required cleared, and put back as they were at the end.
    class TFieldChecksLifted
    {
    public:
        explicit TFieldChecksLifted(TFields &fields);
        ~TFieldChecksLifted();
        TFieldChecksLifted(const TFieldChecksLifted &) = delete;
        TFieldChecksLifted &operator=(const TFieldChecksLifted &) = delete;

    private:
        struct TChecks
        {
            TField *Field;
            bool ReadOnly;
            bool Required;
        };
        std::vector<TChecks> FChecks;
    };

    // The table's own handlers stand aside meanwhile: records laid out anew are neither refused
    // by them nor given their defaults in place of a null, and the table's own closing, opening
    // and moving on are refused by none of them, which would leave it without its records. Its
    // calculations still run, so the record it ends on shows them.
    class TTableEventsHeld
    {
    public:
        explicit TTableEventsHeld(TDataSet &table);
        ~TTableEventsHeld();
        TTableEventsHeld(const TTableEventsHeld &) = delete;
        TTableEventsHeld &operator=(const TTableEventsHeld &) = delete;

    private:
        static constexpr TDataSetNotifyEvent TDataSet::*Events[] = {
            &TDataSet::BeforeOpen,   &TDataSet::AfterOpen,    &TDataSet::BeforeClose,
            &TDataSet::AfterClose,   &TDataSet::BeforeInsert, &TDataSet::AfterInsert,
            &TDataSet::BeforeEdit,   &TDataSet::AfterEdit,    &TDataSet::BeforePost,
            &TDataSet::AfterPost,    &TDataSet::BeforeCancel, &TDataSet::AfterCancel,
            &TDataSet::BeforeDelete, &TDataSet::AfterDelete,  &TDataSet::BeforeScroll,
            &TDataSet::AfterScroll,  &TDataSet::BeforeRefresh, &TDataSet::AfterRefresh,
            &TDataSet::OnNewRecord};
        TDataSet &FTable;
        TDataSetNotifyEvent FHeld[std::size(Events)];
    };
    // So do the persistent fields' OnValidate and OnChange: a value the table already holds is
    // not refused on its way back. Each goes back to its field when the field is still listed;
    // default fields are made anew without any.
    class TFieldEventsHeld
    {
    public:
        explicit TFieldEventsHeld(TDataSet &table);
        ~TFieldEventsHeld();
        TFieldEventsHeld(const TFieldEventsHeld &) = delete;
        TFieldEventsHeld &operator=(const TFieldEventsHeld &) = delete;

    private:
        struct THeld
        {
            TField *Field;
            std::function<void(TField &)> OnValidate;
            std::function<void(TField &)> OnChange;
        };
        TFields &FFields;
        std::vector<THeld> FHeld;
    };

    // A definition the program gives under the name of one made from the fields takes that
    // one's place: both would otherwise stand, the column defined twice.
    void ReplaceDefsMadeFromFields();
    // Refuses a column of another data set the table cannot hold, unless such columns are
    // skipped: before the table gives up what it holds.
    void CheckCanHoldFieldsOf(const TDataSet &source) const;
    // A definition the table cannot hold, given by the program past AddField, is refused: one
    // just given goes again, one changed in place gets back what its column was laid out as.
    void RefuseDefsItCannotHold();
    void DefineFieldsOf(TDataSet &source);
    // Adds the definition of one column of the source; a type the table cannot hold is skipped.
    void DefineFieldOf(const TDataSet &source, const TField &field);
    // Lays the records out anew after the definitions changed: through the binary form. A
    // change the records cannot be laid out anew for is refused with its error: what describes
    // the columns is put back (defsFromFields: whether the definitions were made from the
    // fields before the change), and so is every record.
    void RebuildKeepingData(bool defsFromFields);
    // Reads the whole stream ahead, before the table gives up anything it holds: a cut or
    // damaged binary form, or a malformed XML document, is refused, and so is a stream that
    // brings records to a read-only table.
    void CheckCanLoad(QIODevice &stream, bool withFields, bool decodeNamedEntities);
    // The stream's fields bind to its definitions when the table opens: a data field of a type
    // the table holds no column of, one missing from the definitions that describe the
    // columns, or one of another type than its definition's is refused before the table gives
    // up anything.
    void CheckFieldsMatch(const TSavedHead &head, const TFieldDefs &defs);
    // Refuses a column the table cannot hold: a type it does not hold, or a size (in characters
    // or bytes) its columns cannot take.
    static void CheckCanHold(const QString &name, TFieldType type, int size);
    // Why the table cannot hold such a column; empty when it can.
    static QString WhyCannotHold(const QString &name, TFieldType type, int size);
    // A column of the binary form as written: its definition, and the column of the records
    // its values are taken from (none: each value is written as null).
    struct TSavedColumn
    {
        QString Name;
        TFieldType Type;
        int Size;
        int Precision;
        TFieldDesc *Held;
    };
    // The columns the field definitions give.
    std::vector<TSavedColumn> ColumnsOfDefs() const;
    // The columns of the records as they are laid out, each under its own name and type.
    std::vector<TSavedColumn> ColumnsAsLaidOut() const;
    // The type the values of a column held as given are written as: the type wanted when the
    // column holds it, else the column's own.
    static TFieldType HeldType(const TFieldDesc *held, TFieldType wanted);
    // Where a definition's values are held in the records laid out before it changed.
    TFieldDesc *HeldDesc(const TFieldDef &def) const;
    TVirtualTableData &Data() const { return static_cast<TVirtualTableData &>(*RecordSet()); }
    void WriteTable(QIODevice &stream, const std::vector<TSavedColumn> &columns, bool withFields,
                    bool saveAll);
    void WriteRecords(QIODevice &stream, const std::vector<TSavedColumn> &columns, bool saveAll);
    // Opens the table and reads its records with controls disabled and no calculated fields;
    // afterwards the table stands on its first record.
    void LoadRecords(const std::function<void()> &read);
    // A column of a saved table as its stream defines it.
    struct TStreamColumn
    {
        QString Name;
        TFieldType Type;
    };
    // Values are counted in 32 bits from version 2 on, in 16 bits before.
    void ReadBinaryRecords(QIODevice &stream, const std::vector<TStreamColumn> &columns,
                           int count, bool wideLengths);
    // Reads one value laid out as the stream's column type; the field, when there is one,
    // takes it, else the column of the records (desc), when the table holds one.
    void ReadValue(QIODevice &stream, const TStreamColumn &column, TField *field,
                   TFieldDesc *desc, bool wideLengths);
    // Puts a value laid out as the field's own type into it.
    void StoreValue(TField *field, const QByteArray &bytes);
    // Puts a value laid out as the column's own type into the record being filled.
    void StoreInColumn(TFieldDesc *desc, const QByteArray &bytes);
    // Puts a value read as another type (put); one the column's type cannot hold is refused,
    // naming the column and the value.
    void ConvertValue(const QString &column, const Variant &value,
                      const std::function<void()> &put);
    void CopyRecordsOf(TDataSet &source);

    TVirtualTableOptions FOptions = voPersistentData | voStored | voSkipUnSupportedFieldTypes;
    bool FActive = false;
    // Records being loaded keep the values they bring: no auto-increment values then.
    bool FLoading = false;
    // The records being loaded are the table's own: see TOwnRecordsBack.
    bool FOwnRecords = false;
    int FNesting = 0;
    // The definitions were made from the persistent fields, which then describe the columns.
    bool FDefsFromFields = false;
    // The definitions last made from the fields, by Serial.
    std::vector<quint64> FDefsMadeFromFields;
    // Being read as a stored component: the property "Data" and an activation wait for Loaded.
    bool FReading = false;
    bool FActivationRequested = false;
    QByteArray FStoredData;
    struct TAutoIncSettings
    {
        TAutoRefreshFlag AutoGenerateValue;
        int Counter;
        int InitialValue;
        int Increment;
        bool Exhausted;
    };
    // By field name, while the table is closed.
    std::map<QString, TAutoIncSettings> FAutoIncSettings;
};

} // namespace tolvane
