#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

#include <memory>

namespace tolvane {

class TFileWriter;
class TTableStruct;
struct TDestItemRefs;

// The model of one file format of a file destination: the format's settings and keys, its
// writer, and the structure of the columns it writes. Products that write files derive one per
// format; the file destination and the folder container hold one each.
class TFileExportOptions : public TDataConvertModel
{
public:
    TFileExportOptions();
    ~TFileExportOptions() override;

    // Takes the format's settings of another model of the same format.
    virtual void AssignFrom(const TFileExportOptions &other) = 0;
    // A new writer of the format.
    virtual std::unique_ptr<TFileWriter> CreateWriter() = 0;
    // Gives the writer (file name and encoding already set) the format's settings.
    virtual void ConfigWriter() = 0;
    // The item about to run in a map of N sources to N destinations; nothing here.
    virtual void SetItemRefs(const TDestItemRefs &refs);
    // Empty texts here.
    virtual QString GetFormatDescription() const;
    virtual QString GetFormatText() const;
    // Without the point.
    virtual QString GetFileExt() const;

    // Replaces the writer by a new one from CreateWriter.
    TFileWriter &NewWriter();
    void FreeWriter();
    // Raises when no writer was made.
    TFileWriter &FileWriter() const;
    TTableStruct &TableStruct() const { return *FTableStruct; }

    QString DestFile;
    // The destination's ItemConfigured at the last PrepareDataWriter.
    bool Configured = false;

protected:
    std::unique_ptr<TFileWriter> FFileWriter;
    std::unique_ptr<TTableStruct> FTableStruct;
};

} // namespace tolvane
