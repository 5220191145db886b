#pragma once
#include "platform/UStringList.h"

#include <QString>

#include <array>
#include <memory>

namespace tolvane {

class TDBHelper;
class TDBObjectFactory;

// Native column types of one database kind to those of another, through a generic vocabulary
// (char, varchar, clob, bigint, datetime, other...), for a table of another database proposed
// as a table of the target.
class TDBFieldTypeMap
{
public:
    TDBFieldTypeMap();
    ~TDBFieldTypeMap();

    // Keep the names; an unknown kind leaves the previous list. The target also brings its
    // dialect, which adds its own types to a converted list.
    void SetSourceDB(const QString &kind);
    void SetTargetDB(const QString &kind);
    // Not owned; the server whose version decides the SQL Server large types. None: a recent
    // server.
    void SetTargetFactory(TDBObjectFactory *factory) { FTargetFactory = factory; }

    // column=native type lines of the source kind as column=type lines of the target kind,
    // each column keeping its own line.
    TColumnValueList ConvertTypes(const TColumnValueList &types);
    // Empty while a kind is not chosen.
    QString ConvertType(const QString &type);
    // Bare character types get a length; too long ones become the target's large types.
    QString NormalizeTypeLength(const QString &type) const;
    int SqlServerMajorVersion() const;
    // The major version in a server text "Microsoft SQL Server 2008 ... 10.50..." read after
    // the product name, 12 when it has none.
    static int SqlServerMajorVersion(const QString &serverText);

private:
    // The SQL Server 2000 names of the (MAX) types on such a server, else the type.
    QString OldSqlServerType(const QString &type) const;

    std::array<TStringList, 8> FToGeneric;
    std::array<TStringList, 8> FFromGeneric;
    const TStringList *FSource = nullptr;
    const TStringList *FTarget = nullptr;
    QString FSourceDB;
    QString FTargetDB;
    QString FSourceKind; // normalised, lower case
    QString FTargetKind;
    std::unique_ptr<TDBHelper> FDBHelper;
    TDBObjectFactory *FTargetFactory = nullptr;
};

} // namespace tolvane
