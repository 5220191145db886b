#pragma once
// The editor's line store: one record per line with its text, an attached object, the
// highlighter's state at the end of the line and cached display lengths. It loads and saves
// files keeping their encoding, byte-order mark and line-break style, and tells the editor of
// every change through its notifications, always inside an update bracket.
//
// Encodings a file is read and written in (TSxTextEncoding):
// - teUtf8: UTF-8 without a byte-order mark, the system's default 8-bit code page; used when
//   nothing was loaded;
// - teUtf8Bom, teUtf16LE, teUtf16BE: chosen by the byte-order mark EF BB BF, FF FE or FE FF;
// - teLatin1: ISO 8859-1, chosen for bytes without a usable mark that are not valid UTF-8.
// A mark is used only when the bytes after it decode exactly (valid UTF-8, an even number of
// bytes for UTF-16); otherwise the whole file, mark included, is 8-bit text. So every file
// loads, and saving it unchanged writes the same bytes: each loaded line keeps its own break,
// and a line added since takes the LineBreakStyle, the file's most common break.
#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace tolvane {

class TStream;

// The line store's own error: an index outside the lines.
class ESxEditStringList : public Exception
{
public:
    using Exception::Exception;
};

enum TSxLineBreakStyle : quint8 { lbsCRLF, lbsLF, lbsCR, lbsLineSeparator };

enum TSxTextEncoding : quint8 { teUtf8, teUtf8Bom, teUtf16LE, teUtf16BE, teLatin1 };

// True for the encodings that are written with a byte-order mark.
bool EncodingHasMark(TSxTextEncoding encoding);

// The highlighter's state at the end of a line; UnscannedRange until the line was scanned.
using TSxEditRange = qintptr;
constexpr TSxEditRange UnscannedRange = -1;

// Bits of TSxEditStringRec::Flags. Has-tabs and no-tabs are both clear until the line has been
// expanded once.
enum TSxStringFlag : quint8 {
    sfHasTabs = 0x01,
    sfHasNoTabs = 0x02,
    sfExpandedLengthUnknown = 0x04,
};

struct TSxEditStringRec
{
    QString LineText;
    void *Data = nullptr; // not owned
    TSxEditRange Range = UnscannedRange;
    qint32 ExpandedLength = -1;
    qint32 CharIndex = 0;
    quint8 Flags = sfExpandedLengthUnknown;
    // The break that ended the line in the loaded text (TSxLineBreakChars), written back as it
    // was; 0 for a line that was not loaded with one.
    quint8 Break = 0;
};

// The characters of a line break as a set of bits: a break is U+2028, CR and LF in that order,
// each at most once.
enum TSxLineBreakChars : quint8 { lbcLF = 0x01, lbcCR = 0x02, lbcLineSeparator = 0x04 };

// Expands the tabs of a line and tells whether it had any; a line without tabs comes back as it
// is. ConvertTabsToSpace turns each tab into one blank; the other two repeat the tab character
// up to the next multiple of tabWidth, so that the result's length is the display width.
using TSxConvertTabsProc = QString (*)(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabsToSpace(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabsPow2(const QString &line, int tabWidth, bool &hasTabs);
QString ConvertTabsGeneral(const QString &line, int tabWidth, bool &hasTabs);
TSxConvertTabsProc ChooseTabConverter(int tabWidth);

class TSxEditStringList
{
public:
    using TNotifyEvent = std::function<void(TSxEditStringList &sender)>;
    using TStringListChangeEvent =
        std::function<void(TSxEditStringList &sender, int index, int count)>;
    // Widens a text without tabs so that each glyph occupies as many columns as it needs cells;
    // the store uses only the length of the result, for the display length and for the tab
    // stops. Empty: every glyph takes one column.
    using TExpandWideGlyphs = std::function<QString(const QString &line)>;

    explicit TSxEditStringList(TExpandWideGlyphs expandWideGlyphs = {});
    TSxEditStringList(const TSxEditStringList &) = delete;
    TSxEditStringList &operator=(const TSxEditStringList &) = delete;

    int Count() const { return int(FList.size()); }
    int Capacity() const { return FCapacity; }
    void SetCapacity(int value);

    QString Get(int index) const;
    void Put(int index, const QString &text);
    void *GetObject(int index) const;
    void PutObject(int index, void *object);
    TSxEditRange GetRange(int index) const;
    void PutRange(int index, TSxEditRange range);

    int Add(const QString &text);
    void Insert(int index, const QString &text);
    void AddStrings(const TSxEditStringList &strings);
    void InsertBlankLines(int index, int count);
    void Delete(int index);
    void DeleteLineRange(int index, int count);
    void Exchange(int index1, int index2);
    void Clear();

    QString GetExpandedString(int index);
    int GetExpandedStringLength(int index);
    // The number of characters of a line (0 out of range), without copying it.
    int LineLength(int index) const;
    int LengthOfLongestLine();
    int LineCharIndex(int index);
    void InvalidateExpandedLengths();

    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    TSxConvertTabsProc TabConverter() const { return FTabConverter; }

    // Lines joined by CR LF; while streaming, each line by its own break, a line without one
    // by the LineBreakStyle.
    QString Text();
    void SetText(const QString &text);

    TSxLineBreakStyle LineBreakStyle() const { return FLineBreakStyle; }
    void SetLineBreakStyle(TSxLineBreakStyle value) { FLineBreakStyle = value; }
    bool AppendLineBreakAtEnd() const { return FAppendLineBreakAtEnd; }
    void SetAppendLineBreakAtEnd(bool value) { FAppendLineBreakAtEnd = value; }
    bool Streaming() const { return FStreaming; }

    // The encoding of the last load (teUtf8 before any), or the one set for later saves.
    TSxTextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TSxTextEncoding value) { FEncoding = value; }
    // Whether every character of the text can be saved in the encoding: ISO 8859-1 holds none
    // above U+00FF.
    bool CanSave(TSxTextEncoding encoding) const;
    bool WriteBOM() const { return FWriteBOM; }
    void SetWriteBOM(bool value) { FWriteBOM = value; }

    void LoadFromStream(TStream &stream);
    void LoadFromFile(const QString &fileName);
    // Without an encoding, the one of the last load. Characters that the encoding cannot hold
    // raise ESxEditStringList before anything is written.
    void SaveToStream(TStream &stream);
    void SaveToStream(TStream &stream, TSxTextEncoding encoding);
    void SaveToFile(const QString &fileName);
    void SaveToFile(const QString &fileName, TSxTextEncoding encoding);

    void BeginUpdate();
    void EndUpdate();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    TNotifyEvent OnCleared;
    TStringListChangeEvent OnDeleted;
    TStringListChangeEvent OnInserted;
    TStringListChangeEvent OnPutted;

private:
    // Runs a change inside an update bracket that is closed also when the change fails.
    template <typename F>
    void InBracket(F &&change)
    {
        BeginUpdate();
        {
            TScopeFail close([this] { EndUpdate(); });
            change();
        }
        EndUpdate();
    }
    [[noreturn]] static void ListIndexError(int index);
    void CheckIndex(int index) const;
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    void Fire(const TStringListChangeEvent &event, int index, int count);
    void GrowIfFull();
    void InsertItem(int index, const QString &text);
    QString ExpandLine(int index);
    QString ExpandTabsInCells(const QString &line, bool &hasTabs, int &cells) const;
    void ComputeCharIndexes();
    void ForgetExpandedLengths();
    QString LineBreak() const;
    QString StreamedText();
    QByteArray SavedBytes(TSxTextEncoding encoding);
    void LoadFromBytes(const QByteArray &bytes);

    std::vector<TSxEditStringRec> FList;
    int FCapacity = 0;
    int FUpdateCount = 0;
    int FTabWidth = 8;
    TSxConvertTabsProc FTabConverter;
    TExpandWideGlyphs FExpandWideGlyphs;
    int FIndexOfLongestLine = -1;
    bool FCharIndexesValid = false;
    TSxLineBreakStyle FLineBreakStyle = lbsCRLF;
    bool FAppendLineBreakAtEnd = false;
    bool FStreaming = false;
    TSxTextEncoding FEncoding = teUtf8;
    bool FWriteBOM = true;
};

} // namespace tolvane
