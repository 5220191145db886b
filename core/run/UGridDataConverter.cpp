#include "core/run/UGridDataConverter.h"

#include "core/base/ULog.h"
#include "core/model/UConvertItem.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/read/UDataReader.h"
#include "core/write/UDataWriter.h"
#include "platform/UException.h"
#include "platform/UFormatSettings.h"

#include <algorithm>
#include <utility>

namespace tolvane {

namespace {

void Step(const QString &text)
{
    TLog::GetGlobalLogger().Debug(text);
}

// The error of one row may quote the row's values, which can be megabytes long: its report and
// log lines show them cut (the bad file keeps the whole row).
QString RowErrorMessage(const std::exception &error)
{
    return CutShown(ErrorMessage(error));
}

} // namespace

TGridDataConverter::TGridDataConverter()
{
    // The rows rejected from then on are lost: the item's report says so at once.
    FBadFileCreator.OnFailure = [this](const QString &text) { ReportError(text); };
}

TGridDataConverter::~TGridDataConverter() = default;

void TGridDataConverter::Init()
{
    Q_ASSERT(FItem);
    FStatusStarted = false;
    FItemConverting = false;
    Step(QStringLiteral("TGridDataConverter.Init ConvertItem.Prepare"));
    FItem->Prepare(FWriterOpen);
    Step(QStringLiteral("TGridDataConverter.Init DataReader"));
    FReader = &FItem->DataReader();
    Step(QStringLiteral("TGridDataConverter.Init DataWriter"));
    FWriter = &FItem->DataWriter();
    Step(QStringLiteral("TGridDataConverter.Init BadFileCreator"));
    SetErrorsToAllow(FItem->MiscOptions().ErrorsToAllow);
    FStatus.SourceDescription = FReader->GetSourceDescription();
    FStatus.DestDescription = FWriter->GetDescription();
    Step(QStringLiteral("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1"));
    OpenReader();
    Step(QStringLiteral("TGridDataConverter.Init BadFileCreator.StartCreate"));
    FBadFileCreator.StartCreate();
    FFieldCount = FReader->GetFieldCount();
}

void TGridDataConverter::OpenReader()
{
    Step(QStringLiteral("TGridDataConverter.Init DataReader.Open"));
    FReaderOpen = true;
    FReader->Open();
    for (const QString &warning : FReader->TakeWarnings())
        if (OnWarning)
            OnWarning(warning);
    Step(QStringLiteral("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen"));
    FBadFileCreator.Bind(*FReader);
    FItem->CheckColumnCount();
}

void TGridDataConverter::StartConvert()
{
    TIterativeConverter::StartConvert();
    FStatusStarted = true;
    FItemConverting = true;
    try {
        StartWriter();
        // The items of a set share one writer, which counts for all of them.
        FUnmatchedBeforeItem = FWriter->UnmatchedRows();
        PositionReader();
        Step(QStringLiteral("TGridDataConverter.StartConvert Done"));
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        ReportError(message);
        throw Exception(message);
    }
}

void TGridDataConverter::StartWriter()
{
    // The first item of a set prepares the destination for all of them; when it could not, the
    // next item prepares it (and fails as the first did when it cannot either).
    if (FItem->IsLaterItemOfSet(FWriterOpen))
        return;
    Step(QStringLiteral("TGridDataConverter.StartConvert DataWriter.BeforeWork"));
    FWriter->BeforeWork();
    FWriterOpen = true;
    FWriterLost = false;
}

void TGridDataConverter::PositionReader()
{
    Step(QStringLiteral("TGridDataConverter.StartConvert DataReader.GotoIndex"));
    if (!FReader->HasUnknownRowCount() && FReader->GetRowCount() > 0)
        FReader->GotoIndex(1);
}

void TGridDataConverter::EndConvert()
{
    // A failing final commit fails the item: the error goes on to the item loop.
    if (!FItem->IsEarlierItemOfSet()) {
        Step(QStringLiteral("TGridDataConverter.EndConvert DataWriter.AfterWork"));
        FinishWriter();
    }
    Step(QStringLiteral("TGridDataConverter.EndConvert Done"));
    FItemConverting = false;
    ReportBadFile();
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::AbandonConvert()
{
    // Whatever ended the item, what was written is committed, unless a later item of the set
    // still writes into the same destination.
    if (FWriterOpen && FItem && !FItem->IsEarlierItemOfSet()) {
        try {
            FinishWriter();
        } catch (const std::exception &error) {
            ReportError(ErrorMessage(error));
        }
    }
    FItemConverting = false;
    if (!FStatusStarted)
        return;
    ReportBadFile();
    FStatus.Finish();
}

void TGridDataConverter::FinishWriter()
{
    if (!FWriterOpen)
        return;
    FWriterOpen = false;
    try {
        FWriter->AfterWork();
    } catch (const EConnectionLost &error) {
        NoteRowsLost(error.LostRows());
        throw;
    } catch (...) {
        SettleWaitingRows(TWaitingRows::Lost);
        throw;
    }
    SettleWaitingRows(TWaitingRows::Committed);
}

TGridDataConverter::TWaitingRows TGridDataConverter::TakeWaitingRows()
{
    return std::exchange(FWaitingRows, TWaitingRows());
}

// The first news decides: a writer that lost its connection commits nothing at its end, and the
// waiting rows were settled by the loss.
void TGridDataConverter::SettleWaitingRows(TWaitingRows::TFate fate, std::int64_t lostRows)
{
    if (FWaitingRows.Fate == TWaitingRows::Waiting)
        FWaitingRows = TWaitingRows{fate, lostRows};
}

void TGridDataConverter::NoteRowsLost(std::int64_t lostRows)
{
    // The destination lost the rows written since its last commit. Those beyond this item's own
    // were the waiting rows of earlier items of the set; when there are none, that commit came
    // after them. The losses that later rows of the same writer meet repeat the first's rows.
    // Once the item has ended (a set's writer finished after the run stopped), its rows are
    // among the waiting ones.
    const std::int64_t ownRows = FItemConverting ? FStatus.ProcessedRows : 0;
    if (!FWriterLost) {
        FWriterLost = true;
        const std::int64_t earlierRows = lostRows - ownRows;
        if (earlierRows > 0)
            SettleWaitingRows(TWaitingRows::Lost, earlierRows);
        else
            SettleWaitingRows(TWaitingRows::Committed);
    }
    // Not counted as imported.
    if (FItemConverting)
        FStatus.ProcessedRows = std::max<std::int64_t>(0, FStatus.ProcessedRows - lostRows);
}

void TGridDataConverter::ReportBadFile()
{
    if (FBadFileCreator.HasRows())
        ReportError(QStringLiteral("Please see the Bad File: ") + FBadFileCreator.BadFileName()
                    + u'.');
}

void TGridDataConverter::Finalize()
{
    FBadFileCreator.Finish();
    if (FReaderOpen) {
        FReaderOpen = false;
        FReader->Close();
    }
}

bool TGridDataConverter::HasNext()
{
    return FReader->HasNext();
}

void TGridDataConverter::Next()
{
    FReader->Next();
}

bool TGridDataConverter::ConvertsAllRows()
{
    return FReader->HasUnknownRowCount();
}

void TGridDataConverter::CalcTotalRows()
{
    FStatus.TotalRows = FReader->GetRowCount();
    Step(QStringLiteral("CalcTotalRows: ") + QString::number(FStatus.TotalRows));
}

int TGridDataConverter::GetRecordIndex()
{
    return FReader ? FReader->GetRowIndex() : 0;
}

void TGridDataConverter::ConvertOneRecord()
{
    FWriter->BeginRecord();
    for (int i = 0; i < FFieldCount; ++i) {
        QString value;
        try {
            value = FReader->FilteredValue(i);
        } catch (const std::exception &error) {
            Step(QStringLiteral("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(%1)")
                     .arg(i));
            HandleReadError(RowErrorMessage(error));
            return;
        }
        try {
            FWriter->SetValue(i, value);
        } catch (const std::exception &error) {
            Step(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(%1)")
                     .arg(i));
            HandleSetValueError(i, value, RowErrorMessage(error));
            return;
        }
    }
    try {
        FWriter->Write();
        FStatus.UnmatchedRows = FWriter->UnmatchedRows() - FUnmatchedBeforeItem;
    } catch (const EConnectionLost &error) {
        // Not a rejected row: every row left would fail the same way. The item ends here.
        NoteRowsLost(error.LostRows());
        throw;
    } catch (const std::exception &error) {
        const QString message = RowErrorMessage(error);
        if (FStatus.ErrorCount < LoggedWriteErrors)
            Step(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.Write ")
                 + FReader->GetPositionText() + QStringLiteral(": ") + message);
        else if (FStatus.ErrorCount == LoggedWriteErrors)
            Step(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"));
        HandleWriteError(message);
    }
}

void TGridDataConverter::HandleReadError(const QString &message)
{
    ++FStatus.ErrorCount;
    ReportRowError(QStringLiteral("Read Data Error, at: ") + FReader->GetPositionText(), message);
}

void TGridDataConverter::HandleSetValueError(int column, const QString &value,
                                             const QString &message)
{
    ++FStatus.ErrorCount;
    const QString text = QStringLiteral("Set Value Error, at ") + FReader->GetPositionText()
                         + QStringLiteral(", Col: ") + QString::number(column) + QStringLiteral(" [")
                         + FReader->GetFieldName(column) + QStringLiteral("], Value: ") + ShowLineBreaks(value);
    FBadFileCreator.WriteRow();
    ReportRowError(text, message);
}

void TGridDataConverter::HandleWriteError(const QString &message)
{
    ++FStatus.ErrorCount;
    const QString text = QStringLiteral("Write Data Error, at: ") + FReader->GetPositionText()
                         + QStringLiteral("\r\n") + RowValuesText();
    if (FWriter->IsBatchMode())
        FBadFileCreator.WriteText(FWriter->GetBatchSql());
    else
        FBadFileCreator.WriteRow();
    ReportRowError(text, message);
}

QString TGridDataConverter::RowValuesText()
{
    QString text;
    for (int i = 0; i < FFieldCount; ++i) {
        const QString value = FReader->GetValue(i).trimmed();
        text += QStringLiteral("Col: ") + QString::number(i) + QStringLiteral("  Value: ") + ShowLineBreaks(value)
                + QStringLiteral("  Length: ") + QString::number(value.size())
                + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace tolvane
