// The SQL dataset's answers to a resolving provider: its transaction, statement, parameters,
// updating table, and statements run for it with "?" markers.
#include "data/access/components/UDADataSet.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UCondition.h"
#include "data/memory/UDlParser.h"
#include "data/memory/USqlClauses.h"

#include "platform/UScopeGuard.h"
#include "platform/dataset/UFieldDefs.h"

#include <QRegularExpression>

namespace tolvane {

namespace {

constexpr int lxQuestion = 21;

// The text with each "?" marker, as the lexer finds it, written ":1", ":2" ... in order.
QString NumberMarkers(const QString &sql)
{
    // Goes by tokens rather than by searching for the character, so a "?" that is part of another
    // token, such as a string literal, is left alone.
    TSQLParser parser(sql);
    parser.SkipBlanks = false;
    QString result;
    QString token;
    int number = 0;
    qint64 copied = 0;
    for (int code = parser.GetNext(token); code != lcEnd; code = parser.GetNext(token)) {
        if (code != lxQuestion)
            continue;
        // Copies the text since the last marker, then the number, then moves past the "?": "a = ?
        // AND b = ?" becomes "a = :1 AND b = :2".
        result += sql.mid(copied, parser.TokenStart() - copied);
        result += u':' + QString::number(++number);
        copied = parser.CurrentPosition();
    }
    return result + sql.mid(copied);
}

// Gives the values in order to parameters named "1", "2" ...; unknown directions are input.
void AssignNumberedParams(TDAParams &target, const TParams &source)
{
    // Stops at the shorter list, so surplus values are ignored and surplus parameters keep what
    // they had.
    for (int i = 0; i < source.Count() && i < target.Count(); ++i) {
        TDAParam &param = *target.Items(i);
        param.Assign(*source[i]);
        // Set after Assign, so the name follows the position whatever the source parameter was
        // called; index 0 becomes "1", matching ":1" from NumberMarkers.
        param.Name = QString::number(i + 1);
        if (param.ParamType == ptUnknown)
            param.ParamType = ptInput;
    }
}

// The words of an ORDER BY list; a qualified name stays one word.
class TOrderByParser : public TBoolParser
{
public:
    using TBoolParser::TBoolParser;

protected:
    // Without the dot as a letter, "T.ID" would break into pieces and could not be looked up as
    // one name.
    bool IsAlpha(QChar c) const override { return c == u'.' || TBoolParser::IsAlpha(c); }
};

// Adds a name to a ';'-separated list.
void AddName(QString &list, const QString &name)
{
    list += list.isEmpty() ? name : u';' + name;
}

} // namespace

bool TCustomDADataSet::PSInTransaction() const
{
    TDATransaction *transaction = ResolveUpdateTransaction();
    return transaction && transaction->GetActive();
}

void TCustomDADataSet::PSStartTransaction()
{
    // Starts a transaction only when both the connection and the dataset commit automatically.
    // PSEndTransaction tests the same two settings, so it leaves alone a transaction that the
    // caller controls.
    if (FConnection && FConnection->AutoCommit() && FAutoCommit)
        if (TDATransaction *transaction = ResolveUpdateTransaction())
            transaction->StartTransaction();
}

void TCustomDADataSet::PSEndTransaction(bool commit)
{
    if (!FConnection || !FConnection->AutoCommit() || !FAutoCommit)
        return;
    if (TDATransaction *transaction = ResolveUpdateTransaction()) {
        if (commit)
            transaction->Commit();
        else
            transaction->Rollback();
    }
}

void TCustomDADataSet::PSReset()
{
    if (!Active())
        return;
    Close();
    Open();
}

void TCustomDADataSet::PSSetCommandText(const QString &text)
{
    if (!text.isEmpty())
        SQL().SetText(text);
}

void TCustomDADataSet::PSSetParams(const TParams &params)
{
    if (params.Count() == 0)
        return;
    TDAParams &own = Params();
    // A list at least as long replaces the dataset's own. A shorter one is matched by name, then
    // by position, and its index stays in range because it has fewer items.
    if (params.Count() >= own.Count()) {
        own.Assign(params);
        return;
    }
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam *target = own.FindParam(params[i]->Name);
        if (!target)
            target = own.Items(i);
        target->Assign(*params[i]);
    }
}

int TCustomDADataSet::PSExecuteStatement(const QString &sql, const TParams &params,
                                         std::unique_ptr<TCustomDADataSet> *resultSet)
{
    const QString text = NumberMarkers(sql);
    if (resultSet) {
        // A statement with a result gets a dataset of its own, which the caller then owns, so its
        // rows do not depend on the updater's shared command.
        std::unique_ptr<TCustomDADataSet> dataSet = CreateUpdateDataSet();
        dataSet->SetConnection(FConnection);
        dataSet->SetTransaction(ResolveUpdateTransaction());
        dataSet->SQL().SetText(text);
        AssignNumberedParams(dataSet->Params(), params);
        dataSet->Debug = Debug;
        dataSet->Execute();
        *resultSet = std::move(dataSet);
        return (*resultSet)->GetRowsAffected();
    }
    CheckDataSetService();
    TCustomDADataSet &command = Updater()->CustomCommand();
    // The statement is the caller's own, traced as any: the updater's own statements on this
    // command stay internal.
    command.FInternal = false;
    // Puts the flag back on every way out, including an exception from Execute.
    TScopeExit internal([&command] { command.FInternal = true; });
    // Parameter scanning is switched on before the text is set, because AssignNumberedParams only
    // fills parameters that already exist.
    command.SetParamCheck(true);
    command.SQL().SetText(text);
    AssignNumberedParams(command.Params(), params);
    command.Debug = Debug;
    command.Execute();
    return command.GetRowsAffected();
}

void TCustomDADataSet::DoAfterOpen()
{
    TMemDataSet::DoAfterOpen();
    // Kept so that PSGetTableName can still answer with this name after the dataset is closed.
    FTableName = PSGetTableName();
}

QString TCustomDADataSet::PSGetTableName() const
{
    TDlRecordSet *recordSet = GetIRecordSet();
    // Without a record set there are no naming rules to ask for, and names are returned as they
    // stand.
    const TSQLInfo *info = recordSet ? &recordSet->GetCommand()->GetSQLInfo() : nullptr;
    auto normalized = [info](const QString &name) {
        return info ? info->NormalizeName(name) : name;
    };
    if (Active() && recordSet) {
        recordSet->InitExtFieldsInfo();
        if (const TDlTableInfo *table = recordSet->GetUpdatingTableInfo())
            return table->TableName();
        return normalized(FUpdatingTable);
    }
    if (!FTableName.isEmpty())
        return FTableName;
    if (!FUpdatingTable.isEmpty())
        return FUpdatingTable;
    // The first name of the FROM clause.
    const QString from = ExtractSqlFrom(SQL().Text()).trimmed();
    // Cuts at the first blank or comma: "Orders o, Items i" gives "Orders". The text is trimmed
    // beforehand, since a leading blank would make the first section empty.
    return normalized(from.section(QRegularExpression(QStringLiteral("[\\s,]")), 0, 0));
}

std::optional<TIndexDef> TCustomDADataSet::PSGetDefaultOrder() const
{
    const QString orderBy = GetOrderBy();
    if (orderBy.trimmed().isEmpty())
        return std::nullopt;
    TIndexDef index;
    QString previous;
    TOrderByParser parser(orderBy);
    QString token;
    for (int code = parser.GetNext(token); code != lcEnd; code = parser.GetNext(token)) {
        // DESC applies to the field just before it, which is already in Fields and is now added to
        // DescFields too. "A DESC, B" gives Fields "A;B" and DescFields "A".
        if (code == lcIdent && token.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
            if (!previous.isEmpty())
                AddName(index.DescFields, previous);
            continue;
        }
        // Any other token ends the hold on the previous field, so a DESC after something that is
        // not a known field marks nothing.
        previous.clear();
        if ((code == lcIdent || code == lcString) && FindField(token)) {
            previous = token;
        } else if (code == lcNumber) {
            bool valid = false;
            const int number = token.toInt(&valid);
            TFieldDefs &defs = const_cast<TCustomDADataSet *>(this)->FieldDefs();
            // Positions in ORDER BY count from 1, so 2 takes the definition at index 1; numbers
            // outside the list are skipped.
            if (valid && number >= 1 && number <= defs.Count())
                previous = defs[number - 1]->Name;
        }
        if (!previous.isEmpty())
            AddName(index.Fields, previous);
    }
    return index;
}

QString TCustomDADataSet::PSGetKeyFields()
{
    QString flagged;
    for (const auto &field : Fields())
        if (field->ProviderFlags & pfInKey)
            AddName(flagged, field->FieldName);
    // Fields flagged as key win over the stored names. KeyFields is used only while
    // FProviderKeyFields, which DiscoverProviderKeyFields can also fill, is empty.
    if (!flagged.isEmpty())
        return flagged;
    if (FProviderKeyFields.isEmpty())
        FProviderKeyFields = FKeyFields;
    return FProviderKeyFields;
}

bool TCustomDADataSet::PSUpdateRecord(TUpdateKind kind, TDataSet *delta)
{
    if (OnUpdateRecord) {
        int action = uaFail;
        OnUpdateRecord(*this, kind, action);
        // Only uaApplied ends the update here; after any other action the updater performs it.
        if (action == uaApplied)
            return true;
    }
    if (!delta)
        return false;
    CheckDataSetService();
    return Updater()->PerformProviderUpdate(kind, *delta);
}

void TCustomDADataSet::DiscoverProviderKeyFields(TDataSet &delta)
{
    TDlRecordSet *recordSet = GetIRecordSet();
    // The quick open is needed only when a closed dataset's record set has no field descriptions
    // yet; otherwise the existing ones are used.
    const bool quickOpen = !Active() && FConnection && recordSet && recordSet->Fields().Count() == 0;
    TQuickOpenState state;
    if (quickOpen)
        QuickOpen(state, false);
    // Runs on the early return below as well, so a quick open is always undone.
    TScopeExit restore([&] {
        if (quickOpen)
            RestoreQuickOpen(state, true);
    });
    // Asked for again after the quick open, so the pointer taken before it is not relied on.
    if (!(recordSet = GetIRecordSet()))
        return;
    // Key fields that the delta lacks are passed over: they get no flag and do not enter the
    // stored list.
    for (TFieldDesc *key : recordSet->GetKeyFields())
        if (TField *field = delta.FindField(key->Name)) {
            field->ProviderFlags |= pfInKey;
            AddName(FProviderKeyFields, key->Name);
        }
}

} // namespace tolvane
