#pragma once
#include "core/db/dialect/UDBHelper.h"
#include "core/read/UTableStruct.h"

#include <QString>

namespace tolvane {

class TDBObjectFactory;

// The structure of a table of the target database: its columns, their database types and field
// types, read through the database side's factory.
class TDBTableStruct : public TTableStruct
{
public:
    // Not owned. The structure takes the factory's database kind, and with it the kind's
    // date-format parser.
    void SetDBObjectFactory(TDBObjectFactory &factory);
    TDBObjectFactory *DBObjectFactory() const { return FDBObjectFactory; }

    // The column database types from the dictionary, then the names and field types of the
    // columns an empty select of the table returns.
    void FillStruct();
    // Replaces the field names, selected names and field types by the columns the statement
    // returns.
    void FetchFieldNamesAndTypes(const QString &statement);

    // Whether TableName (and Schema) is the catalog's exact name or one the user typed.
    TNameSource TableNameSource = nsTyped;

private:
    TDBObjectFactory &Factory() const;

    TDBObjectFactory *FDBObjectFactory = nullptr;
};

} // namespace tolvane
