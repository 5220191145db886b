#pragma once
// Writes tables, or the result of one query, as SQL text: an optional header, then for each
// table an empty line, an optional DELETE and one INSERT per row with every value as a literal.
#include "platform/UObject.h"
#include "platform/UVariant.h"
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;

namespace tolvane {

class TCustomDAConnection;
class TCustomDADataSet;
class TField;
class TSQLInfo;

// What a dump processor needs of the component that owns it.
class TDADumpOwner
{
public:
    using TProgressEvent = std::function<void(const QString &objectName, int objectNum,
                                              int objectCount, int percent)>;

    virtual ~TDADumpOwner() = default;
    virtual TCustomDAConnection &Connection() = 0;
    // Receives the text when no stream is given.
    virtual TStringList &SQL() = 0;
    // With a stream every line goes there instead; none by default.
    virtual QIODevice *Stream() { return nullptr; }
    // The tables to dump; an empty list dumps every table of the connection.
    virtual const TStringList &TableNames() = 0;
    virtual bool GenerateHeader() const { return false; }
    virtual bool AddDrop() const { return false; }
    virtual bool QuoteNames() const { return false; }
    virtual bool IncludeColumnList() const { return false; }
    virtual QString HeaderText() const { return QString(); }
    TProgressEvent OnBackupProgress;
};

class TDADumpProcessor : public TObject
{
public:
    explicit TDADumpProcessor(TDADumpOwner &owner);
    ~TDADumpProcessor() override;
    TDADumpProcessor(const TDADumpProcessor &) = delete;
    TDADumpProcessor &operator=(const TDADumpProcessor &) = delete;

    // Dumps the owner's tables, or with a query text the result of that query.
    virtual void Backup(const QString &query);
    virtual void AddLine(const QString &line);
    void AddText(const QString &text);
    virtual QString FieldValueToSQL(const TField &field) const;
    virtual QString QuoteName(const QString &name);
    // The dump processor takes no property of its own; descendants add theirs.
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);

protected:
    virtual void CheckQuery(const QString &query);
    virtual std::unique_ptr<TCustomDADataSet> CreateQuery();
    virtual std::unique_ptr<TCustomDADataSet> CreateTableQuery();
    virtual void BeforeData() {}
    virtual void AfterData() {}
    virtual void BackupData(const QString &query);
    virtual void BackupTable(QString tableName, const QString &query, int tableNum,
                             int tableCount);
    // The naming rules of the reusable query's command.
    virtual const TSQLInfo &GetSQLInfo();

    TDADumpOwner &FOwner;

private:
    QStringList TablesToDump();
    void WriteRows(TCustomDADataSet &query, const QString &tableName, bool withColumns,
                   int tableNum, int tableCount);

    std::unique_ptr<TCustomDADataSet> FQuery;
};

} // namespace tolvane
