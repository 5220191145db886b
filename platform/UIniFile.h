#pragma once
#include "platform/UException.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tolvane {

class TStringList;

// Writing an INI file failed.
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};

// The lines of an INI file's bytes as TIniFile reads them: a byte-order mark decides the
// encoding when there is one (UTF-16 LE or BE, or UTF-8); otherwise each line is read as UTF-8
// when it is valid UTF-8 and as Windows-1252 when it is not, so one stray byte spoils only its
// own line. Lines end at CR LF, LF or CR.
QStringList DecodeIniLines(const QByteArray &bytes);

// An INI file read and written in place. Section and key names compare without regard to
// case; a value is the raw text after the first "=" with blanks around it removed. A value
// that would not read back so (blanks at its ends, or the quoted form of such a value) is
// written in single quotes, which reading removes again; only such a quoted form is unquoted,
// so every other text, quoted or not, reads as it stands, as in files written before (names
// in double quotes such as "T" or " T" among them). Every read sees the file as it is on disk: the
// file is decoded once (DecodeIniLines) and decoded again only when its identity, size or time
// stamps changed, or when it changed too recently for its time stamps to tell. Every write
// re-reads it, changes only the line concerned and replaces the file atomically; the other
// lines are written back byte for byte (their encoding, byte-order mark and line ends), and a
// line set here is written in UTF-8, or in UTF-16 in a UTF-16 file.
// A write that fails raises EIniFileException, and so does one whose section, key or value
// holds a line break, which would not read back as written and would add lines of its own.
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
    // Every line goes: what is written after it is all the file holds.
    void Clear();
    void DeleteKey(const QString &section, const QString &ident);
    // True when the section holds at least one key.
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    // True when a line of the file holds the text, with regard to case unless told otherwise:
    // for the few settings that go by the file's text rather than by a key.
    bool TextContains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // Between BeginUpdate and EndUpdate the writes change the lines in memory, where reads see
    // them, and EndUpdate replaces the file once: a caller that writes many keys pays for one
    // atomic write instead of one a key, and one that reads many keys for one read of the file.
    // Calls nest; the outermost EndUpdate writes when something was written, and raises when
    // that fails. The file is read once, at the outermost BeginUpdate, so what another writer
    // changes in it meanwhile is replaced. A file that cannot be read reads as empty, as it does
    // outside an update, and the first write raises instead of losing its content. An object
    // destroyed before its EndUpdate (an error on the way) leaves the file as it was.
    void BeginUpdate();
    // BeginUpdate for a caller that must not take a missing or unreadable file for an empty
    // one: it then raises EFOpenError, as ReadFileBytes does, and no update has begun.
    void BeginRead();
    void EndUpdate();

    // The files that INI objects of this process decoded, for tests that a read reuses the
    // decoded file.
    static std::uint64_t DecodeCount();

    // A decoded file: its lines with what a save needs to write back unchanged what it did not
    // set. These types are public for the routines of the source file only.
    enum class TEncoding : std::uint8_t { PerLine, Utf8Mark, Utf16LE, Utf16BE };
    enum class TLineEnd : std::uint8_t { None, Lf, CrLf, Cr };
    struct TLine
    {
        QString Text;
        QString Name; // of the section or key; null for comments, blank lines and other lines
        bool IsSection = false;
        bool Legacy = false; // not valid UTF-8, read and written as Windows-1252
        TLineEnd End = TLineEnd::Lf;
    };
    struct TText
    {
        TEncoding Encoding = TEncoding::PerLine;
        std::vector<TLine> Lines;
    };
    // What tells a changed file from the one decoded before: an atomic replacement gives a new
    // inode, and an edit in place a new size or time stamp (nanoseconds).
    struct TFileStamp
    {
        bool Exists = false;
        std::uint64_t Device = 0, Inode = 0;
        std::int64_t Size = 0, ModifiedNs = 0, ChangedNs = 0;
        bool operator==(const TFileStamp &) const = default;
    };

private:

    const TText &LoadLines(bool forWrite = false) const;
    // The file as it is on disk, decoded again only when it changed; readable is false for a
    // file that exists but cannot be read (it then reads as empty).
    // With mustRead, a missing or unreadable file raises EFOpenError instead.
    const TText &DecodeFile(bool &readable, bool mustRead = false) const;
    void StartUpdate(bool mustRead);
    void SaveLines(TText text);
    void WriteLines(const TText &text);
    // Clears strings and adds item(key, line) for each key line of the section.
    template <class F>
    void ReadKeyLines(const QString &section, TStringList &strings, F item) const;

    QString FFileName;
    int FUpdateCount = 0;
    TText FPendingLines;
    bool FPendingChanged = false;
    bool FPendingUnreadable = false;
    // The file as last decoded, while its stamp is unchanged.
    mutable TText FDecoded;
    mutable TFileStamp FDecodedStamp;
    mutable bool FDecodedValid = false;
};

// The reader of session files: values of any length, read whole (a field map of thousands of
// columns is one value); a missing key reads as the given default, an empty text when the
// caller gives none.
class TMyIniFile : public TIniFile
{
public:
    using TIniFile::TIniFile;
    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue = QString()) const override
    {
        return TIniFile::ReadString(section, ident, defaultValue);
    }
};

} // namespace tolvane
