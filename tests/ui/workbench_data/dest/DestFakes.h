/*
 * Stands in for the database and the widgets while the real controllers run, so that a test can
 * set up state, trigger a controller and read the result from public fields. A test gives the
 * controller a dictionary and a package; the package makes the view and remembers its address, and
 * through that pointer the test plays the user. List setters drop the selection as they fill, so a
 * controller has to fill a list before it chooses from it. The column tables of the target factory
 * and the keys and fields of the dictionary are separate data, and a test that uses both must keep
 * them in step.
 */
#pragma once
// Fakes of the destination page's views, packages and dictionary: plain fields behind the
// views' accessors.
#include "ScriptedPrompter.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/model/UXmlSourceOptions.h"
#include "ui/workbench/pages/dest/data/UDestDictionary.h"
#include "ui/workbench/pages/dest/data/UDestSchemaUIPackage.h"
#include "ui/workbench/pages/dest/data/UDestTableUIPackage.h"
#include "ui/workbench/pages/dest/data/UFieldMapUIPackage.h"
#include "ui/workbench/pages/dest/data/UTableDestUIPackage.h"

#include <QMap>
#include <QObject>

#include <functional>
#include <vector>

namespace tolvane::test {

// Schemas with their tables, tables with their key columns and fields; every call counted.
class TFakeDestDictionary : public IDestDictionary
{
public:
    bool HasSchemas() const override { return Schemas; }
    // QMap gives its keys sorted, so DB2INST1 comes before SALES whatever the order of insertion.
    // A schema with an empty table list still counts as a schema.
    QStringList GetSchemas() override { return Tables.keys(); }
    QString GetCurrentSchema() override { return CurrentSchema; }
    QStringList GetTables(const QString &schema) override
    {
        // Logged before the hook runs, in the form "GetTables SALES", so a hook that looks at
        // Calls already finds this call.
        Calls << QStringLiteral("GetTables ") + schema;
        // The hook comes before the lookup, so a change it makes to Tables shows in this very
        // answer. An empty std::function would throw when called, hence the test.
        if (OnGetTables)
            OnGetTables();
        // value() returns an empty list for an unknown schema and leaves the map alone; operator[]
        // would add the schema, and GetSchemas would then list it.
        return Tables.value(schema);
    }
    QStringList GetKeyColumns(const QString &, const QString &table) override
    {
        // The schema is ignored, so ORDERS has the same keys in DB2INST1 and in SALES. The name
        // must match in letter case: "orders" finds nothing.
        return Keys.value(table);
    }
    QStringList GetFieldNames(const QString &, const QString &table) override
    {
        return Fields.value(table);
    }
    // A catalog name in brackets, a typed one as it is.
    static QString Named(const QString &schema, const QString &table, TNameSource source)
    {
        // DB2INST1 and ORDERS give [DB2INST1.ORDERS] for nsCatalog and DB2INST1.ORDERS otherwise,
        // so the statement alone shows which source the caller passed. The dot stays even with an
        // empty schema.
        const QString name = schema + u'.' + table;
        return source == nsCatalog ? u'[' + name + u']' : name;
    }
    QString GetSelectAllSql(const QString &schema, const QString &table,
                            TNameSource source) const override
    {
        return QStringLiteral("select * from ") + Named(schema, table, source);
    }
    QString GetSelectCountSql(const QString &schema, const QString &table,
                              TNameSource source) const override
    {
        return QStringLiteral("select count(1) from ") + Named(schema, table, source);
    }

    bool Schemas = true;
    QString CurrentSchema;
    // Tables is keyed by schema, Keys and Fields by the bare table name.
    QMap<QString, QStringList> Tables, Keys, Fields;
    QStringList Calls;
    std::function<void()> OnGetTables;
};

// A combo as the views see it: items, the selected index and free text.
struct TFakeCombo
{
    QStringList Items;
    int Index = -1;
    QString FreeText;
    bool Visible = true;
    // A valid index wins over the free text; -1 or an index past the end falls back to it. With
    // two items, index 1 gives the second and index 2 gives FreeText.
    QString Text() const { return Index >= 0 && Index < Items.size() ? Items[Index] : FreeText; }
};

// The controls of a view: plain objects with the page's names.
inline QObject *NamedControl(std::vector<std::unique_ptr<QObject>> &owned, const char *name)
{
    // The objects have no parent, so the vector alone owns them. When it grows it moves the
    // pointers, not the objects, and addresses returned earlier stay valid.
    owned.push_back(std::make_unique<QObject>());
    owned.back()->setObjectName(QLatin1String(name));
    return owned.back().get();
}

class TFakeSchemaView : public TDestSchemaView
{
public:
    TFakeSchemaView()
    {
        SchemaLabel = NamedControl(Owned, "lblDestSchema");
        SchemaCombo = NamedControl(Owned, "cbbDestSchema");
    }
    TFakeCombo Schema;
    std::vector<std::unique_ptr<QObject>> Owned;

protected:
    void SetSchemaVisible(bool visible) override { Schema.Visible = visible; }
    // Only the index is reset: FreeText survives, and Text() returns it until an index is set.
    void SetSchemaItems(const QStringList &items) override { Schema.Items = items; Schema.Index = -1; }
    QStringList SchemaItems() const override { return Schema.Items; }
    void SetSchemaIndex(int index) override { Schema.Index = index; }
    int SchemaIndex() const override { return Schema.Index; }
    QString SchemaText() const override { return Schema.Text(); }
    void SetTableList(const QStringList &) override {}
};

class TFakeTableView : public TDestTableView
{
public:
    TFakeTableView()
    {
        TableCombo = NamedControl(Owned, "cbbDestTable");
        NewTableButton = NamedControl(Owned, "btnNewTable");
        RefreshTablesButton = NamedControl(Owned, "btnRefreshTables");
        LoadTypeCombo = NamedControl(Owned, "cbbLoadType");
        UpdateKeyLabel = NamedControl(Owned, "lblUpdateKey");
        UpdateKeyCombo = NamedControl(Owned, "cbbUpdateKey");
        // The order fixes the indexes tests use: 0 Append, 1 Replace, 2 Update, 3 Upsert.
        LoadType.Items = {QStringLiteral("Append"), QStringLiteral("Replace"),
                          QStringLiteral("Update"), QStringLiteral("Upsert")};
        LoadType.Index = 0;
        // Each switch of the cursor is logged in order, so one piece of database work reads {true,
        // false}. The lambda holds this, so the view must not be copied or moved.
        BusyCursor = [this](bool busy) { Busy << busy; };
    }
    QString TableText() const override { return Table.Text(); }
    QString LoadTypeText() const override { return LoadType.Text(); }
    QString UpdateKeyText() const override { return UpdateKey.Text(); }

    TFakeCombo Table, LoadType, UpdateKey;
    QList<bool> Busy;
    std::vector<std::unique_ptr<QObject>> Owned;

protected:
    void SetTableItems(const QStringList &items) override { Table.Items = items; Table.Index = -1; }
    QStringList TableItems() const override { return Table.Items; }
    void SetTableIndex(int index) override { Table.Index = index; }
    int TableIndex() const override { return Table.Index; }
    QStringList LoadTypeItems() const override { return LoadType.Items; }
    void SetLoadTypeIndex(int index) override { LoadType.Index = index; }
    void SetUpdateKeyItems(const QStringList &items) override { UpdateKey.Items = items; UpdateKey.Index = -1; }
    QStringList UpdateKeyItems() const override { return UpdateKey.Items; }
    void SetUpdateKeyIndex(int index) override { UpdateKey.Index = index; }
    // The index has to drop to -1, or Text() would go on returning the selected item instead of
    // the new text.
    void SetUpdateKeyText(const QString &text) override { UpdateKey.Index = -1; UpdateKey.FreeText = text; }
    void SetUpdateKeyVisible(bool visible) override { UpdateKey.Visible = visible; }
};

// One grid row of the field map.
struct TFakeMapRow
{
    bool Include = false;
    QString FileColumn;
    int SourceColumn = -1;
    int Field = -1;
    QString DataFormat, NullIf;
};

class TFakeFieldMapView : public TTableFieldMapView
{
public:
    TFakeFieldMapView()
    {
        Grid = NamedControl(Owned, "grdFields");
        SelectAllButton = NamedControl(Owned, "btnSelectAll");
        SelectNoneButton = NamedControl(Owned, "btnSelectNone");
    }
    // The row accessors index Rows directly: a row must lie between 0 and RowCount() - 1, so the
    // count is set first.
    bool GetInclude(int row) const override { return Rows[row].Include; }
    void SetInclude(int row, bool value) override { Rows[row].Include = value; }
    QString GetFileColumn(int row) const override { return Rows[row].FileColumn; }
    void SetFileColumn(int row, const QString &text) override { Rows[row].FileColumn = text; }
    int GetSourceColumn(int row) const override { return Rows[row].SourceColumn; }
    void SetSourceColumn(int row, int column) override { Rows[row].SourceColumn = column; }
    QString GetDataFormat(int row) const override { return Rows[row].DataFormat; }
    void SetDataFormat(int row, const QString &text) override { Rows[row].DataFormat = text; }
    QString GetNullIf(int row) const override { return Rows[row].NullIf; }
    void SetNullIf(int row, const QString &text) override { Rows[row].NullIf = text; }
    int RowCount() const override { return int(Rows.size()); }
    // Rows below the new count keep their values, added ones start with the defaults, and those
    // beyond it are lost.
    void SetRowCount(int count) override { Rows.resize(count); }
    int SelectedRow() const override { return Selected; }
    QStringList FieldNames() const override { return Names; }
    void SetFieldNames(const QStringList &names) override { Names = names; }

    QList<TFakeMapRow> Rows;
    QStringList Names, Formats;
    int Selected = -1, EditorIndex = -1, ShownRow = -1;
    int Widths[5] = {44, 79, 85, 108, 52};
    bool Visible[5] = {true, true, true, true, true};
    std::vector<std::unique_ptr<QObject>> Owned;

protected:
    // Always checked: the setter below stores nothing, so unchecking has no effect here.
    bool MapColumnsChecked() const override { return true; }
    void SetMapColumnsChecked(bool) override {}
    void SetMapControlsVisible(bool) override {}
    int ColumnWidth(int column) const override { return Widths[column]; }
    void SetColumnWidth(int column, int width) override { Widths[column] = width; }
    bool ColumnVisible(int column) const override { return Visible[column]; }
    void SetColumnVisible(int column, bool visible) override { Visible[column] = visible; }
    void SetDataFormatItems(const QStringList &formats) override { Formats = formats; }
    // Sets both fields, while a test that plays a user's click sets Selected alone; ShownRow
    // therefore tells whether the controller asked for the row.
    void ShowRow(int row) override { Selected = ShownRow = row; }
    int FieldIndex(int row) const override { return Rows[row].Field; }
    void SetFieldIndex(int row, int index) override { Rows[row].Field = index; }
    // Set by the test on its own; it does not follow the Field of the selected row.
    int SelectedFieldIndex() const override { return EditorIndex; }
};

// Packages that hand out one fake view each and keep a pointer to it.
template <class TPackage, class TView, class TFake> class TFakePackage : public TPackage
{
public:
    std::unique_ptr<TView> NewView() override
    {
        auto view = std::make_unique<TFake>();
        // Taken before the return hands ownership to the caller. The pointer is null until the
        // first call, is valid only while the caller keeps the view, and a second call replaces
        // it.
        View = view.get();
        return view;
    }
    TFake *View = nullptr;
};
using TFakeSchemaPackage = TFakePackage<TDestSchemaUIPackage, TDestSchemaView, TFakeSchemaView>;
using TFakeTablePackage = TFakePackage<TDestTableUIPackage, TDestTableView, TFakeTableView>;
using TFakeFieldMapPackage = TFakePackage<TFieldMapUIPackage, TTableFieldMapView, TFakeFieldMapView>;

class TFakeTableDestPackage : public TTableDestUIPackage
{
public:
    TDestSchemaUIPackage &SchemaPart() override { return Schema; }
    TDestTableUIPackage &TablePart() override { return Table; }
    TFakeSchemaPackage Schema;
    TFakeTablePackage Table;
};

// Gives the options the columns and sample a refresh of a file would have found.
class TGivenXmlSourceOptions : public TXmlSourceOptions
{
    // Lets TSourceOptions construct this class despite its protected constructor.
    friend class TSourceOptions;

public:
    void Give(const QStringList &names, const TSampleRows &rows)
    {
        // Both are replaced together and no file is read; names and rows are not checked against
        // each other.
        FOriginColumnNames = names;
        FSampleRows = rows;
    }

protected:
    TGivenXmlSourceOptions() = default;
};

// The target database with the table ORDERS (ORDER_ID, NAME, BORN) in the schema DB2INST1.
class TFakeDestTargetFactory : public TDBObjectFactory
{
public:
    // The kind is computed as the base's argument, so KeepDB2Classes() has run before the base
    // constructor starts.
    TFakeDestTargetFactory() : TDBObjectFactory(KnownDB2Kind()) {}
    QString GetConnectionName() const override { return QStringLiteral("db2inst1@SAMPLE"); }
    QString GetCurrentSchema() const override { return QStringLiteral("DB2INST1"); }
    TColumnValueList GetDBFieldTypes(const QString &, const QString &, TNameSource) override
    {
        // Whatever table is asked for, the answer is the same. FetchFieldNamesAndTypes names the
        // same columns, so change the two together.
        TColumnValueList types;
        types.SetValue(QStringLiteral("ORDER_ID"), QStringLiteral("INTEGER"));
        types.SetValue(QStringLiteral("NAME"), QStringLiteral("VARCHAR(20)"));
        types.SetValue(QStringLiteral("BORN"), QStringLiteral("DATE"));
        return types;
    }
    std::vector<TResultField> FetchFieldNamesAndTypes(const QString &) override
    {
        return {{QStringLiteral("ORDER_ID"), ftInteger},
                {QStringLiteral("NAME"), ftString},
                {QStringLiteral("BORN"), ftDate}};
    }

private:
    // Static because it runs before any part of the object is constructed.
    static QString KnownDB2Kind()
    {
        KeepDB2Classes();
        return QStringLiteral("DB2");
    }
};

} // namespace tolvane::test
