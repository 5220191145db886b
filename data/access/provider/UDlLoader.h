#pragma once
// The provider loader: the target table and its columns, values taken cell by cell and row by
// row; the simple loader inserts each row with one prepared INSERT. And the receiver of
// database event notifications, which no provider of this program supplies.
#include "data/access/provider/UDlCommand.h"
#include "data/memory/UDlClasses.h"
#include "platform/UVariant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tolvane {

class TDlConnection;
class TDlTransaction;
class TFieldDesc;

class TDlLoaderColumn
{
public:
    virtual ~TDlLoaderColumn() = default;

    int ActualFieldNo = -1;
    QString Name;
    std::uint16_t DataType = 0;
    std::uint16_t SubDataType = 0;
    int Size = 0;
    int DataSize = 0;
    int Precision = 0;
    int Scale = 0;
};

class TDlLoaderColumns : public TDlObjectList<TDlLoaderColumn>
{
public:
    // The first column of that name in any case, or -1.
    int FindColumn(const QString &name) const;
};

class TDlLoader
{
public:
    TDlLoader() = default;
    virtual ~TDlLoader() = default;
    TDlLoader(const TDlLoader &) = delete;
    TDlLoader &operator=(const TDlLoader &) = delete;

    virtual void SetConnection(TDlConnection *connection) { FConnection = connection; }
    virtual void SetTransaction(TDlTransaction *transaction) { FTransaction = transaction; }
    virtual void FillColumn(TDlLoaderColumn &column, const TFieldDesc &field);
    virtual void DoPrepare() {}
    virtual void DoPutColumnData(int, int, const Variant &) {}
    virtual bool IsPutColumnDataAllowed() const { return true; }
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);
    virtual std::unique_ptr<TDlLoaderColumn> CreateColumn() const
    {
        return std::make_unique<TDlLoaderColumn>();
    }
    virtual void Prepare();
    // The row count is a hint for providers that load in bulk.
    virtual void PrepareForRows(int) { Prepare(); }
    virtual void Reset();
    virtual void Flush() {}
    virtual void Finish() {}
    // Column from 0, row from 1: the row being filled or the next one.
    virtual void PutColumnData(int column, int row, const Variant &value);

    void CheckTableName() const;
    void CreateColumnsFromTable();
    // Drops a row that was begun but not completed.
    void DiscardRow();

    TDlConnection *Connection() const { return FConnection; }
    QString TableName;
    TDlLoaderColumns &Columns() { return FColumns; }
    int LastRow() const { return FLastRow; }
    int LoadedRows() const { return FLoadedRows; }
    bool SkipReadOnlyFields = true;

protected:
    void HoldValue(const Variant &value);
    static void ReleaseValue(const Variant &value);

    TDlConnection *FConnection = nullptr;
    TDlTransaction *FTransaction = nullptr;
    TDlLoaderColumns FColumns;
    int FLastRow = -1;
    int FLoadedRows = 0;
    bool FObjectValuesHeld = false;
    bool FQuoteNames = false;
    bool FUseBlankValues = true;
};

class TDlSimpleLoader : public TDlLoader
{
public:
    // The command comes from the provider's CreateCommand, after construction.
    void Setup();

    void DoPrepare() override;
    void DoPutColumnData(int column, int row, const Variant &value) override;
    bool IsPutColumnDataAllowed() const override;
    void Reset() override;
    void Flush() override;
    void Finish() override;
    void PutColumnData(int column, int row, const Variant &value) override;
    virtual std::unique_ptr<TDlCommand> CreateCommand() = 0;
    virtual void LoadRow();

    TDlCommand &Command() const { return *FCommand; }

private:
    std::unique_ptr<TDlCommand> FCommand;
};

// Receives the database's event notifications.
class TDlAlerter
{
public:
    virtual ~TDlAlerter() = default;
    virtual void SetConnection(TDlConnection *connection) { FConnection = connection; }
    virtual void SetTransaction(TDlTransaction *transaction) { FTransaction = transaction; }
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);
    virtual void SendEvent(const QString &name, const QString &message) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const { return FActive; }

    QStringList EventNames;
    std::function<void(const QString &name, const QString &message)> OnEvent;

protected:
    TDlConnection *FConnection = nullptr;
    TDlTransaction *FTransaction = nullptr;
    bool FActive = false;
};

} // namespace tolvane
