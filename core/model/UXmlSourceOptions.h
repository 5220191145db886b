#pragma once
#include "core/model/USourceOptions.h"

#include <QString>

namespace tolvane {

class TXmlReader;

// The options of an XML file source: the file options plus the reader's record path
// (DataItem), flattening depth (Sublevel) and sub-record path (RecordOn). They create the
// session's XML reader and configure it before every read.
class TXmlSourceOptions : public TFileSourceOptions
{
    friend class TSourceOptions;

public:
    ~TXmlSourceOptions() override;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    std::unique_ptr<TDataReader> CreateDataReader() override;
    void ConfigDataReader() override;
    // Also finds x as x^1 and x^2 as x.
    int IndexOfColumn(const QString &name) const override;

    const QString &DataItem() const { return FDataItem; }
    // Also proposes the records' container as the destination's name.
    void SetDataItem(const QString &path);
    int Sublevel() const { return FSublevel; }
    // Kept within 0 .. MaxSublevel, the values that flatten differently: a value is read from
    // a session file, which may hold any number, and the reader subtracts from it.
    void SetSublevel(int levels);
    static const int MaxSublevel;
    const QString &RecordOn() const { return FRecordOn; }
    void SetRecordOn(const QString &path) { FRecordOn = path; }
    TXmlReader &XmlReader() const;

    // The name of the element that holds the records, from the text of the record path:
    // the second-to-last part, or the first when there are two.
    static QString GetContainerName(const QString &path);

protected:
    TXmlSourceOptions();
    // The file's key and the record path, depth, sub-record path and selected columns, which
    // all decide the columns and rows read.
    QStringList SampleKey() const override;

private:
    QString FDataItem;
    int FSublevel = 1;
    QString FRecordOn;
};

} // namespace tolvane
