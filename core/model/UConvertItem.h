#pragma once
#include <QString>

#include <memory>

namespace tolvane {

class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TPartRowDataReader;
class TSourceOptions;

// The one runnable item of a session: the options of the item about to run, wired afresh by
// the session before each item, and the reader and writer the run takes from them. The options
// belong to the session; the reader and writer to the options, except the row window, which
// the item keeps.
class TConvertItem
{
public:
    TConvertItem();
    ~TConvertItem();
    TConvertItem(const TConvertItem &) = delete;
    TConvertItem &operator=(const TConvertItem &) = delete;

    void Wire(TSourceOptions &source, TDestOptions &dest, TConvertRowsSelectOptions &rowsSelect,
              TConvertMiscOptions &misc, bool multiItem);

    // Prepares the source and (unless this is a later item of a set) the destination, takes
    // their reader and writer, narrows the reader to the rows asked for and hands the writer
    // the source's structure and sample. destinationOpen: an earlier item of the run has
    // started the destination's writer, and it is still open.
    void Prepare(bool destinationOpen);
    // Raises when the writer has fewer columns than the reader: a row would lose values.
    void CheckColumnCount();

    bool IsWired() const { return FSourceOptions != nullptr; }
    TSourceOptions &SourceOptions() const { return *FSourceOptions; }
    TDestOptions &DestOptions() const { return *FDestOptions; }
    TConvertMiscOptions &MiscOptions() const { return *FMiscOptions; }
    bool MultiItem() const { return FMultiItem; }
    // Valid after Prepare.
    TDataReader &DataReader() const { return *FDataReader; }
    TDataWriter &DataWriter() const { return *FDataWriter; }
    bool HasDataWriter() const { return FDataWriter != nullptr; }

    // A later item of a set of sources into one destination: the destination was prepared by
    // an earlier item and stays open for the next. A later item whose earlier ones all failed
    // before they reached the destination (destinationOpen false) starts it as the first does.
    bool IsLaterItemOfSet(bool destinationOpen) const;
    bool IsEarlierItemOfSet() const;

private:
    void ConfigDataReaderWithConvertRowsSelectOptions();
    void LogDescriptions();

    TSourceOptions *FSourceOptions = nullptr;
    TDestOptions *FDestOptions = nullptr;
    TConvertRowsSelectOptions *FRowsSelectOptions = nullptr;
    TConvertMiscOptions *FMiscOptions = nullptr;
    bool FMultiItem = false;
    TDataReader *FDataReader = nullptr;
    TDataWriter *FDataWriter = nullptr;
    std::unique_ptr<TPartRowDataReader> FRowWindow;
};

} // namespace tolvane
