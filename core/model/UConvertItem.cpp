/*
 * Readies one item for its run. Wire stores pointers to the session's options; Prepare, which
 * needs them, takes the reader and then the writer, narrows the reader to the chosen rows and
 * feeds the writer the structure and sample it asks for. In a set of sources with one destination,
 * the writer taken by an earlier item is kept for the later ones. CheckColumnCount compares the
 * reader and writer, so it belongs after Prepare.
 */
#include "core/model/UConvertItem.h"

#include "core/base/ULog.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/USourceOptions.h"
#include "core/read/UDataReader.h"
#include "core/write/UDataWriter.h"
#include "platform/UException.h"

namespace tolvane {

namespace {

void Step(const char *text)
{
    TLog::GetGlobalLogger().Debug(QLatin1String(text));
}

} // namespace

TConvertItem::TConvertItem() = default;

TConvertItem::~TConvertItem() = default;

void TConvertItem::Wire(TSourceOptions &source, TDestOptions &dest,
                        TConvertRowsSelectOptions &rowsSelect, TConvertMiscOptions &misc,
                        bool multiItem)
{
    FSourceOptions = &source;
    FDestOptions = &dest;
    FRowsSelectOptions = &rowsSelect;
    FMiscOptions = &misc;
    FMultiItem = multiItem;
}

bool TConvertItem::IsLaterItemOfSet(bool destinationOpen) const
{
    return FDestOptions->MultiItem && !FDestOptions->FirstItem && destinationOpen;
}

bool TConvertItem::IsEarlierItemOfSet() const
{
    // False outside a set and for the set's last item.
    return FDestOptions->MultiItem && !FDestOptions->LastItem;
}

void TConvertItem::Prepare(bool destinationOpen)
{
    Q_ASSERT(IsWired());
    Step("SourceOptions.PrepareConvert");
    TLog::GetLogger(QStringLiteral("cmdline")).Info(QStringLiteral("SourceOptions.PrepareConvert"));
    FSourceOptions->PrepareConvert();
    Step("SourceOptions.DataReader");
    // Replaces the pointer left by the previous item, which may still refer to that item's row
    // window.
    FDataReader = FSourceOptions->GetDataReader();
    if (!IsLaterItemOfSet(destinationOpen)) {
        Step("DestOptions.PrepareConvert");
        // Cleared first, so that HasDataWriter answers false if preparing the destination raises,
        // instead of reporting the previous writer.
        FDataWriter = nullptr;
        FDestOptions->PrepareConvert();
        Step("DestOptions.DataWriter");
        FDataWriter = FDestOptions->DataWriter();
    }
    // A later item of a set skipped the block above and relies on the writer kept from an earlier
    // Prepare.
    Q_ASSERT(FDataWriter);
    Step("ConfigDataReaderWithConvertRowsSelectOptions");
    ConfigDataReaderWithConvertRowsSelectOptions();
    if (FDataWriter->NeedsInitBySourceTableStruct()) {
        Step("FDataWriter.InitBySourceTableStruct");
        FDataWriter->InitBySourceTableStruct(FSourceOptions->TableStruct());
    }
    // Every item whose writer resolves "auto detect" date formats from the sample gets it, a
    // single file as well as each file of a set: otherwise its date columns stay undetected.
    // The writer's items are the selected columns, so the sample comes in their order.
    if (FDataWriter->NeedsReadSourceSample()) {
        Step("FDataWriter.ReadSourceSample");
        FDataWriter->ReadSourceSample(FSourceOptions->SelectedSampleRows());
    }
    LogDescriptions();
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions()
{
    // A window from the previous item is dropped even when this item takes all rows; FDataReader
    // already points to the new source's reader by now.
    FRowWindow.reset();
    if (!FRowsSelectOptions->TakesPart())
        return;
    const int rowCount = FDataReader->GetRowCount();
    const int skipRows = FRowsSelectOptions->SkipRows;
    if (skipRows < 0)
        throw Exception(QStringLiteral("Error: Skip rows (%1) can not be negative").arg(skipRows));
    // At least one row must remain: of 10 rows, skipping 9 passes (10 < 10 is false) and skipping
    // 10 raises (10 < 11). A row count of 0 or less is not checked.
    if (rowCount > 0 && rowCount < skipRows + 1)
        throw Exception(QStringLiteral("Error: Skip rows (%1) >= Total rows (%2)")
                            .arg(skipRows)
                            .arg(rowCount));
    // The last argument is the first row to take, counted from 1: skipping 3 rows gives 4.
    FRowWindow = std::make_unique<TPartRowDataReader>(FDataReader, FRowsSelectOptions->LoadRows,
                                                      qint64(skipRows) + 1);
    // From here on the column check, the log and the run all see the window, which FRowWindow
    // keeps alive until the next Prepare.
    FDataReader = FRowWindow.get();
}

void TConvertItem::CheckColumnCount()
{
    const int readCount = FDataReader->GetFieldCount();
    const int writeCount = FDataWriter->GetFieldCount();
    // Spare writer columns are accepted: 5 read and 8 written passes, 8 read and 5 written raises.
    if (writeCount < readCount)
        throw Exception(QStringLiteral("ReadColumnCount: %1 > WriteColumnCount: %2, "
                                       "SourceOptions.SelectedColumnCount: %3, "
                                       "SourceOptions.OriginColumnCount: %4. ")
                            .arg(readCount)
                            .arg(writeCount)
                            .arg(FSourceOptions->SelectedColumnCount())
                            .arg(FSourceOptions->OriginColumnCount()));
}

void TConvertItem::LogDescriptions()
{
    TLogger &log = TLog::GetGlobalLogger();
    log.Debug(FSourceOptions->GetDescription());
    log.Debug(FDestOptions->GetDescription());
    log.Debug(FDataReader->GetDescription());
    log.Debug(FDataWriter->GetDescriptionText());
}

} // namespace tolvane
