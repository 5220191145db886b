#pragma once
#include "core/model/UDataConvertModel.h"
#include "core/read/UDataReader.h"
#include "core/read/UTableStruct.h"
#include "core/write/UDataWriter.h"
#include "platform/UFileIO.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace tolvane {

// The settings of where a session's rows come from: which of the source's columns are taken
// and in which order, the first rows of the source kept as a sample (previews, date-format and
// column-type detection), the source's table structure and the reader the run reads from.
//
// Built by Create: the constructor's set-up makes the table structure and the reader through
// the overridable CreateTableStruct and CreateDataReader, so a subclass's overrides must apply.
// Concrete subclasses keep their constructors protected and befriend TSourceOptions.
class TSourceOptions : public TDataConvertModel, public ISourceColumns
{
public:
    // The number of first rows kept as the sample.
    static constexpr int SampleRowCount = 10;

    template <class T, class... TArgs> static std::unique_ptr<T> Create(TArgs &&...args)
    {
        std::unique_ptr<T> options(new T(std::forward<TArgs>(args)...));
        options->AfterConstruction();
        return options;
    }
    ~TSourceOptions() override;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    // Equal when both take the same columns (TakenColumnNames), however the selection is
    // written: the map flag counts only where it drops the selection.
    bool SameAs(const TDataConvertModel &other) const override;
    // Reads the source's column names and its first rows into the sample. A sample read from
    // the same source with the same settings (SampleKey) is kept instead of read again. A
    // session that reads no sources (its context) reads nothing.
    void Refresh() override;
    // What runs the reading of the sample (for an XML file a parse of the whole document
    // first), given the source's name; none reads it in place. The window sets one while a
    // session opens, which reads beside its event loop where the user can cancel (raising
    // EAbort, and the sample stays empty).
    using TSampleReadRunner =
        std::function<void(const QString &sourceName, const std::function<void()> &read)>;
    void SetSampleReadRunner(TSampleReadRunner runner) { FSampleReadRunner = std::move(runner); }
    QString GetDescription() const override;
    // Called when a run of this one source starts: fetches the source when it is not a local
    // file yet. Nothing to do in the base.
    virtual void FetchSource();

    virtual std::unique_ptr<TTableStruct> CreateTableStruct();
    // The reader the run reads: the source's own reader when every column is taken in reader
    // order, else a column-subset reader over it (which these options keep).
    virtual TDataReader *GetDataReader();
    virtual std::unique_ptr<TDataReader> CreateDataReader() = 0;
    virtual void ConfigDataReader() = 0;
    virtual void ConfigSampleReader();
    virtual void ApplyColumnsToTableStruct();
    // The origin name of each selected index, in selection order.
    QStringList GetSelectedColumnNames() const override;
    // Forgets the selected indexes (not the names) when one lies beyond the source's columns.
    virtual void CheckSelectedColumns();
    virtual bool MatchColumnsByName() const;
    virtual void BeforePrepareConvert();
    // The position of the name among the source's columns, without regard to case; -1 when
    // absent.
    virtual int IndexOfColumn(const QString &name) const;
    // Prepares the table structure for the create-table dialog.
    virtual void InitTableStruct();
    // The source's location for the log and the run: its URL or its file.
    virtual QString GetSourceName() const = 0;
    // The name that keys the source's row in the run's result grid.
    virtual QString GetShortName() const = 0;
    virtual void SetSourceName(const QString &name) = 0;
    virtual void SetParam(const QString &name, const QString &value) = 0;
    virtual QString GetParam(const QString &name) const = 0;

    // Run before every conversion: refreshes the sample, selects every column when none is
    // selected, and configures the reader.
    void PrepareConvert();
    bool AllColumnsSelected() const;
    // Rebuilds the selected indexes from the selected names, each name's place in the source.
    // A name the source lacks (a file without an optional element, a file that changed or went)
    // gets -1: a run reads that column empty (the XML reader says so in the item's log), and the
    // field map shows it unselected so that the session can still be opened and mapped again.
    void UpdateSelectedIndexes();
    void SelectAll();
    // name=field type lines of the table structure.
    QStringList GetSourceFieldTypes() const;
    void ClearSelectionIfUnmapped();
    bool IsColumnSelected(int index) const;
    // The position of the column index among the selected ones; -1 when not selected.
    int IndexOfSelectedColumn(int index) const;
    // The destination item of a source column: its position among the selected ones, or the
    // column itself while none is selected (a run then takes every column in order); -1 when
    // not selected.
    int ItemOfColumn(int index) const;
    void ClearSelectedColumns();
    void AddSelectedColumn(int index, const QString &name);
    int SelectedColumnCount() const { return int(FSelectedIndexes.size()); }
    int OriginColumnCount() const { return int(FOriginColumnNames.size()); }

    // "SetType1To1" alone; a source set of several items sets "SetTypeNTo1" or "SetTypeNToN".
    const QString &SetType() const { return FSetType; }
    void SetSetType(const QString &value) { FSetType = value; }
    const QString &SourceBaseName() const { return FSourceBaseName; }
    // The table name the create-table dialog proposes for this source.
    const QString &ProposedDestName() const { return FProposedDestName; }
    void SetProposedDestName(const QString &value) { FProposedDestName = value; }
    bool MapColumns() const { return FMapColumns; }
    void SetMapColumns(bool value) { FMapColumns = value; }
    // 0-based column indexes as decimal texts, parallel to SelectedColumnNames.
    const QStringList &SelectedIndexes() const { return FSelectedIndexes; }
    const QStringList &SelectedColumnNames() const { return FSelectedColumnNames; }
    const QStringList &OriginColumnNames() const { return FOriginColumnNames; }
    const TSampleRows &SampleRows() const { return FSampleRows; }
    // The sample as the run's reader gives it: the selected columns in the map's order.
    TSampleRows SelectedSampleRows() const;
    // The source's own reader, whatever the selection.
    TDataReader &DataReader() const { return *FDataReader; }
    TTableStruct &TableStruct() const { return *FTableStruct; }

protected:
    TSourceOptions();
    // The set-up Create runs once the object is complete.
    void AfterConstruction();
    // No column names, no sample, an empty table structure.
    void ClearSample();
    // What a sample read now would be read from and with which settings; a sample held for an
    // equal key is still valid. Empty (the base) when the source cannot tell: every Refresh
    // reads.
    virtual QStringList SampleKey() const;

    QString FSetType;
    QString FSourceBaseName;
    QString FProposedDestName;
    bool FMapColumns = false;
    QStringList FSelectedIndexes;
    QStringList FSelectedColumnNames;
    QStringList FOriginColumnNames;
    TSampleRows FSampleRows;
    std::unique_ptr<TDataReader> FDataReader;
    std::unique_ptr<TTableStruct> FTableStruct;
    std::unique_ptr<TPartColumnDataReaderAdapter> FColumnReaderAdapter;

private:
    void ReadSample();
    // The columns a run takes, by name: the selected names when there are any (the run finds
    // the columns by them), else the origin's names at the selected indexes (an index beyond
    // them as itself); every column of the origin when nothing is selected, or when a source of
    // a set of N to N is unmapped and drops its selection. So a session file that leaves the
    // selection out compares equal to the same session once the window has listed every column.
    QStringList TakenColumnNames(const QStringList &origin) const;

    TSampleReadRunner FSampleReadRunner;

    QStringList FSampleKey; // of the sample held; empty when none is known to be valid
};

// A source read from a local file, which may be downloaded from a URL when a run starts.
class TFileSourceOptions : public TSourceOptions
{
public:
    ~TFileSourceOptions() override;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Reads the keys and nothing else: loading a session (to run it, to show it, to compare it)
    // never downloads, so a session file alone cannot have a file written.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    // The full name of the file a saved session reads (its older key too).
    static QString SavedSourceFile(const TMyIniFile &ini, const QString &section);
    bool SameAs(const TDataConvertModel &other) const override;
    // A URL source whose file is not there yet has no sample until a run fetches it.
    void Refresh() override;
    // Downloads the URL's file, when there is a URL: on the command line every time, in the
    // window only when the file is not there.
    void FetchSource() override;

    // The reader must be a file reader; it receives the file-name column flags.
    void ConfigDataReader() override;
    // Keeps the selection as it is: a file's columns are only known once it is read.
    void CheckSelectedColumns() override;
    // Selects every column and proposes field types from the sample.
    void InitTableStruct() override;
    QString GetSourceName() const override;
    QString GetShortName() const override;
    void SetSourceName(const QString &name) override;
    // "url" (any case) sets the URL; other names are ignored.
    void SetParam(const QString &name, const QString &value) override;
    // "url" and "datafile" (any case); empty for other names.
    QString GetParam(const QString &name) const override;

    const QString &GetSourceFile() const { return FSourceFile; }
    // Also gives the base name and the proposed destination name, and forgets the listed file.
    void SetSourceFile(const QString &path);
    // The file a folder scan listed under SourceFile: the reader reads that file only. Set per
    // item of a folder source, after its name; never stored.
    const TFileIdentity &ListedFile() const { return FListedFile; }
    void SetListedFile(const TFileIdentity &identity) { FListedFile = identity; }
    const QString &SourceUrl() const { return FSourceUrl; }
    void SetSourceUrl(const QString &url) { FSourceUrl = url; }
    // The file reader adds a "FileName" column, with or without the file's extension; set per
    // item of a folder source, never stored.
    bool FileNameAsColumn() const { return FFileNameAsColumn; }
    void SetFileNameAsColumn(bool value) { FFileNameAsColumn = value; }
    bool WithoutExt() const { return FWithoutExt; }
    void SetWithoutExt(bool value) { FWithoutExt = value; }

    // Fetches SourceUrl into SourceFile (a new file beside it that takes its name when the
    // whole body arrived; a link of that name is replaced, never followed); raises
    // "Download exception: " and the reason.
    void DownloadSourceFile();

protected:
    TFileSourceOptions();
    // The file's path, modification time and size, and the file-name column flags.
    QStringList SampleKey() const override;
    // The transfer itself, apart so that tests can stand in for the network.
    virtual void Download(const QString &url, const QString &fileName);

    QString FSourceFile;
    QString FSourceUrl;
    bool FFileNameAsColumn = false;
    bool FWithoutExt = false;
    TFileIdentity FListedFile;
};

} // namespace tolvane
