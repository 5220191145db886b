#pragma once
#include "core/write/UBadFileCreator.h"
#include "core/run/UIterativeConverter.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tolvane {

class TConvertItem;
class TDataReader;
class TDataWriter;

// Moves the rows of a session's item from its reader to its writer, column by column. Rows
// whose values cannot be set or written go to the bad file; a destination that goes away ends
// the item at once. A bad file that cannot be written is reported as the item's error, with
// its name and the reason. The writer, once started, is
// always finished: at the item's end, or in the cleanup of an item that failed, so that the
// rows written so far are committed. The items of a set share one writer, finished after the
// last; TakeWaitingRows tells what became of the rows the earlier ones left in it.
class TGridDataConverter : public TIterativeConverter
{
public:
    // How many failed writes of an item log their details.
    static constexpr int LoggedWriteErrors = 20;

    TGridDataConverter();
    ~TGridDataConverter() override;

    // Not owned: the session's item.
    void SetConvertItem(TConvertItem *item) { FItem = item; }
    // Finishes a writer that an item left open (a set of sources whose run stopped or failed
    // before its last item); nothing when none is open. Raises when finishing fails.
    void FinishWriter();
    // Started and not yet finished: the rows of the item that just ended wait in it for a
    // later commit (earlier items of a set).
    bool WriterOpen() const { return FWriterOpen; }

    // What became of the rows that earlier items of a set had left waiting in the open writer.
    struct TWaitingRows
    {
        enum TFate { Waiting, Committed, Lost };
        TFate Fate = Waiting;
        // Of the lost rows, those the destination told of (a failed commit tells none).
        std::int64_t LostRows = 0;
    };
    // What the Execute or FinishWriter since the last call found; Waiting when it found nothing.
    TWaitingRows TakeWaitingRows();

    // Lines about the source for the item's log, such as columns no record has.
    std::function<void(const QString &text)> OnWarning;

protected:
    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Finalize() override;
    void AbandonConvert() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    bool ConvertsAllRows() override;
    void CalcTotalRows() override;
    int GetRecordIndex() override;

private:
    void OpenReader();
    void StartWriter();
    void PositionReader();
    void NoteRowsLost(std::int64_t lostRows);
    void SettleWaitingRows(TWaitingRows::TFate fate, std::int64_t lostRows = 0);
    void ReportBadFile();
    void HandleReadError(const QString &message);
    void HandleSetValueError(int column, const QString &value, const QString &message);
    void HandleWriteError(const QString &message);
    QString RowValuesText();

    TConvertItem *FItem = nullptr;
    // The shared writer's count of unmatched rows when the item started.
    std::int64_t FUnmatchedBeforeItem = 0;
    TDataReader *FReader = nullptr;
    TDataWriter *FWriter = nullptr;
    TBadFileCreator FBadFileCreator;
    int FFieldCount = 0;
    bool FReaderOpen = false;
    // Started by BeforeWork and not yet finished by AfterWork; kept across the items of a set.
    bool FWriterOpen = false;
    // The open writer lost its rows since its last commit (its connection went away, its
    // transaction was rolled back, a commit failed): the losses its later rows meet repeat the
    // rows of the first.
    bool FWriterLost = false;
    TWaitingRows FWaitingRows;
    bool FStatusStarted = false;
    // Between the item's start and its end: its rows are its own, not yet waiting ones.
    bool FItemConverting = false;
};

} // namespace tolvane
