/*
 * Names editor commands, packs keys with their modifiers into shortcut numbers, keeps the table
 * that binds keystrokes to commands, and hands keyboard and mouse events to registered handlers.
 * The table owns its keystrokes, and each one it makes points back to it so that the shortcut
 * setters can look for a clash there. Lookups walk the table from the front and answer the first
 * match, so the order of the items matters. A table can be reduced to its differences from a
 * reference table, and those differences can be applied to another table later. Event dispatch is
 * independent of the table and keeps one running flag for each kind of event.
 */
#include "ui/editor/data/SxEditKeyCmds.h"

#include <Qt>

#include <algorithm>

namespace tolvane {

// Both directions of the name lookup read this table, so a command without an entry here has no
// name and is shown as its number. The array size is part of the type and has to be raised when an
// entry is added.
const std::array<TSxCommandName, 101> SxEditorCommandNames = {{
    {ecNone, "ecNone"},
    {ecLeft, "ecLeft"},
    {ecRight, "ecRight"},
    {ecUp, "ecUp"},
    {ecDown, "ecDown"},
    {ecWordLeft, "ecWordLeft"},
    {ecWordRight, "ecWordRight"},
    {ecLineStart, "ecLineStart"},
    {ecLineEnd, "ecLineEnd"},
    {ecPageUp, "ecPageUp"},
    {ecPageDown, "ecPageDown"},
    {ecPageLeft, "ecPageLeft"},
    {ecPageRight, "ecPageRight"},
    {ecPageTop, "ecPageTop"},
    {ecPageBottom, "ecPageBottom"},
    {ecEditorTop, "ecEditorTop"},
    {ecEditorBottom, "ecEditorBottom"},
    {ecGotoXY, "ecGotoXY"},
    {ecSelLeft, "ecSelLeft"},
    {ecSelRight, "ecSelRight"},
    {ecSelUp, "ecSelUp"},
    {ecSelDown, "ecSelDown"},
    {ecSelWordLeft, "ecSelWordLeft"},
    {ecSelWordRight, "ecSelWordRight"},
    {ecSelLineStart, "ecSelLineStart"},
    {ecSelLineEnd, "ecSelLineEnd"},
    {ecSelPageUp, "ecSelPageUp"},
    {ecSelPageDown, "ecSelPageDown"},
    {ecSelPageLeft, "ecSelPageLeft"},
    {ecSelPageRight, "ecSelPageRight"},
    {ecSelPageTop, "ecSelPageTop"},
    {ecSelPageBottom, "ecSelPageBottom"},
    {ecSelEditorTop, "ecSelEditorTop"},
    {ecSelEditorBottom, "ecSelEditorBottom"},
    {ecSelGotoXY, "ecSelGotoXY"},
    {ecSelWord, "ecSelWord"},
    {ecSelectAll, "ecSelectAll"},
    {ecDeleteLastChar, "ecDeleteLastChar"},
    {ecDeleteChar, "ecDeleteChar"},
    {ecDeleteWord, "ecDeleteWord"},
    {ecDeleteLastWord, "ecDeleteLastWord"},
    {ecDeleteBOL, "ecDeleteBOL"},
    {ecDeleteEOL, "ecDeleteEOL"},
    {ecDeleteLine, "ecDeleteLine"},
    {ecClearAll, "ecClearAll"},
    {ecLineBreak, "ecLineBreak"},
    {ecInsertLine, "ecInsertLine"},
    {ecChar, "ecChar"},
    {ecImeStr, "ecImeStr"},
    {ecUndo, "ecUndo"},
    {ecRedo, "ecRedo"},
    {ecCut, "ecCut"},
    {ecCopy, "ecCopy"},
    {ecPaste, "ecPaste"},
    {ecScrollUp, "ecScrollUp"},
    {ecScrollDown, "ecScrollDown"},
    {ecScrollLeft, "ecScrollLeft"},
    {ecScrollRight, "ecScrollRight"},
    {ecInsertMode, "ecInsertMode"},
    {ecOverwriteMode, "ecOverwriteMode"},
    {ecToggleMode, "ecToggleMode"},
    {ecBlockIndent, "ecBlockIndent"},
    {ecBlockUnindent, "ecBlockUnindent"},
    {ecTab, "ecTab"},
    {ecShiftTab, "ecShiftTab"},
    {ecMatchBracket, "ecMatchBracket"},
    {ecCommentBlock, "ecCommentBlock"},
    {ecNormalSelect, "ecNormalSelect"},
    {ecColumnSelect, "ecColumnSelect"},
    {ecLineSelect, "ecLineSelect"},
    {ecAutoCompletion, "ecAutoCompletion"},
    {ecUserFirst, "ecUserFirst"},
    {ecContextHelp, "ecContextHelp"},
    {ecGotoMarker0, "ecGotoMarker0"},
    {ecGotoMarker1, "ecGotoMarker1"},
    {ecGotoMarker2, "ecGotoMarker2"},
    {ecGotoMarker3, "ecGotoMarker3"},
    {ecGotoMarker4, "ecGotoMarker4"},
    {ecGotoMarker5, "ecGotoMarker5"},
    {ecGotoMarker6, "ecGotoMarker6"},
    {ecGotoMarker7, "ecGotoMarker7"},
    {ecGotoMarker8, "ecGotoMarker8"},
    {ecGotoMarker9, "ecGotoMarker9"},
    {ecSetMarker0, "ecSetMarker0"},
    {ecSetMarker1, "ecSetMarker1"},
    {ecSetMarker2, "ecSetMarker2"},
    {ecSetMarker3, "ecSetMarker3"},
    {ecSetMarker4, "ecSetMarker4"},
    {ecSetMarker5, "ecSetMarker5"},
    {ecSetMarker6, "ecSetMarker6"},
    {ecSetMarker7, "ecSetMarker7"},
    {ecSetMarker8, "ecSetMarker8"},
    {ecSetMarker9, "ecSetMarker9"},
    {ecUpperCase, "ecUpperCase"},
    {ecLowerCase, "ecLowerCase"},
    {ecToggleCase, "ecToggleCase"},
    {ecTitleCase, "ecTitleCase"},
    {ecUpperCaseBlock, "ecUpperCaseBlock"},
    {ecLowerCaseBlock, "ecLowerCaseBlock"},
    {ecToggleCaseBlock, "ecToggleCaseBlock"},
    {ecString, "ecString"},
}};

// Ignores case, so "ecundo" finds ecUndo. When the name is unknown, value keeps what the caller
// put in it.
bool CommandFromName(const QString &name, int &value)
{
    for (const auto &entry : SxEditorCommandNames) {
        if (name.compare(QLatin1StringView(entry.Name), Qt::CaseInsensitive) == 0) {
            value = entry.Value;
            return true;
        }
    }
    return false;
}

// Leaves name untouched when it answers false.
bool CommandToName(int value, QString &name)
{
    for (const auto &entry : SxEditorCommandNames) {
        if (entry.Value == value) {
            name = QLatin1StringView(entry.Name);
            return true;
        }
    }
    return false;
}

// An unnamed command becomes its decimal number. CommandFromName does not read such a number back.
QString CommandToText(TSxEditorCommand value)
{
    QString name;
    return CommandToName(value, name) ? name : QString::number(value);
}

// ---- Shortcuts

namespace {

// Names of the keys that are not a letter or a digit, in the platform's wording.
struct TKeyName
{
    TKey Key;
    const char *Name;
};
// Only keys with no rule of their own in KeyText belong here. A key that neither has gets an empty
// name, and ShortCutToText then gives no text for it.
constexpr TKeyName KeyNames[] = {
    {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},      {VK_LEFT, "Left"},   {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},      {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},   {VK_PAUSE, "Pause"},
};

// Function keys and keypad digits are worked out from their distance to the first of their run:
// VK_F1 + 4 gives "F5" and VK_NUMPAD0 + 7 gives "Num 7". An empty result means that the key has no
// name.
QString KeyText(TKey key)
{
    if (key >= VK_F1 && key < VK_F1 + 24)
        return u'F' + QString::number(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key < VK_NUMPAD0 + 10)
        return QStringLiteral("Num ") + QString::number(key - VK_NUMPAD0);
    for (const auto &entry : KeyNames) {
        if (entry.Key == key)
            return QLatin1StringView(entry.Name);
    }
    // Letters and digits are their own codes.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return QString(QChar(key));
    return {};
}

} // namespace

// The platform's shortcut: the key code in the low byte, Shift, Ctrl and Alt as flag bits.
constexpr int scShift = 0x2000;
// The flags lie above the low byte, so they can be combined with a key code without changing it.
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;

// Z (0x5A) with Shift and Ctrl gives 0x5A + 0x2000 + 0x4000 = 0x605A. Other bits of shift are
// dropped, and so is anything of the key above its low byte. Key 0 without modifiers gives 0,
// which the keystrokes treat as no shortcut.
TShortCut ShortCut(TKey key, TShiftState shift)
{
    int result = key & 0xFF;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

// The reverse of ShortCut: 0x605A gives key 0x5A with ssShift and ssCtrl. Both outputs are
// overwritten, and 0 clears them both.
void ShortCutToKey(TShortCut shortCut, TKey &key, TShiftState &shift)
{
    key = static_cast<TKey>(shortCut & 0xFF);
    shift = 0;
    if (shortCut & scShift)
        shift |= ssShift;
    if (shortCut & scCtrl)
        shift |= ssCtrl;
    if (shortCut & scAlt)
        shift |= ssAlt;
}

// The modifiers come in the fixed order Shift, Ctrl, Alt, so 0x605A reads "Shift+Ctrl+Z".
QString ShortCutToText(TShortCut shortCut)
{
    TKey key = 0;
    TShiftState shift = 0;
    ShortCutToKey(shortCut, key, shift);
    const QString name = KeyText(key);
    // Without a key name the modifiers are not written either, so a bare "Ctrl+" is never
    // returned.
    if (name.isEmpty())
        return {};
    QString text;
    if (shift & ssShift)
        text += QLatin1StringView("Shift+");
    if (shift & ssCtrl)
        text += QLatin1StringView("Ctrl+");
    if (shift & ssAlt)
        text += QLatin1StringView("Alt+");
    return text + name;
}

// ---- Keystrokes

TSxEditKeyStroke::TSxEditKeyStroke(TSxEditKeyStrokes *collection) : FCollection(collection) {}

void TSxEditKeyStroke::SetCommand(TSxEditorCommand value)
{
    FCommand = value;
}

// Stores the key without looking for a clash in the table; only SetShortCut and SetShortCut2 do
// that. The same holds for the other setters of single key and shift values.
void TSxEditKeyStroke::SetKey(TKey value)
{
    FKey = value;
}

void TSxEditKeyStroke::SetShift(TShiftState value)
{
    FShift = value;
}

void TSxEditKeyStroke::SetKey2(TKey value)
{
    FKey2 = value;
}

void TSxEditKeyStroke::SetShift2(TShiftState value)
{
    FShift2 = value;
}

// Raises ESxKeyError when the first keystroke found with this pair is another one than this. A
// keystroke outside a table has nothing to clash with.
void TSxEditKeyStroke::CheckPairIsFree(TShortCut shortCut, TShortCut shortCut2) const
{
    if (!FCollection)
        return;
    const int found = FCollection->FindShortcutPair(shortCut, shortCut2);
    // The keystroke may hold the pair itself already, so setting a shortcut to its present value
    // is no error.
    if (found >= 0 && &FCollection->Items(found) != this)
        throw ESxKeyError(QStringLiteral("Shortcut already exists"));
}

// The check comes before the fields change, so a refused shortcut leaves the keystroke as it was.
// It uses the second shortcut as it is now: where Ctrl+K alone is taken, a new Ctrl+K, B keystroke
// needs its second shortcut set first, or Ctrl+K is refused. Setting 0 clears the first shortcut
// unchecked.
void TSxEditKeyStroke::SetShortCut(TShortCut value)
{
    if (value != 0)
        CheckPairIsFree(value, ShortCut2());
    ShortCutToKey(value, FKey, FShift);
}

// Checked against the present first shortcut, in the same way as SetShortCut. Setting 0 turns a
// two-step keystroke into a single one without a check.
void TSxEditKeyStroke::SetShortCut2(TShortCut value)
{
    if (value != 0)
        CheckPairIsFree(ShortCut(), value);
    ShortCutToKey(value, FKey2, FShift2);
}

// Copies the command and keys but not FCollection, so the copy stays with its own table. No clash
// is looked for, which lets whole tables be copied item by item.
void TSxEditKeyStroke::Assign(const TSxEditKeyStroke &source)
{
    FCommand = source.FCommand;
    FKey = source.FKey;
    FKey2 = source.FKey2;
    FShift = source.FShift;
    FShift2 = source.FShift2;
}

// Gives, for example, "ecUndo - Ctrl+Z"; a second shortcut follows after a space.
QString TSxEditKeyStroke::GetDisplayName() const
{
    QString name = CommandToText(FCommand) + QLatin1StringView(" - ") +
                   ShortCutToText(ShortCut());
    if (ShortCut2() != 0)
        name += u' ' + ShortCutToText(ShortCut2());
    return name;
}

// ---- The table

TSxEditKeyStrokes::TSxEditKeyStrokes(TCustomSxEdit *owner) : FOwner(owner) {}

// Compares addresses, not contents, so an equal keystroke of another table is not found and gives
// -1.
int TSxEditKeyStrokes::IndexOf(const TSxEditKeyStroke *item) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

// The table keeps ownership. Items are held by pointer, so the returned reference stays valid
// while further items are added, until this item is removed.
TSxEditKeyStroke &TSxEditKeyStrokes::Add()
{
    FItems.push_back(std::make_unique<TSxEditKeyStroke>(this));
    return *FItems.back();
}

// Appends without a clash check. If the same keys are added twice, both items stay and FindKey
// answers the earlier one.
void TSxEditKeyStrokes::AddKey(TSxEditorCommand command, TKey key, TShiftState shift)
{
    auto item = std::make_unique<TSxEditKeyStroke>(this);
    item->SetKey(key);
    item->SetShift(shift);
    item->SetCommand(command);
    FItems.push_back(std::move(item));
}

void TSxEditKeyStrokes::Assign(const TSxEditKeyStrokes &source)
{
    // Clear would empty the source as well if a table were assigned to itself.
    if (&source == this)
        return;
    Clear();
    for (const auto &item : source.FItems)
        Add().Assign(*item);
}

// Finds single-step keystrokes only; the test for Key2 keeps the first half of a two-step
// keystroke from matching. The shift state must be equal as a whole, so a caller has to pass no
// bits beyond those stored in the binding.
int TSxEditKeyStrokes::FindKey(TKey key, TShiftState shift) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const auto &item = *FItems[i];
        if (item.Key() == key && item.Shift() == shift && item.Key2() == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// All four values must match. It answers -1 when none does, as FindKey does.
int TSxEditKeyStrokes::FindKeyPair(TKey key, TShiftState shift, TKey key2, TShiftState shift2) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const auto &item = *FItems[i];
        if (item.Key() == key && item.Shift() == shift && item.Key2() == key2 &&
            item.Shift2() == shift2)
            return static_cast<int>(i);
    }
    return -1;
}

// Compares the packed shortcuts; 0 as the second one finds a single-step keystroke.
int TSxEditKeyStrokes::FindShortcutPair(TShortCut shortCut, TShortCut shortCut2) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const auto &item = *FItems[i];
        if (item.ShortCut() == shortCut && item.ShortCut2() == shortCut2)
            return static_cast<int>(i);
    }
    return -1;
}

// The order counts: two tables with the same bindings in a different order are not the same.
// Tables of different length are unequal too, as std::equal is given both ends.
bool TSxEditKeyStrokes::SameAs(const TSxEditKeyStrokes &other) const
{
    return std::equal(FItems.begin(), FItems.end(), other.FItems.begin(), other.FItems.end(),
                      [](const auto &a, const auto &b) {
                          return a->Command() == b->Command() && a->ShortCut() == b->ShortCut() &&
                                 a->ShortCut2() == b->ShortCut2();
                      });
}

namespace {

// The binding of Item's pair in Table, none when the pair is unbound there.
const TSxEditKeyStroke *SamePair(const TSxEditKeyStrokes &table, const TSxEditKeyStroke &item)
{
    const int index = table.FindShortcutPair(item.ShortCut(), item.ShortCut2());
    return index >= 0 ? &table.Items(index) : nullptr;
}

// True when the table binds the item's keys to the same command. Unbound keys and keys bound to
// another command both give false.
bool BoundAlike(const TSxEditKeyStrokes &table, const TSxEditKeyStroke &item)
{
    const TSxEditKeyStroke *found = SamePair(table, item);
    return found && found->Command() == item.Command();
}

} // namespace

// Collects the bindings that the reference lacks or gives another command. If Ctrl+Y runs
// ecDeleteLine in the reference and ecRedo here, the result holds Ctrl+Y with ecRedo, and
// RemovedKeystrokes holds Ctrl+Y with ecDeleteLine. The result holds copies and belongs to the
// caller.
std::unique_ptr<TSxEditKeyStrokes>
TSxEditKeyStrokes::AddedKeystrokes(const TSxEditKeyStrokes &reference) const
{
    auto added = std::make_unique<TSxEditKeyStrokes>(FOwner);
    for (const auto &item : FItems) {
        if (!BoundAlike(reference, *item))
            added->Add().Assign(*item);
    }
    return added;
}

// The same comparison with the roles exchanged: it walks the reference and keeps what this table
// no longer binds alike.
std::unique_ptr<TSxEditKeyStrokes>
TSxEditKeyStrokes::RemovedKeystrokes(const TSxEditKeyStrokes &reference) const
{
    auto removed = std::make_unique<TSxEditKeyStrokes>(FOwner);
    for (int i = 0; i < reference.Count(); ++i) {
        if (!BoundAlike(*this, reference.Items(i)))
            removed->Add().Assign(reference.Items(i));
    }
    return removed;
}

// Appends the copies behind the existing items and replaces nothing; an old binding of the same
// keys goes only through ReadRemovedKeystrokes.
void TSxEditKeyStrokes::ReadAddedKeystrokes(const TSxEditKeyStrokes &added)
{
    for (const auto &item : added.FItems)
        Add().Assign(*item);
}

// Erases a binding only while its keys still run the command recorded as removed. Keys that have
// since been given another command keep it.
void TSxEditKeyStrokes::ReadRemovedKeystrokes(const TSxEditKeyStrokes &removed)
{
    for (const auto &item : removed.FItems) {
        const TSxEditKeyStroke *found = SamePair(*this, *item);
        // The item found belongs to this table, so IndexOf cannot answer -1 here. The erase
        // destroys it, and found must not be used afterwards.
        if (found && found->Command() == item->Command())
            FItems.erase(FItems.begin() + IndexOf(found));
    }
}

// Replaces the whole table, so bindings added before are lost.
void TSxEditKeyStrokes::LoadDefaults()
{
    struct TBinding
    {
        TSxEditorCommand Command;
        TKey Key;
        TShiftState Shift;
    };
    constexpr TShiftState none = 0;
    constexpr TShiftState shiftCtrl = ssShift | ssCtrl;
    // AddKey does not check for clashes, so each key and shift pair must stay unique across this
    // list and the additions below it. Letters are written in upper case because that is their key
    // code; 'a' (0x61) would be the code of VK_NUMPAD1.
    static constexpr TBinding bindings[] = {
        {ecUp, VK_UP, none},
        {ecSelUp, VK_UP, ssShift},
        {ecScrollUp, VK_UP, ssCtrl},
        {ecDown, VK_DOWN, none},
        {ecSelDown, VK_DOWN, ssShift},
        {ecScrollDown, VK_DOWN, ssCtrl},
        {ecLeft, VK_LEFT, none},
        {ecSelLeft, VK_LEFT, ssShift},
        {ecWordLeft, VK_LEFT, ssCtrl},
        {ecSelWordLeft, VK_LEFT, shiftCtrl},
        {ecRight, VK_RIGHT, none},
        {ecSelRight, VK_RIGHT, ssShift},
        {ecWordRight, VK_RIGHT, ssCtrl},
        {ecSelWordRight, VK_RIGHT, shiftCtrl},
        {ecPageDown, VK_NEXT, none},
        {ecSelPageDown, VK_NEXT, ssShift},
        {ecPageBottom, VK_NEXT, ssCtrl},
        {ecSelPageBottom, VK_NEXT, shiftCtrl},
        {ecPageUp, VK_PRIOR, none},
        {ecSelPageUp, VK_PRIOR, ssShift},
        {ecPageTop, VK_PRIOR, ssCtrl},
        {ecSelPageTop, VK_PRIOR, shiftCtrl},
        {ecLineStart, VK_HOME, none},
        {ecSelLineStart, VK_HOME, ssShift},
        {ecEditorTop, VK_HOME, ssCtrl},
        {ecSelEditorTop, VK_HOME, shiftCtrl},
        {ecLineEnd, VK_END, none},
        {ecSelLineEnd, VK_END, ssShift},
        {ecEditorBottom, VK_END, ssCtrl},
        {ecSelEditorBottom, VK_END, shiftCtrl},
        {ecToggleMode, VK_INSERT, none},
        {ecCopy, VK_INSERT, ssCtrl},
        {ecCut, VK_DELETE, ssShift},
        {ecPaste, VK_INSERT, ssShift},
        {ecDeleteChar, VK_DELETE, none},
        {ecDeleteLastChar, VK_BACK, none},
        {ecDeleteLastChar, VK_BACK, ssShift},
        {ecDeleteLastWord, VK_BACK, ssCtrl},
        {ecUndo, VK_BACK, ssAlt},
        {ecRedo, VK_BACK, ssShift | ssAlt},
        {ecLineBreak, VK_RETURN, none},
        {ecLineBreak, VK_RETURN, ssShift},
        {ecTab, VK_TAB, none},
        {ecShiftTab, VK_TAB, ssShift},
        {ecContextHelp, VK_F1, none},
        {ecSelectAll, 'A', ssCtrl},
        {ecCopy, 'C', ssCtrl},
        {ecPaste, 'V', ssCtrl},
        {ecCut, 'X', ssCtrl},
        {ecBlockIndent, 'I', shiftCtrl},
        {ecBlockUnindent, 'U', shiftCtrl},
        {ecLineBreak, 'M', ssCtrl},
        {ecInsertLine, 'N', ssCtrl},
        {ecDeleteWord, 'T', ssCtrl},
        {ecDeleteLine, 'Y', ssCtrl},
        {ecDeleteEOL, 'Y', shiftCtrl},
        {ecUndo, 'Z', ssCtrl},
        {ecRedo, 'Z', shiftCtrl},
    };
    Clear();
    for (const auto &binding : bindings)
        AddKey(binding.Command, binding.Key, binding.Shift);
    // The digits of the main keyboard (the keypad is not part of a keystroke).
    for (int digit = 0; digit <= 9; ++digit)
        AddKey(ecGotoMarker0 + digit, TKey('0' + digit), ssCtrl);
    for (int digit = 0; digit <= 9; ++digit)
        AddKey(ecSetMarker0 + digit, TKey('0' + digit), shiftCtrl);
    AddKey(ecNormalSelect, 'N', shiftCtrl);
    AddKey(ecColumnSelect, 'C', shiftCtrl);
    AddKey(ecLineSelect, 'L', shiftCtrl);
    AddKey(ecMatchBracket, 'B', shiftCtrl);
}

// ---- Keyboard handler

namespace {

// Sets a re-entry flag for the duration of a dispatch, also when a handler raises.
class TReentryGuard
{
public:
    // Sets the flag whatever it was, and the destructor clears it rather than restoring it. The
    // flag must therefore be tested before a guard is made, or an inner guard would end the outer
    // one's protection early.
    explicit TReentryGuard(bool &flag) : FFlag(flag) { FFlag = true; }
    ~TReentryGuard() { FFlag = false; }
    TReentryGuard(const TReentryGuard &) = delete;
    TReentryGuard &operator=(const TReentryGuard &) = delete;

private:
    bool &FFlag;
};

// Calls the handlers from the last added to the first until done() says the event is used up.
template <class TMethod, class TDone, class... TArgs>
void Dispatch(bool &running, const TMethodList<TMethod> &list, TDone done, TArgs &&...args)
{
    // A handler that causes the same kind of event again gets no second dispatch; the inner call
    // returns with its arguments unchanged. Other kinds have their own flags and still run.
    if (running)
        return;
    TReentryGuard guard(running);
    for (int i = list.Count() - 1; i >= 0; --i) {
        // The arguments are passed on as they are, not forwarded, because each handler in turn and
        // done() have to see the same variables.
        list.GetItem(i)(args...);
        if (done())
            return;
    }
}

} // namespace

// A handler uses the key up by setting it to 0. Earlier added handlers are then skipped, and the
// caller sees the 0 in key.
void TSxEditKbdHandler::RunKeyDown(TCustomSxEdit *sender, TKey &key, TShiftState shift)
{
    Dispatch(FInKeyDown, KeyDownHandlers, [&] { return key == 0; }, sender, key, shift);
}

void TSxEditKbdHandler::RunKeyUp(TCustomSxEdit *sender, TKey &key, TShiftState shift)
{
    Dispatch(FInKeyUp, KeyUpHandlers, [&] { return key == 0; }, sender, key, shift);
}

// Here the null character marks the key as used up.
void TSxEditKbdHandler::RunKeyPress(TCustomSxEdit *sender, QChar &key)
{
    Dispatch(FInKeyPress, KeyPressHandlers, [&] { return key.isNull(); }, sender, key);
}

// Mouse events cannot be used up: done() is always false, so every handler runs.
void TSxEditKbdHandler::RunMouseDown(TCustomSxEdit *sender, TMouseButton button,
                                     TShiftState shift, int x, int y)
{
    Dispatch(FInMouseDown, MouseDownHandlers, [] { return false; }, sender, button, shift, x, y);
}

void TSxEditKbdHandler::RunMouseUp(TCustomSxEdit *sender, TMouseButton button, TShiftState shift,
                                   int x, int y)
{
    Dispatch(FInMouseUp, MouseUpHandlers, [] { return false; }, sender, button, shift, x, y);
}

// Handlers share the one cursor variable, so when several set it, the one added first runs last
// and decides.
void TSxEditKbdHandler::RunMouseCursor(TCustomSxEdit *sender, const TBufferCoord &position,
                                       int &cursor)
{
    Dispatch(FInMouseCursor, MouseCursorHandlers, [] { return false; }, sender, position, cursor);
}

} // namespace tolvane
