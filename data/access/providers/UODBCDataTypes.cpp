/*
 * Registers the column types of the ODBC and DB2 providers in the type catalogue and translates
 * the SQL type a driver reports into a catalogue code. Constructing a converter manager declares
 * its types, and the two accessor functions construct each shared manager on first use. DB2 reuses
 * the ODBC translation and moves the result into its own code range.
 */
#include "data/access/providers/UODBCDataTypes.h"

namespace tolvane {

void DeclareODBCDBTypes()
{
    TDBTypeInfos &infos = TDBTypeInfos::Instance();
    // The two flags say whether a type is declared with a length and with a scale; Numeric is the
    // only one here with both.
    const struct { std::uint16_t code; const char *name; bool length, scale; } types[] = {
        {2001, "Char", true, false},        {2002, "WideChar", true, false},
        {2003, "VarChar", true, false},     {2004, "WideVarChar", true, false},
        {2005, "LongVarChar", false, false}, {2006, "WideLongVarChar", false, false},
        {2020, "Bit", false, false},        {2008, "TinyInt", false, false},
        {2028, "Unsigned TinyInt", false, false}, {2007, "SmallInt", false, false},
        {2029, "Unsigned SmallInt", false, false}, {2009, "Integer", false, false},
        {2030, "Unsigned Integer", false, false}, {2010, "BigInt", false, false},
        {2031, "Unsigned BigInt", false, false}, {2014, "Real", false, false},
        {2012, "Float", false, false},      {2013, "Double", false, false},
        {2011, "Decimal", false, false},    {2015, "Numeric", true, true},
        {2017, "Date", false, false},       {2018, "Time", false, false},
        {2019, "TimeStamp", false, false},  {2021, "Binary", true, false},
        {2022, "VarBinary", true, false},   {2023, "LongVarBinary", false, false},
        {2024, "Blob", false, false},       {2025, "Clob", false, false},
        {2026, "Xml", false, false},        {2027, "Variant", false, false},
    };
    for (const auto &t : types)
        infos.Add(t.code, QString::fromLatin1(t.name), t.length, t.scale);
}

void DeclareDB2DBTypes()
{
    TDBTypeInfos &infos = TDBTypeInfos::Instance();
    const struct { std::uint16_t code; const char *name; bool length, scale; } types[] = {
        {2401, "Char", true, false},     {2403, "VarChar", true, false},
        {2407, "SmallInt", false, false}, {2409, "Integer", false, false},
        {2410, "BigInt", false, false},   {2411, "Decimal", false, false},
        {2412, "Float", false, false},    {2413, "Double", false, false},
        {2414, "Real", false, false},     {2415, "Numeric", true, true},
        {2417, "Date", false, false},     {2418, "Time", false, false},
        {2419, "TimeStamp", false, false}, {2421, "Binary", true, false},
        {2422, "VarBinary", true, false}, {2423, "Blob", false, false},
        {2405, "Clob", false, false},
    };
    for (const auto &t : types)
        infos.Add(t.code, QString::fromLatin1(t.name), t.length, t.scale);
}

TODBCConverterManager::TODBCConverterManager()
{
    DeclareODBCDBTypes();
}

TDB2ConverterManager::TDB2ConverterManager()
{
    // The base constructor has already run, so creating this manager declares the ODBC types as
    // well.
    DeclareDB2DBTypes();
}

// The sign matters only for the four integer types: SQL type 4 gives 2009 (Integer), or 2030
// (Unsigned Integer) when isUnsigned is set. For the other types the flag is ignored.
std::uint16_t TODBCConverterManager::GetDBType(SQLSMALLINT sqlType, bool isUnsigned) const
{
    switch (sqlType) {
    case 1: return 2001;
    case -8: return 2002;
    case 12: return 2003;
    case -9: return 2004;
    case -1: return 2005;
    case -10: return 2006;
    case -7: return 2020;
    case -6: return isUnsigned ? 2028 : 2008;
    case 5: return isUnsigned ? 2029 : 2007;
    case 4: return isUnsigned ? 2030 : 2009;
    case -5: return isUnsigned ? 2031 : 2010;
    case 7: return 2014;
    case 6: return 2012;
    case 8: return 2013;
    case 3: return 2011;
    case 2: return 2015;
    // Date, time and timestamp each have two codes, the ODBC 2 one (9, 10, 11) and the ODBC 3 one
    // (91, 92, 93); both lead to the same type.
    case 9: case 91: return 2017;
    case 10: case 92: return 2018;
    case 11: case 93: return 2019;
    case -2: return 2021;
    case -3: return 2022;
    case -4: return 2023;
    case -98: return 2024;
    case -99: case -350: return 2025;
    case -370: case -152: return 2026;
    case -150: return 2027;
    default: return 0;
    }
}

std::uint16_t TDB2ConverterManager::GetDBType(SQLSMALLINT sqlType, bool isUnsigned) const
{
    // The codes of matching types lie 400 apart: SQL type 1 gives 2001, then 2401, which is Char
    // in both lists. The qualified call is needed, since a plain one would call this override
    // again.
    return static_cast<std::uint16_t>(TODBCConverterManager::GetDBType(sqlType, isUnsigned) + 400);
}

const TODBCConverterManager &ODBCConverterManager()
{
    // A function-local static is constructed once, at the first call, even when several threads
    // make it.
    static const TODBCConverterManager manager;
    return manager;
}

const TDB2ConverterManager &DB2ConverterManager()
{
    static const TDB2ConverterManager manager;
    return manager;
}

} // namespace tolvane
