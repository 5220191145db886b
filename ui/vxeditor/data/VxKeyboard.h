#pragma once
// The second editor's key map: bindings of a key, or of a two-key sequence, to a command number.
// Keys are virtual-key codes and shift states as in UKeyCodes.h.
#include "ui/base/data/UKeyCodes.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tolvane {

using TEditCommand = uint32_t;

// Command numbers: below 0x10000 a typed character, then the named commands.
enum : TEditCommand {
    edcCaretLeft = 0x10001,
    edcCaretUp = 0x10002,
    edcCaretRight = 0x10003,
    edcCaretDown = 0x10004,
    edcSelectLeft = 0x10009,
    edcSelectUp = 0x1000A,
    edcSelectRight = 0x1000B,
    edcSelectDown = 0x1000C,
    edcWordLeft = 0x1000D,
    edcWordRight = 0x1000E,
    edcSelectWordLeft = 0x1000F,
    edcSelectWordRight = 0x10010,
    edcSelectWord = 0x10011,
    edcWindowTop = 0x10012,
    edcWindowBottom = 0x10013,
    edcPageUp = 0x10014,
    edcPageDown = 0x10015,
    edcSelectPageUp = 0x10016,
    edcSelectPageDown = 0x10017,
    edcLineStart = 0x10018,
    edcLineEnd = 0x10019,
    edcTextStart = 0x1001A,
    edcTextEnd = 0x1001B,
    edcSelectLineStart = 0x1001C,
    edcSelectLineEnd = 0x1001D,
    edcSelectTextStart = 0x1001E,
    edcSelectTextEnd = 0x1001F,
    edcSelectAll = 0x10020,
    edcScrollUp = 0x10021,
    edcScrollDown = 0x10022,
    edcBlockInclusive = 0x10064,
    edcBlockLine = 0x10065,
    edcBlockColumn = 0x10066,
    edcBlockNonInclusive = 0x10067,
    edcNewLine = 0x10079,
    edcBackspace = 0x1007A,
    edcDelete = 0x1007B,
    edcToggleInsertMode = 0x1007C,
    edcTab = 0x1007D,
    edcBackTab = 0x1007E,
    edcIndent = 0x1007F,
    edcUnindent = 0x10080,
    edcDeleteSelection = 0x10083,
    edcCopy = 0x10084,
    edcCut = 0x10085,
    edcPaste = 0x10086,
    edcDeleteLine = 0x10087,
    edcDeleteWord = 0x10088,
    edcUpperCase = 0x10089,
    edcLowerCase = 0x1008A,
    edcInvertCase = 0x1008B,
    edcUndo = 0x1008C,
    edcRedo = 0x1008D,
    edcBeginCompound = 0x1008E,
    edcEndCompound = 0x1008F,
    edcBeginUpdate = 0x10090,
    edcEndUpdate = 0x10091,
    edcSetBookmark0 = 0x10092, edcSetBookmark1, edcSetBookmark2, edcSetBookmark3, edcSetBookmark4,
    edcSetBookmark5, edcSetBookmark6, edcSetBookmark7, edcSetBookmark8, edcSetBookmark9,
    edcGotoBookmark0 = 0x1009C, edcGotoBookmark1, edcGotoBookmark2, edcGotoBookmark3, edcGotoBookmark4,
    edcGotoBookmark5, edcGotoBookmark6, edcGotoBookmark7, edcGotoBookmark8, edcGotoBookmark9,
    edcCompleteIdentifier = 0x100A6,
    edcCompleteTemplate = 0x100A7,
    edcRecordMacro = 0x100A8,
    edcPlayMacro = 0x100A9,
    edcColumnSelectLeft = 0x400000,
    edcColumnSelectUp = 0x400001,
    edcColumnSelectRight = 0x400002,
    edcColumnSelectDown = 0x400003,
    edcDeleteWordLeft = 0x40000A,
};

// The answer of TVxKeyboard::Command for the first key of a two-key sequence.
constexpr TEditCommand VxSecondKeyPending = 0xFFFFFFFF;

struct TVxEditKey
{
    TKey Key1 = 0;
    TKey Key2 = 0; // 0: a one-key binding
    TShiftState Shift1 = 0;
    TShiftState Shift2 = 0;
    TEditCommand Command = 0;
};

class TVxKeyboard
{
public:
    using TCommand2Event = std::function<void(TKey key1, TShiftState shift1, TKey key2,
                                              TShiftState shift2, TEditCommand &command)>;

    void Add(TEditCommand command, TKey key1, TShiftState shift1);
    void Add2(TEditCommand command, TKey key1, TShiftState shift1, TKey key2, TShiftState shift2);
    // The second key with Ctrl and without.
    void Add2Ctrl(TEditCommand command, TKey key1, TShiftState shift1, TKey key2);
    void Clear() { FList.clear(); }
    void Assign(const TVxKeyboard &source);

    // The first binding of the key: its command, VxSecondKeyPending when a second key must
    // follow, 0 when none.
    TEditCommand Command(TKey key, TShiftState shift) const;
    // The first binding of the sequence; otherwise OnCommand2 may answer; 0 when none.
    TEditCommand Command2(TKey key1, TShiftState shift1, TKey key2, TShiftState shift2) const;
    // Clear, then the default bindings.
    void SetDefLayout();

    const std::vector<TVxEditKey> &List() const { return FList; }
    TCommand2Event OnCommand2;

private:
    std::vector<TVxEditKey> FList;
};

} // namespace tolvane
