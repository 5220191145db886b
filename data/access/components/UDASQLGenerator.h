#pragma once
// The statements behind the edits of an updatable dataset: INSERT, UPDATE, DELETE, refresh and
// record count for the record set's updating table. Parameters are named after the fields,
// and for every marker the generator records which field it stands for, whether it carries the
// old value and where it stands in the text.
#include "data/access/components/UDAStatementTypes.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlSmartFetch.h"

#include <QString>
#include <climits>
#include <memory>
#include <vector>

namespace tolvane {

class TData;
class TFieldDesc;

// What the generator asks of the provider record set whose updating table it writes.
class ISQLGeneratorRecordSet
{
public:
    virtual ~ISQLGeneratorRecordSet() = default;
    // The record store whose buffers the service hands out.
    virtual TData &Data() = 0;
    // The naming rules and the lexer of the record set's command.
    virtual const TSQLInfo &SQLInfo() = 0;
    virtual TSQLParserClass ParserClass() const = 0;
    virtual bool QuoteNames() const = 0;
    // The table updates go to; none means no statement.
    virtual TDlTableInfo *UpdatingTable() = 0;
    // How many tables the statement reads.
    virtual int TableCount() const = 0;
    // The key fields and the data fields; forRefresh asks for the refresh variant.
    virtual void GetKeyAndDataFields(std::vector<TFieldDesc *> &keyFields,
                                     std::vector<TFieldDesc *> &dataFields, bool forRefresh) = 0;
    virtual TFieldDesc *IdentityField() = 0;
    // The column name as a statement writes it: quoted when asked or when it needs quotes.
    virtual QString ActualNameQuoted(const TFieldDesc &field, bool quoteNames) = 0;
    // The table the field comes from.
    virtual TDlTableInfo *FieldTable(const TFieldDesc &field) = 0;
    // FullRefresh or ReadOnly.
    virtual bool FullRefresh() const = 0;
    virtual bool CachedUpdates() const = 0;
    // Whether the cache is being applied right now.
    virtual bool ApplyingCache() const = 0;
    virtual bool IsEncryptedField(const TFieldDesc &field) const = 0;
};

// How the generator reaches the dataset: its record buffers, texts and field states.
class TSQLGeneratorService
{
public:
    virtual ~TSQLGeneratorService() = default;
    // A service of the same class for the same dataset.
    virtual std::unique_ptr<TSQLGeneratorService> Clone() const = 0;
    [[noreturn]] virtual void RaiseError(const QString &message);
    virtual void *GetOldRecBuf() = 0;
    virtual void *GetNewRecBuf() = 0;
    virtual bool IsBlobFieldModified(const TFieldDesc &) { return false; }
    // Whether the dataset has a parameter of its own with the name.
    virtual bool ParamExists(const QString &) { return false; }
    // How the dataset locks the record a lock statement is written for.
    virtual TLockMode LockMode() { return lmNone; }
    virtual QString GetBaseSQL() = 0;
    virtual QString GetFinalSQL() = 0;
    virtual QString GetFilterSQL() = 0;
};

class TDASQLGenerator : public TSQLGenerator
{
public:
    explicit TDASQLGenerator(std::unique_ptr<TSQLGeneratorService> service);
    ~TDASQLGenerator() override;
    TDASQLGenerator(const TDASQLGenerator &) = delete;
    TDASQLGenerator &operator=(const TDASQLGenerator &) = delete;

    void SetRecordSet(ISQLGeneratorRecordSet *recordSet) { FRecordSet = recordSet; }

    // Writes markers as "?" (on) or as ":" and the name (off).
    bool PositionalMarkers = true;
    bool DesignMode = false;
    bool DMLRefresh = false;
    QString KeySequence;
    // The ";"-separated aliases of encrypted fields in the last refresh select list.
    const QString &RefreshedEncryptedFields() const { return FRefreshedEncryptedFields; }
    // Whether the last refresh select list aliased its columns by field position.
    bool RefreshByFieldIndex() const { return FRefreshByFieldIndex; }

    // The statement of a type for the current record; index is the statement's number in a
    // batch (-1 outside one). Empty when the record set has no updating table.
    virtual QString GenerateSQL(TDAParamsInfo &paramsInfo, TStatementType type, int index = -1,
                                bool modifiedFieldsOnly = false);
    virtual QString GenerateTableSQL(const QString &table, const QString &orderFields);
    virtual QString GenerateRecCountSQL(bool useBaseSQL);
    virtual QString GenerateSelectValues(const QString &expression);
    virtual QString GenerateEmptyTableSQL(const QString &table);

    // A generator of the same class, with a service of the same class, bound to the same record
    // set.
    std::unique_ptr<TSQLGenerator> Clone() const override;
    QString GenerateSmartFetchMetaInfoSQL(const QString &sql) override;
    QString GenerateSmartFetchKeyOnlySQL(const QString &sql, const TFieldDescArray &keys,
                                         const TFieldDescArray &prefetched) override;
    void PrepareSmartFetchDataByKeySQL(const QString &sql, TSmartFetchInfo &info) override;
    QString GenerateSmartFetchDataByKeySQL(TSmartFetchInfo &info, TDlRecordSet &recordSet,
                                           TItemHeader *first, int count) override;

    // The offset of a marker's builder in the whole statement.
    int GetParamsPosition(const TDAParamInfo &info) const;
    virtual QString IndexToParamName(int index) const;
    // The number in a name made by IndexToParamName, or -1.
    virtual int ParamNameToIndex(const QString &name) const;
    void Clear();

protected:
    // A new generator of this class around the service.
    virtual std::unique_ptr<TDASQLGenerator>
    CreateLike(std::unique_ptr<TSQLGeneratorService> service) const;
    // The text before the number of a parameter named by position.
    virtual QString IndexParamPrefix() const { return QStringLiteral("_"); }
    virtual int MaxIdentLength() const { return INT_MAX; }
    virtual QString ParamPrefix() const { return QStringLiteral(":"); }
    // Whether markers are written as SubstitutedParamName rather than by name.
    virtual bool IsSubstituteParamName() const { return PositionalMarkers; }
    virtual QString SubstitutedParamName() const { return QStringLiteral("?"); }

    bool FieldIsNull(const TFieldDesc &field, bool old);
    bool FieldModified(const TFieldDesc &field);
    // The column name, with its table's alias or name in front when asked and the statement
    // reads several tables.
    QString ColumnName(const TFieldDesc &field, bool withTablePrefix);
    QString NormalizedTableName(const QString &name);
    virtual void AddParam(TDAParamsInfo &paramsInfo, QString &builder, bool old, int index,
                          TStatementType type, const TFieldDesc &field);
    // A field's column and marker in an INSERT, its assignment in an UPDATE, and its column in
    // the select list of a refresh.
    virtual void AddFieldToInsertSQL(TDAParamsInfo &paramsInfo, const TFieldDesc &field,
                                     int index);
    virtual void AddFieldToUpdateSQL(TDAParamsInfo &paramsInfo, const TFieldDesc &field,
                                     int index);
    virtual void AddFieldToRefreshSQL(QString &selectList, const TFieldDesc &field);
    virtual void AddFieldToCondition(TDAParamsInfo &paramsInfo, QString &builder, int index,
                                     TStatementType type, const TFieldDesc &field);
    virtual void GenerateConditions(TDAParamsInfo &paramsInfo, QString &builder, int index,
                                    TStatementType type);
    virtual void GenerateInsertSQL(TDAParamsInfo &paramsInfo, int index, bool modifiedFieldsOnly);
    virtual void GenerateUpdateSQL(TDAParamsInfo &paramsInfo, int index, bool modifiedFieldsOnly);
    virtual void GenerateDeleteSQL(TDAParamsInfo &paramsInfo, int index);
    // A statement that locks the record; none in the base, as each server locks its own way.
    virtual void GenerateLockSQL(TDAParamsInfo &, int) {}
    // The select list of a refresh, and the table it reads up to its WHERE.
    virtual void GenerateRefreshSQLSelectPart();
    virtual void GenerateRefreshSQLFromPart();
    virtual void GenerateRefreshSQL(TDAParamsInfo &paramsInfo);
    virtual void GenerateRefreshQuickSQL(TDAParamsInfo &paramsInfo);
    virtual void GenerateRefreshCheckDeletedSQL();

    std::unique_ptr<TSQLGeneratorService> FService;
    ISQLGeneratorRecordSet *FRecordSet = nullptr;
    TDlTableInfo *FTable = nullptr;
    std::vector<TFieldDesc *> FKeyFields;
    std::vector<TFieldDesc *> FDataFields;
    QString FHeader, FFld, FMiddle, FFldParam, FCond, FFooter;

private:
    const TSQLInfo &SQLInfo() { return FRecordSet->SQLInfo(); }
    // The column with table prefix, and " AS " and the field's name when its actual name differs.
    QString SelectedColumn(const TFieldDesc &field, Qt::CaseSensitivity sensitivity);
    void MoveFooterParamsToEnd(TDlCommand &command, TDAParamsInfo &paramsInfo,
                               size_t firstKeyParam);
    // The key column, its marker and a parameter descriptor with the item's key value.
    void AddKeyToCondition(TDlRecordSet &recordSet, const TFieldDesc &field, void *record,
                           int itemIndex, TDAParamsInfo &paramsInfo);
    // Refuses an update that would drop an edit of a column it does not write, or an insert
    // that would drop a value given to such a column.
    void CheckModifiedFieldsWritten(bool inserting);

    QString FRefreshedEncryptedFields;
    bool FRefreshByFieldIndex = false;
};

} // namespace tolvane
