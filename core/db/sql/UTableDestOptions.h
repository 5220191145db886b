#pragma once
#include "core/db/dialect/UDBHelper.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestTableOptions.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

class TDBConvertObjectFactory;
class TDBObjectFactory;
class TDBTableStruct;
class TDBWriter;
class TSqlWriter;
class TTableDateFormatMatcher;

// The rows of an import go to a table of the target database: the schema and table options, the
// table's structure as read from the database, and the writer of the run, which executes the
// statements or, with a script file set, writes them into it.
//
// Built by TDestOptions::Create with the target side's factories, which it does not own.
class TTableDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    ~TTableDestOptions() override;

    // The schema and table keys, then "DestFields": per item name*database type*format*NULL-if,
    // joined by "|", each text escaped where it holds a separator (JoinStoredEntries).
    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Raises "TTableDestOptions.LoadFromFile, Parse Fields Error." for an entry of fewer than
    // three parts. Key marks are not stored.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    // Reads the table's structure from the database, and applies the field map to it.
    void Refresh() override;
    QString GetDescription() const override;

    void CreateWriters() override;
    void FreeWriters() override;
    void PrepareDataWriter() override;
    bool WritesData() const override;
    QString GetDestDescription() const override;
    QString GetDestName() const override;
    void InitDefaultItems() override;

    QString GetSchema() const;
    QString GetTableName() const;
    // How SQL names the table: exactly as the catalog has it when it was picked from the list.
    TNameSource GetTableNameSource() const;
    QString GetLoadType() const;
    QString GetUpdateKey() const;
    QString GetSaveToSqlFile() const;
    QString GetSqlToSqlEncoding() const;
    QStringList GetTableFieldNames() const;
    // column=database type lines.
    QStringList GetTableFieldDBTypes() const;
    TDBObjectFactory &GetDBObjectFactory() const { return FTargetFactory; }

    TDestSchemaOptions &SchemaOptions() const { return *FSchemaOptions; }
    TDestTableOptions &TableOptions() const { return *FTableOptions; }
    TDBTableStruct &TableStruct() const { return *FTableStruct; }
    TSqlWriter &SqlWriter() const { return *FSqlWriter; }
    TDBWriter &DBWriter() const { return *FDBWriter; }

private:
    TTableDestOptions(TDBObjectFactory &targetFactory, TDBConvertObjectFactory &convertFactory);

    TDBObjectFactory &FTargetFactory;
    TDBConvertObjectFactory &FConvertFactory;
    std::unique_ptr<TDestSchemaOptions> FSchemaOptions;
    std::unique_ptr<TDestTableOptions> FTableOptions;
    std::unique_ptr<TDBTableStruct> FTableStruct;
    std::unique_ptr<TTableDateFormatMatcher> FMatcher;
    std::unique_ptr<TDBWriter> FDBWriter;
    std::unique_ptr<TSqlWriter> FSqlWriter;
};

} // namespace tolvane
