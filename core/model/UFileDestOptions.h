#pragma once
#include "core/model/UDestOptions.h"

#include <QString>

#include <memory>

namespace tolvane {

class ISessionModelFactory;
class TDestFileOptions;
class TFileDateFormatMatcher;
class TFileExportOptions;

// The rows of an import go to one file of a format (the file kind): the file and its encoding,
// and the format's model (from the session object factory for the kind), whose writer writes
// the run. Every column may take a date format.
//
// Built by TDestOptions::Create with the factory, which it does not keep.
class TFileDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    ~TFileDestOptions() override;

    // The file keys, the format's keys, then "Fields": per item name**format*NULL-if, joined
    // by "|", each text escaped where it holds a separator (JoinStoredEntries).
    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Raises "TFileDestOptions.LoadFromFile, Parse Fields Error." for an entry of fewer than
    // four parts, before any item is taken.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    // The format makes its writer at PrepareDataWriter.
    void CreateWriters() override;
    void FreeWriters() override;
    void PrepareDataWriter() override;
    // "File: ", the file and the format's description.
    QString GetDestDescription() const override;
    // The file's name without its folder.
    QString GetDestName() const override;
    // A file has no columns of its own to offer: the field map starts empty.
    void InitDefaultItems() override;

    // Compared with the source file by the destination page.
    QString GetDestFile() const;

    const QString &FileType() const { return FFileType; }
    TDestFileOptions &DestFileOptions() const { return *FDestFileOptions; }
    TFileExportOptions &ExportOptions() const { return *FExportOptions; }

private:
    TFileDestOptions(ISessionModelFactory &factory, const QString &fileType);

    QString FFileType;
    std::unique_ptr<TDestFileOptions> FDestFileOptions;
    std::unique_ptr<TFileExportOptions> FExportOptions;
    std::unique_ptr<TFileDateFormatMatcher> FMatcher;
};

} // namespace tolvane
