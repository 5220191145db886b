#pragma once
// A file source for the source-option tests: files of comma-separated lines, the first line
// naming the columns. Stands in for the XML source, which has its own tests.
#include "core/model/UConvertSession.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceOptions.h"
#include "core/read/UFileReader.h"
#include "platform/UFileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <vector>

namespace tolvane::test {

class TLinesReader : public TFileReader
{
public:
    void Open() override
    {
        const QStringList lines =
            DecodeText(ReadFileBytes(FFileName)).split(u'\n', Qt::SkipEmptyParts);
        // A file without the session's records, as an XML file without its record path.
        if (lines.value(0) == QLatin1String("#no records"))
            throw ERecordPathError(QStringLiteral("no records in ") + FFileName);
        FFieldNames = lines.value(0).split(u',');
        FRows.clear();
        for (qsizetype i = 1; i < lines.size(); ++i)
            FRows.append(lines.at(i).split(u','));
        FRowIndex = 1;
        IsOpen = true;
    }
    void Close() override { IsOpen = false; }
    void GotoIndex(int rowIndex) override { FRowIndex = rowIndex; }
    bool HasNext() override { return FRowIndex >= 1 && FRowIndex <= FRows.size(); }
    void Next() override { ++FRowIndex; }
    int GetRowCount() override { return int(FRows.size()); }
    // A short line fails like a damaged file would.
    QString GetFileValue(int column) override
    {
        const QStringList &row = FRows.at(FRowIndex - 1);
        if (column >= row.size())
            throw Exception(QStringLiteral("Row %1 is short").arg(FRowIndex));
        return row.at(column);
    }

    bool IsOpen = false;

private:
    QList<QStringList> FRows;
};

class TLinesSourceOptions : public TFileSourceOptions
{
    friend class TSourceOptions;

public:
    std::unique_ptr<TDataReader> CreateDataReader() override
    {
        return std::make_unique<TLinesReader>();
    }
    void ConfigDataReader() override
    {
        TFileSourceOptions::ConfigDataReader();
        Reader().SetFileName(FSourceFile);
    }
    TLinesReader &Reader() const { return static_cast<TLinesReader &>(DataReader()); }

    // Stands in for the network; records the downloads asked for.
    std::function<void(const QString &url, const QString &fileName)> OnDownload;
    QStringList Downloads;

protected:
    TLinesSourceOptions() = default;
    void Download(const QString &url, const QString &fileName) override
    {
        Downloads.append(url + QStringLiteral(" -> ") + fileName);
        if (OnDownload)
            OnDownload(url, fileName);
    }
};

// Gives every source type the lines source and the folder choice.
class TSourceFactory : public ISessionModelFactory
{
public:
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &) override
    {
        return nullptr;
    }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &) override
    {
        return nullptr;
    }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override
    {
        return nullptr;
    }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override { return nullptr; }
    std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions>) override
    {
        return nullptr;
    }
    QString GetConvertTypeOfExt(const QString &) const override { return QString(); }

    std::unique_ptr<TSourceOptions> NewSourceOptions(const QString &) override
    {
        return TSourceOptions::Create<TLinesSourceOptions>();
    }
    std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const QString &) override
    {
        return std::make_unique<TFolderChoiceOptions>();
    }
};

// Keeps the results that models note, in order.
class TRecordingResultSink : public IRunResultSink
{
public:
    void NoteRunResult(TExitCode code) override { Noted.push_back(code); }
    std::vector<TExitCode> Noted;
};

// Writes a file below the folder, creating its sub-folders.
inline QString WriteTestFile(const QString &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder + u'/' + name;
    QDir().mkpath(QFileInfo(path).path());
    WriteFileAtomic(path, content);
    return path;
}

} // namespace tolvane::test
