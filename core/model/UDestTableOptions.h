#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

namespace tolvane {

// The schema of the destination table.
class TDestSchemaOptions : public TDataConvertModel
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override;
    // "DestSchema", or the older "Schema" when that is empty.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    QString DestSchema;
};

// The destination table, how rows are loaded into it ("Append", "Replace", "Update",
// "Upsert"), the key column of Update and Upsert, and the script file that receives the
// statements instead of the database, with its encoding.
//
// A table picked from the catalog's list is its exact name, whatever it looks like (a leading
// blank, lower case or double quotes of its own make tables of their own beside T): it is
// stored as a delimited identifier and written into SQL as the catalog has it. Any other stored
// name is one the user typed, as in files written before; a typed name in double quotes stood
// for the name inside them already and reads as that catalog name.
class TDestTableOptions : public TDataConvertModel
{
public:
    // An empty load type is saved, and taken, as "Append": the safe choice, which never empties
    // the table. "LoadType" is written as its number; the key only for Update and Upsert.
    void SaveToFile(TIniFile &ini, const QString &section) override;
    // A missing or empty "LoadType" is Append; any other value than 0 to 3 raises, naming the
    // key. A "DestTable" that is a delimited identifier names the catalog's table inside it.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    // The update key counts only where the load type uses it.
    bool SameAs(const TDataConvertModel &other) const override;

    // The load type of a stored number; empty for a number that names none.
    static QString LoadTypeOfNumber(int number);
    // -1 for a text that is none of the four load types (compared with regard to case).
    static int NumberOfLoadType(const QString &loadType);
    // Update and Upsert find their rows by the update key.
    static bool UsesUpdateKey(const QString &loadType);

    // A copy of the destination schema, not stored.
    QString Schema;
    QString DestTable;
    // DestTable is the catalog's exact name, not one typed.
    bool DestTableFromCatalog = false;
    QString LoadType;
    QString UpdateKey;
    QString SaveToSqlFile;
    QString SqlToSqlEncoding;

private:
    static QString ReadLoadType(const TMyIniFile &ini, const QString &section);
};

} // namespace tolvane
