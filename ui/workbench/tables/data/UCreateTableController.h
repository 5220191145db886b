#pragma once
// The create-table dialog without widgets: its columns and indexes, the detected types, the
// field type modes, the checks with their messages, and the table description it collects.
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TTableCreator;
class TTableInfo;

struct TColumnRow
{
    QString Name;
    QString Type;
    QString Default;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoInc = false;
};

struct TIndexRow
{
    QString Name;
    QString Columns;
    // The position among IndexTypes(), -1 for none.
    int Type = 0;
};

// Where a failed check puts the focus.
enum class TCreateTableFocus { None, TableName, ColumnsGrid, IndexesGrid };

struct TCreateTableCheck
{
    QString Message; // empty: passed
    TCreateTableFocus Focus = TCreateTableFocus::None;
    int Row = -1;
    int Column = -1;
    bool Passed() const { return Message.isEmpty(); }
};

class TCreateTableController
{
public:
    // The columns of the two grids.
    enum { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
    enum { clmIndexName, clmColumns, clmIndexType };
    static constexpr QLatin1String AutoDetect{"Auto Detect"};
    static QStringList IndexTypes();

    // Not owned.
    void SetTableCreator(TTableCreator *creator) { FCreator = creator; }
    TTableCreator *TableCreator() const { return FCreator; }
    // The items of the field type chooser: "Auto Detect", then the creator's bulk types.
    QStringList FieldTypeModes() const;

    // The dictionary's schemas; shown only when the database has schemas. The selection is
    // the dictionary's selected schema when set, else its current one.
    void SetSchemas(bool hasSchemas, const QStringList &schemas, const QString &selected,
                    const QString &current);
    bool SchemasShown() const { return FSchemasShown; }
    const QStringList &Schemas() const { return FSchemas; }
    int SchemaIndex() const { return FSchemaIndex; }
    void SetSchemaIndex(int index) { FSchemaIndex = index; }
    // The chosen item, none when the text is not among them.
    void SelectSchema(const QString &schema);
    QString SchemaText() const;

    // Normalised by the creator.
    void SetTableName(const QString &name);
    QString TableName;

    // name=type entries; not owned.
    void SetFieldList(const TStringList *list) { FFieldList = list; }
    void LoadFieldList();
    void LoadTableInfo(const TTableInfo &info);
    // The mode's type for every column, or for "Auto Detect" the type detected for its name.
    void ApplyFieldTypeMode();
    int FieldTypeModeIndex = 0;

    // Passed, or the first refusal of the content in the order of the form, with its place.
    TCreateTableCheck Validate() const;
    void CollectTableInfo(TTableInfo &info) const;
    // The script the creator builds for the current content, checked or not.
    QString ScriptText() const;
    // Creates the table through the creator; the message for the result form.
    // A database that refuses the CREATE TABLE gives its message in error, and the creation
    // failed; one that refuses indexes of a created table gives each of them in error.
    bool CreateTable(QString &message, QString &script, QString &error) const;

    // Unchecking Not Null unchecks Primary Key and Auto Increment.
    void AfterEdit(int column, int row);
    // Where a row goes: after the selected one (the last when beyond), else at 0.
    static int InsertPosition(int rowCount, int selectedRow);
    // The grid a row is deleted from.
    enum class TDeleteFrom { Columns, Indexes };
    // The row to delete, -1 for none; the message when none is selected.
    static int DeletePosition(int rowCount, int selectedRow, TDeleteFrom grid, QString &message);

    std::vector<TColumnRow> Columns;
    std::vector<TIndexRow> Indexes;
    // row name=type as loaded, which Auto Detect gives back.
    const TColumnValueList &DetectedTypes() const { return FDetectedTypes; }

private:
    // No columns, indexes or detected types.
    void ClearRows();
    // The normalised name, numbered while an earlier row has it.
    QString UniqueColumnName(const QString &name) const;
    void AddColumn(const QString &name, const QString &type);
    // Every refusal of the content, in the order of the form.
    std::vector<TCreateTableCheck> Refusals() const;
    void CheckColumn(int row, std::vector<TCreateTableCheck> &refusals) const;
    void CheckIndex(int row, std::vector<TCreateTableCheck> &refusals) const;

    TTableCreator *FCreator = nullptr;
    const TStringList *FFieldList = nullptr;
    TColumnValueList FDetectedTypes;
    bool FSchemasShown = false;
    QStringList FSchemas;
    int FSchemaIndex = -1;
};

} // namespace tolvane
