#pragma once
// The editor's command numbers with their names, the keystroke table that maps keys (and two-key
// chords) to commands, and the keyboard handler through which extensions could see key and mouse
// events. Keys are the virtual-key codes of UKeyCodes.h (the window translates Qt's keys into
// them), so the table keeps the platform's meaning of keys, chords and shortcuts.
#include "platform/UException.h"
#include "ui/base/data/UControlTypes.h"
#include "ui/base/data/UKeyCodes.h"
#include "ui/editor/data/SxEditTypes.h"

#include <QChar>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TCustomSxEdit;

using TSxEditorCommand = quint16;

constexpr TSxEditorCommand ecNone = 0;
constexpr TSxEditorCommand ecLeft = 1;
constexpr TSxEditorCommand ecRight = 2;
constexpr TSxEditorCommand ecUp = 3;
constexpr TSxEditorCommand ecDown = 4;
constexpr TSxEditorCommand ecWordLeft = 5;
constexpr TSxEditorCommand ecWordRight = 6;
constexpr TSxEditorCommand ecLineStart = 7;
constexpr TSxEditorCommand ecLineEnd = 8;
constexpr TSxEditorCommand ecPageUp = 9;
constexpr TSxEditorCommand ecPageDown = 10;
constexpr TSxEditorCommand ecPageLeft = 11;
constexpr TSxEditorCommand ecPageRight = 12;
constexpr TSxEditorCommand ecPageTop = 13;
constexpr TSxEditorCommand ecPageBottom = 14;
constexpr TSxEditorCommand ecEditorTop = 15;
constexpr TSxEditorCommand ecEditorBottom = 16;
constexpr TSxEditorCommand ecGotoXY = 17;
constexpr TSxEditorCommand ecSelLeft = 101;
constexpr TSxEditorCommand ecSelRight = 102;
constexpr TSxEditorCommand ecSelUp = 103;
constexpr TSxEditorCommand ecSelDown = 104;
constexpr TSxEditorCommand ecSelWordLeft = 105;
constexpr TSxEditorCommand ecSelWordRight = 106;
constexpr TSxEditorCommand ecSelLineStart = 107;
constexpr TSxEditorCommand ecSelLineEnd = 108;
constexpr TSxEditorCommand ecSelPageUp = 109;
constexpr TSxEditorCommand ecSelPageDown = 110;
constexpr TSxEditorCommand ecSelPageLeft = 111;
constexpr TSxEditorCommand ecSelPageRight = 112;
constexpr TSxEditorCommand ecSelPageTop = 113;
constexpr TSxEditorCommand ecSelPageBottom = 114;
constexpr TSxEditorCommand ecSelEditorTop = 115;
constexpr TSxEditorCommand ecSelEditorBottom = 116;
constexpr TSxEditorCommand ecSelGotoXY = 117;
constexpr TSxEditorCommand ecSelWord = 198;
constexpr TSxEditorCommand ecSelectAll = 199;
constexpr TSxEditorCommand ecCopy = 201;
constexpr TSxEditorCommand ecScrollUp = 211;
constexpr TSxEditorCommand ecScrollDown = 212;
constexpr TSxEditorCommand ecScrollLeft = 213;
constexpr TSxEditorCommand ecScrollRight = 214;
constexpr TSxEditorCommand ecInsertMode = 221;
constexpr TSxEditorCommand ecOverwriteMode = 222;
constexpr TSxEditorCommand ecToggleMode = 223;
constexpr TSxEditorCommand ecNormalSelect = 231;
constexpr TSxEditorCommand ecColumnSelect = 232;
constexpr TSxEditorCommand ecLineSelect = 233;
constexpr TSxEditorCommand ecMatchBracket = 250;
constexpr TSxEditorCommand ecCommentBlock = 251;
constexpr TSxEditorCommand ecGotoMarker0 = 301;
constexpr TSxEditorCommand ecGotoMarker1 = 302;
constexpr TSxEditorCommand ecGotoMarker2 = 303;
constexpr TSxEditorCommand ecGotoMarker3 = 304;
constexpr TSxEditorCommand ecGotoMarker4 = 305;
constexpr TSxEditorCommand ecGotoMarker5 = 306;
constexpr TSxEditorCommand ecGotoMarker6 = 307;
constexpr TSxEditorCommand ecGotoMarker7 = 308;
constexpr TSxEditorCommand ecGotoMarker8 = 309;
constexpr TSxEditorCommand ecGotoMarker9 = 310;
constexpr TSxEditorCommand ecSetMarker0 = 351;
constexpr TSxEditorCommand ecSetMarker1 = 352;
constexpr TSxEditorCommand ecSetMarker2 = 353;
constexpr TSxEditorCommand ecSetMarker3 = 354;
constexpr TSxEditorCommand ecSetMarker4 = 355;
constexpr TSxEditorCommand ecSetMarker5 = 356;
constexpr TSxEditorCommand ecSetMarker6 = 357;
constexpr TSxEditorCommand ecSetMarker7 = 358;
constexpr TSxEditorCommand ecSetMarker8 = 359;
constexpr TSxEditorCommand ecSetMarker9 = 360;
constexpr TSxEditorCommand ecContextHelp = 490;
constexpr TSxEditorCommand ecDeleteLastChar = 501;
constexpr TSxEditorCommand ecDeleteChar = 502;
constexpr TSxEditorCommand ecDeleteWord = 503;
constexpr TSxEditorCommand ecDeleteLastWord = 504;
constexpr TSxEditorCommand ecDeleteBOL = 505;
constexpr TSxEditorCommand ecDeleteEOL = 506;
constexpr TSxEditorCommand ecDeleteLine = 507;
constexpr TSxEditorCommand ecClearAll = 508;
constexpr TSxEditorCommand ecLineBreak = 509;
constexpr TSxEditorCommand ecInsertLine = 510;
constexpr TSxEditorCommand ecChar = 511;
constexpr TSxEditorCommand ecImeStr = 550;
constexpr TSxEditorCommand ecUndo = 601;
constexpr TSxEditorCommand ecRedo = 602;
constexpr TSxEditorCommand ecCut = 603;
constexpr TSxEditorCommand ecPaste = 604;
constexpr TSxEditorCommand ecBlockIndent = 610;
constexpr TSxEditorCommand ecBlockUnindent = 611;
constexpr TSxEditorCommand ecTab = 612;
constexpr TSxEditorCommand ecShiftTab = 613;
constexpr TSxEditorCommand ecUpperCase = 620;
constexpr TSxEditorCommand ecLowerCase = 621;
constexpr TSxEditorCommand ecToggleCase = 622;
constexpr TSxEditorCommand ecTitleCase = 623;
constexpr TSxEditorCommand ecUpperCaseBlock = 625;
constexpr TSxEditorCommand ecLowerCaseBlock = 626;
constexpr TSxEditorCommand ecToggleCaseBlock = 627;
constexpr TSxEditorCommand ecString = 630;
constexpr TSxEditorCommand ecAutoCompletion = 650;
// Numbers from here on are the application's.
constexpr TSxEditorCommand ecUserFirst = 1001;

struct TSxCommandName
{
    TSxEditorCommand Value;
    const char *Name;
};
// Every named command, in the order the look-ups search them.
extern const std::array<TSxCommandName, 101> SxEditorCommandNames;

// The value of a command name (letter case ignored); false when no command has the name.
bool CommandFromName(const QString &name, int &value);
// The name of a command value; false when the value has none.
bool CommandToName(int value, QString &name);
// The name, or the number in decimal for a value without a name.
QString CommandToText(TSxEditorCommand value);

// A key code (VK_*) in the low byte with Shift, Ctrl and Alt as flag bits: the platform's
// 16-bit shortcut.
using TShortCut = int;
// The shortcut of a key and its Shift, Ctrl and Alt flags; 0 for no key.
TShortCut ShortCut(TKey key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, TKey &key, TShiftState &shift);
// "Ctrl+A", "Shift+Ctrl+Z", "Alt+Backspace"; empty for no key or a key without a name.
QString ShortCutToText(TShortCut shortCut);

class ESxKeyError : public Exception
{
public:
    using Exception::Exception;
};

class TSxEditKeyStrokes;

// One binding: a key with its modifiers, optionally followed by a second one, and the command.
class TSxEditKeyStroke
{
public:
    explicit TSxEditKeyStroke(TSxEditKeyStrokes *collection = nullptr);

    TSxEditorCommand Command() const { return FCommand; }
    void SetCommand(TSxEditorCommand value);
    TKey Key() const { return FKey; }
    void SetKey(TKey value);
    TShiftState Shift() const { return FShift; }
    void SetShift(TShiftState value);
    TKey Key2() const { return FKey2; }
    void SetKey2(TKey value);
    TShiftState Shift2() const { return FShift2; }
    void SetShift2(TShiftState value);

    TShortCut ShortCut() const { return tolvane::ShortCut(FKey, FShift); }
    // Raises ESxKeyError when another keystroke of the table has the resulting pair.
    void SetShortCut(TShortCut value);
    TShortCut ShortCut2() const { return tolvane::ShortCut(FKey2, FShift2); }
    void SetShortCut2(TShortCut value);

    void Assign(const TSxEditKeyStroke &source);
    QString GetDisplayName() const;

private:
    void CheckPairIsFree(TShortCut shortCut, TShortCut shortCut2) const;

    TSxEditKeyStrokes *FCollection;
    TSxEditorCommand FCommand = ecNone;
    TKey FKey = 0;
    TShiftState FShift = 0;
    TKey FKey2 = 0;
    TShiftState FShift2 = 0;
};

// The editor's keystroke table.
class TSxEditKeyStrokes
{
public:
    explicit TSxEditKeyStrokes(TCustomSxEdit *owner = nullptr);

    TCustomSxEdit *Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TSxEditKeyStroke &Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    int IndexOf(const TSxEditKeyStroke *item) const;

    TSxEditKeyStroke &Add();
    void AddKey(TSxEditorCommand command, TKey key, TShiftState shift);
    void Clear() { FItems.clear(); }
    void Assign(const TSxEditKeyStrokes &source);
    // Indexes of the first match, -1 when none.
    int FindKey(TKey key, TShiftState shift) const;
    int FindKeyPair(TKey key, TShiftState shift, TKey key2, TShiftState shift2) const;
    int FindShortcutPair(TShortCut shortCut, TShortCut shortCut2) const;
    void LoadDefaults();
    // The same bindings in the same order.
    bool SameAs(const TSxEditKeyStrokes &other) const;

    // What a stored form keeps of the table against a reference table (the ancestor's, or the
    // defaults): "AddedKeystrokes" are the bindings whose pair the reference lacks or binds to
    // another command; "RemovedKeystrokes" are the reference's bindings this table lacks.
    std::unique_ptr<TSxEditKeyStrokes> AddedKeystrokes(const TSxEditKeyStrokes &reference) const;
    std::unique_ptr<TSxEditKeyStrokes> RemovedKeystrokes(const TSxEditKeyStrokes &reference) const;
    // Reading them back: added bindings are appended; each removed one frees the binding of
    // the same pair when it has the same command.
    void ReadAddedKeystrokes(const TSxEditKeyStrokes &added);
    void ReadRemovedKeystrokes(const TSxEditKeyStrokes &removed);

private:
    TCustomSxEdit *FOwner;
    std::vector<std::unique_ptr<TSxEditKeyStroke>> FItems;
};

// Handlers kept in the order they were added.
template <class TMethod>
class TMethodList
{
public:
    void Add(TMethod method) { FItems.push_back(std::move(method)); }
    int Count() const { return static_cast<int>(FItems.size()); }
    const TMethod &GetItem(int index) const { return FItems.at(static_cast<size_t>(index)); }

private:
    std::vector<TMethod> FItems;
};

using TSxKeyEvent = std::function<void(TCustomSxEdit *sender, TKey &key, TShiftState shift)>;
using TSxKeyPressEvent = std::function<void(TCustomSxEdit *sender, QChar &key)>;
using TSxMouseEvent = std::function<void(TCustomSxEdit *sender, TMouseButton button,
                                         TShiftState shift, int x, int y)>;
using TSxMouseCursorEvent =
    std::function<void(TCustomSxEdit *sender, const TBufferCoord &position, int &cursor)>;

// Passes the editor's key and mouse events to the handlers, the last added first. A dispatch
// that arrives while the same kind is running is ignored, so a handler may feed events back.
class TSxEditKbdHandler
{
public:
    void RunKeyDown(TCustomSxEdit *sender, TKey &key, TShiftState shift);
    void RunKeyUp(TCustomSxEdit *sender, TKey &key, TShiftState shift);
    void RunKeyPress(TCustomSxEdit *sender, QChar &key);
    void RunMouseDown(TCustomSxEdit *sender, TMouseButton button, TShiftState shift, int x, int y);
    void RunMouseUp(TCustomSxEdit *sender, TMouseButton button, TShiftState shift, int x, int y);
    void RunMouseCursor(TCustomSxEdit *sender, const TBufferCoord &position, int &cursor);

    TMethodList<TSxKeyEvent> KeyDownHandlers;
    TMethodList<TSxKeyEvent> KeyUpHandlers;
    TMethodList<TSxKeyPressEvent> KeyPressHandlers;
    TMethodList<TSxMouseEvent> MouseDownHandlers;
    TMethodList<TSxMouseEvent> MouseUpHandlers;
    TMethodList<TSxMouseCursorEvent> MouseCursorHandlers;

private:
    bool FInKeyDown = false;
    bool FInKeyUp = false;
    bool FInKeyPress = false;
    bool FInMouseDown = false;
    bool FInMouseUp = false;
    bool FInMouseCursor = false;
};

} // namespace tolvane
