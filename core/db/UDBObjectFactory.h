#pragma once
#include "platform/UObject.h"

#include <QString>

#include <memory>

namespace tolvane {

class TDBHelper;
class TDateFormatParser;

// The lasting objects of one database side, and the creation of its database-specific classes
// by qualified class name: "U" + kind + role + "." + "T" + kind + role. A database kind is added
// by making its classes known, never by changing the factory.
//
// The connection, logon, dictionary and SQL executor of a side join this factory together with
// the connection and query components; until then it holds the kind and creates what needs no
// connection.
class TDBObjectFactory : public TObject
{
public:
    explicit TDBObjectFactory(const QString &dbType);
    ~TDBObjectFactory() override;

    virtual QString GetDBTypeName() const;

    // Makes the DB2 classes known for creation by name; again has no further effect.
    static void KeepDB2Classes();
    // A new SQL dialect of the kind (role "DBHelper"); the caller owns it.
    static std::unique_ptr<TDBHelper> CreateDBHelper(const QString &dbType);

private:
    QString FDBType;
};

// The per-run objects of one side: its writer and date-format parser.
class TDBConvertObjectFactory : public TObject
{
public:
    // A new date-format parser of the kind (role "DateFormatParser"); the caller owns it.
    static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const QString &dbType);
};

// The number of rows a database reader fetches from the server at a time: "ReadBuffer" of
// section "DBRead" of config.ini, or of section "Unload" when the first gives 50.
class TDBReadSettings
{
public:
    static constexpr int DefaultReadBuffer = 50;
    // Read once, on first use.
    static int ReadBuffer();
    // The setting as read from a config.ini of that name; 50 when the file is missing.
    static int ReadBufferFrom(const QString &configFileName);
    // The rows per fetch for a setting: the setting, or 50 outside 1 to 65535.
    static int FetchRowsFor(int setting);
};

} // namespace tolvane
