#pragma once
#include "platform/UException.h"
#include "platform/UObject.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tolvane {

// The records are not where the reader's settings say: the settings were made for a file laid
// out otherwise. Such a source cannot be read, but its settings can still be edited.
class ERecordPathError : public Exception
{
public:
    using Exception::Exception;
};

// A row source of the conversion run. The run opens it, asks for the row count, positions it on
// row 1 and then, while HasNext is true, reads every column of the current row and moves on.
// Row indexes are 1-based; column indexes are 0-based.
class TDataReader : public TObject
{
public:
    ~TDataReader() override;

    // The class's own name without namespace ("TXmlReader"); used in descriptions.
    virtual QString ClassName() const;

    virtual int GetRowIndex();
    virtual QString GetPositionText();
    virtual bool HasHeader();
    virtual QString GetDescription();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenAll();
    // Opens for a sample of the first rows; readers that can fetch only those rows do so.
    virtual void OpenFirst(int rowCount);
    virtual void GotoIndex(int rowIndex) = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual QString GetFieldName(int column) = 0;
    virtual QString GetValue(int column) = 0;
    // The value the run writes; readers may transform it here.
    virtual QString FilteredValue(int column);
    virtual int GetRowCount() = 0;
    virtual int GetFieldCount() = 0;
    virtual bool HasUnknownRowCount();
    virtual QString GetSourceDescription() = 0;
    virtual QString GetBadFileName() = 0;

    // Warnings about the source that belong in the item's own log, such as a selected column
    // that no record has and that is therefore imported empty. The run takes them right after
    // it opens the reader and outputs each as a line of the item's log (the command line's log
    // file and stderr, and the run page alike). The run takes a list instead of setting a hook
    // because the reader belongs to the source options, is reached through decorators, and is
    // also opened by previews and layout checks that have no item log. A reader starts a new
    // list when it opens; taking empties it.
    virtual QStringList TakeWarnings();

protected:
    void AddWarning(const QString &text);

    bool FHasHeader = false;
    int FRowIndex = 0;
    QStringList FWarnings;
};

// Base of the decorators: every operation goes to the inner reader, which the decorator does not
// own (its creator frees it after the decorator).
class TFilterDataReader : public TDataReader
{
public:
    explicit TFilterDataReader(TDataReader *reader);

    TDataReader *Reader() const { return FReader; }

    int GetRowIndex() override;
    QString GetPositionText() override;
    bool HasHeader() override;
    QString GetDescription() override;
    void Open() override;
    void Close() override;
    void OpenAll() override;
    void OpenFirst(int rowCount) override;
    void GotoIndex(int rowIndex) override;
    bool HasNext() override;
    void Next() override;
    QString GetFieldName(int column) override;
    QString GetValue(int column) override;
    QString FilteredValue(int column) override;
    int GetRowCount() override;
    int GetFieldCount() override;
    bool HasUnknownRowCount() override;
    QString GetSourceDescription() override;
    QString GetBadFileName() override;
    QStringList TakeWarnings() override;

protected:
    TDataReader *FReader;
};

// Presents a subset of the inner reader's columns in a chosen order. Each entry of the column
// list is the inner column index as decimal text; -1 gives a column that is always empty.
class TPartColumnDataReader : public TFilterDataReader
{
public:
    TPartColumnDataReader(TDataReader *reader, const QStringList &columns);

    QString GetFieldName(int column) override;
    QString GetValue(int column) override;
    QString FilteredValue(int column) override;
    int GetFieldCount() override;

private:
    int InnerColumn(int column) const;

    QStringList FColumns;
};

// Holds the column-subset reader that the source options hand to the run; wrapping again
// replaces (and frees) the previous one.
class TPartColumnDataReaderAdapter
{
public:
    TPartColumnDataReaderAdapter();
    ~TPartColumnDataReaderAdapter();

    TPartColumnDataReader *Wrap(TDataReader *reader, const QStringList &columns);

private:
    std::unique_ptr<TPartColumnDataReader> FWrapper;
};

// A window of rows: rowCount rows starting at the inner row firstRow (skipped rows + 1). The
// window only shifts indexes and reports its own row count; the run stops at that count. HasNext
// and the position text stay the inner reader's, so errors name the row of the whole source.
class TPartRowDataReader : public TFilterDataReader
{
public:
    TPartRowDataReader(TDataReader *reader, qint64 rowCount, qint64 firstRow);

    int GetRowIndex() override;
    void GotoIndex(int rowIndex) override;
    int GetRowCount() override;

private:
    qint64 FRowCount;
    qint64 FFirstRow;
};

} // namespace tolvane
