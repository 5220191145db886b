// Master/detail of the SQL dataset on the server: the detail's statement carries the link
// condition with one parameter per master field, and a move of the master runs it again.
#include "data/access/components/UDADataSet.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDlAssert.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

namespace {

// The naming rules of the dataset's provider, or the neutral ones without a provider yet.
const TSQLInfo &SQLInfoOf(const TDlCommand *command)
{
    // The one neutral instance is shared by all callers and lives as long as the program, so the
    // returned reference stays valid; the cast lets const methods reach GetSQLInfo.
    static const TSQLInfo neutral;
    return command ? const_cast<TDlCommand *>(command)->GetSQLInfo() : neutral;
}

} // namespace

// The base call takes the next name and moves position past it; only the first part of the split
// name is kept, without its quotes, so that FindField can look it up. Code that needs the name as
// written calls the TMemDataSet version explicitly.
QString TCustomDADataSet::ExtractFieldName(const QString &fields, int &position) const
{
    const TSQLInfo &info = SQLInfoOf(ProviderCommand());
    return info.UnQuote(info.SplitObjectName(TMemDataSet::ExtractFieldName(fields, position))[0]);
}

void TCustomDADataSet::GetDetailLinkFields(std::vector<TField *> &masterFields,
                                           std::vector<TField *> &detailFields)
{
    TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // With parameters present, their names decide the link and the MasterFields and DetailFields
    // lists are not read; the base method serves the other cases.
    if (!master || Params().Count() == 0) {
        TMemDataSet::GetDetailLinkFields(masterFields, detailFields);
        return;
    }
    masterFields.clear();
    detailFields.clear();
    for (int i = 0; i < Params().Count(); ++i) {
        const QString &name = Params().Items(i)->Name;
        TField *masterField = master->FindField(name);
        if (!masterField)
            continue;
        masterFields.push_back(masterField);
        if (TField *detailField = FindField(name))
            detailFields.push_back(detailField);
    }
}

// When this holds, the link is left to TMemDataSet: no condition is built, no parameter is filled
// from the master and no statement is run again by the methods below.
bool TCustomDADataSet::UseLocalMasterDetail() const
{
    return FOptions->LocalMasterDetail();
}

// Returns an empty string when there is no link to express. Otherwise names are paired by position
// until the shorter list ends. With master field DeptNo and detail field Dept, unquoted and
// unchanged by NormalizeName, the result is "Dept = :DeptNo"; further pairs are joined with AND.
// The parameter carries the master's name because MasterParamFields later looks the field up by
// it.
QString TCustomDADataSet::MasterDetailCondition() const
{
    if (MasterFields().isEmpty() || DetailFields().isEmpty() || !MasterSource()
        || UseLocalMasterDetail())
        return {};
    const TSQLInfo &info = SQLInfoOf(ProviderCommand());
    const bool quote = FOptions->QuoteNames();
    QStringList pairs;
    int masterPosition = 0, detailPosition = 0;
    while (masterPosition < MasterFields().size() && detailPosition < DetailFields().size()) {
        // The names as written: the condition quotes and qualifies them itself.
        const QString master = TMemDataSet::ExtractFieldName(MasterFields(), masterPosition);
        const QString detail = TMemDataSet::ExtractFieldName(DetailFields(), detailPosition);
        if (master.isEmpty() || detail.isEmpty())
            break;
        QString param = info.NormalizeName(master);
        // The parameter name needs both the option and the provider's support for quotes, whereas
        // the column name below follows the option alone.
        if (quote && info.IsQuoteSupported())
            param = info.QuoteName(param);
        QString column = info.NormalizeName(detail);
        if (quote)
            column = info.QuoteName(column);
        // In SQL a comparison with NULL is never true, so a null master value would match no
        // detail row; the longer form also accepts rows where both sides are null.
        if (FOptions->MasterFieldsNullable())
            pairs << QStringLiteral(" ( ( %1 = :%2 ) OR ( ( %1 IS NULL ) AND ( :%2 IS NULL ) ) )")
                         .arg(column, param);
        else
            pairs << column + QStringLiteral(" = :") + param;
    }
    return pairs.join(QStringLiteral(" AND "));
}

// Returns one entry per parameter, in parameter order, with nullptr where the master offers no
// field. The normalized name is tried first, then the name as given, then the master's record set.
std::vector<TField *> TCustomDADataSet::MasterParamFields(const TDAParams &params,
                                                          TDataSet &master) const
{
    const TSQLInfo &info = SQLInfoOf(ProviderCommand());
    auto *sqlMaster = dynamic_cast<TCustomDADataSet *>(&master);
    const TDlRecordSet *masterRecords = sqlMaster ? sqlMaster->GetIRecordSet() : nullptr;
    std::vector<TField *> fields(size_t(params.Count()), nullptr);
    std::vector<bool> byName(fields.size(), false);
    for (int i = 0; i < params.Count(); ++i) {
        const QString &name = params.Items(i)->Name;
        TField *field = master.FindField(info.NormalizeName(name));
        if (!field)
            field = master.FindField(name);
        // Recorded before the descriptor search, so the last loop can tell the two kinds of match
        // apart. If parameter B names a field and parameter A reached the same field by
        // descriptor, A's entry goes back to nullptr.
        byName[size_t(i)] = field != nullptr;
        // A column the master reads without a field of that name is found by its descriptor.
        if (!field && masterRecords)
            if (const TFieldDesc *desc = masterRecords->FindField(info.NormalizeName(name)))
                for (const auto &candidate : master.Fields())
                    if (sqlMaster->GetFieldDesc(candidate.get()) == desc)
                        field = candidate.get();
        fields[size_t(i)] = field;
    }
    // A field found by its descriptor that another parameter names serves that one only.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] && !byName[i])
            for (size_t j = 0; j < fields.size(); ++j)
                if (byName[j] && fields[j] == fields[i])
                    fields[i] = nullptr;
    return fields;
}

// Copies the master's current values into the parameters and tells whether any changed. A missing
// or closed master gives false and leaves the parameters as they were, as does a parameter without
// a master field for its value.
bool TCustomDADataSet::SetMasterParams(TDAParams &params)
{
    if (UseLocalMasterDetail())
        return TMemDataSet::RefreshLocalMDLinks(nullptr);
    TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (!master || !master->Active())
        return false;
    auto *memoryMaster = dynamic_cast<TMemDataSet *>(master);
    const std::vector<TField *> fields = MasterParamFields(params, *master);
    bool changed = false;
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam &param = *params.Items(i);
        if (TField *field = fields[size_t(i)]) {
            const Variant value = field->GetAsVariant();
            // A value the parameter holds already is no change.
            const bool same = param.IsNull() ? value.IsNull() || value.IsEmpty()
                                             : param.Value() == value;
            if (param.IsBlobDataType(field->DataType()) && memoryMaster) {
                // A large value is shared with the master rather than copied.
                param.SetDataType(field->DataType());
                // The assignment stands left of the "or" on purpose: with the operands swapped, an
                // earlier change would short-circuit it and the BLOB would not be handed over.
                changed = AssignParamBlob(param, memoryMaster->GetBlobByField(field)) || changed;
            } else if (!Active() || !same) {
                // While the dataset is closed, a field's value is assigned and reported as a
                // change even when it equals the one held.
                param.AssignFieldValue(*field, value);
                changed = true;
            }
        }
        if (param.ParamType == ptUnknown)
            param.ParamType = ptInput;
    }
    return changed;
}

void TCustomDADataSet::SetServerMasterParams()
{
    if (UseLocalMasterDetail())
        return;
    // An open master supplies the values. Without one, linked datasets leave the parameters to the
    // service, and datasets without link fields keep what was set by hand.
    if (IsMasterActive())
        SetMasterParams(Params());
    else if (!MasterFields().isEmpty() && !DetailFields().isEmpty())
        SetDetailParams();
}

void TCustomDADataSet::SetDetailParams()
{
    // Must come first, since Service() is dereferenced without a test.
    CheckDataSetService();
    Service()->SetDetailParams(Params());
}

bool TCustomDADataSet::RefreshLocalMDLinks(TField *changedField)
{
    if (UseLocalMasterDetail())
        return TMemDataSet::RefreshLocalMDLinks(changedField);
    // The changed field matters only to the local link; here all parameters are compared again.
    return SetMasterParams(Params());
}

// Runs the statement again with the current parameters while the dataset stays open, then puts the
// cursor on the first record. On failure the exception leaves before the closing trace and
// DoAfterRefresh.
void TCustomDADataSet::RefreshDetail()
{
    TMemDataSet::RefreshDetail();
    if (UseLocalMasterDetail() || !Active())
        return;
    DoBeforeRefresh();
    std::int32_t messageId = 0;
    {
        // The scope ends before the closing steps, so this call's hold on the controls is released
        // by the time DoAfterRefresh runs.
        DisableControls();
        TScopeExit enable([this] { EnableControls(); });
        RunWithFailOver(clRefresh, true, false, [this, &messageId] {
            // Acquired and released inside the body, so each run of it is balanced, even one that
            // throws.
            AcquireConnection(true);
            TScopeExit release([this] { ReleaseConnection(); });
            TraceRefresh(messageId, true);
            DoBeforeExecute();
            WriteParams(true);
            CheckBrowseMode();
            UpdateCursorPos();
            // The records shown follow the store also when the statement failed.
            try {
                RefreshRecordSet();
                // With index fields the record set fetches the rest and sorts them again.
                if (auto *data = dynamic_cast<TMemData *>(RecordSet()); data && data->IndexFields().Count() > 0)
                    data->SortItems();
            } catch (...) {
                Resync(0);
                First();
                throw;
            }
            Resync(0);
            First();
        });
    }
    // Takes the id that the opening trace filled in, which ties the two messages together.
    TraceRefresh(messageId, false);
    QueryRecordCount();
    FRowsAffected = -1;
    DoAfterRefresh();
}

// InternalPost calls this after the base post. If the posted link values no longer match the
// master, say 8 against the master's 7, the record leaves the rows held in memory; no delete
// statement is issued here.
void TCustomDADataSet::CheckDetailAfterPost()
{
    if (MasterFields().isEmpty() || DetailFields().isEmpty() || UseLocalMasterDetail()
        || !IsMasterActive())
        return;
    TDataSet &master = *MasterSource()->DataSet();
    bool differs = false;
    int masterPosition = 0, detailPosition = 0;
    while (masterPosition < MasterFields().size() && detailPosition < DetailFields().size()) {
        const TField *masterField = master.FindField(ExtractFieldName(MasterFields(),
                                                                      masterPosition));
        const TField *detailField = FindField(ExtractFieldName(DetailFields(), detailPosition));
        // A name that finds no field on either side counts as matching. Both names were extracted
        // before this test, so the two positions advance together.
        if (masterField && detailField && !(masterField->GetAsVariant() == detailField->GetAsVariant()))
            differs = true;
    }
    if (!differs)
        return;
    if (CachedUpdates())
        throw EAssertionFailed(QStringLiteral("Can not use Master/Detail with CachedUpdates"));
    // Brings the record set to the dataset's current record, since RemoveRecord takes no argument
    // saying which one to drop.
    UpdateCursorPos();
    if (auto *data = dynamic_cast<TMemData *>(RecordSet()))
        data->RemoveRecord();
}

void TCustomDADataSet::MDPropertiesChanged()
{
    if (UseLocalMasterDetail()) {
        TMemDataSet::MDPropertiesChanged();
        return;
    }
    // Read before Close, which would clear it. The link condition is part of the statement, so the
    // dataset is closed and unprepared before SQLModified, and reopened only if it was open.
    const bool active = Active();
    Close();
    UnPrepare();
    SQLModified();
    if (active)
        Open();
}

} // namespace tolvane
