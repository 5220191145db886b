#pragma once
// The base of the editor's highlighters: a highlighter cuts one line at a time into tokens and
// names the attribute (text style) of each. Between lines it carries a small range state that
// the editor keeps for the end of every line and hands back before scanning the next one.
//
// Scanning contract: ResetRangeState for the first line, else RestoreRange(range stored for the
// previous line); SetLineText or SetLineWithExpansion; while !EndOfLine(): read TokenText,
// TokenStart, TokenKind, TokenAttribute, then NextToken(); CurrentRange() is the state to store
// for the line. A highlighter's NextToken sets FTokenPos, advances FRun past one token and then
// calls the base NextToken, which keeps the expanded position in step.
#include "platform/UFreeNotifier.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"
#include "ui/base/data/UColorValues.h"
#include "ui/base/data/UFontStyles.h"
#include "ui/editor/data/SxEditMiscClasses.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

namespace tolvane {

class TSettingsStore;

// The range state between lines: opaque to the editor, pointer sized.
using TSxRange = qintptr;
// What the editor stores for a line that was not scanned yet.
constexpr TSxRange SxRangeNotScanned = -1;

// The filler that precedes a wide glyph in an expanded line, once for each extra cell.
constexpr char16_t SxGlyphFiller = 0xE000;

// The indexes of DefaultAttribute.
enum TSxDefaultAttribute { daComment, daIdentifier, daKeyword, daString, daWhitespace, daSymbol };
class TSxHighlighterAttributes;
// A highlighter's attributes for the six default indexes, in their order (none where it has
// no such attribute).
using TSxDefaultAttributes = std::array<TSxHighlighterAttributes *, 6>;

enum TSxHighlighterCapability { hcRegistry = 1 };
using TSxHighlighterCapabilities = unsigned;

// A handler of attribute changes; the sender is the attribute.
using TSxAttributeChangeEvent = std::function<void(TObject *sender)>;

// One named text style. Colours clNone mean the editor's colours.
class TSxHighlighterAttributes : public TObject
{
public:
    TSxHighlighterAttributes(const QString &storageName, const QString &friendlyName);

    TColor Background() const { return FBackground; }
    void SetBackground(TColor value);
    TColor Foreground() const { return FForeground; }
    void SetForeground(TColor value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);
    // The style as stored: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
    int StyleAsInteger() const { return static_cast<int>(FStyle.toInt()); }
    void SetStyleAsInteger(int value);

    TColor BackgroundDefault() const { return FBackgroundDefault; }
    TColor ForegroundDefault() const { return FForegroundDefault; }
    TFontStyles StyleDefault() const { return FStyleDefault; }
    // A value is stored in a form only when it differs from its saved default.
    bool IsBackgroundStored() const { return FBackground != FBackgroundDefault; }
    bool IsForegroundStored() const { return FForeground != FForegroundDefault; }
    bool IsStyleStored() const { return FStyle != FStyleDefault; }
    // The current values become the defaults.
    void SaveAsDefaults();

    const QString &FriendlyName() const { return FFriendlyName; }
    const QString &StorageName() const { return FStorageName; }

    // Takes the storage name, colours and style of the source.
    virtual void Assign(const TSxHighlighterAttributes &source);
    // Copies colours and style; one change notification when any of them differed.
    void AssignColorAndStyle(const TSxHighlighterAttributes &source);
    // Fires OnChange with this attribute as sender.
    virtual void Changed();
    // Reads the colours an outside editor's settings keep under key: in the old layout the
    // string value name holds seven comma-separated fields, in the new one the key key\name
    // holds named values. Changes nothing and answers false unless everything needed is there.
    virtual bool LoadFromColorSettings(const TSettingsStore &rootKey, const QString &key,
                                       const QString &name, bool oldLayout);

    // The values "Background", "Foreground" and "Style" in the sub-key StorageName of key.
    // Loading answers false when the sub-key does not exist.
    bool LoadFromRegistry(const TSettingsStore &store, const QString &key);
    bool SaveToRegistry(TSettingsStore &store, const QString &key) const;

    TSxAttributeChangeEvent OnChange;

private:
    TColor FBackground = clNone;
    TColor FBackgroundDefault = clNone;
    TColor FForeground = clNone;
    TColor FForegroundDefault = clNone;
    TFontStyles FStyle;
    TFontStyles FStyleDefault;
    QString FFriendlyName;
    QString FStorageName;
};

// Settings that describe a highlighter to a host; nothing in the program reads them.
struct TSxEditHighlighterOptions
{
    bool AutoDetectEnabled = false;
    quint32 AutoDetectLineLimit = 0;
    QString AutoDetectMatchExpression;
    QString DefaultExtension;
    QString LineCommentarEnd;
    QString LineCommentarStart;
    QString Title;
    bool Visible = false;

    void Assign(const TSxEditHighlighterOptions &source) { *this = source; }
    void AssignTo(TSxEditHighlighterOptions &destination) const { destination = *this; }
};

// Editors referring to a highlighter hook its free notification and drop it when it goes.
class TSxCustomHighlighter : public TObject, public TFreeNotifier
{
public:
    TSxCustomHighlighter();
    ~TSxCustomHighlighter() override;
    TSxCustomHighlighter(const TSxCustomHighlighter &) = delete;
    TSxCustomHighlighter &operator=(const TSxCustomHighlighter &) = delete;

    // Attributes, in the case-insensitive order of their storage names.
    virtual int AttributeCount() const;
    // None for an index outside the list.
    virtual TSxHighlighterAttributes *GetAttribute(int index) const;
    // The attribute for a TSxDefaultAttribute; none when the highlighter has no such one.
    virtual TSxHighlighterAttributes *DefaultAttribute(int index) const = 0;

    virtual QString DefaultFilter() const { return FDefaultFilter; }
    virtual void SetDefaultFilter(const QString &value) { FDefaultFilter = value; }
    virtual bool DefaultFilterStored() const { return true; }
    virtual QString SampleSource() const { return QString(); }
    virtual void SetSampleSource(const QString &) {}

    // The class level descriptions: every highlighter class hides the static ones and
    // overrides the virtual ones with them.
    static QString GetLanguageName();
    static QString GetFriendlyLanguageName();
    virtual QString LanguageName() const { return GetLanguageName(); }
    virtual QString FriendlyLanguageName() const { return GetFriendlyLanguageName(); }
    virtual TSxHighlighterCapabilities Capabilities() const { return hcRegistry; }

    // Scanning (see the contract above).
    virtual void ResetRangeState() {}
    virtual void RestoreRange(TSxRange) {}
    virtual TSxRange CurrentRange() const { return 0; }
    virtual void SetLineText(const QString &text, int lineNumber);
    // The expanded text is the line after wide-glyph expansion: every glyph that takes n > 1
    // cells is preceded by n - 1 SxGlyphFiller characters.
    virtual void SetLineWithExpansion(const QString &text, const QString &expandedText,
                                      int lineNumber);
    virtual bool EndOfLine() const = 0;
    virtual void NextToken();
    void SkipToEndOfLine();
    // The token's characters as written.
    virtual QString TokenText() const;
    virtual int TokenStart() const { return FTokenPos; }
    virtual int TokenKind() const = 0;
    // None for the end-of-line token.
    virtual TSxHighlighterAttributes *TokenAttribute() const = 0;
    virtual QString ExpandedTokenText() const;
    virtual int ExpandedTokenStart() const;
    virtual QString KeywordList(int) const { return QString(); }
    virtual bool IsKeywordText(const QString &) const { return false; }

    virtual bool IsIdentChar(QChar c) const;
    virtual bool IsWhiteChar(QChar c) const;
    virtual bool IsWordBreakChar(QChar c) const;

    virtual bool ApplyUserSettings(int) { return false; }
    virtual void ListUserSettings(QStringList &list) { list.clear(); }
    // Every attribute from or to the sub-keys of key; loading answers false when the key does
    // not exist or any attribute's sub-key is missing (the others are still loaded).
    virtual bool LoadFromRegistryKey(const TSettingsStore &rootKey, const QString &key);
    virtual bool SaveToRegistryKey(TSettingsStore &rootKey, const QString &key);

    // Takes the colours and styles of the source's attributes of the same storage names, its
    // sample source when it is of the same class, its filter and Enabled; not its options.
    virtual void Assign(const TSxCustomHighlighter &source);

    bool Enabled() const { return FEnabled; }
    // A change notifies the listeners with no sender.
    void SetEnabled(bool value);
    TSxEditHighlighterOptions &Options() { return FOptions; }
    const TSxEditHighlighterOptions &Options() const { return FOptions; }

    // Change notification: handlers of the editors that use this highlighter. The sender is an
    // attribute when one changed, the highlighter when its token tables changed (the editor
    // then rescans), none otherwise.
    void AddChangeListener(const TSxNotifyEvent &handler);
    void RemoveChangeListener(const TSxNotifyEvent &handler);
    void NotifyAttributesChanged(TObject *sender);
    // Changes between BeginUpdate and the last EndUpdate notify once, at the end.
    void BeginUpdate();
    void EndUpdate();
    // While loading from a form no change is notified; Loaded notifies once.
    void BeginLoading() { FLoading = true; }
    virtual void Loaded();

protected:
    // The entry of Index in a highlighter's table of default attributes; none outside it.
    static TSxHighlighterAttributes *DefaultAttributeOf(const TSxDefaultAttributes &table,
                                                        int index);
    // Takes the attribute over; raises the string list's duplicate error for a storage name
    // that is already there.
    TSxHighlighterAttributes *AddAttribute(std::unique_ptr<TSxHighlighterAttributes> attribute);
    // Hooks every attribute's OnChange and makes its current values its defaults; called at the
    // end of each highlighter's constructor, so that the constructor's styles are not stored.
    void HookAttributesChange(const TSxAttributeChangeEvent &handler);
    // Hooks the attributes to NotifyAttributesChanged.
    void HookAttributesChange();
    // Sets the line and its scan state; the scanned characters are followed by a zero.
    virtual void PrepareLine(const QString &text, int lineNumber);
    // True when text equals the StringLen characters at ToIdent.
    virtual bool TokenEquals(QStringView text) const;
    // Position at or beyond the line's end, or at a line break character.
    virtual bool AtLineEnd(int position) const;

    bool FCaseSensitive = false;
    QString FDefaultFilter;

    // Scan state. FLine points at the characters scanned (lower-cased unless case-sensitive),
    // FCasedLine at the line as given; both end with a zero character.
    QString FLineText;
    QString FLowerLine;
    const QChar *FLine = nullptr;
    const QChar *FCasedLine = nullptr;
    int FLineLength = 0;
    int FRun = 0;
    int FTokenPos = 0;
    int FLineNumber = 0;
    QString FExpandedLine;
    int FExpandedLineLength = 0;
    int FExpandedRun = 0;
    int FExpandedTokenPos = 0;
    int FOldRun = 0;
    const QChar *FToIdent = nullptr;
    int FStringLen = 0;

private:
    TStringList FAttributes;
    std::unique_ptr<TSxNotifyEventChain> FChangeListeners;
    int FUpdateCount = 0;
    bool FUpdateChanged = false;
    bool FEnabled = true;
    bool FLoading = false;
    TSxEditHighlighterOptions FOptions;
};

// A highlighter class: its class-level descriptions and how to make one.
struct TSxCustomHighlighterClass
{
    QString (*LanguageName)() = nullptr;
    QString (*FriendlyLanguageName)() = nullptr;
    std::unique_ptr<TSxCustomHighlighter> (*Create)() = nullptr;

    friend bool operator==(const TSxCustomHighlighterClass &a, const TSxCustomHighlighterClass &b)
    {
        return a.Create == b.Create;
    }
};

template <class T> TSxCustomHighlighterClass SxHighlighterClassOf()
{
    return {&T::GetLanguageName, &T::GetFriendlyLanguageName,
            []() -> std::unique_ptr<TSxCustomHighlighter> { return std::make_unique<T>(); }};
}

// The highlighter classes linked into the program.
class TSxHighlighterList
{
public:
    int Count() const { return static_cast<int>(FClasses.size()); }
    const TSxCustomHighlighterClass &operator[](int index) const { return FClasses.at(index); }
    int IndexOf(const TSxCustomHighlighterClass &highlighterClass) const;
    void Add(const TSxCustomHighlighterClass &highlighterClass) { FClasses.push_back(highlighterClass); }

private:
    std::vector<TSxCustomHighlighterClass> FClasses;
};

// The process's list, made on first use.
TSxHighlighterList &HighlighterList();
// Adds the class unless it is there already.
void RegisterHighlighter(const TSxCustomHighlighterClass &highlighterClass);

} // namespace tolvane
