#pragma once
// Sessions of XML files into a recording writer, for the tests of the conversion run: one file
// into one destination, or the files of a folder into one destination.
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/UItemMapOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceSetOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/write/UDataWriter.h"
#include "core/run/UOutputer.h"
#include "platform/UException.h"

#include <QStringList>

#include <functional>
#include <set>

namespace tolvane::test {

// Keeps every row it is given and fails where a test asks it to.
class TRecordingWriter : public TDataWriter
{
public:
    QStringList GetFieldNames() override { return FieldNames; }
    void BeforeWork() override
    {
        Calls.append(QStringLiteral("BeforeWork"));
        if (FailBeforeWork)
            throw Exception(QStringLiteral("table cannot be emptied"));
    }
    void AfterWork() override
    {
        Calls.append(QStringLiteral("AfterWork"));
        if (ConnectionLost)
            return;
        if (FailAfterWork)
            throw Exception(QStringLiteral("commit failed: connection lost"));
        if (LoseAtFinalCommit)
            throw EConnectionLost(QStringLiteral("final commit failed"), int(Pending.size()));
        Committed += Pending;
        Pending.clear();
    }
    void BeginRecord() override
    {
        ++RowsBegun;
        if (OnBeginRecord)
            OnBeginRecord(RowsBegun);
        Row.clear();
    }
    void SetValue(int, const QString &value) override
    {
        if (value == FailingValue)
            throw Exception(QStringLiteral("bad value ") + value);
        Row.append(value);
    }
    void Write() override
    {
        // A destination once gone stays gone: every later row meets the loss too.
        if (ConnectionLost || RowsBegun == LoseConnectionAt) {
            ConnectionLost = true;
            throw EConnectionLost(QStringLiteral("connection gone"), int(Pending.size()));
        }
        if (FailWrite || FailingRows.count(RowsBegun))
            throw Exception(QStringLiteral("row refused"));
        Pending.append(Row.join(u'|'));
        if (Pending.size() == CommitEvery) {
            Committed += Pending;
            Pending.clear();
        }
    }
    bool IsBatchMode() override { return BatchMode; }
    QString GetBatchSql() override { return QStringLiteral("batch of rows"); }
    QString GetDescription() override { return QStringLiteral("To Test: rows"); }
    bool NeedsReadSourceSample() override { return true; }
    void ReadSourceSample(const TSampleRows &rows) override { SampleReads.append(int(rows.size())); }

    QStringList FieldNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QStringList Calls;
    QStringList Row;
    QStringList Pending;
    QStringList Committed;
    QList<int> SampleReads;
    int RowsBegun = 0;
    bool FailBeforeWork = false;
    bool FailAfterWork = false;
    // The final commit fails, and the writer tells how many rows it took.
    bool LoseAtFinalCommit = false;
    bool FailWrite = false;
    std::set<int> FailingRows;
    bool BatchMode = false;
    // The row whose write finds the destination gone; the rows since the last commit go too.
    int LoseConnectionAt = 0;
    bool ConnectionLost = false;
    // Rows are committed in groups of this size as well as at the end.
    int CommitEvery = 0;
    QString FailingValue = QStringLiteral("\x01");
    std::function<void(int row)> OnBeginRecord;
};

class TRecordingDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    void CreateWriters() override {}
    void PrepareDataWriter() override { FDataWriter = &Writer; }
    bool WritesData() const override { return WritesRows; }
    QString GetDestDescription() const override { return QStringLiteral("Test rows"); }
    QString GetDestName() const override { return QStringLiteral("ROWS"); }
    void InitDefaultItems() override {}

    TRecordingWriter Writer;
    bool WritesRows = true;

protected:
    TRecordingDestOptions() = default;
};

// An XML source whose network is a stand-in: a download calls OnDownload with the URL and the
// local file.
class TStandInXmlSourceOptions : public TXmlSourceOptions
{
public:
    TStandInXmlSourceOptions() = default;
    std::function<void(const QString &url, const QString &fileName)> OnDownload;

protected:
    void Download(const QString &url, const QString &fileName) override
    {
        if (OnDownload)
            OnDownload(url, fileName);
    }
};

// XML sources, the folder choice and the recording destination, for both session kinds.
class TRunFactory : public ISessionModelFactory
{
public:
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &options) override
    {
        if (options.IsNTo1())
            return std::make_unique<TNItemSourceSetOptions>(*this, QStringLiteral("Xml"),
                                                            QString::fromLatin1(SetTypeNTo1));
        return std::make_unique<T1ItemSourceSetOptions>(*this, options.SourceType());
    }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &options) override
    {
        return std::make_unique<T1ItemDestSetOptions>(*this, options.DestType());
    }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &options) override
    {
        if (options.IsNTo1())
            return std::make_unique<TNTo1ItemMapOptions>();
        return std::make_unique<T1To1ItemMapOptions>();
    }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override
    {
        return std::make_unique<TConvertRowsSelectOptions>();
    }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override
    {
        return std::make_unique<TConvertMiscOptions>();
    }
    std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions> options) override
    {
        return std::make_unique<TConvertSession>(std::move(options), *this);
    }
    QString GetConvertTypeOfExt(const QString &) const override { return QString(); }
    std::unique_ptr<TSourceOptions> NewSourceOptions(const QString &) override
    {
        return TSourceOptions::Create<TStandInXmlSourceOptions>();
    }
    std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const QString &) override
    {
        return std::make_unique<TFolderChoiceOptions>();
    }
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override
    {
        return TDestOptions::Create<TRecordingDestOptions>();
    }
};

// Keeps the run's lines instead of writing a log file.
class TLinesOutputer : public TLogConvertOutputer
{
public:
    void Output(const QString &text) override { Lines.append(text); }
    void OutputError(const QString &text) override
    {
        Errors.append(text);
        TLogConvertOutputer::OutputError(text);
    }
    QStringList Lines;
    QStringList Errors;
};

} // namespace tolvane::test
