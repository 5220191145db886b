#pragma once
// The loader component: bulk-loads rows into one table through the provider loader of its
// connection. The rows come from an OnPutData handler that puts them itself, from an
// OnGetColumnData handler asked for each value, or from every record of a dataset.
#include "data/access/provider/UDlLoader.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UVariant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TCustomDAConnection;
class TDATransaction;
class TDataSet;
class TDALoader;
class TField;
class TFieldTypeMap;

// A target column: its name and field type.
class TDAColumn
{
public:
    virtual ~TDAColumn() = default;

    QString Name;
    TFieldType FieldType = ftString;

    QString DisplayName() const { return Name; }
    // The coarse kind of the field type: 0 text, 1 date and time, 2 integer, 3 64-bit integer,
    // 4 floating point; setting a kind sets the field type that stands for it.
    virtual int GetColumnKind() const;
    virtual void SetColumnKind(int kind);
    virtual void Assign(const TDAColumn &source);
};

using TDAColumnClass = std::unique_ptr<TDAColumn> (*)();

// The loader's columns, made of its column class.
class TDAColumns
{
public:
    TDAColumns(TDAColumnClass columnClass) : FColumnClass(columnClass) {}

    int Count() const { return int(FItems.size()); }
    TDAColumn &GetColumn(int index) const { return *FItems.at(size_t(index)); }
    // A new column at the end; outside the loader's own filling it marks the columns as the
    // user's, so that a change of the table name no longer replaces them.
    TDAColumn &Add();
    void Clear() { FItems.clear(); }
    void Assign(const TDAColumns &source);

    bool ChangedByUser = false;
    bool InCreation = false;
    bool CreatedFromFields = false;

private:
    TDAColumnClass FColumnClass;
    std::vector<std::unique_ptr<TDAColumn>> FItems;
};

// QuoteNames and UseBlankValues, passed on to the provider loader as they change.
class TDALoaderOptions
{
public:
    explicit TDALoaderOptions(TDALoader &owner) : FOwner(owner) {}
    virtual ~TDALoaderOptions() = default;

    bool QuoteNames() const { return FQuoteNames; }
    void SetQuoteNames(bool value);
    bool UseBlankValues() const { return FUseBlankValues; }
    void SetUseBlankValues(bool value);
    virtual void Assign(const TDALoaderOptions &source);

private:
    TDALoader &FOwner;
    bool FQuoteNames = false;
    bool FUseBlankValues = true;
};

class TDALoader : public TObject
{
public:
    using TPutDataEvent = std::function<void(TDALoader &)>;
    using TGetColumnDataEvent = std::function<void(TDALoader &, TDAColumn &column, int row,
                                                   Variant &value, bool &isEOF)>;
    using TProgressEvent = std::function<void(TDALoader &, int percent)>;

    TDALoader();
    ~TDALoader() override;
    TDALoader(const TDALoader &) = delete;
    TDALoader &operator=(const TDALoader &) = delete;

    TPutDataEvent OnPutData;
    TGetColumnDataEvent OnGetColumnData;
    TProgressEvent OnProgress;

    TCustomDAConnection *Connection() const { return FConnection; }
    // The loader follows the connection's life: it lets go of one that goes away.
    void SetConnection(TCustomDAConnection *connection);
    virtual TDATransaction *GetTransaction() const { return FTransaction; }
    virtual void SetTransaction(TDATransaction *transaction);
    const QString &TableName() const { return FTableName; }
    // On a connected connection a new name reads the table's columns, unless the user set
    // them.
    void SetTableName(const QString &name);
    TDAColumns &Columns() { return *FColumns; }
    void SetColumns(const TDAColumns &columns) { FColumns->Assign(columns); }
    TDALoaderOptions &Options() { return *FOptions; }
    const TDALoaderOptions &Options() const { return *FOptions; }
    TDlLoader *ProviderLoader() const { return FILoader.get(); }

    // Column from 0, row from 1, for an OnPutData handler.
    virtual void PutColumnData(int column, int row, const Variant &value);
    // Loads the rows of OnPutData, else of OnGetColumnData.
    virtual void Load();
    // Loads every record of the dataset, which is left as it was found.
    void LoadFromDataSet(TDataSet *dataSet);
    // The table's columns, read from the database.
    void CreateColumns();
    void ClearColumns();
    virtual void AssignTo(TDALoader &dest) const;

protected:
    // Makes the columns; the constructor of the most derived class calls it.
    void Init();

    virtual TDlLoaderClass GetLoaderClass() = 0;
    virtual void SetLoader(std::unique_ptr<TDlLoader> loader);
    virtual void BeginConnection();
    virtual void EndConnection();
    virtual void CommitData();
    virtual void PutData();
    virtual void DoPutData();
    virtual TDAColumnClass GetColumnClass() const;
    virtual void CreateColumnFromField(TDAColumn &column, const TField &field);
    virtual const TFieldTypeMap &GetFieldTypeMapClass() = 0;
    virtual TCustomDAConnection *UsedConnection() const { return FConnection; }
    virtual TDATransaction *ResolveTransaction() const;
    virtual bool NeedRecreateColumns() const { return false; }
    virtual void ReadColumn(TDAColumn &column, const TDlLoaderColumn &source);
    virtual void WriteColumn(TDAColumn &column, TDlLoaderColumn &target);
    virtual std::unique_ptr<TDALoaderOptions> CreateOptions();

    // A provider loader of the current class, made anew when the class changed.
    void CheckLoader();
    TDlLoader &Loader() { return *FILoader; }
    bool Multiple() const;

private:
    void ReadColumns();
    void CreateColumnsFromFields(const std::vector<TField *> &fields);
    // Brings the provider loader's columns in line with Columns.
    void WriteColumns();
    // The columns of the dataset's fields, in field order; none for a field not loaded.
    std::vector<TDAColumn *> MapFields(const std::vector<TField *> &fields);
    void PutRecord(TDataSet &dataSet, const std::vector<TField *> &fields,
                   const std::vector<TDAColumn *> &columns, int row);
    int ColumnIndex(const TDAColumn *column) const;

    TCustomDAConnection *FConnection = nullptr;
    TDATransaction *FTransaction = nullptr;
    QString FTableName;
    std::unique_ptr<TDAColumns> FColumns;
    std::unique_ptr<TDALoaderOptions> FOptions;
    std::unique_ptr<TDlLoader> FILoader;
    TDlLoaderClass FILoaderClass = nullptr;
};

} // namespace tolvane
