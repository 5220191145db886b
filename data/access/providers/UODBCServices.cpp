#include "data/access/providers/UODBCServices.h"

#include "data/access/providers/UODBCCall.h"

namespace tolvane {

// --- server enumerators -----------------------------------------------------------------------

TODBCServerEnumerator::TODBCServerEnumerator() = default;

TODBCServerEnumerator::~TODBCServerEnumerator() = default;

void TODBCServerEnumerator::GetServerList(QStringList &list)
{
    list.clear();
    if (!FEnvironment)
        FEnvironment = GetODBCEnvironment();
    FEnvironment->AllocEnvironment();
    TODBCCliAPI &cli = FEnvironment->GetCliAPI();
    constexpr SQLSMALLINT NameLength = 256;
    SQLWCHAR name[NameLength + 1] = {};
    SQLWCHAR description[NameLength + 1] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc =
            cli.SQLDataSourcesW(FEnvironment->GetEnvHandle(), direction, name, NameLength,
                                &nameLength, description, NameLength, &descriptionLength);
        if (rc == SQL_NO_DATA)
            break;
        if (IsCliError(rc))
            throw cli.CreateError(SQL_HANDLE_ENV, FEnvironment->GetEnvHandle(), rc);
        list.append(CliText(name, NameLength));
        direction = SQL_FETCH_NEXT;
    }
}

void TDB2ServerEnumerator::GetServerList(QStringList &list)
{
    list.clear();
}

// --- field type map ---------------------------------------------------------------------------

quint16 TCustomODBCFieldTypeMap::GetDataType(int fieldType, quint16 subType) const
{
    switch (fieldType) {
    case ftFixedChar:
        return 5;
    case ftFixedWideChar:
        return 6;
    default:
        return TDAFieldTypeMap::GetDataType(fieldType, subType);
    }
}

const TCustomODBCFieldTypeMap &TCustomODBCFieldTypeMap::Instance()
{
    static const TCustomODBCFieldTypeMap map;
    return map;
}

} // namespace tolvane
