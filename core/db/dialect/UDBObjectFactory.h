#pragma once
#include "core/db/dialect/UDBHelper.h"
#include "platform/UException.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace tolvane {

class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonOption;
class TDBReader;
class TDBWriter;
class TDateFormatParser;
class TSqlExecutor;
class TTableCreator;
class TUniConnection;
class TUniSqlExecutor;

// A column of a query's result.
struct TResultField
{
    QString Name;
    TFieldType DataType = ftUnknown;
};

// The lasting objects of one database side, and the creation of its database-specific classes
// by qualified class name: "U" + kind + role + "." + "T" + kind + role. A database kind is added
// by making its classes known, never by changing the factory.
//
// The factory owns the side's logon (with its connection, SSH tunnel and logon option), its
// dictionary and its SQL executor. No connection is opened here.
class TDBObjectFactory : public TObject
{
public:
    explicit TDBObjectFactory(const QString &dbType);
    ~TDBObjectFactory() override;

    virtual QString GetDBTypeName() const;
    virtual TDBDictionary &GetDictionary() const;
    virtual TDBLogon &GetLogon() const;
    virtual TSqlExecutor &GetSqlExecutor() const;
    // The connection of the logon, which owns it.
    TUniConnection &GetConnection() const;

    // The logon's connection name (user@host:port:database).
    virtual QString GetConnectionName() const;
    // The dictionary's current schema.
    virtual QString GetCurrentSchema() const;
    // The dictionary's column=database type lines of a table.
    virtual TColumnValueList GetDBFieldTypes(const QString &schema, const QString &table,
                                        TNameSource source);
    // The dictionary's statement that selects every column of a table.
    virtual QString GetSelectAllSql(const QString &schema, const QString &table,
                                    TNameSource source) const;
    // The columns a statement returns, from a query opened on the connection.
    virtual std::vector<TResultField> FetchFieldNamesAndTypes(const QString &statement);

    // Makes the DB2 classes and the DB2 provider class known for creation by name; again has no
    // further effect.
    static void KeepDB2Classes();
    // A new connection component of the kind's provider, which never prompts for a logon; the
    // caller owns it.
    static std::unique_ptr<TUniConnection> CreateConnection(const QString &dbType);
    // A new SQL dialect of the kind (role "DBHelper"); the caller owns it.
    static std::unique_ptr<TDBHelper> CreateDBHelper(const QString &dbType);
    // A new logon option of the kind (role "DBLogonOption").
    static std::unique_ptr<TDBLogonOption> CreateLogonOption(const QString &dbType);
    // A new logon form of the kind (role "LogonForm"), without owner: an IDBLogonForm. The
    // forms are the workbench's and are made known by it.
    static std::unique_ptr<QObject> CreateLogonForm(const QString &dbType);
    // A new table creator of the kind (role "TableCreator"); the caller owns it.
    static std::unique_ptr<TTableCreator> CreateTableCreator(const QString &dbType);
    static std::unique_ptr<TDBLogon> CreateLogon(const QString &dbType);
    // A new dictionary of the connection's provider (role "DBDictionary"), bound to it.
    static std::unique_ptr<TDBDictionary> CreateDictionary(TUniConnection &connection);
    static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TUniConnection &connection);

private:
    QString FDBType;
    std::unique_ptr<TDBLogon> FLogon;
    std::unique_ptr<TDBDictionary> FDictionary;
    std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};

// The per-run objects of one side, bound to the side's connection: its reader, writer and
// date-format parser. The side's kind is the provider name of its connection, or the kind it was made for
// while it has none.
class TDBConvertObjectFactory : public TObject
{
public:
    explicit TDBConvertObjectFactory(const QString &dbType = QString()) : FDBType(dbType) {}

    // Not owned; none for a side without a database.
    void SetConnection(TUniConnection *connection) { FConnection = connection; }

    virtual QString GetDBTypeName() const;
    // A new reader on the side's connection: DB2's by name (role "Reader"), the universal one
    // for every other kind; the caller owns it.
    virtual std::unique_ptr<TDBReader> CreateReader();
    // CreateReader, fetching as many rows at a time as the read-buffer setting says.
    std::unique_ptr<TDBReader> CreateReaderWithBuffer();
    // A new writer of the side's kind (role "Writer") on the side's connection; the caller
    // owns it.
    virtual std::unique_ptr<TDBWriter> CreateWriter();
    // A new date-format parser of the kind (role "DateFormatParser"); the caller owns it.
    static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const QString &dbType);

private:
    QString FDBType;
    TUniConnection *FConnection = nullptr;
};

// The number of rows a database reader fetches from the server at a time: "ReadBuffer" of
// section "DBRead" of config.ini, or of section "Unload" when the first gives 50.
class TDBReadSettings
{
public:
    static constexpr int DefaultReadBuffer = 50;
    // Read once, on first use.
    static int ReadBuffer();
    static void SetReadBuffer(int value);
    // The setting as read from a config.ini of that name; 50 when the file is missing.
    static int ReadBufferFrom(const QString &configFileName);
    // The rows per fetch for a setting: the setting, or 50 outside 1 to 65535.
    static int FetchRowsFor(int setting);
};

} // namespace tolvane
