// What updating needs to know of a record set's fields: the table of the statement each field
// comes from, the updating table, the identity field, and the key and data fields.
#include "data/access/provider/UDlRecordSet.h"

#include "data/memory/UDlAssert.h"
#include "platform/UScopeGuard.h"

#include <algorithm>

namespace tolvane {

namespace {

// The single test for what counts as a field of its own here: fields of another kind and fields
// nested in a parent fail it, so they get no table, no key role and no read-only change below.
bool IsDataField(const TFieldDesc &field)
{
    return field.FieldDescKind == TFieldDesc::fkData && !field.HasParent;
}

} // namespace

// Order follows the text, and blank items are dropped: "ID; ;NAME" looks up ID and then NAME. A
// repeated name is not filtered out. An unknown name throws when mustExist is set and is otherwise
// skipped, so the result can be shorter than the list.
TFieldDescArray TDlRecordSet::FieldsByNames(const QString &names, bool mustExist) const
{
    TFieldDescArray fields;
    for (const QString &item : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = SQLInfo().NormalizeName(item.trimmed(), false, true);
        if (name.isEmpty())
            continue;
        TFieldDesc *field = FindField(name);
        if (!field) {
            if (mustExist)
                throw Exception(QStringLiteral("Field %1 not found").arg(name));
            continue;
        }
        fields.push_back(field);
    }
    return fields;
}

// Slot 0 holds the ordinary key and slot 1 the refresh key, as GetKeyFields chooses them. Flags
// and lists are reset together, because an empty list with its flag set is a valid cached answer.
void TDlRecordSet::ClearCachedKeyFields()
{
    FKeyFieldsCached[0] = FKeyFieldsCached[1] = false;
    FCachedKeyFields[0].clear();
    FCachedKeyFields[1].clear();
}

// The caches and FIdentityField are bare pointers to objects held in FFields, so they must be
// dropped when those fields go. Resetting FExtFieldsInfoDone makes the next request run
// InitExtFieldsInfo again. FTablesInfo is not touched, so a list already filled is reused instead
// of being parsed from the SQL anew.
void TDlRecordSet::ClearCachedFields()
{
    ClearCachedKeyFields();
    FDataFieldsCached[0] = FDataFieldsCached[1] = false;
    FCachedDataFields[0].clear();
    FCachedDataFields[1].clear();
    FIdentityField = nullptr;
    ClearKeyGeneratorField();
    FExtFieldsInfoDone = false;
}

// Null means there is no updating table, either because no table is known or because the index is
// still negative; callers must test for it.
TDlTableInfo *TDlRecordSet::GetUpdatingTableInfo() const
{
    if (FTablesInfo->Count() == 0 || FUpdatingTableIndex < 0)
        return nullptr;
    return FTablesInfo->GetItem(FUpdatingTableIndex);
}

// Ends in one of three states: an index into the tables already known, -1 for no table at all, or
// index 0 of an entry made here from the given name alone.
void TDlRecordSet::ResolveUpdatingTable()
{
    const QString name = SQLInfo().NormalizeName(FUpdatingTable.trimmed());
    FUpdatingTableArtificial = false;
    if (FTablesInfo->Count() > 0) {
        if (name.isEmpty()) {
            FUpdatingTableIndex = 0;
            return;
        }
        // The order decides between clashing names: a table's own name wins over another table's
        // alias, and the wider search runs only when both fail.
        int index = FTablesInfo->IndexByName(name);
        if (index < 0)
            index = FTablesInfo->IndexByAlias(name);
        if (index < 0)
            index = FindTableInfoIndex(name);
        if (index < 0)
            throw Exception(
                QStringLiteral("Wrong UpdatingTable value - table %1 is unknown").arg(name));
        FUpdatingTableIndex = index;
        return;
    }
    if (name.isEmpty()) {
        FUpdatingTableIndex = -1;
        return;
    }
    FTablesInfo->AddNew()->SetTableName(name);
    FUpdatingTableIndex = 0;
    // Tells AnalyseFields that the only table did not come from the statement, so column
    // qualifiers are not matched against it and columns fall to index 0.
    FUpdatingTableArtificial = true;
}

// Takes the first auto-increment field whose TableInfo is the updating table, so AnalyseFields
// must have assigned the tables first. Without an updating table it stops early; otherwise a field
// with no table would compare equal to null.
void TDlRecordSet::DetectIdentityField()
{
    FIdentityField = nullptr;
    TDlTableInfo *table = GetUpdatingTableInfo();
    if (!table)
        return;
    for (const auto &f : FFields) {
        auto *field = static_cast<TDlFieldDesc *>(f.get());
        if (IsDataField(*field) && field->IsAutoIncrement && field->TableInfo == table) {
            FIdentityField = field;
            return;
        }
    }
}

// Uses just the first name of the key list: "ID;CODE" gives ID. A missing or unknown first name
// yields null instead of an exception.
void TDlRecordSet::DetectKeyGeneratorField()
{
    const TFieldDescArray fields = FieldsByNames(FKeyFields.section(QLatin1Char(';'), 0, 0),
                                                 false);
    FKeyGeneratorField = fields.empty() ? nullptr : fields.front();
}

// The steps depend on each other: the table list must exist before the updating table is resolved,
// AnalyseFields reads the outcome of that, and the last two steps compare the TableInfo it
// assigns.
void TDlRecordSet::InitExtFieldsInfo()
{
    if (FExtFieldsInfoDone)
        return;
    // Marked done at once: the field analysis may ask the owner for this information again.
    FExtFieldsInfoDone = true;
    // If a later step throws, for example on an unknown updating table, the mark is withdrawn and
    // the next call tries again instead of working with half-filled fields.
    const TScopeFail undone([this] { FExtFieldsInfoDone = false; });
    if (!SkipSQLFieldAnalysis() && FTablesInfo->Count() == 0)
        SQLInfo().ParseTablesInfo(FCommand->SQL(), *FTablesInfo);
    ResolveUpdatingTable();
    AnalyseFields();
    // Only now is the updating table known: the fields of the other tables are told apart.
    ApplySetFieldsReadOnly();
    DetectIdentityField();
}

// An explicit FKeyFields list comes first, then the identity field, then the key the database
// reports. Names in the explicit list must exist, so a misspelt one throws.
TFieldDescArray TDlRecordSet::GetKeyFields(bool forRefresh)
{
    InitExtFieldsInfo();
    const int variant = forRefresh && UseRefreshKeyFields() ? 1 : 0;
    TFieldDescArray &fields = FCachedKeyFields[variant];
    if (FKeyFieldsCached[variant])
        return fields;
    if (!FKeyFields.trimmed().isEmpty())
        fields = FieldsByNames(FKeyFields, true);
    else if (!FIdentityField)
        fields = GetKeyFieldsFromDB();
    else
        fields = {FIdentityField};
    // Set only after the list is built, so a lookup that throws is not remembered as an empty key.
    FKeyFieldsCached[variant] = true;
    return fields;
}

TFieldDescArray TDlRecordSet::GetKeyFieldsFromDB()
{
    TDlTableInfo *table = GetUpdatingTableInfo();
    if (!table)
        return {};
    // The handler is needed only on this path; a record set with explicit key fields or an
    // identity field gets by without it.
    if (!OnGetDBKeyList)
        throw EAssertionFailed(QStringLiteral("GetKeyFieldsFromDB"));
    // A key value taken from a column of that name of another table of a join, or from a
    // computed column, would find another record: only the table's own columns count. A key
    // the result does not wholly hold identifies nothing, and the record is then looked for
    // by the table's own columns it holds (the strict update refuses a miss or a second hit).
    TFieldDescArray fields;
    const QStringList names =
        OnGetDBKeyList(table->TableName()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : names) {
        const QString name = SQLInfo().NormalizeName(item.trimmed(), false, true);
        if (name.isEmpty())
            continue;
        TDlFieldDesc *field = OwnColumn(*table, name);
        if (!field)
            return {};
        fields.push_back(field);
    }
    return fields;
}

// Tables are compared by address, so the argument must be the entry held in FTablesInfo and not a
// copy. ActualName and Expression are used as AssignFieldsTableInfo left them: a renamed column is
// found by its column name, and one with an expression is passed over.
TDlFieldDesc *TDlRecordSet::OwnColumn(const TDlTableInfo &table, const QString &name) const
{
    // Names compare as a field is found by its name.
    for (const auto &f : FFields) {
        auto *field = static_cast<TDlFieldDesc *>(f.get());
        if (IsDataField(*field) && field->TableInfo == &table && field->Expression.isEmpty()
            && field->ActualName.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

TFieldDescArray TDlRecordSet::GetCachedDataFields(bool allTables)
{
    InitExtFieldsInfo();
    const int variant = allTables ? 1 : 0;
    if (!FDataFieldsCached[variant]) {
        FCachedDataFields[variant] = GetDataFields(allTables);
        FDataFieldsCached[variant] = true;
    }
    return FCachedDataFields[variant];
}

// Collects the fields whose values can be written, in record order. With allTables false, only
// fields of the updating table pass.
TFieldDescArray TDlRecordSet::GetDataFields(bool allTables)
{
    TDlTableInfo *updating = GetUpdatingTableInfo();
    auto passes = [&](const TFieldDesc &f) {
        const auto &field = static_cast<const TDlFieldDesc &>(f);
        if (!IsDataField(field) || field.ReadOnly)
            return false;
        if (!allTables && field.TableInfo != updating)
            return false;
        // The identity field is left out unless the provider allows writing it; other fields are
        // not affected by this test.
        return &field != FIdentityField || IsIdentityFieldUpdatable();
    };
    TFieldDescArray fields;
    for (const auto &f : FFields) {
        if (f->ParentField) {
            TFieldDesc *parent = f->ParentField;
            // A nested field is written through its outermost parent. The child only has to be
            // updateable, while table, read-only and identity tests apply to the parent. Three
            // updateable children of one object thus add that object once.
            while (parent->ParentField)
                parent = parent->ParentField;
            if (f->Updateable && passes(*parent)
                && std::find(fields.begin(), fields.end(), parent) == fields.end())
                fields.push_back(parent);
        } else if ((f->Updateable || f->GetDataType() == dtTable) && passes(*f)) {
            // A dtTable field gets here even when it is not marked updateable, though it must
            // still pass the other tests.
            fields.push_back(f.get());
        }
    }
    return fields;
}

// With FSetFieldsReadOnly, fields outside the updating table become read-only and its own fields
// keep their setting. Without it, read-only is lifted from data fields, and the foreign ones lose
// Updateable instead, which still keeps them out of GetDataFields unless they are dtTable.
void TDlRecordSet::ApplySetFieldsReadOnly()
{
    TDlTableInfo *updating = GetUpdatingTableInfo();
    for (const auto &f : FFields) {
        auto *field = static_cast<TDlFieldDesc *>(f.get());
        if (!IsDataField(*field))
            continue;
        // A field without a table counts as foreign, and so does every data field when there is no
        // updating table.
        const bool foreign = !field->TableInfo || field->TableInfo != updating;
        if (FSetFieldsReadOnly) {
            if (foreign)
                field->ReadOnly = true;
        } else {
            field->ReadOnly = false;
            if (foreign)
                field->Updateable = false;
        }
    }
}

// Links the columns parsed from the SQL to the known tables, then hands them to
// AssignFieldsTableInfo. Returning early leaves the fields with the TableInfo they already had.
void TDlRecordSet::AnalyseFields()
{
    if (SkipSQLFieldAnalysis() || FTablesInfo->Count() == 0)
        return;
    const TSQLInfo &info = SQLInfo();
    std::vector<std::array<QString, 4>> names;
    for (int i = 0; i < FTablesInfo->Count(); ++i) {
        std::array<QString, 4> parts = info.SplitObjectName(FTablesInfo->GetItem(i)->TableName());
        for (QString &part : parts)
            part = info.NormalizeName(part, false, true);
        names.push_back(parts);
    }
    // A table as the statement writes it against a column's table, which is as the server
    // names it already.
    auto sameName = [&](const QString &written, const QString &named) {
        return info.NormalizeName(written, false, true) == named;
    };
    TDlColumnsInfo columns;
    info.ParseColumnsInfo(FCommand->SQL(), columns);
    bool artificial = false;
    int defaultIndex = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        TDlColumnInfo &column = *columns[c];
        if (!column.Table.isEmpty() && !FUpdatingTableArtificial) {
            for (int i = 0; i < FTablesInfo->Count() && column.TableIndex < 0; ++i) {
                TDlTableInfo *table = FTablesInfo->GetItem(i);
                // An alias hides the table name, as in SQL: with ORDERS O the qualifier O is
                // compared first, and the normalized name part serves as the second chance.
                const QString &shown =
                    table->TableAlias().isEmpty() ? table->TableName() : table->TableAlias();
                if (sameName(shown, column.Table) || names[size_t(i)][0] == column.Table)
                    column.TableIndex = i;
            }
        }
        column.Expr = column.Expr.toUpper();
        // Fields are matched by alias later, so a column without one gets its name, or its
        // upper-cased expression when it has no name either.
        if (column.Name != QLatin1String("*") && column.Alias.isEmpty())
            column.Alias = column.Name.isEmpty() ? column.Expr : column.Name;
        if (column.Name == QLatin1String("*") && column.Table.isEmpty())
            column.TableIndex = 0;
        // Set when the tables cannot be read off simply: a column has no qualifier, or belongs to
        // another table than the first column. For A.ID, B.NAME the indexes are 0 and 1, so it
        // becomes true at the second column.
        if (column.Table.isEmpty() || (c > 0 && column.TableIndex != columns[0]->TableIndex))
            artificial = true;
        if (c == 0)
            defaultIndex = column.Table.isEmpty() || FUpdatingTableArtificial
                               ? 0
                               : column.TableIndex;
    }
    if ((artificial && (FExtendedFieldsInfo || FFieldOrigins != foNone)) || FDefaultValues) {
        if (OnFillExtFieldsInfo)
            OnFillExtFieldsInfo();
        FillExtFieldsInfo(names, columns);
    }
    AssignFieldsTableInfo(columns, artificial, defaultIndex);
}

// Gives each data field the first free column whose alias matches. With requireTable, columns of
// unknown table are ignored and the fallbacks to a default table are off, so a field may stay
// without a table.
void TDlRecordSet::AssignFieldsTableInfo(TDlColumnsInfo &columns, bool requireTable,
                                         int defaultIndex)
{
    const TSQLInfo &info = SQLInfo();
    // Column names and aliases are already as the server names them (a name written without
    // quotes folded, a quoted or catalog name exact): folding them again would lose a column
    // named in lower case.
    auto matches = [&](const QString &alias, const QString &actualName) {
        if (info.IdentCase() == sicMixed)
            return alias.compare(actualName, Qt::CaseInsensitive) == 0;
        return alias == actualName;
    };
    for (const auto &f : FFields) {
        auto *field = static_cast<TDlFieldDesc *>(f.get());
        if (!IsDataField(*field))
            continue;
        TDlColumnInfo *found = nullptr;
        for (const auto &column : columns) {
            if (column->Used || (requireTable && column->TableIndex < 0))
                continue;
            if (matches(column->Alias, field->ActualName)) {
                found = column.get();
                break;
            }
        }
        if (found) {
            // A named column serves one field only. For A.ID, B.ID the first field ID takes column
            // 0 and the next one, if it has the same name, moves on to column 1.
            if (!found->Name.isEmpty() && found->Name != QLatin1String("*"))
                found->Used = true;
            int index = found->TableIndex;
            if (index < 0 && !requireTable && !field->TableInfo)
                index = 0;
            if (index >= 0 && index < FTablesInfo->Count())
                field->TableInfo = FTablesInfo->GetItem(index);
            // From here ActualName is the column's name in its table: for A.CODE AS C it changes
            // from C to CODE, which is what OwnColumn compares with the database key. It must
            // follow the alias match above, which still needs the old value.
            if (!found->Name.isEmpty() && found->Name != QLatin1String("*"))
                field->ActualName = found->Name;
            field->Expression = found->Expr;
        } else if (!requireTable && defaultIndex >= 0 && defaultIndex < FTablesInfo->Count()
                   && !field->TableInfo) {
            field->TableInfo = FTablesInfo->GetItem(defaultIndex);
        }
    }
}

} // namespace tolvane
