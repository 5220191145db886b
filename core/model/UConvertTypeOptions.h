#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

#include <memory>

namespace tolvane {

// True when the type text names a set ("XmlSet"): it contains "Set", with regard to case.
bool IsSetType(const QString &typeText);
// The type of one item of a set: the text before the first "Set"; empty without "Set".
QString GetSetItemType(const QString &setTypeText);
// What the items of a set are called in the run's summary lines.
QString GetSetItemNoun(const QString &typeText);
// The section that holds a session file's settings, found by the first of "[load]",
// "[unload]", "[import]", "[export]" and "[convert]" that the file's text holds in any case;
// empty when it holds none. Raises EFOpenError when the file cannot be read.
QString GetSessionSectionName(const QString &fileName);
// The same for a file already read.
QString GetSessionSectionName(const TIniFile &ini);
// Whether a session may be written over the file: none is there, it is empty, or it reads as
// a session (it has a session section). Any other file, such as the session's own source
// XML, is never written over. A file that cannot be read raises EFOpenError.
bool MayHoldSession(const QString &fileName);
bool MayHoldSession(const TIniFile &ini);
// "<file> is not a session file": why a file is neither opened nor written over as a session.
QString NotSessionFileText(const QString &fileName);

// The kind of a session: its convert type ("XmlToTable", "XmlSetToTable"), the source and
// destination types it splits into, and how the source file is obtained ("Url" for a
// download, else empty).
class TConvertTypeOptions : public TDataConvertModel
{
public:
    TConvertTypeOptions() = default;

    // Source and destination type split from the convert type at its first "To".
    static std::unique_ptr<TConvertTypeOptions> CreateFromType(const QString &convertType);
    // The options stored in the file's session section; none when the file has no such
    // section or the stored source or destination type is empty.
    static std::unique_ptr<TConvertTypeOptions> CreateFromSessionFile(const QString &fileName);
    static std::unique_ptr<TConvertTypeOptions> CreateFromSessionFile(const TMyIniFile &ini);
    // A copy whose empty source or destination type is filled from the convert type.
    std::unique_ptr<TConvertTypeOptions> Clone() const;
    // The file type chosen for a "SelectFile" destination, from the file's "Unload" section.
    static QString ReadSelectedFileType(const QString &fileName);
    static QString ReadSelectedFileType(const TMyIniFile &ini);
    // Reads SourceStoreType from the file's session section.
    void LoadSourceStoreType(const QString &fileName);

    const QString &ConvertType() const { return FConvertType; }
    const QString &SourceType() const { return FSourceType; }
    const QString &DestType() const { return FDestType; }
    const QString &SourceStoreType() const { return FSourceStoreType; }
    void SetConvertType(const QString &value) { FConvertType = value; }
    void SetSourceType(const QString &value) { FSourceType = value; }
    void SetDestType(const QString &value) { FDestType = value; }
    void SetSourceStoreType(const QString &value) { FSourceStoreType = value; }

    // One source to one destination, a set of sources to one destination, a set to a set.
    // A set destination fed from a single source is none of the three.
    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    QString GetTypesText() const;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

private:
    QString FConvertType;
    QString FSourceType;
    QString FDestType;
    QString FSourceStoreType;
};

} // namespace tolvane
