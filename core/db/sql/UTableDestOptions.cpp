/*
 * Holds the destination side of an import into a database table: the schema and table options, the
 * mapped columns and the structure of the table. Refresh fills the structure from the options and
 * then lays the mapped columns over it. PrepareDataWriter hands that structure to one of two
 * writers, so CreateWriters and Refresh have to run before it. SaveToFile and LoadFromFile keep
 * the options and the mapping in one section of an ini file.
 */
#include "core/db/sql/UTableDestOptions.h"

#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDBTableStruct.h"
#include "core/db/sql/UDBWriter.h"
#include "core/db/sql/USqlWriter.h"
#include "core/model/UStoredEntries.h"
#include "core/read/UDateFormatMatcher.h"
#include "platform/UIniFile.h"

namespace tolvane {

namespace {

const QString DestFieldsKey = QStringLiteral("DestFields");
const QString OldFieldsKey = QStringLiteral("Fields");

// "*" when the text holds one; else the first of ",", "#" and "*" it holds; else "*".
QChar FieldSeparatorOf(const QString &text)
{
    // The star is looked for first because a text divided by stars may also hold a type such as
    // decimal(10,2), whose comma must not be taken for the separator.
    if (text.contains(u'*'))
        return u'*';
    for (const QChar separator : {u',', u'#'})
        if (text.contains(separator))
            return separator;
    return u'*';
}

} // namespace

TTableDestOptions::TTableDestOptions(TDBObjectFactory &targetFactory,
                                     TDBConvertObjectFactory &convertFactory)
    : FTargetFactory(targetFactory), FConvertFactory(convertFactory),
      FSchemaOptions(std::make_unique<TDestSchemaOptions>()),
      FTableOptions(std::make_unique<TDestTableOptions>()),
      FTableStruct(std::make_unique<TDBTableStruct>())
{
    // The connection's current schema is the starting value. It is copied into the table options
    // too, and LoadFromFile repeats that copy so both keep the same schema.
    FSchemaOptions->DestSchema = targetFactory.GetCurrentSchema();
    FTableOptions->Schema = FSchemaOptions->DestSchema;
    FTableStruct->SetDBObjectFactory(targetFactory);
    // The matcher is built on the structure, so the structure has to exist first.
    // FDateFormatMatcher is a plain pointer to the object FMatcher owns.
    FMatcher = std::make_unique<TTableDateFormatMatcher>(*FTableStruct);
    FDateFormatMatcher = FMatcher.get();
}

TTableDestOptions::~TTableDestOptions() = default;

void TTableDestOptions::CreateWriters()
{
    FDBWriter = FConvertFactory.CreateWriter();
    FSqlWriter = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeWriters()
{
    // The base part runs while both writers still exist, since FDataWriter may point to one of
    // them.
    TDestOptions::FreeWriters();
    FDBWriter.reset();
    FSqlWriter.reset();
}

void TTableDestOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FSchemaOptions->SaveToFile(ini, section);
    FTableOptions->SaveToFile(ini, section);
    QList<QStringList> entries;
    for (int i = 0; i < GetItemCount(); ++i) {
        const QString name = GetItemName(i);
        // Four parts per column: name, database type, data format and null text. LoadFromFile
        // checks the number of parts and reads them by position, so the order must stay the same
        // in both.
        entries.append({name, FTableStruct->FieldDBTypes().Values(name), GetItemDataFormat(i),
                        GetItemNullIf(i)});
    }
    ini.WriteString(section, DestFieldsKey, JoinStoredEntries(entries));
}

void TTableDestOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FSchemaOptions->LoadFromFile(ini, section);
    FTableOptions->LoadFromFile(ini, section);
    FTableOptions->Schema = FSchemaOptions->DestSchema;

    QString fields = ini.ReadString(section, DestFieldsKey);
    if (fields.isEmpty())
        fields = ini.ReadString(section, OldFieldsKey);
    // The present mapping is cleared even when neither key holds any text, so a section without
    // columns leaves an empty mapping and not the one from before.
    ClearItems();
    if (fields.isEmpty())
        return;
    for (const QStringList &parts : SplitStoredEntries(fields, FieldSeparatorOf(fields))) {
        if (parts.size() < 3)
            throw Exception(QStringLiteral("TTableDestOptions.LoadFromFile, Parse Fields Error."));
        TDestItemInfo info;
        info.DestField = parts[0];
        // With three parts the entry has no data format and the third part is the null text; with
        // four, the format comes before it. The type in parts[1] is not taken over, as the
        // structure gets its types in Refresh.
        if (parts.size() == 3) {
            info.NullIf = parts[2];
        } else {
            info.DataFormat = parts[2];
            info.NullIf = parts[3];
        }
        AddStoredItem(info);
    }
}

bool TTableDestOptions::SameAs(const TDataConvertModel &other) const
{
    // The other model has to be a TTableDestOptions, because the result of the cast is
    // dereferenced before anything is compared.
    const auto &options =
        *TRttiUtil::CastTo<TTableDestOptions>(const_cast<TDataConvertModel *>(&other));
    return TDestOptions::SameAs(other) && FSchemaOptions->SameAs(*options.FSchemaOptions)
           && FTableOptions->SameAs(*options.FTableOptions);
}

void TTableDestOptions::Refresh()
{
    // The same structure object is cleared and refilled, not replaced, because the matcher and the
    // writers are given a reference to it. A blank table name leaves it empty.
    FTableStruct->Clear();
    if (FTableOptions->DestTable.trimmed().isEmpty())
        return;
    FTableStruct->Schema = FSchemaOptions->DestSchema;
    FTableStruct->TableName = FTableOptions->DestTable;
    FTableStruct->TableNameSource = GetTableNameSource();
    FTableStruct->LoadType = FTableOptions->LoadType;
    FTableStruct->UpdateKey = FTableOptions->UpdateKey;
    FTableStruct->FillStruct();
    // Comes after FillStruct so that the mapping replaces the names, formats and null texts of the
    // structure. Without items the structure stays as filled, and InitDefaultItems can build a
    // mapping from it.
    if (GetItemCount() > 0) {
        FTableStruct->SetFieldNames(FItemNames.ToQStringList());
        FTableStruct->DateFormats().Assign(FItemDataFormats);
        FTableStruct->NullIfs().Assign(FItemNullIfs);
    }
}

QString TTableDestOptions::GetDescription() const
{
    QString fieldTypes;
    try {
        fieldTypes = FTableStruct->GetFieldTypeNames().Text();
    } catch (const Exception &error) {
        // The message takes the place of the type names, so the rest of the description can still
        // be shown.
        fieldTypes = error.Message();
    }
    return TDestOptions::GetDescription() + QStringLiteral("\r\nField types of the mapped columns:\r\n")
           + fieldTypes + QStringLiteral("\r\nDatabase types of the table's columns:\r\n")
           + FTableStruct->FieldDBTypes().DisplayText();
}

void TTableDestOptions::PrepareDataWriter()
{
    // A file name for the script decides the case: with one, the statements go to that file,
    // without one, the rows go to the database writer. FDataWriter borrows the chosen writer,
    // which this object keeps owning.
    if (!FTableOptions->SaveToSqlFile.isEmpty()) {
        FSqlWriter->SetFileName(FTableOptions->SaveToSqlFile);
        FSqlWriter->SetEncoding(FTableOptions->SqlToSqlEncoding);
        FSqlWriter->SetTableStruct(*FTableStruct, FTableStruct->TableNameSource);
        FDataWriter = FSqlWriter.get();
    } else {
        FDBWriter->SetTableStruct(*FTableStruct, FTableStruct->TableNameSource);
        FDataWriter = FDBWriter.get();
    }
}

bool TTableDestOptions::WritesData() const
{
    // The comparison is exact, so any other load type, an empty one included, means that rows are
    // written.
    return FTableOptions->LoadType != QLatin1String("Struct Only");
}

QString TTableDestOptions::GetDestDescription() const
{
    QString text = QStringLiteral("DB: ") + FTargetFactory.GetConnectionName()
                   + QStringLiteral(", Table: ");
    // A name picked from the catalog is shown quoted where it has blanks at its ends or quotes,
    // so that tables whose names differ in those alone read apart.
    if (GetTableNameSource() == nsCatalog) {
        const QString &schema = FSchemaOptions->DestSchema;
        if (!schema.trimmed().isEmpty())
            text += TDBHelper::ShownCatalogName(schema) + u'.';
        return text + TDBHelper::ShownCatalogName(FTableOptions->DestTable);
    }
    // A typed name is shown without its outer blanks, as in "DB: main, Table: dbo.Orders"; the
    // catalog branch above trims only to test whether the schema is blank.
    const QString schema = FSchemaOptions->DestSchema.trimmed();
    if (!schema.isEmpty())
        text += schema + u'.';
    return text + FTableOptions->DestTable.trimmed();
}

QString TTableDestOptions::GetDestName() const
{
    return FTableOptions->DestTable.trimmed();
}

void TTableDestOptions::InitDefaultItems()
{
    // Maps the fields of the structure one to one, in their order and with no null text, so the
    // structure has to be filled before this runs.
    const TStringList &names = FTableStruct->FieldNames();
    for (int i = 0; i < names.Count(); ++i) {
        TDestItemInfo info;
        info.DestField = names[i];
        info.DataFormat = QStringLiteral("auto detect");
        AddItem(info);
    }
}

QString TTableDestOptions::GetSchema() const
{
    return FSchemaOptions->DestSchema;
}

QString TTableDestOptions::GetTableName() const
{
    return FTableOptions->DestTable;
}

TNameSource TTableDestOptions::GetTableNameSource() const
{
    return FTableOptions->DestTableFromCatalog ? nsCatalog : nsTyped;
}

QString TTableDestOptions::GetLoadType() const
{
    return FTableOptions->LoadType;
}

QString TTableDestOptions::GetUpdateKey() const
{
    return FTableOptions->UpdateKey;
}

QString TTableDestOptions::GetSaveToSqlFile() const
{
    return FTableOptions->SaveToSqlFile;
}

QString TTableDestOptions::GetSqlToSqlEncoding() const
{
    return FTableOptions->SqlToSqlEncoding;
}

QStringList TTableDestOptions::GetTableFieldNames() const
{
    // Gives the names as the last Refresh left them, which is an empty list when the table name
    // was blank.
    return FTableStruct->FieldNames().ToQStringList();
}

QStringList TTableDestOptions::GetTableFieldDBTypes() const
{
    // The list keys its entries by a separator no column name holds; callers get the lines as
    // "column=type".
    const TColumnValueList &types = FTableStruct->FieldDBTypes();
    QStringList lines;
    for (int i = 0; i < types.Count(); ++i)
        lines.append(types.Names(i) + u'=' + types.ValueFromIndex(i));
    return lines;
}

} // namespace tolvane
