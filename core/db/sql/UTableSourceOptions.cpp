/*
 * Turns a chosen schema and table of the source database into the statement a reader runs and the
 * column structure that goes with it. The schema options hold the schema and the table options the
 * table name; their values are copied across when the object is built and when it is loaded.
 * ConfigSampleReader and ConfigDataReader only store a statement and names in the reader, and
 * nothing is executed here. The data statement and the table structure both take their columns
 * from GetSelectedColumnNames, so they agree on names and order.
 */
#include "core/db/sql/UTableSourceOptions.h"

#include "core/base/URttiUtil.h"
#include "core/base/UUtils.h"
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDBReader.h"
#include "core/db/sql/UDBTableStruct.h"
#include "platform/UIniFile.h"

namespace tolvane {

namespace {

// Saving writes only SourceSchema, ShowViews and SourceTable. The two old keys and the two field
// lists are only read, so a section saved again carries the current names.
const QString SourceSchemaKey = QStringLiteral("SourceSchema");
const QString OldSchemaKey = QStringLiteral("Schema");
const QString ShowViewsKey = QStringLiteral("ShowViews");
const QString SourceTableKey = QStringLiteral("SourceTable");
const QString OldTableKey = QStringLiteral("Table");
const QString SelectedFieldsKey = QStringLiteral("SelectedFields");
const QString UnloadFieldsKey = QStringLiteral("UnloadFields");

// The key, or when it is empty the old key that stood for it.
QString ReadWithOldKey(const TMyIniFile &ini, const QString &section, const QString &key,
                       const QString &oldKey)
{
    // A key that is present but empty counts as missing: a section with an empty SourceSchema and
    // Schema=HR gives HR.
    const QString value = ini.ReadString(section, key);
    return value.isEmpty() ? ini.ReadString(section, oldKey) : value;
}

// The name without one pair of enclosing double quotes.
QString Unquoted(const QString &name)
{
    // A lone double quote both starts and ends with a quote, so the length test is needed to leave
    // it as it is. "ID" in quotes becomes ID; quotes inside the name are not touched.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

// ---- TSourceSchemaOptions

TSourceSchemaOptions::TSourceSchemaOptions(TDBObjectFactory &factory)
    : FFactory(factory)
{
    // The schema has to be settled before RefreshTables, which lists by it. ShowViews is still
    // false at this point, so the first list holds tables without views.
    TDBDictionary &dictionary = factory.GetDictionary();
    SourceSchema = dictionary.SelectedSchema.isEmpty() ? dictionary.GetCurrentSchema()
                                                       : dictionary.SelectedSchema;
    RefreshTables();
}

void TSourceSchemaOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, SourceSchemaKey, SourceSchema);
    ini.WriteBool(section, ShowViewsKey, ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    SourceSchema = ReadWithOldKey(ini, section, SourceSchemaKey, OldSchemaKey);
    // A section without the key hides the views. Both values must be read before the tables are
    // listed, since the list depends on each of them.
    ShowViews = ini.ReadBool(section, ShowViewsKey, false);
    RefreshTables();
}

bool TSourceSchemaOptions::SameAs(const TDataConvertModel &other) const
{
    // The other model must be of this class, because the cast result is used without a test. The
    // const_cast is there only for CastTo's parameter; nothing is changed. The table list is
    // derived from the two compared values and is left out.
    const auto &options =
        *TRttiUtil::CastTo<TSourceSchemaOptions>(const_cast<TDataConvertModel *>(&other));
    return SourceSchema == options.SourceSchema && ShowViews == options.ShowViews;
}

void TSourceSchemaOptions::RefreshTables()
{
    TDBDictionary &dictionary = FFactory.GetDictionary();
    // The assignment drops the previous list and the views are appended behind the tables.
    // SourceSchema and ShowViews are plain fields, so whoever changes one must call this for the
    // list to follow.
    FSchemaTables = dictionary.GetTables(SourceSchema);
    if (ShowViews)
        FSchemaTables += dictionary.GetViews(SourceSchema);
}

// ---- TSourceTableOptions

void TSourceTableOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, SourceTableKey, SourceTable);
}

void TSourceTableOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    SourceTable = ReadWithOldKey(ini, section, SourceTableKey, OldTableKey);
}

bool TSourceTableOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TSourceTableOptions>(const_cast<TDataConvertModel *>(&other));
    // The copied schema is not compared here; TTableSourceOptions::SameAs compares it through the
    // schema options.
    return SourceTable == options.SourceTable;
}

// ---- TTableSourceOptions

TTableSourceOptions::TTableSourceOptions(TDBObjectFactory &sourceFactory,
                                         TDBConvertObjectFactory &convertFactory)
    : FSourceFactory(sourceFactory), FConvertFactory(convertFactory),
      FDBHelper(TDBObjectFactory::CreateDBHelper(sourceFactory.GetDBTypeName())),
      FSchemaOptions(std::make_unique<TSourceSchemaOptions>(sourceFactory)),
      FTableOptions(std::make_unique<TSourceTableOptions>())
{
    // These are one-time copies. A later change through SchemaOptions() reaches the table options
    // only when LoadFromFile copies the values again.
    FTableOptions->Schema = FSchemaOptions->SourceSchema;
    FTableOptions->ShowViews = FSchemaOptions->ShowViews;
}

// Defined here because the header only forward-declares TDBHelper, and a unique_ptr needs the
// complete type to delete its object.
TTableSourceOptions::~TTableSourceOptions() = default;

std::unique_ptr<TTableStruct> TTableSourceOptions::CreateTableStruct()
{
    auto tableStruct = std::make_unique<TDBTableStruct>();
    tableStruct->SetDBObjectFactory(FSourceFactory);
    return tableStruct;
}

std::unique_ptr<TDataReader> TTableSourceOptions::CreateDataReader()
{
    return FConvertFactory.CreateReaderWithBuffer();
}

TDataReader *TTableSourceOptions::GetDataReader()
{
    return FDataReader.get();
}

TDBReader &TTableSourceOptions::DBReader() const
{
    // The reader must already exist and be a TDBReader, as the cast result is dereferenced at
    // once.
    return *TRttiUtil::CastTo<TDBReader>(FDataReader.get());
}

TDBTableStruct &TTableSourceOptions::DBTableStruct() const
{
    return *TRttiUtil::CastTo<TDBTableStruct>(FTableStruct.get());
}

void TTableSourceOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    TSourceOptions::SaveToFile(ini, section);
    FSchemaOptions->SaveToFile(ini, section);
    FTableOptions->SaveToFile(ini, section);
}

void TTableSourceOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    // The base part is loaded first because the test at the end looks at the selection it holds:
    // an existing selection wins over the unload fields. The copies follow the schema load for the
    // same reason of order.
    TSourceOptions::LoadFromFile(ini, section);
    FSchemaOptions->LoadFromFile(ini, section);
    FTableOptions->LoadFromFile(ini, section);
    FTableOptions->Schema = FSchemaOptions->SourceSchema;
    FTableOptions->ShowViews = FSchemaOptions->ShowViews;
    if (section.toLower() == QLatin1String("unload") && FSelectedIndexes.isEmpty()
        && FSelectedColumnNames.isEmpty())
        LoadUnloadFields(ini, section);
}

void TTableSourceOptions::LoadUnloadFields(const TMyIniFile &ini, const QString &section)
{
    // SelectedFields wins over UnloadFields. With "ID","NAME" stored, the names become ID and
    // NAME, ready to be quoted again by the database's own rules in GetSelectSql. When both keys
    // are empty, the earlier names and the flag stay untouched.
    QString fields = ini.ReadString(section, SelectedFieldsKey);
    if (fields.isEmpty())
        fields = ini.ReadString(section, UnloadFieldsKey);
    if (fields.isEmpty())
        return;
    TStringList names;
    SplitString(fields, QStringLiteral(","), names);
    FUnloadFieldNames.clear();
    for (int i = 0; i < names.Count(); ++i)
        FUnloadFieldNames.append(Unquoted(names[i]));
    FUsesUnloadFields = true;
}

bool TTableSourceOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TTableSourceOptions>(const_cast<TDataConvertModel *>(&other));
    return FSchemaOptions->SameAs(*options.FSchemaOptions)
           && FTableOptions->SameAs(*options.FTableOptions) && TSourceOptions::SameAs(other);
}

QString TTableSourceOptions::GetDescription() const
{
    QString fieldTypes;
    // Getting the field types can raise. The message then takes their place in the text, so a
    // description is still returned.
    try {
        fieldTypes = FTableStruct->GetFieldTypeNames().Text();
    } catch (const Exception &error) {
        fieldTypes = error.Message();
    }
    return TSourceOptions::GetDescription()
           + QStringLiteral("\r\nField types of the source columns:\r\n") + fieldTypes
           + QStringLiteral("\r\nDatabase types of the source columns:\r\n")
           + FTableStruct->FieldDBTypes().DisplayText();
}

void TTableSourceOptions::ConfigReader(const QString &statement)
{
    TDBReader &reader = DBReader();
    // The kind matters when the reader opens a sample: TUniDBReader::OpenFirst limits the rows
    // unless the kind is "Query".
    reader.SourceKind = QStringLiteral("Table");
    reader.Schema = GetSchemaName();
    reader.TableName = GetTableName();
    reader.SourceSql = statement;
}

void TTableSourceOptions::ConfigSampleReader()
{
    // The sample takes every column whatever the selection is, so columns not selected can be seen
    // too.
    ConfigReader(QStringLiteral("select * from ")
                 + FDBHelper->QualifyName(GetSchemaName(), GetTableName()));
    FSourceBaseName = GetTableName();
    FProposedDestName = GetTableName();
}

void TTableSourceOptions::ConfigDataReader()
{
    ConfigReader(GetSelectSql());
}

QString TTableSourceOptions::GetSelectSql() const
{
    // The result columns follow the order of the name list: with ID and NAME selected, the
    // reader's column 0 is ID and column 1 is NAME.
    return QStringLiteral("select ") + FDBHelper->QuoteNameList(GetSelectedColumnNames())
           + QStringLiteral(" from ") + FDBHelper->QualifyName(GetSchemaName(), GetTableName());
}

void TTableSourceOptions::ApplyColumnsToTableStruct()
{
    TDBTableStruct &tableStruct = DBTableStruct();
    // The old content is cleared and the table named before FillStruct, which has to know what to
    // read. The selected names go in last, on top of the filled structure; with no selection the
    // filled names stay.
    tableStruct.Clear();
    tableStruct.Schema = GetSchemaName();
    tableStruct.TableName = GetTableName();
    tableStruct.FillStruct();
    const QStringList names = GetSelectedColumnNames();
    if (!names.isEmpty())
        tableStruct.SetFieldNames(names);
}

QStringList TTableSourceOptions::GetSelectedColumnNames() const
{
    // The flag decides, not the list's content, so once unload fields were loaded they replace the
    // base selection completely.
    return FUsesUnloadFields ? FUnloadFieldNames : TSourceOptions::GetSelectedColumnNames();
}

void TTableSourceOptions::SetTableName(const QString &name)
{
    // All three names move together. Writing SourceTable directly through TableOptions() leaves
    // the other two behind until ConfigSampleReader sets them.
    FTableOptions->SourceTable = name;
    FSourceBaseName = name;
    FProposedDestName = name;
}

void TTableSourceOptions::SetSourceName(const QString &name)
{
    SetTableName(name);
}

QString TTableSourceOptions::GetSourceName() const
{
    // Trimming is for display only; the statements use the names untrimmed. Schema HR and table
    // EMP end in "Table: HR.EMP", and a blank schema gives "Table: EMP" without a dot.
    QString text = QStringLiteral("DB: ") + FSourceFactory.GetConnectionName()
                   + QStringLiteral(", Table: ");
    const QString schema = GetSchemaName().trimmed();
    if (!schema.isEmpty())
        text += schema + u'.';
    return text + GetTableName().trimmed();
}

QString TTableSourceOptions::GetShortName() const
{
    return GetTableName().trimmed();
}

void TTableSourceOptions::SetParam(const QString &, const QString &)
{
}

QString TTableSourceOptions::GetParam(const QString &) const
{
    return QString();
}

QString TTableSourceOptions::GetSchemaName() const
{
    // Statements take the schema from here and not from the copy in the table options, so a schema
    // changed after loading takes effect at once.
    return FSchemaOptions->SourceSchema;
}

QString TTableSourceOptions::GetTableName() const
{
    return FTableOptions->SourceTable;
}

QString TTableSourceOptions::GetDBTypeName() const
{
    // The constructor creates FDBHelper from this same type name, so quoting follows the source
    // database.
    return FSourceFactory.GetDBTypeName();
}

} // namespace tolvane
