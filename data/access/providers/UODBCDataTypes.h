#pragma once
// The database types of the CLI providers: their codes and names in the type catalogue, the
// code of a column the driver reports by its SQL type, and the mapping rules that use them.
#include "data/access/provider/UDlTypeMap.h"
#include "data/access/providers/UCliTypes.h"

namespace tolvane {

class TODBCConverterManager : public TConverterManager
{
public:
    TODBCConverterManager();
    std::uint16_t GetDBProvider() const override { return 2000; }
    // The database type of a column; 0 for an SQL type the provider does not name.
    virtual std::uint16_t GetDBType(SQLSMALLINT sqlType, bool isUnsigned) const;
};

class TDB2ConverterManager : public TODBCConverterManager
{
public:
    TDB2ConverterManager();
    std::uint16_t GetDBProvider() const override { return 2400; }
    std::uint16_t GetDBType(SQLSMALLINT sqlType, bool isUnsigned) const override;
};

// The process-wide managers; the first use declares the provider's types in the catalogue.
const TODBCConverterManager &ODBCConverterManager();
const TDB2ConverterManager &DB2ConverterManager();

// Declares the types of each kind in the catalogue; a repeated declaration changes nothing.
void DeclareODBCDBTypes();
void DeclareDB2DBTypes();

class TODBCMapRules : public TDlMapRules
{
public:
    const TConverterManager *GetConverterManager() const override
    {
        return &ODBCConverterManager();
    }
};

class TDB2MapRules : public TDlMapRules
{
public:
    const TConverterManager *GetConverterManager() const override
    {
        return &DB2ConverterManager();
    }
};

} // namespace tolvane
