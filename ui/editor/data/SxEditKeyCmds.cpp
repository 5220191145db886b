#include "ui/editor/data/SxEditKeyCmds.h"

#include <Qt>

namespace tolvane {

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

QString CommandToText(TSxEditorCommand value)
{
    QString name;
    return CommandToName(value, name) ? name : QString::number(value);
}

// ---- Shortcuts

namespace {

// Names of the keys that are not a printable character, in Qt's portable wording.
struct TKeyName
{
    int Key;
    const char *Name;
};
constexpr TKeyName KeyNames[] = {
    {Qt::Key_Backspace, "Backspace"}, {Qt::Key_Tab, "Tab"},       {Qt::Key_Backtab, "Backtab"},
    {Qt::Key_Return, "Return"},       {Qt::Key_Enter, "Enter"},   {Qt::Key_Escape, "Esc"},
    {Qt::Key_Space, "Space"},         {Qt::Key_PageUp, "PgUp"},   {Qt::Key_PageDown, "PgDown"},
    {Qt::Key_End, "End"},             {Qt::Key_Home, "Home"},     {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},               {Qt::Key_Right, "Right"},   {Qt::Key_Down, "Down"},
    {Qt::Key_Insert, "Ins"},          {Qt::Key_Delete, "Del"},    {Qt::Key_Pause, "Pause"},
    {Qt::Key_Print, "Print"},         {Qt::Key_Clear, "Clear"},   {Qt::Key_Menu, "Menu"},
};

QString KeyText(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return u'F' + QString::number(key - Qt::Key_F1 + 1);
    for (const auto &entry : KeyNames) {
        if (entry.Key == key)
            return QLatin1StringView(entry.Name);
    }
    // Below the special keys, a Qt key is the character of the key (letters as capitals).
    const auto character = static_cast<char32_t>(key);
    if (key > Qt::Key_Space && key < Qt::Key_Escape && QChar::isPrint(character))
        return QString::fromUcs4(&character, 1).toUpper();
    return {};
}

} // namespace

TShortCut ShortCut(int key, TShiftState shift)
{
    int modifiers = 0;
    if (shift & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ssAlt)
        modifiers |= Qt::AltModifier;
    return key | modifiers;
}

void ShortCutToKey(TShortCut shortCut, int &key, TShiftState &shift)
{
    key = shortCut & ~static_cast<int>(Qt::KeyboardModifierMask);
    shift = 0;
    if (shortCut & Qt::ShiftModifier)
        shift |= ssShift;
    if (shortCut & Qt::ControlModifier)
        shift |= ssCtrl;
    if (shortCut & Qt::AltModifier)
        shift |= ssAlt;
}

QString ShortCutToText(TShortCut shortCut)
{
    int key = 0;
    TShiftState shift = 0;
    ShortCutToKey(shortCut, key, shift);
    const QString name = KeyText(key);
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

void TSxEditKeyStroke::SetKey(int value)
{
    FKey = value;
}

void TSxEditKeyStroke::SetShift(TShiftState value)
{
    FShift = value;
}

void TSxEditKeyStroke::SetKey2(int value)
{
    FKey2 = value;
}

void TSxEditKeyStroke::SetShift2(TShiftState value)
{
    FShift2 = value;
}

void TSxEditKeyStroke::CheckPairIsFree(TShortCut shortCut, TShortCut shortCut2) const
{
    if (!FCollection)
        return;
    const int found = FCollection->FindShortcutPair(shortCut, shortCut2);
    if (found >= 0 && &FCollection->Items(found) != this)
        throw ESxKeyError(QStringLiteral("Shortcut already exists"));
}

void TSxEditKeyStroke::SetShortCut(TShortCut value)
{
    if (value != 0)
        CheckPairIsFree(value, GetShortCut2());
    ShortCutToKey(value, FKey, FShift);
}

void TSxEditKeyStroke::SetShortCut2(TShortCut value)
{
    if (value != 0)
        CheckPairIsFree(GetShortCut(), value);
    ShortCutToKey(value, FKey2, FShift2);
}

void TSxEditKeyStroke::Assign(const TSxEditKeyStroke &source)
{
    FCommand = source.FCommand;
    FKey = source.FKey;
    FKey2 = source.FKey2;
    FShift = source.FShift;
    FShift2 = source.FShift2;
}

QString TSxEditKeyStroke::GetDisplayName() const
{
    QString name = CommandToText(FCommand) + QLatin1StringView(" - ") +
                   ShortCutToText(GetShortCut());
    if (GetShortCut2() != 0)
        name += u' ' + ShortCutToText(GetShortCut2());
    return name;
}

// ---- The table

TSxEditKeyStrokes::TSxEditKeyStrokes(TCustomSxEdit *owner) : FOwner(owner) {}

int TSxEditKeyStrokes::IndexOf(const TSxEditKeyStroke *item) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

TSxEditKeyStroke &TSxEditKeyStrokes::Add()
{
    FItems.push_back(std::make_unique<TSxEditKeyStroke>(this));
    return *FItems.back();
}

void TSxEditKeyStrokes::AddKey(TSxEditorCommand command, int key, TShiftState shift)
{
    auto item = std::make_unique<TSxEditKeyStroke>(this);
    item->SetKey(key);
    item->SetShift(shift);
    item->SetCommand(command);
    FItems.push_back(std::move(item));
}

void TSxEditKeyStrokes::Assign(const TSxEditKeyStrokes &source)
{
    if (&source == this)
        return;
    Clear();
    for (const auto &item : source.FItems)
        Add().Assign(*item);
}

int TSxEditKeyStrokes::FindKey(int key, TShiftState shift) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const auto &item = *FItems[i];
        if (item.Key() == key && item.Shift() == shift && item.Key2() == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TSxEditKeyStrokes::FindKeyPair(int key, TShiftState shift, int key2, TShiftState shift2) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const auto &item = *FItems[i];
        if (item.Key() == key && item.Shift() == shift && item.Key2() == key2 &&
            item.Shift2() == shift2)
            return static_cast<int>(i);
    }
    return -1;
}

int TSxEditKeyStrokes::FindShortcutPair(TShortCut shortCut, TShortCut shortCut2) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const auto &item = *FItems[i];
        if (item.GetShortCut() == shortCut && item.GetShortCut2() == shortCut2)
            return static_cast<int>(i);
    }
    return -1;
}

void TSxEditKeyStrokes::LoadDefaults()
{
    struct TBinding
    {
        TSxEditorCommand Command;
        int Key;
        TShiftState Shift;
    };
    constexpr TShiftState none = 0;
    constexpr TShiftState shiftCtrl = ssShift | ssCtrl;
    static constexpr TBinding bindings[] = {
        {ecUp, Qt::Key_Up, none},
        {ecSelUp, Qt::Key_Up, ssShift},
        {ecScrollUp, Qt::Key_Up, ssCtrl},
        {ecDown, Qt::Key_Down, none},
        {ecSelDown, Qt::Key_Down, ssShift},
        {ecScrollDown, Qt::Key_Down, ssCtrl},
        {ecLeft, Qt::Key_Left, none},
        {ecSelLeft, Qt::Key_Left, ssShift},
        {ecWordLeft, Qt::Key_Left, ssCtrl},
        {ecSelWordLeft, Qt::Key_Left, shiftCtrl},
        {ecRight, Qt::Key_Right, none},
        {ecSelRight, Qt::Key_Right, ssShift},
        {ecWordRight, Qt::Key_Right, ssCtrl},
        {ecSelWordRight, Qt::Key_Right, shiftCtrl},
        {ecPageDown, Qt::Key_PageDown, none},
        {ecSelPageDown, Qt::Key_PageDown, ssShift},
        {ecPageBottom, Qt::Key_PageDown, ssCtrl},
        {ecSelPageBottom, Qt::Key_PageDown, shiftCtrl},
        {ecPageUp, Qt::Key_PageUp, none},
        {ecSelPageUp, Qt::Key_PageUp, ssShift},
        {ecPageTop, Qt::Key_PageUp, ssCtrl},
        {ecSelPageTop, Qt::Key_PageUp, shiftCtrl},
        {ecLineStart, Qt::Key_Home, none},
        {ecSelLineStart, Qt::Key_Home, ssShift},
        {ecEditorTop, Qt::Key_Home, ssCtrl},
        {ecSelEditorTop, Qt::Key_Home, shiftCtrl},
        {ecLineEnd, Qt::Key_End, none},
        {ecSelLineEnd, Qt::Key_End, ssShift},
        {ecEditorBottom, Qt::Key_End, ssCtrl},
        {ecSelEditorBottom, Qt::Key_End, shiftCtrl},
        {ecToggleMode, Qt::Key_Insert, none},
        {ecCopy, Qt::Key_Insert, ssCtrl},
        {ecCut, Qt::Key_Delete, ssShift},
        {ecPaste, Qt::Key_Insert, ssShift},
        {ecDeleteChar, Qt::Key_Delete, none},
        {ecDeleteLastChar, Qt::Key_Backspace, none},
        {ecDeleteLastChar, Qt::Key_Backspace, ssShift},
        {ecDeleteLastWord, Qt::Key_Backspace, ssCtrl},
        {ecUndo, Qt::Key_Backspace, ssAlt},
        {ecRedo, Qt::Key_Backspace, ssShift | ssAlt},
        {ecLineBreak, Qt::Key_Return, none},
        {ecLineBreak, Qt::Key_Return, ssShift},
        {ecTab, Qt::Key_Tab, none},
        {ecShiftTab, Qt::Key_Tab, ssShift},
        {ecContextHelp, Qt::Key_F1, none},
        {ecSelectAll, Qt::Key_A, ssCtrl},
        {ecCopy, Qt::Key_C, ssCtrl},
        {ecPaste, Qt::Key_V, ssCtrl},
        {ecCut, Qt::Key_X, ssCtrl},
        {ecBlockIndent, Qt::Key_I, shiftCtrl},
        {ecBlockUnindent, Qt::Key_U, shiftCtrl},
        {ecLineBreak, Qt::Key_M, ssCtrl},
        {ecInsertLine, Qt::Key_N, ssCtrl},
        {ecDeleteWord, Qt::Key_T, ssCtrl},
        {ecDeleteLine, Qt::Key_Y, ssCtrl},
        {ecDeleteEOL, Qt::Key_Y, shiftCtrl},
        {ecUndo, Qt::Key_Z, ssCtrl},
        {ecRedo, Qt::Key_Z, shiftCtrl},
    };
    Clear();
    for (const auto &binding : bindings)
        AddKey(binding.Command, binding.Key, binding.Shift);
    // The digits of the main keyboard (the keypad is not part of a keystroke).
    for (int digit = 0; digit <= 9; ++digit)
        AddKey(ecGotoMarker0 + digit, Qt::Key_0 + digit, ssCtrl);
    for (int digit = 0; digit <= 9; ++digit)
        AddKey(ecSetMarker0 + digit, Qt::Key_0 + digit, shiftCtrl);
    AddKey(ecNormalSelect, Qt::Key_N, shiftCtrl);
    AddKey(ecColumnSelect, Qt::Key_C, shiftCtrl);
    AddKey(ecLineSelect, Qt::Key_L, shiftCtrl);
    AddKey(ecMatchBracket, Qt::Key_B, shiftCtrl);
}

// ---- Keyboard handler

namespace {

// Sets a re-entry flag for the duration of a dispatch, also when a handler raises.
class TReentryGuard
{
public:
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
    if (running)
        return;
    TReentryGuard guard(running);
    for (int i = list.Count() - 1; i >= 0; --i) {
        list.GetItem(i)(args...);
        if (done())
            return;
    }
}

} // namespace

void TSxEditKbdHandler::RunKeyDown(TCustomSxEdit *sender, int &key, TShiftState shift)
{
    Dispatch(FInKeyDown, KeyDownHandlers, [&] { return key == 0; }, sender, key, shift);
}

void TSxEditKbdHandler::RunKeyUp(TCustomSxEdit *sender, int &key, TShiftState shift)
{
    Dispatch(FInKeyUp, KeyUpHandlers, [&] { return key == 0; }, sender, key, shift);
}

void TSxEditKbdHandler::RunKeyPress(TCustomSxEdit *sender, QChar &key)
{
    Dispatch(FInKeyPress, KeyPressHandlers, [&] { return key.isNull(); }, sender, key);
}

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

void TSxEditKbdHandler::RunMouseCursor(TCustomSxEdit *sender, const TBufferCoord &position,
                                       int &cursor)
{
    Dispatch(FInMouseCursor, MouseCursorHandlers, [] { return false; }, sender, position, cursor);
}

} // namespace tolvane
