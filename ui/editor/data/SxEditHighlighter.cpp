/*
 * Keeps the colours and styles of a syntax highlighter and the line state its scanners share. An
 * attribute reports a change through OnChange; once HookAttributesChange has run, that reaches
 * NotifyAttributesChanged, which fires the listener chain unless an update block or loading holds
 * it back. Attributes are found by storage name, which also names their settings sub-key. For
 * scanning, a line is set first, then NextToken moves on token by token, keeping a position in the
 * plain text and one in the expanded text. A process-wide list holds the registered highlighter
 * classes.
 */
#include "ui/editor/data/SxEditHighlighter.h"

#include "platform/UFormatSettings.h"
#include "platform/USettingsStore.h"
#include "ui/base/data/UColorNames.h"
#include "ui/editor/data/SxEditMiscProcs.h"

#include <typeinfo>

namespace tolvane {

namespace {

// An empty key yields the bare name, so a path never starts with a backslash.
QString SubKey(const QString &key, const QString &name)
{
    return key.isEmpty() ? name : key + u'\\' + name;
}

// The colours of the outside editor's settings, by their numbers.
constexpr TColor Palette[16] = {clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple,
                                clTeal,  clSilver, clGray,   clRed,   clLime, clYellow,
                                clBlue,  clFuchsia, clAqua, clWhite};

// A palette colour by number; false outside the palette.
bool PaletteColor(int number, TColor &color)
{
    // The check must come before the array access; on failure the caller's colour stays as it was.
    if (number < 0 || number > 15)
        return false;
    color = Palette[number];
    return true;
}

// Text that is no integer fails just like a number outside 0 to 15; "4" gives clNavy.
bool PaletteColor(const QString &number, TColor &color)
{
    int32_t value = 0;
    return TryStrToInt(number, value) && PaletteColor(value, color);
}

// A colour written as a name ("clNavy") or a number.
bool NamedColor(const QString &text, TColor &color)
{
    return IdentToColor(text, color) || TryStrToInt(text, color);
}

// The settings' Booleans: true unless "0" or "FALSE" in any case.
bool SettingIsTrue(const QString &text)
{
    return text != u"0" && text.compare(u"FALSE", Qt::CaseInsensitive) != 0;
}

// Collects the settings while they are read, so that a half-read set never reaches an attribute.
struct TColorSettings
{
    TColor Foreground = clNone;
    TColor Background = clNone;
    TFontStyles Style;
};

// Reads one comma-separated value: field 2 holds style letters, fields 3 and 4 the default-colour
// flags, fields 5 and 6 the palette numbers. For example "x,x,BU,0,1,4,9" gives bold and
// underline, clNavy on clWindow; the 9 is not looked at because field 4 is "1".
bool ReadOldColorSettings(const TSettingsStore &store, const QString &key, const QString &name,
                          TColorSettings &settings)
{
    if (!store.ValueExists(key, name))
        return false;
    const QStringList fields = store.ReadString(key, name).split(u',');
    // Field 6 is the highest index used below, so seven fields are the least that can be read.
    if (fields.size() < 7)
        return false;
    if (fields[2].contains(u'B'))
        settings.Style |= fsBold;
    if (fields[2].contains(u'I'))
        settings.Style |= fsItalic;
    if (fields[2].contains(u'U'))
        settings.Style |= fsUnderline;
    if (fields[3] == u"1")
        settings.Foreground = clWindowText;
    else if (!PaletteColor(fields[5], settings.Foreground))
        return false;
    if (fields[4] == u"1")
        settings.Background = clWindow;
    else if (!PaletteColor(fields[6], settings.Background))
        return false;
    return true;
}

// The colour of "<name> Color" (a palette number) or else "<name> Color New" (a colour name).
bool ReadNewColor(const TSettingsStore &store, const QString &key, const QString &name,
                  TColor &color)
{
    const QString number = name + QStringLiteral(" Color");
    // An integer value settles the matter: if it lies outside the palette the read fails, without
    // trying the "New" name.
    if (store.GetDataType(key, number) == rdInteger)
        return PaletteColor(store.ReadInteger(key, number), color);
    const QString named = number + QStringLiteral(" New");
    return store.ValueExists(key, named) && NamedColor(store.ReadString(key, named), color);
}

// Both colours and all five flags have to be present; one missing value makes the whole set fail,
// even a colour that a default flag would replace.
bool ReadNewColorSettings(const TSettingsStore &store, const QString &key,
                          TColorSettings &settings)
{
    if (!ReadNewColor(store, key, QStringLiteral("Foreground"), settings.Foreground)
        || !ReadNewColor(store, key, QStringLiteral("Background"), settings.Background))
        return false;
    const QString flagNames[] = {QStringLiteral("Bold"), QStringLiteral("Italic"),
                                 QStringLiteral("Underline"), QStringLiteral("Default Foreground"),
                                 QStringLiteral("Default Background")};
    bool flags[5] = {};
    for (int i = 0; i < 5; ++i) {
        if (!store.ValueExists(key, flagNames[i]))
            return false;
        flags[i] = SettingIsTrue(store.ReadString(key, flagNames[i]));
    }
    settings.Style.setFlag(fsBold, flags[0]);
    settings.Style.setFlag(fsItalic, flags[1]);
    settings.Style.setFlag(fsUnderline, flags[2]);
    // The default flags are applied after the colours were read, so they override them.
    if (flags[3])
        settings.Foreground = clWindowText;
    if (flags[4])
        settings.Background = clWindow;
    return true;
}

} // namespace

// ---- TSxHighlighterAttributes

TSxHighlighterAttributes::TSxHighlighterAttributes(const QString &storageName,
                                                   const QString &friendlyName)
    : FFriendlyName(friendlyName), FStorageName(storageName)
{
}

void TSxHighlighterAttributes::SetBackground(TColor value)
{
    // Setting the same value again stays silent, so listeners are not told about changes that did
    // not happen.
    if (FBackground == value)
        return;
    FBackground = value;
    Changed();
}

void TSxHighlighterAttributes::SetForeground(TColor value)
{
    if (FForeground == value)
        return;
    FForeground = value;
    Changed();
}

void TSxHighlighterAttributes::SetStyle(TFontStyles value)
{
    if (FStyle == value)
        return;
    FStyle = value;
    Changed();
}

// Masks the number down to the four known style bits, so stray bits in a stored value cannot enter
// FStyle or cause a change by themselves.
void TSxHighlighterAttributes::SetStyleAsInteger(int value)
{
    SetStyle(TFontStyles::fromInt(value & (fsBold | fsItalic | fsUnderline | fsStrikeOut)));
}

// Takes the current values as the defaults; the visible colours and style stay the same, so no
// change is reported.
void TSxHighlighterAttributes::SaveAsDefaults()
{
    FBackgroundDefault = FBackground;
    FForegroundDefault = FForeground;
    FStyleDefault = FStyle;
}

// Copies the storage name without a notification, and leaves FFriendlyName as it is.
void TSxHighlighterAttributes::Assign(const TSxHighlighterAttributes &source)
{
    FStorageName = source.FStorageName;
    AssignColorAndStyle(source);
}

// Compares all three values first and writes the fields directly, so a copy reports at most one
// change where the three setters could report three.
void TSxHighlighterAttributes::AssignColorAndStyle(const TSxHighlighterAttributes &source)
{
    if (FBackground == source.FBackground && FForeground == source.FForeground
        && FStyle == source.FStyle)
        return;
    FBackground = source.FBackground;
    FForeground = source.FForeground;
    FStyle = source.FStyle;
    Changed();
}

void TSxHighlighterAttributes::Changed()
{
    if (OnChange)
        OnChange(this);
}

bool TSxHighlighterAttributes::LoadFromColorSettings(const TSettingsStore &rootKey,
                                                     const QString &key, const QString &name,
                                                     bool oldLayout)
{
    // Values are gathered here and handed to the setters only after a complete read, so a failure
    // leaves the attribute untouched. On success each setter that alters something reports its own
    // change.
    TColorSettings settings;
    try {
        const bool complete = oldLayout
            ? ReadOldColorSettings(rootKey, key, name, settings)
            : ReadNewColorSettings(rootKey, SubKey(key, name), settings);
        if (!complete)
            return false;
    } catch (const std::exception &) {
        return false; // unreadable settings are settings that are not there
    }
    SetForeground(settings.Foreground);
    SetBackground(settings.Background);
    SetStyle(settings.Style);
    return true;
}

// Values missing under an existing sub-key keep their current setting and the result is still
// true; only a missing sub-key gives false. Store errors are not caught here but in
// LoadFromRegistryKey.
bool TSxHighlighterAttributes::LoadFromRegistry(const TSettingsStore &store, const QString &key)
{
    const QString subKey = SubKey(key, FStorageName);
    if (!store.KeyExists(subKey))
        return false;
    if (store.ValueExists(subKey, QStringLiteral("Background")))
        SetBackground(store.ReadInteger(subKey, QStringLiteral("Background")));
    if (store.ValueExists(subKey, QStringLiteral("Foreground")))
        SetForeground(store.ReadInteger(subKey, QStringLiteral("Foreground")));
    if (store.ValueExists(subKey, QStringLiteral("Style")))
        SetStyleAsInteger(store.ReadInteger(subKey, QStringLiteral("Style")));
    return true;
}

// Returns true whenever no write throws; SaveToRegistryKey turns a store error into false.
bool TSxHighlighterAttributes::SaveToRegistry(TSettingsStore &store, const QString &key) const
{
    const QString subKey = SubKey(key, FStorageName);
    store.WriteInteger(subKey, QStringLiteral("Background"), FBackground);
    store.WriteInteger(subKey, QStringLiteral("Foreground"), FForeground);
    store.WriteInteger(subKey, QStringLiteral("Style"), StyleAsInteger());
    return true;
}

// ---- TSxCustomHighlighter

TSxCustomHighlighter::TSxCustomHighlighter()
    : FChangeListeners(std::make_unique<TSxNotifyEventChain>(this))
{
    // With sorting on, an attribute's index follows its storage name and not the order of the
    // AddAttribute calls, so look attributes up by name or keep the returned pointer.
    FAttributes.SetSorted(true);
    FAttributes.SetDuplicates(dupError);
}

TSxCustomHighlighter::~TSxCustomHighlighter() = default;

int TSxCustomHighlighter::AttributeCount() const
{
    return FAttributes.Count();
}

TSxHighlighterAttributes *TSxCustomHighlighter::GetAttribute(int index) const
{
    // An index out of range gives nullptr, so callers with an unchecked index must test the
    // result.
    if (index < 0 || index >= FAttributes.Count())
        return nullptr;
    return FAttributes.ObjectAs<TSxHighlighterAttributes>(index);
}

QString TSxCustomHighlighter::GetLanguageName()
{
    return QStringLiteral("<Unknown>");
}

QString TSxCustomHighlighter::GetFriendlyLanguageName()
{
    return QStringLiteral("<Unknown>");
}

// Takes over ownership. The returned pointer does not own the attribute and is valid only as long
// as the list keeps it.
TSxHighlighterAttributes *
TSxCustomHighlighter::AddAttribute(std::unique_ptr<TSxHighlighterAttributes> attribute)
{
    // The pointer and the name are taken before the move, which leaves the unique_ptr empty.
    TSxHighlighterAttributes *added = attribute.get();
    const QString name = added->StorageName();
    FAttributes.AddObject(name, std::shared_ptr<TSxHighlighterAttributes>(std::move(attribute)));
    return added;
}

// Call this after the attributes have been added and given their initial colours: it replaces each
// OnChange handler and stores the present values as defaults. An attribute added later is not
// hooked.
void TSxCustomHighlighter::HookAttributesChange(const TSxAttributeChangeEvent &handler)
{
    for (int i = 0; i < FAttributes.Count(); ++i) {
        TSxHighlighterAttributes *attribute = GetAttribute(i);
        attribute->OnChange = handler;
        attribute->SaveAsDefaults();
    }
}

void TSxCustomHighlighter::HookAttributesChange()
{
    HookAttributesChange([this](TObject *sender) { NotifyAttributesChanged(sender); });
}

// Resets the scan to the start of the line. FLine points into the lowered copy or the original
// text, and FCasedLine into the original, so neither string may change while a line is scanned.
// FLineLength is measured on the original yet also bounds FLine, so lowering must keep the length.
void TSxCustomHighlighter::PrepareLine(const QString &text, int lineNumber)
{
    FLineText = text;
    if (FCaseSensitive) {
        FLowerLine.clear();
        FLine = FLineText.constData();
    } else {
        FLowerLine = LowerCaseText(text);
        FLine = FLowerLine.constData();
    }
    FCasedLine = FLineText.constData();
    FLineLength = static_cast<int>(FLineText.size());
    FRun = 0;
    FExpandedRun = 0;
    FOldRun = 0;
    FLineNumber = lineNumber;
}

void TSxCustomHighlighter::SetLineText(const QString &text, int lineNumber)
{
    // The old expansion is dropped before NextToken runs, which would otherwise match the new text
    // against the previous line's expansion.
    FExpandedLine.clear();
    FExpandedLineLength = 0;
    PrepareLine(text, lineNumber);
    NextToken();
}

void TSxCustomHighlighter::SetLineWithExpansion(const QString &text,
                                                const QString &expandedText, int lineNumber)
{
    FExpandedLine = expandedText;
    FExpandedLineLength = static_cast<int>(expandedText.size());
    PrepareLine(text, lineNumber);
    NextToken();
}

// Brings the expanded position up to FRun, which must already stand behind the token. With an
// expanded line of filler, A, B, consuming one character moves FExpandedRun from 0 to 2, and the
// next one moves it to 3.
void TSxCustomHighlighter::NextToken()
{
    if (FOldRun == FRun)
        return;
    FExpandedTokenPos = FExpandedRun;
    if (FExpandedLine.isEmpty())
        return;
    const QChar *expanded = FExpandedLine.constData();
    for (int consumed = FRun - FOldRun; consumed > 0; --consumed) {
        // A wide glyph's fillers belong to the character that follows them.
        while (FExpandedRun < FExpandedLineLength && expanded[FExpandedRun] == SxGlyphFiller)
            ++FExpandedRun;
        if (FExpandedRun < FExpandedLineLength)
            ++FExpandedRun;
    }
    FOldRun = FRun;
}

void TSxCustomHighlighter::SkipToEndOfLine()
{
    // Ends only if NextToken keeps advancing until EndOfLine becomes true.
    while (!EndOfLine())
        NextToken();
}

QString TSxCustomHighlighter::TokenText() const
{
    // Cuts from the original text, so the token keeps its case even when scanning runs on the
    // lowered copy.
    return FLineText.mid(FTokenPos, FRun - FTokenPos);
}

QString TSxCustomHighlighter::ExpandedTokenText() const
{
    if (FExpandedLine.isEmpty())
        return TokenText();
    return FExpandedLine.mid(FExpandedTokenPos, FExpandedRun - FExpandedTokenPos);
}

int TSxCustomHighlighter::ExpandedTokenStart() const
{
    return FExpandedLine.isEmpty() ? FTokenPos : FExpandedTokenPos;
}

bool TSxCustomHighlighter::TokenEquals(QStringView text) const
{
    // Length and null pointer are tested before a view is built over FToIdent.
    return text.size() == FStringLen && FToIdent
        && QStringView(FToIdent, FStringLen) == text;
}

bool TSxCustomHighlighter::AtLineEnd(int position) const
{
    // The length test comes first so that the line is not read beyond its end.
    return position >= FLineLength || FLine[position] == u'\n' || FLine[position] == u'\r';
}

bool TSxCustomHighlighter::IsIdentChar(QChar c) const
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')
        || u == u'_';
}

bool TSxCustomHighlighter::IsWhiteChar(QChar c) const
{
    // A character that is neither an identifier character nor a word break also counts as white,
    // not just blanks and control characters.
    return c.unicode() <= 0x20 || (!IsIdentChar(c) && !IsWordBreakChar(c));
}

bool TSxCustomHighlighter::IsWordBreakChar(QChar c) const
{
    const char16_t u = c.unicode();
    // The gap at 0x5F keeps the underscore out, since IsIdentChar claims it.
    return u <= 0x2F || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x5E) || u == 0x60
        || (u >= 0x7B && u <= 0x7E) || u == 0xA7 || u == 0xB0 || u == 0xB4;
}

bool TSxCustomHighlighter::LoadFromRegistryKey(const TSettingsStore &rootKey, const QString &key)
{
    try {
        if (!rootKey.KeyExists(key))
            return false;
        bool result = true;
        // The load stands left of && so that it still runs for the remaining attributes after one
        // has failed.
        for (int i = 0; i < AttributeCount(); ++i)
            result = GetAttribute(i)->LoadFromRegistry(rootKey, key) && result;
        return result;
    } catch (const ESettingsStoreError &) {
        // Attributes loaded before the error keep their new values.
        return false; // an unreadable store reports like a missing key
    }
}

bool TSxCustomHighlighter::SaveToRegistryKey(TSettingsStore &rootKey, const QString &key)
{
    try {
        rootKey.CreateKey(key);
        bool result = true;
        for (int i = 0; i < AttributeCount(); ++i)
            result = GetAttribute(i)->SaveToRegistry(rootKey, key) && result;
        return result;
    } catch (const ESettingsStoreError &) {
        return false;
    }
}

// Matches attributes by storage name, as the two highlighters may hold different sets; those the
// source lacks stay unchanged.
void TSxCustomHighlighter::Assign(const TSxCustomHighlighter &source)
{
    for (int i = 0; i < AttributeCount(); ++i) {
        TSxHighlighterAttributes *attribute = GetAttribute(i);
        const int index = source.FAttributes.IndexOf(attribute->StorageName());
        if (index >= 0)
            attribute->Assign(*source.GetAttribute(index));
    }
    // Sample text is taken over only when both objects have the same dynamic type.
    if (typeid(source) == typeid(*this))
        SetSampleSource(source.SampleSource());
    SetDefaultFilter(source.DefaultFilter());
    SetEnabled(source.Enabled());
}

void TSxCustomHighlighter::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    NotifyAttributesChanged(nullptr);
}

void TSxCustomHighlighter::AddChangeListener(const TSxNotifyEvent &handler)
{
    FChangeListeners->AddHandler(handler);
}

void TSxCustomHighlighter::RemoveChangeListener(const TSxNotifyEvent &handler)
{
    FChangeListeners->RemoveHandler(handler);
}

// Within an update block a change is only remembered, and EndUpdate reports it later. While
// loading it is dropped, as Loaded sends a notification anyway.
void TSxCustomHighlighter::NotifyAttributesChanged(TObject *sender)
{
    if (FUpdateCount > 0) {
        FUpdateChanged = true;
        return;
    }
    if (FLoading)
        return;
    FChangeListeners->SetSender(sender);
    FChangeListeners->Fire();
}

void TSxCustomHighlighter::BeginUpdate()
{
    ++FUpdateCount;
}

// Blocks nest: after two BeginUpdate calls the first EndUpdate takes the count from 2 to 1 and
// returns, the second reaches 0 and sends one notification with a null sender, however many
// changes came in. A call without a matching BeginUpdate does nothing.
void TSxCustomHighlighter::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FUpdateChanged)
        return;
    FUpdateChanged = false;
    NotifyAttributesChanged(nullptr);
}

void TSxCustomHighlighter::Loaded()
{
    // Must be cleared first, or NotifyAttributesChanged would return without firing.
    FLoading = false;
    NotifyAttributesChanged(nullptr);
}

// ---- TSxHighlighterList

int TSxHighlighterList::IndexOf(const TSxCustomHighlighterClass &highlighterClass) const
{
    for (int i = 0; i < Count(); ++i)
        if (FClasses[static_cast<size_t>(i)] == highlighterClass)
            return i;
    return -1;
}

TSxHighlighterList &HighlighterList()
{
    // Built on the first call, so classes can be registered during static initialisation of other
    // source files.
    static TSxHighlighterList list;
    return list;
}

void RegisterHighlighter(const TSxCustomHighlighterClass &highlighterClass)
{
    // Registering a class twice has no effect.
    if (HighlighterList().IndexOf(highlighterClass) < 0)
        HighlighterList().Add(highlighterClass);
}

TSxHighlighterAttributes *TSxCustomHighlighter::DefaultAttributeOf(
    const TSxDefaultAttributes &table, int index)
{
    // The sign test guards the cast to size_t; an index outside the table gives nullptr.
    return index >= 0 && index < int(table.size()) ? table[size_t(index)] : nullptr;
}

} // namespace tolvane
