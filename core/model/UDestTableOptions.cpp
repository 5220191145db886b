/*
 * Stores, reads back and compares the schema and table settings of a table destination. Load types
 * are texts in memory and numbers in the file, and both directions go through the one LoadTypes
 * array. Loading accepts older key names when the current ones are empty, while saving writes the
 * current names. The table name travels with a flag that tells a catalog name from a typed one,
 * and the delimiters in the file carry that flag.
 */
#include "core/model/UDestTableOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDelimitedName.h"
#include "platform/UFormatSettings.h"
#include "platform/UIniFile.h"

#include <array>

namespace tolvane {

namespace {

const QString DestSchemaKey = QStringLiteral("DestSchema");
// Read as a fallback and not written, as is the older table key below.
const QString OldSchemaKey = QStringLiteral("Schema");
const QString DestTableKey = QStringLiteral("DestTable");
const QString OldTableKey = QStringLiteral("Table");
const QString LoadTypeKey = QStringLiteral("LoadType");
const QString UpdateKeyKey = QStringLiteral("UpdateKey");
const QString SaveToSqlFileKey = QStringLiteral("SaveToSqlFile");
const QString SqlToSqlEncodingKey = QStringLiteral("SqlToSqlEncoding");

// The position is the number stored in session files, so reordering would change the meaning of
// saved sessions. UsesUpdateKey also relies on Update and Upsert standing at 2 and 3.
const std::array<QLatin1String, 4> LoadTypes = {
    QLatin1String("Append"), QLatin1String("Replace"), QLatin1String("Update"),
    QLatin1String("Upsert")};

} // namespace

void TDestSchemaOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, DestSchemaKey, DestSchema);
}

void TDestSchemaOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    DestSchema = ini.ReadString(section, DestSchemaKey);
    if (DestSchema.isEmpty())
        DestSchema = ini.ReadString(section, OldSchemaKey);
}

bool TDestSchemaOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TDestSchemaOptions>(const_cast<TDataConvertModel *>(&other));
    return DestSchema == options.DestSchema;
}

QString TDestTableOptions::LoadTypeOfNumber(int number)
{
    // Number 2 gives "Update"; -1 and 4 fall outside the array and give an empty text, which
    // ReadLoadType turns into an error.
    return number >= 0 && number < int(LoadTypes.size()) ? QString(LoadTypes[size_t(number)])
                                                          : QString();
}

int TDestTableOptions::NumberOfLoadType(const QString &loadType)
{
    for (size_t i = 0; i < LoadTypes.size(); ++i)
        if (loadType == LoadTypes[i])
            return int(i);
    return -1;
}

bool TDestTableOptions::UsesUpdateKey(const QString &loadType)
{
    // An unknown load type has number -1, so it counts as one without an update key.
    return NumberOfLoadType(loadType) >= 2;
}

void TDestTableOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    // An empty name is written as it is, even when the catalog flag is set.
    const bool delimited = DestTableFromCatalog && !DestTable.isEmpty();
    ini.WriteString(section, DestTableKey, delimited ? DelimitedName(DestTable) : DestTable);
    // This changes the object as well as the file: after a save, LoadType reads "Append" in place
    // of the empty text.
    if (LoadType.isEmpty())
        LoadType = QStringLiteral("Append");
    const int number = NumberOfLoadType(LoadType);
    if (number >= 0) {
        ini.WriteInteger(section, LoadTypeKey, number);
        if (UsesUpdateKey(LoadType))
            ini.WriteString(section, UpdateKeyKey, UpdateKey);
    }
    ini.WriteString(section, SaveToSqlFileKey, SaveToSqlFile);
    ini.WriteString(section, SqlToSqlEncodingKey, SqlToSqlEncoding);
}

// A number the program never writes is refused: run as a default, "Replace" or 7 would load in
// another way than the one the session's author chose (Append empties nothing, Replace does).
QString TDestTableOptions::ReadLoadType(const TMyIniFile &ini, const QString &section)
{
    const QString text = ini.ReadString(section, LoadTypeKey).trimmed();
    if (text.isEmpty())
        return LoadTypes[0];
    int32_t number = -1;
    // Both kinds of bad value end as an empty text here: "Replace" does not parse as a number, and
    // 7 parses but names no load type. A valid "1" gives "Replace".
    const QString loadType = TryStrToInt(text, number) ? LoadTypeOfNumber(number) : QString();
    if (loadType.isEmpty())
        throw Exception(QStringLiteral("Invalid LoadType in the session file: ")
                        + InvalidTextMessage(text, "load type")
                        + QStringLiteral(" (0 Append, 1 Replace, 2 Update, 3 Upsert)."));
    return loadType;
}

void TDestTableOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    QString table = ini.ReadString(section, DestTableKey);
    if (table.isEmpty())
        table = ini.ReadString(section, OldTableKey);
    // The delimiters decide the flag: a stored "T" in double quotes gives the name T with the flag
    // set, while a bare T takes the branch below and counts as typed.
    DestTableFromCatalog = ReadDelimitedName(table, DestTable);
    if (!DestTableFromCatalog)
        DestTable = table;
    // This may raise. The table name and its flag are already replaced by then, while the load
    // type and the fields after it keep their earlier values.
    LoadType = ReadLoadType(ini, section);
    UpdateKey = ini.ReadString(section, UpdateKeyKey);
    SaveToSqlFile = ini.ReadString(section, SaveToSqlFileKey);
    SqlToSqlEncoding = ini.ReadString(section, SqlToSqlEncodingKey);
}

bool TDestTableOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TDestTableOptions>(const_cast<TDataConvertModel *>(&other));
    // A key kept beside a load type that uses none (read with a Replace, left from an Upsert
    // chosen before) is not saved: read back, it is gone without an edit.
    return DestTable == options.DestTable
           && DestTableFromCatalog == options.DestTableFromCatalog && LoadType == options.LoadType
           && (!UsesUpdateKey(LoadType) || UpdateKey == options.UpdateKey)
           && SaveToSqlFile == options.SaveToSqlFile
           && SqlToSqlEncoding == options.SqlToSqlEncoding;
}

} // namespace tolvane
