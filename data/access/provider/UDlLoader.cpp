/*
 * Loads rows into a table from values put one cell at a time, and answers the property calls of
 * loaders and alerters. The simple loader is set up once with its command; Prepare then builds a
 * parameterised INSERT from the column list, and PutColumnData fills the parameters of the current
 * row. Moving on to the next row executes the pending one, so the last row needs Flush before
 * Finish. FLastRow is the zero-based row being filled and FLoadedRows the number sent: a row is
 * pending while FLastRow >= FLoadedRows.
 */
#include "data/access/provider/UDlLoader.h"

#include "data/access/provider/UDlAccess.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "platform/UScopeGuard.h"

namespace tolvane {

// Ignores case; the first of several matching names wins, and -1 means none.
int TDlLoaderColumns::FindColumn(const QString &name) const
{
    const QString upper = name.toUpper();
    for (qsizetype i = 0; i < Count(); ++i)
        if (Items(i)->Name.toUpper() == upper)
            return int(i);
    return -1;
}

// --- TDlLoader -----------------------------------------------------------------------------

void TDlLoader::FillColumn(TDlLoaderColumn &column, const TFieldDesc &field)
{
    column.ActualFieldNo = field.ActualFieldNo;
    column.Name = field.Name;
    column.DataType = field.GetDataType();
    column.SubDataType = field.SubDataType();
    const quint16 type = column.DataType;
    // The ranges rely on the numeric order of the type codes. For these types the field's length
    // is a precision: length 10 and scale 2 give Precision 10, Scale 2, and Size is left alone.
    if ((type >= dtInt8 && type <= dtFloat) || (type >= dtCurrency && type <= dtFMTBCD)) {
        column.Precision = field.Length;
        column.Scale = field.Scale;
    } else {
        column.Size = field.Length;
        column.DataSize = field.Size;
    }
}

bool TDlLoader::SetProp(int prop, const Variant &value)
{
    switch (prop) {
    case prQuoteNames: FQuoteNames = value.AsBoolean(); return true;
    case prUseBlankValues: FUseBlankValues = value.AsBoolean(); return true;
    default: throw EAssertionFailed(QString::number(prop));
    }
}

bool TDlLoader::GetProp(int prop, Variant &value)
{
    switch (prop) {
    case prQuoteNames: value = Variant(FQuoteNames); return true;
    case prUseBlankValues: value = Variant(FUseBlankValues); return true;
    default: throw EAssertionFailed(QString::number(prop));
    }
}

void TDlLoader::CheckTableName() const
{
    if (TableName.trimmed().isEmpty())
        throw Exception(QStringLiteral("TableName must be defined"));
}

void TDlLoader::Prepare()
{
    FObjectValuesHeld = false;
    CheckTableName();
    Reset();
    DoPrepare();
}

void TDlLoader::Reset()
{
    FLastRow = -1;
    FLoadedRows = 0;
}

// Steps back only over a pending row, so its number can be put again: with FLastRow 1 and
// FLoadedRows 1, FLastRow becomes 0 and row 2 is next once more.
void TDlLoader::DiscardRow()
{
    if (FLastRow >= FLoadedRows)
        --FLastRow;
}

void TDlLoader::PutColumnData(int column, int row, const Variant &value)
{
    if (column < 0 || column >= FColumns.Count())
        throw Exception(QStringLiteral("Invalid column number"));
    // Rows count from 1, and only the current or the next one is accepted: after row 3 FLastRow is
    // 2, so 3 and 4 pass. The test for zero matters at the start, where FLastRow + 1 is 0.
    if (row <= 0 || (row != FLastRow + 1 && row != FLastRow + 2))
        throw Exception(QStringLiteral("Invalid row number"));
    if (!IsPutColumnDataAllowed())
        throw Exception(
            QStringLiteral("The PutColumnData method must be called from the OnPutData event only"));
    FLastRow = row - 1;
    DoPutColumnData(column, row, value);
}

void TDlLoader::CreateColumnsFromTable()
{
    CheckTableName();
    // Cleared before the connection check and the query, so a failure there leaves no old columns.
    FColumns.Clear();
    if (!FConnection)
        throw Exception(QStringLiteral("Connection is not defined"));
    auto recordSet = FConnection->GetRecordSetClass()();
    recordSet->SetConnection(FConnection);
    recordSet->SetTransaction(FTransaction);
    recordSet->SetProp(prFetchAll, Variant(true));
    // The condition is never true: the query yields field descriptions without rows.
    recordSet->SetSQL(QStringLiteral("SELECT * FROM ") + TableName + QStringLiteral(" WHERE 1=0"));
    recordSet->Open();
    // Closes the record set on an exception too, and before the record set itself is destroyed.
    const TScopeExit close([&] { recordSet->Close(); });
    for (const auto &field : recordSet->Fields()) {
        if (field->ReadOnly && SkipReadOnlyFields)
            continue;
        auto column = CreateColumn();
        FillColumn(*column, *field);
        FColumns.Add(std::move(column));
    }
}

// Takes a reference on a shared object so that it lives until the row is executed; LoadRow gives
// it back through ReleaseValue. Other values need no hold.
void TDlLoader::HoldValue(const Variant &value)
{
    if (TSharedObject *object = value.IsByRef() ? TSharedObject::FromVariant(value) : nullptr) {
        object->AddRef();
        FObjectValuesHeld = true;
    }
}

void TDlLoader::ReleaseValue(const Variant &value)
{
    if (TSharedObject *object = value.IsByRef() ? TSharedObject::FromVariant(value) : nullptr)
        object->Release();
}

// --- TDlSimpleLoader -----------------------------------------------------------------------

void TDlSimpleLoader::Setup()
{
    FCommand = CreateCommand();
    FCommand->SetProp(prDisableParamScan, Variant(true));
}

void TDlSimpleLoader::DoPrepare()
{
    FCommand->Unprepare();
    FCommand->SetConnection(FConnection);
    const TSQLInfo &info = FCommand->GetSQLInfo();
    QString text;
    text.reserve(1024);
    text += QStringLiteral("INSERT INTO ") + info.NormalizeName(TableName) + u'(';
    for (qsizetype i = 0; i < FColumns.Count(); ++i) {
        if (i > 0)
            text += u',';
        // Folded like a name written in a statement; QuoteNames keeps each as written, quoted.
        text += info.NormalizeName(FColumns.Items(i)->Name, FQuoteNames);
    }
    text += QStringLiteral(") VALUES (");
    for (qsizetype i = 0; i < FColumns.Count(); ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    text += u')';
    TParamDescs &params = FCommand->Params();
    // Parameter i belongs to column i, the order of the placeholders. Counting from the present
    // size adds only missing parameters.
    for (qsizetype i = params.Count(); i < FColumns.Count(); ++i) {
        TParamDesc *param = FCommand->AddParam();
        param->SetDataType(FColumns.Items(i)->DataType);
        param->SetSize(FColumns.Items(i)->Size);
        param->SetParamType(pdInput);
    }
    FCommand->SetSQL(text);
    FCommand->Prepare();
}

bool TDlSimpleLoader::IsPutColumnDataAllowed() const
{
    return FCommand->GetPrepared();
}

void TDlSimpleLoader::PutColumnData(int column, int row, const Variant &value)
{
    // Only a valid next row sends the pending one: a wrong row number must not send it early
    // and then an empty row.
    if (FLastRow != -1 && row == FLastRow + 2 && FLastRow >= FLoadedRows)
        LoadRow();
    TDlLoader::PutColumnData(column, row, value);
}

void TDlSimpleLoader::DoPutColumnData(int column, int, const Variant &value)
{
    FCommand->Params().Items(column)->SetValue(value);
    HoldValue(value);
}

void TDlSimpleLoader::LoadRow()
{
    FCommand->Execute();
    // Moves on only after Execute returns: a row whose insert throws stays pending, for Flush to
    // retry or DiscardRow to drop.
    FLoadedRows = FLastRow + 1;
    TParamDescs &params = FCommand->Params();
    if (FObjectValuesHeld)
        for (int i = 0; i < params.Count(); ++i)
            ReleaseValue(params.Items(i)->GetValue());
    FObjectValuesHeld = false;
    // Nulls the parameters so that a column left out of the next row does not repeat this row's
    // value.
    if (FUseBlankValues)
        for (int i = 0; i < params.Count(); ++i)
            params.Items(i)->SetNull(true);
}

void TDlSimpleLoader::Flush()
{
    if (FLastRow >= FLoadedRows)
        LoadRow();
}

void TDlSimpleLoader::Reset()
{
    TDlLoader::Reset();
    FCommand->Params().Clear();
}

// Does not send a pending row; Reset forgets it.
void TDlSimpleLoader::Finish()
{
    FCommand->Unprepare();
    Reset();
}

// --- TDlAlerter ----------------------------------------------------------------------------

bool TDlAlerter::SetProp(int prop, const Variant &)
{
    // Accepted without being stored; GetProp throws for this code as for the others.
    if (prop == prAutoCommit)
        return true;
    throw EAssertionFailed(QString::number(prop));
}

bool TDlAlerter::GetProp(int prop, Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

} // namespace tolvane
