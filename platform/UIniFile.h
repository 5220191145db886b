#pragma once
#include "platform/UException.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TStringList;

// Writing an INI file failed.
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};

// An INI file read and written in place. Section and key names compare without regard to
// case; a value is the raw text after the first "=" with blanks around it removed, without
// quoting or escaping. Every read sees the file as it is on disk; every write re-reads it,
// changes only the line concerned and replaces the file atomically, so other sections, keys,
// comments and lines stay as they were. A write that fails raises EIniFileException, and so
// does one whose section, key or value holds a line break, which would not read back as written
// and would add lines of its own.
class TIniFile
{
public:
    explicit TIniFile(QString fileName);
    virtual ~TIniFile();

    const QString &FileName() const { return FFileName; }

    virtual QString ReadString(const QString &section, const QString &ident,
                               const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    void WriteBool(const QString &section, const QString &ident, bool value);

    // Clears strings, then adds the key names of the section, the section names of the file,
    // or the section's lines as name=value.
    void ReadSection(const QString &section, TStringList &strings) const;
    void ReadSections(TStringList &strings) const;
    void ReadSectionValues(const QString &section, TStringList &strings) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    // True when the section holds at least one key.
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    // Between BeginUpdate and EndUpdate the writes change the lines in memory, where reads see
    // them, and EndUpdate replaces the file once: a caller that writes many keys pays for one
    // atomic write instead of one a key. Calls nest; the outermost EndUpdate writes, and raises
    // when that fails. The file is read once, at the outermost BeginUpdate, so what another
    // writer changes in it meanwhile is replaced. An object destroyed before its EndUpdate (an
    // error on the way) leaves the file as it was.
    void BeginUpdate();
    void EndUpdate();

private:
    QStringList LoadLines(bool forWrite = false) const;
    void SaveLines(const QStringList &lines);
    void WriteLines(const QStringList &lines);
    // Clears strings and adds item(key, line) for each key line of the section.
    template <class F>
    void ReadKeyLines(const QString &section, TStringList &strings, F item) const;

    QString FFileName;
    int FUpdateCount = 0;
    QStringList FPendingLines;
    bool FPendingChanged = false;
};

// The reader of session files: values of up to MaxValueLength characters, a longer value
// being cut to that length; a missing key reads as the given default.
class TMyIniFile : public TIniFile
{
public:
    static constexpr int MaxValueLength = 307200;
    using TIniFile::TIniFile;
    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue = QString()) const override;
};

} // namespace tolvane
