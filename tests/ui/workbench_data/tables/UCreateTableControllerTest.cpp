// The create-table dialog's rules without widgets, with the DB2 table creator.
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDB2TableCreator.h"
#include "ui/workbench/tables/data/UCreateTableCommand.h"
#include "ui/workbench/tables/data/UCreateTableController.h"
#include "ui/workbench/tables/data/UPlatformFieldTypeMap.h"
#include "ui/workbench/tables/data/UTableCreateHelper.h"

#include "ColumnValues.h"
#include "QStringPrinter.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Drives the dialog's controller directly: rows are loaded from a field list or a table
// description, changed by a type mode or an edit, and read back as a check, a script or a
// collected description. The fixture gives each test a fresh controller with its own DB2 creator,
// and holds the creator and the field list itself because the controller is only handed their
// addresses. A type mode needs two steps, setting the index and then applying it. The later tests
// need no controller: they cover the map from generic field types to a database's column types,
// and the helper that turns source fields into a typed list.
class CreateTableControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        Creator = TTableCreator::Create<TDB2TableCreator>();
        Controller.SetTableCreator(Creator.get());
    }

    // Copies the fields into the fixture's own list before passing its address, so the controller
    // does not point at the caller's temporary. It can be called again within a test: the new rows
    // replace the old ones, and the loops below depend on that.
    void Load(const TStringList &fields)
    {
        FieldList = fields;
        Controller.SetFieldList(&FieldList);
        Controller.LoadFieldList();
    }

    // Builds the "name=type" entries from a braced list, which keeps the calls in the tests short.
    // Nothing after the "=" means that no type was detected for the field.
    static TStringList List(const QStringList &entries)
    {
        TStringList list;
        list.AddStrings(entries);
        return list;
    }

    // Declared before Controller and so destroyed after it, which keeps the raw pointer given out
    // in SetUp valid for the controller's whole life.
    std::unique_ptr<TTableCreator> Creator;
    TCreateTableController Controller;
    TStringList FieldList;
};

TEST_F(CreateTableControllerTest, NamesDifferingInCaseLoadAsANumberedVariant)
{
    // Names are put in capitals first, so "price" and "Price" collide and the second gets the
    // suffix _001. Of the dotted path only the last two parts are expected in the name, giving
    // ORDER_ID.
    Load(List({"price=integer", "Price=", "order-list.orders.order.id=date"}));
    ASSERT_EQ(Controller.Columns.size(), 3u);
    EXPECT_EQ(Controller.Columns[0].Name, "PRICE");
    EXPECT_EQ(Controller.Columns[1].Name, "PRICE_001");
    EXPECT_EQ(Controller.Columns[1].Type, "varchar(255)"); // the creator's default
    EXPECT_EQ(Controller.Columns[2].Name, "ORDER_ID");
}

TEST_F(CreateTableControllerTest, TypeModesSetEveryTypeAndAutoDetectRestoresThem)
{
    Load(List({"a=integer", "b=date"}));
    EXPECT_EQ(Controller.FieldTypeModes(),
              QStringList({"Auto Detect", "varchar(255)", "clob"}));
    // Pushed straight into the rows, past the loading step, so there is no detected type for this
    // name. The first of the three flags is NotNull.
    Controller.Columns.push_back({"BYHAND", "real", "", false, false, false});
    // The index counts into FieldTypeModes, so 2 is "clob". ApplyFieldTypeMode then overwrites the
    // type of the loaded rows and of the one added by hand alike.
    Controller.FieldTypeModeIndex = 2;
    Controller.ApplyFieldTypeMode();
    for (const TColumnRow &row : Controller.Columns)
        EXPECT_EQ(row.Type, "clob") << row.Name.toStdString();
    // Index 0 is Auto Detect, which has to bring back the types from loading although the rows
    // hold "clob" by now. A row without a detected type ends up empty: it neither keeps "clob" nor
    // takes the creator's default.
    Controller.FieldTypeModeIndex = 0;
    Controller.ApplyFieldTypeMode();
    EXPECT_EQ(Controller.Columns[0].Type, "integer");
    EXPECT_EQ(Controller.Columns[1].Type, "date");
    EXPECT_EQ(Controller.Columns[2].Type, ""); // added by hand: nothing detected
}

// A dialog is loaded again for each table it proposes: Auto Detect gives each column the type
// detected for this table, never one an earlier table's column of the same name had.
TEST_F(CreateTableControllerTest, AutoDetectTakesTheTypesOfTheLastLoad)
{
    // The first table has the same two names with other types and in the other order. A type left
    // over from this load, or one matched by position, would give NOTE or ID the wrong type below.
    Load(List({"id=integer", "note=clob"}));
    TTableInfo info;
    info.TableName = "second";
    info.Columns.AddStrings(QStringList{"note", "id"});
    info.ColumnTypes = test::ColumnValues({"note=varchar(40)", "id=timestamp"});
    // Both ways of filling the dialog must replace the detected types, so the same expectations
    // run once after a field list and once after a table description.
    for (const bool fromTableInfo : {false, true}) {
        SCOPED_TRACE(fromTableInfo ? "table info" : "field list");
        if (fromTableInfo)
            Controller.LoadTableInfo(info);
        else
            Load(List({"note=varchar(40)", "id=timestamp"}));
        // Going through "clob" first makes the check meaningful: without it the rows would still
        // hold their loaded types, and Auto Detect could do nothing and pass.
        Controller.FieldTypeModeIndex = 2;
        Controller.ApplyFieldTypeMode();
        Controller.FieldTypeModeIndex = 0;
        Controller.ApplyFieldTypeMode();
        ASSERT_EQ(Controller.Columns.size(), 2u);
        EXPECT_EQ(Controller.Columns[0].Type, "varchar(40)");
        EXPECT_EQ(Controller.Columns[1].Type, "timestamp");
        // The detected types are kept under the column names as the rows show them, in capitals
        // and in the order of the last load, with nothing left of the first.
        EXPECT_EQ(Controller.DetectedTypes().DisplayText(), "NOTE=varchar(40)\nID=timestamp\n");
    }
}

// OK stops at the first refusal and goes to its place; View SQL shows the bare script of the
// content, unchecked.
TEST_F(CreateTableControllerTest, TheFirstRefusalIsSaidAndViewSqlShowsTheBareScript)
{
    Load(List({"a=integer", "b=blob", "c=integer"}));
    Controller.TableName = "ORDERS";
    EXPECT_TRUE(Controller.Validate().Passed());
    EXPECT_TRUE(Controller.ScriptText().startsWith("create table")) << Controller.ScriptText().toStdString();

    // Several problems are set up together: row 2 has a blank name and a key on a blob, row 3
    // repeats the name A and has no type, and the index name holds a space. Only the blank name
    // may be reported, so this also fixes the order of the checks.
    Controller.Columns[1].Name = " ";
    Controller.Columns[1].PrimaryKey = true;
    Controller.Columns[2].Name = "A";
    Controller.Columns[2].Type.clear();
    Controller.Indexes.push_back({"idx a", "C", 1});
    const TCreateTableCheck check = Controller.Validate();
    EXPECT_EQ(check.Message, "Please input Field Name, Row: 2");
    EXPECT_EQ(check.Focus, TCreateTableFocus::ColumnsGrid);
    // Row counts from 0 for the grid, while the message counts from 1 for the reader, so the
    // second row is 1 here and "Row: 2" in the text.
    EXPECT_EQ(check.Row, 1);
    EXPECT_EQ(check.Column, TCreateTableController::clmFieldName);

    // The content that was just refused still has to give a script, and one without any "--"
    // comment in it.
    const QString script = Controller.ScriptText();
    EXPECT_TRUE(script.startsWith("create table")) << script.toStdString();
    EXPECT_FALSE(script.contains("--")) << script.toStdString();
    // The script cleans the index name instead of refusing it: "idx a" loses its space and gets
    // the table name as a suffix, giving idxa_ORDERS.
    EXPECT_TRUE(script.contains("create index idxa_ORDERS")) << script.toStdString();

    // With the name and the columns both missing, the table name is asked for first; the message
    // about missing fields would come only after it.
    Controller.TableName.clear();
    Controller.Columns.clear();
    Controller.Indexes.clear();
    EXPECT_EQ(Controller.Validate().Message, "Please input Table Name");
    EXPECT_EQ(Controller.Validate().Focus, TCreateTableFocus::TableName);
}

TEST_F(CreateTableControllerTest, EachCheckReportsItsProblemWithItsPlace)
{
    // One change to valid content and the single refusal it must cause. Row and Column are
    // zero-based grid positions, and -1 where the problem belongs to no cell; the row number
    // inside Message is one higher than Row.
    struct TCase
    {
        const char *Label;
        std::function<void(TCreateTableController &)> Change;
        QString Message;
        TCreateTableFocus Focus;
        int Row;
        int Column;
    };
    using C = TCreateTableController;
    // Some cases sit on an edge. A name of blanks counts as missing, and 256 characters are one
    // more than the 255 allowed. "A " equals "A" because outer blanks do not make a name
    // different, and the second of two equal names is the one pointed at. The last case shows a
    // limit of the checks: an index on a column that does not exist passes.
    const std::vector<TCase> cases = {
        {"no name", [](C &c) { c.TableName = "  "; }, "Please input Table Name",
         TCreateTableFocus::TableName, -1, -1},
        {"bad name", [](C &c) { c.TableName = "a b"; },
         "Table Name can not contain char \"    \".", TCreateTableFocus::TableName, -1, -1},
        {"long name", [](C &c) { c.TableName = QString(256, u'T'); },
         "Table Name length can not > 255.", TCreateTableFocus::TableName, -1, -1},
        {"no columns", [](C &c) { c.Columns.clear(); }, "No Field, Please add",
         TCreateTableFocus::ColumnsGrid, -1, -1},
        {"empty field", [](C &c) { c.Columns[1].Name = " "; },
         "Please input Field Name, Row: 2", TCreateTableFocus::ColumnsGrid, 1, C::clmFieldName},
        {"bad field", [](C &c) { c.Columns[1].Name = "a#b"; },
         "Field Name can not contain char \" #  \". Row: 2", TCreateTableFocus::ColumnsGrid, 1,
         C::clmFieldName},
        {"no type", [](C &c) { c.Columns[0].Type.clear(); }, "Please select Data Type, Row: 1",
         TCreateTableFocus::ColumnsGrid, 0, C::clmDataType},
        {"key on blob",
         [](C &c) {
             // The type is written in capitals although the list was loaded with "blob", so the
             // rule must not depend on case, and the message repeats the type as the row holds it.
             c.Columns[1].Type = "BLOB";
             c.Columns[1].PrimaryKey = true;
         },
         "can not set primary key to data type BLOB", TCreateTableFocus::ColumnsGrid, 1, C::clmPK},
        {"duplicate column", [](C &c) { c.Columns[1].Name = "A "; },
         "Duplicate column name \"A\" at row 1 and row 2", TCreateTableFocus::ColumnsGrid, 1,
         C::clmFieldName},
        {"empty index", [](C &c) { c.Indexes.push_back({" ", "A"}); },
         "Please input Index Name, Row: 1", TCreateTableFocus::IndexesGrid, 0, C::clmIndexName},
        {"bad index", [](C &c) { c.Indexes.push_back({"i.x", "A"}); },
         "Index Name can not contain char \" .  \". Row: 1", TCreateTableFocus::IndexesGrid, 0,
         C::clmIndexName},
        {"index without columns", [](C &c) { c.Indexes.push_back({"IX", ""}); },
         "Please input Columns, Row: 1", TCreateTableFocus::IndexesGrid, 0, C::clmColumns},
        {"duplicate index",
         [](C &c) {
             // The two indexes share a name but not their columns, so the name alone decides, and
             // the focus goes to the second row.
             c.Indexes.push_back({"IX", "A"});
             c.Indexes.push_back({"IX", "B"});
         },
         "Duplicate index name \"IX\" at row 1 and row 2", TCreateTableFocus::IndexesGrid, 1,
         C::clmIndexName},
        {"passes", [](C &c) { c.Indexes.push_back({"IX", "NOT_A_COLUMN"}); }, "",
         TCreateTableFocus::None, -1, -1},
    };
    for (const TCase &test : cases) {
        // Loading again undoes the previous case. It must clear the indexes as well: "index
        // without columns" leaves an unfinished index behind, which would otherwise be refused
        // again in "passes".
        Load(List({"a=integer", "b=blob"}));
        Controller.TableName = "ORDERS";
        test.Change(Controller);
        const TCreateTableCheck check = Controller.Validate();
        EXPECT_EQ(check.Message.toStdString(), test.Message.toStdString()) << test.Label;
        EXPECT_EQ(check.Focus, test.Focus) << test.Label;
        EXPECT_EQ(check.Row, test.Row) << test.Label;
        EXPECT_EQ(check.Column, test.Column) << test.Label;
    }
}

TEST_F(CreateTableControllerTest, UncheckingNotNullClearsKeyAndAutoIncrement)
{
    // Row A has NotNull off with the key and auto increment still on, the state right after the
    // user unchecks the box. Row B has all three on.
    Controller.Columns = {{"A", "integer", "", false, true, true},
                           {"B", "integer", "", true, true, true}};
    // AfterEdit takes the column and the row, and reads the new value from the row itself, so the
    // flags have to be changed before the call. Only a NotNull that is now off clears the other
    // two, which is why row B keeps them.
    Controller.AfterEdit(TCreateTableController::clmNotNull, 0);
    Controller.AfterEdit(TCreateTableController::clmNotNull, 1);
    // By now the key of row 0 is cleared, and an edit reported for that unchecked key cell must
    // not bring any of the flags back.
    Controller.AfterEdit(TCreateTableController::clmPK, 0);
    EXPECT_FALSE(Controller.Columns[0].PrimaryKey);
    EXPECT_FALSE(Controller.Columns[0].AutoInc);
    EXPECT_TRUE(Controller.Columns[1].PrimaryKey); // still not null
    EXPECT_TRUE(Controller.Columns[1].AutoInc);
}

TEST_F(CreateTableControllerTest, RowButtonsPlaceAndPickRows)
{
    // The arguments are the number of rows and the selected row. Without a selection the new row
    // goes first, otherwise right after the selected one, so 3 rows with row 1 selected give 2. A
    // selection past the end is held to the row count, so 7 becomes 3.
    EXPECT_EQ(TCreateTableController::InsertPosition(0, -1), 0);
    EXPECT_EQ(TCreateTableController::InsertPosition(3, -1), 0);
    EXPECT_EQ(TCreateTableController::InsertPosition(3, 1), 2);
    EXPECT_EQ(TCreateTableController::InsertPosition(3, 7), 3);
    QString message;
    using enum TCreateTableController::TDeleteFrom;
    // An empty grid gives -1 and no message, as there is nothing to select. A selection past the
    // end falls back to the last row, so 9 of 3 rows gives 2.
    EXPECT_EQ(TCreateTableController::DeletePosition(0, 0, Columns, message), -1);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(TCreateTableController::DeletePosition(3, 9, Columns, message), 2);
    EXPECT_TRUE(message.isEmpty());
    // Rows exist but none is selected, so a message is set, and the enum value decides whether it
    // speaks of an index or a column.
    TCreateTableController::DeletePosition(3, -1, Indexes, message);
    EXPECT_EQ(message, "Please select the INDEX you want to delete.");
    TCreateTableController::DeletePosition(3, -1, Columns, message);
    EXPECT_EQ(message, "Please select the COLUMN you want to delete.");
}

TEST_F(CreateTableControllerTest, TableInfoRoundTripsThroughTheRows)
{
    TTableInfo info;
    info.Schema = "S2";
    info.TableName = "orders";
    info.Columns.AddStrings(QStringList{"id", "note"});
    info.ColumnTypes = test::ColumnValues({"id=integer", "note="});
    // Flags arrive as text in several spellings: "-1", "true" and "1" all count as set in this
    // description, while an unknown word such as "nonsense" and a missing line count as not set.
    info.Keys = test::ColumnValues({"id=-1", "note=nonsense"});
    info.NotNulls = test::ColumnValues({"id=true"});
    info.Identities = test::ColumnValues({"id=1"});
    info.Defaults = test::ColumnValues({"note=N/A"});
    info.IndexColumns = test::ColumnValues({"ix_note=note,id", "ix_odd=id"});
    info.IndexKinds = test::ColumnValues({"ix_note=NON_UNIQUE", "ix_odd=OTHER"});
    // With an empty third argument the fourth one becomes the selected schema. The description
    // loaded next names S2, which must win over this choice.
    Controller.SetSchemas(true, {"S1", "S2"}, "", "S1");
    EXPECT_EQ(Controller.SchemaText(), "S1");
    Controller.LoadTableInfo(info);
    EXPECT_EQ(Controller.SchemaText(), "S2");
    EXPECT_EQ(Controller.TableName, "ORDERS");
    ASSERT_EQ(Controller.Columns.size(), 2u);
    EXPECT_TRUE(Controller.Columns[0].PrimaryKey && Controller.Columns[0].NotNull &&
                Controller.Columns[0].AutoInc);
    EXPECT_FALSE(Controller.Columns[1].PrimaryKey || Controller.Columns[1].NotNull);
    // The description has an empty type for this column, so the creator's default fills it, just
    // as it does for a field list.
    EXPECT_EQ(Controller.Columns[1].Type, "varchar(255)");
    EXPECT_EQ(Controller.Columns[1].Default, "N/A");
    ASSERT_EQ(Controller.Indexes.size(), 2u);
    EXPECT_EQ(Controller.Indexes[0].Columns, "NOTE,ID");
    // The kind is a list index: 0 is unique and 1 is not unique. A kind that is not known gives
    // -1, no choice at all, rather than a guess.
    EXPECT_EQ(Controller.Indexes[0].Type, 1);
    EXPECT_EQ(Controller.Indexes[1].Type, -1);

    TTableInfo collected;
    // Collecting writes one normal form instead of the text that was loaded: keys come back as -1
    // or 0, so "nonsense" turns into 0, names stay in capitals, and the index without a chosen
    // kind is written as NON_UNIQUE.
    Controller.CollectTableInfo(collected);
    EXPECT_EQ(collected.Schema, "S2");
    EXPECT_EQ(collected.Keys.DisplayText(), "ID=-1\nNOTE=0\n");
    EXPECT_EQ(collected.IndexKinds.DisplayText(), "ix_note=NON_UNIQUE\nix_odd=NON_UNIQUE\n");
}

// Columns whose names differ only in case or hold "=" each show their own type, flags and
// default, keep their type through Auto Detect, and each give lines of their own back.
TEST_F(CreateTableControllerTest, EveryColumnKeepsItsOwnLinesWhateverItsName)
{
    TTableInfo info;
    info.TableName = "T";
    // The names are picked to collide: "a" and "A" become equal in capitals, and "A=B" holds the
    // separator of the "name=value" lines. Each has its own type, flag and default, so a mix-up
    // shows in at least one check.
    const struct { const char *name, *type, *notNull, *defaultValue; } columns[] = {
        {"a", "integer", "-1", "1"}, {"A", "date", "0", ""}, {"A=B", "varchar(7)", "-1", "x"}};
    for (const auto &c : columns) {
        info.Columns.Add(c.name);
        // Set by exact name instead of parsed from text, because in "A=B=varchar(7)" the text
        // alone does not say where the name ends.
        info.ColumnTypes.SetExactValue(c.name, c.type);
        info.NotNulls.SetExactValue(c.name, c.notNull);
        info.Defaults.SetExactValue(c.name, c.defaultValue);
    }
    info.IndexColumns.SetExactValue("ix=1", "A=B");
    info.IndexKinds.SetExactValue("ix=1", "UNIQUE");
    Controller.LoadTableInfo(info);
    // Mode 1 overwrites every type with varchar(255), so the types checked below can only come
    // from the detected ones, looked up for each column separately.
    Controller.FieldTypeModeIndex = 1;
    Controller.ApplyFieldTypeMode();
    Controller.FieldTypeModeIndex = 0;
    Controller.ApplyFieldTypeMode();
    ASSERT_EQ(Controller.Columns.size(), 3u);
    for (size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(Controller.Columns[i].Type, columns[i].type);
        // Here a leading "-" stands for a set flag, since the table above uses only "-1" and "0".
        EXPECT_EQ(Controller.Columns[i].NotNull, *columns[i].notNull == '-');
        EXPECT_EQ(Controller.Columns[i].Default, columns[i].defaultValue);
    }
    ASSERT_EQ(Controller.Indexes.size(), 1u);
    EXPECT_EQ(Controller.Indexes[0].Name, "ix=1");
    EXPECT_EQ(Controller.Indexes[0].Columns, "A=B");
    EXPECT_EQ(Controller.Indexes[0].Type, 0);

    // The dialog's own names, as the creator cleans them, each with a line of its own.
    for (TColumnRow &row : Controller.Columns)
        row.Name = row.Name == "A_001" ? "a" : row.Name;
    TTableInfo collected;
    Controller.CollectTableInfo(collected);
    // Loading turned "a" into A and the second column into A_001, which the loop above renames to
    // "a". So A now carries integer and "a" carries date, the reverse of the description. The two
    // must not be merged when they are collected.
    EXPECT_EQ(test::DisplayLines(collected.ColumnTypes),
              QStringList({"A=integer", "a=date", "A=B=varchar(7)"}));
    // An empty default still gets a line, so each column can be found in every list.
    EXPECT_EQ(test::DisplayLines(collected.Defaults), QStringList({"A=1", "a=", "A=B=x"}));
    EXPECT_EQ(test::DisplayLines(collected.IndexKinds), QStringList({"ix=1=UNIQUE"}));
}

// The CREATE TABLE texts of one proposed table in every type mode, against golden files
// (TOLVANE_UPDATE_GOLDEN=1 rewrites them).
TEST_F(CreateTableControllerTest, ScriptOfEveryTypeModeMatchesItsGoldenFile)
{
    TStringList fields = List({"order-list.orders.order.id=integer", "name=varchar(255)",
                               "price=decimal(18, 2)", "note=", "stamp=timestamp"});
    Load(fields);
    Controller.TableName = "ORDERS";
    // Here the third argument names the schema, the other way to preselect one.
    Controller.SetSchemas(true, {"APP"}, "APP", "");
    Controller.Columns[0].PrimaryKey = true;
    Controller.Columns[2].Default = "0";
    Controller.Columns[4].Default = "now";
    // The last value is the kind, 1 for a plain index and 0 for a unique one. The second index
    // uses ORDER_ID, the name the dotted path gets on loading.
    Controller.Indexes.push_back({"idx_name", "NAME", 1});
    Controller.Indexes.push_back({"idx_id", "ORDER_ID", 0});
    // The modes come from the controller, so a new or renamed mode needs a golden file of its own.
    const QStringList modes = Controller.FieldTypeModes();
    for (int mode = 0; mode < modes.size(); ++mode) {
        Controller.FieldTypeModeIndex = mode;
        Controller.ApplyFieldTypeMode();
        // Each run of other characters becomes one dash: "Auto Detect" gives
        // create-table-auto-detect.sql, and "varchar(255)" gives create-table-varchar-255-.sql
        // with a dash left at the end from the closing bracket.
        const QString name = QStringLiteral("create-table-") +
                             QString(modes[mode]).toLower().replace(
                                 QRegularExpression(QStringLiteral("[^a-z0-9]+")), "-") +
                             QStringLiteral(".sql");
        const QByteArray actual = Controller.ScriptText().toUtf8();
        QFile file(QStringLiteral(TOLVANE_SOURCE_DIR "/tests/ui/workbench_data/tables/golden/") +
                   name);
        // Only the presence of the variable counts, so even the value 0 rewrites the files.
        // Nothing is compared in such a run, and it passes whatever the script says.
        if (qEnvironmentVariableIsSet("TOLVANE_UPDATE_GOLDEN")) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
            file.write(actual);
            continue;
        }
        // The file is opened without text mode, so line endings are compared as well. A missing
        // file ends the test here, and the modes after it are not compared.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(file.readAll()))
            << name.toStdString();
    }
}

TEST(PlatformFieldTypeMapTest, FieldTypesMapPerKind)
{
    TPlatformFieldTypeMap map;
    map.SetDefaultFieldType({});
    EXPECT_EQ(map.ColumnTypeFor("ftString"), ""); // no kind chosen
    struct TCase
    {
        const char *Kind;
        const char *FieldType;
        const char *ColumnType;
    };
    // The order matters because one map serves all cases: the unknown kind has to follow "dbf" to
    // show that its list stays in use. "PostgreSQL 16" and "postgres" must find the same list, and
    // the numbers in ftBCD(19,2) are carried over into number(19,2).
    const TCase cases[] = {
        {"DB2", "ftWideString", "vargraphic(255)"}, {"DB2", "ftNoSuch", "varchar(255)"},
        {"PostgreSQL 16", "ftBytes", "bit(127)"}, {"Microsoft SQL Server", "ftGuid", "uniqueidentifier"},
        {"oracle", "ftBoolean", "number(1)"}, {"oracle", "ftBCD(19,2)", "number(19,2)"},
        {"postgres", "ftBCD(5,0)", "numeric(5,0)"}, {"dbf", "ftString", "varchar(254)"},
        {"nosuchdb", "ftString", "varchar(254)"}, // an unknown kind keeps the previous list
    };
    for (const TCase &test : cases) {
        map.SelectDatabase(test.Kind);
        EXPECT_EQ(map.ColumnTypeFor(test.FieldType), test.ColumnType)
            << test.Kind << " " << test.FieldType;
    }
    // The list in use is still that of "dbf". The new default replaces the type of ftString only;
    // ftWideString keeps the varchar(254) of the list.
    map.SetDefaultFieldType("clob");
    EXPECT_EQ(map.ColumnTypeFor("ftString"), "clob");
    EXPECT_EQ(map.ColumnTypeFor("ftWideString"), "varchar(254)");
}

// Each field type gets a DB2 type that holds its whole value: a date with its time of day,
// long text as text, bytes as bytes, a GUID's 38 characters.
TEST(PlatformFieldTypeMapTest, DB2TypesHoldTheWholeValue)
{
    TPlatformFieldTypeMap map;
    map.SetDefaultFieldType({});
    map.SelectDatabase("DB2");
    // The 38 characters of a GUID are 32 hex digits, 4 hyphens and 2 braces.
    const struct
    {
        const char *FieldType;
        const char *ColumnType;
    } cases[] = {
        {"ftInteger", "integer"},     {"ftLargeint", "bigint"},       {"ftBytes", "blob"},
        {"ftBoolean", "smallint"},    {"ftString", "varchar(255)"},   {"ftDateTime", "timestamp"},
        {"ftDate", "date"},           {"ftTime", "time"},             {"ftTimeStamp", "timestamp"},
        {"ftFloat", "double"},        {"ftBlob", "blob"},             {"ftWideString", "vargraphic(255)"},
        {"ftMemo", "clob"},           {"ftGuid", "char(38)"},         {"ftBCD(19,2)", "decimal(19,2)"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(map.ColumnTypeFor(test.FieldType), test.ColumnType) << test.FieldType;
}

TEST(TableCreateHelperTest, SourceFieldsGetTheTargetsTypesAndCommandNamesTheRest)
{
    TDBObjectFactory::KeepDB2Classes();
    TTableCreateHelper helper;
    helper.TypeMap().SetDefaultFieldType({});
    // The field types are translated for the named target and land in TypedFields under the same
    // names and in the same order.
    helper.MapFieldTypes({"id=ftInteger", "note=ftMemo", "when=ftDateTime", "day=ftDate",
                          "amount=ftBCD(19,2)"},
                         "DB2");
    EXPECT_EQ(helper.TypedFields.Text(),
              "id=integer\nnote=clob\nwhen=timestamp\nday=date\namount=decimal(19,2)\n");
    // Fields that already have types are taken as they are, so the fallback type "x" must not
    // appear.
    EXPECT_EQ(TCreateTableCommand::FieldListOf(helper, "x").Text(), helper.TypedFields.Text());

    TTableCreateHelper names;
    // With names only, every field gets the fallback type and the names are made unique. The blank
    // becomes Field_1, the repeated "a" becomes a_2 and a_3, and the real Field_1 then collides
    // with the generated one and becomes Field_1_2.
    names.FieldNames.AddStrings(QStringList{"a", "", "a", "a", "Field_1"});
    EXPECT_EQ(TCreateTableCommand::FieldListOf(names, "varchar(255)").Text(),
              "a=varchar(255)\nField_1=varchar(255)\na_2=varchar(255)\na_3=varchar(255)\n"
              "Field_1_2=varchar(255)\n");
}

} // namespace
} // namespace tolvane
