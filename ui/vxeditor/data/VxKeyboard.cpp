/*
 * Maps keys to command numbers through one flat list of bindings that is searched from the front,
 * so the binding added first wins. A caller asks Command about a key press; when the answer is
 * VxSecondKeyPending, it asks Command2 with both keys after the next press. Every way of adding
 * ends in Add2, and SetDefLayout fills the list from the two tables and a loop over the ten
 * digits.
 */
#include "ui/vxeditor/data/VxKeyboard.h"

#include <algorithm>

namespace tolvane {

namespace {

constexpr TShiftState None = 0;
constexpr TShiftState Shift = ssShift;
constexpr TShiftState Ctrl = ssCtrl;
constexpr TShiftState ShiftCtrl = ssShift | ssCtrl;
constexpr TShiftState ShiftAlt = ssShift | ssAlt;

struct TOneKey
{
    TEditCommand Command;
    TKey Key;
    TShiftState Shift;
};

// A two-key sequence whose first key is Ctrl with a letter; the second key works with or
// without Ctrl.
struct TCtrlSequence
{
    TEditCommand Command;
    char16_t First;
    char16_t Second;
};

// Letters stand as capitals because the virtual-key code of a letter key is its capital ASCII
// code. A command may have several rows, as edcCopy has with Ctrl+Insert and Ctrl+C, but a second
// row for the same key and shift state would not be reached.
constexpr TOneKey DefaultKeys[] = {
    {edcCaretLeft, VK_LEFT, None},
    {edcCaretRight, VK_RIGHT, None},
    {edcCaretUp, VK_UP, None},
    {edcCaretDown, VK_DOWN, None},
    {edcSelectLeft, VK_LEFT, Shift},
    {edcSelectRight, VK_RIGHT, Shift},
    {edcSelectUp, VK_UP, Shift},
    {edcSelectDown, VK_DOWN, Shift},
    {edcColumnSelectLeft, VK_LEFT, ShiftAlt},
    {edcColumnSelectRight, VK_RIGHT, ShiftAlt},
    {edcColumnSelectUp, VK_UP, ShiftAlt},
    {edcColumnSelectDown, VK_DOWN, ShiftAlt},
    {edcWordLeft, VK_LEFT, Ctrl},
    {edcWordRight, VK_RIGHT, Ctrl},
    {edcSelectWordLeft, VK_LEFT, ShiftCtrl},
    {edcSelectWordRight, VK_RIGHT, ShiftCtrl},
    {edcWindowTop, VK_PRIOR, Ctrl},
    {edcWindowBottom, VK_NEXT, Ctrl},
    {edcPageUp, VK_PRIOR, None},
    {edcPageDown, VK_NEXT, None},
    {edcSelectPageUp, VK_PRIOR, Shift},
    {edcSelectPageDown, VK_NEXT, Shift},
    {edcLineStart, VK_HOME, None},
    {edcLineEnd, VK_END, None},
    {edcTextStart, VK_HOME, Ctrl},
    {edcTextEnd, VK_END, Ctrl},
    {edcSelectLineStart, VK_HOME, Shift},
    {edcSelectLineEnd, VK_END, Shift},
    {edcSelectTextStart, VK_HOME, ShiftCtrl},
    {edcSelectTextEnd, VK_END, ShiftCtrl},
    {edcSelectAll, 'A', Ctrl},
    {edcScrollUp, VK_UP, Ctrl},
    {edcScrollDown, VK_DOWN, Ctrl},
    {edcNewLine, VK_RETURN, None},
    {edcNewLine, 'N', Ctrl},
    {edcBackspace, VK_BACK, None},
    {edcBackspace, VK_BACK, Shift},
    {edcDelete, VK_DELETE, None},
    {edcToggleInsertMode, VK_INSERT, None},
    {edcTab, VK_TAB, None},
    {edcBackTab, VK_TAB, Shift},
    {edcIndent, 'I', ShiftCtrl},
    {edcUnindent, 'U', ShiftCtrl},
    {edcDeleteSelection, VK_DELETE, Ctrl},
    {edcCopy, VK_INSERT, Ctrl},
    {edcCopy, 'C', Ctrl},
    {edcCut, VK_DELETE, Shift},
    {edcCut, 'X', Ctrl},
    {edcPaste, VK_INSERT, Shift},
    {edcPaste, 'V', Ctrl},
    {edcDeleteLine, 'Y', Ctrl},
    {edcDeleteWord, 'T', Ctrl},
    {edcDeleteWordLeft, VK_BACK, Ctrl},
    {edcUndo, 'Z', Ctrl},
    {edcUndo, VK_BACK, ssAlt},
    {edcCompleteIdentifier, VK_SPACE, Ctrl},
    {edcCompleteTemplate, 'J', Ctrl},
    {edcRecordMacro, 'R', ShiftCtrl},
    {edcPlayMacro, 'P', ShiftCtrl},
};

// The first keys, Ctrl+K, Ctrl+Q and Ctrl+O, have no row of their own in DefaultKeys. Those rows
// are added first, so one for Ctrl+K alone would make Command answer with its command instead of
// the wait for a second key.
constexpr TCtrlSequence DefaultSequences[] = {
    {edcSelectWord, u'K', u'T'},
    {edcWindowTop, u'Q', u'E'},
    {edcWindowTop, u'Q', u'T'},
    {edcWindowBottom, u'Q', u'U'},
    {edcLineStart, u'Q', u'S'},
    {edcLineEnd, u'Q', u'D'},
    {edcTextStart, u'Q', u'R'},
    {edcTextEnd, u'Q', u'C'},
    {edcBlockInclusive, u'O', u'I'},
    {edcBlockLine, u'O', u'L'},
    {edcBlockColumn, u'O', u'C'},
    {edcBlockNonInclusive, u'O', u'K'},
    {edcIndent, u'K', u'I'},
    {edcUnindent, u'K', u'U'},
    {edcUpperCase, u'K', u'O'},
    {edcLowerCase, u'K', u'N'},
    {edcInvertCase, u'O', u'U'},
};

} // namespace

void TVxKeyboard::Add(TEditCommand command, TKey key1, TShiftState shift1)
{
    Add2(command, key1, shift1, 0, 0);
}

void TVxKeyboard::Add2(TEditCommand command, TKey key1, TShiftState shift1, TKey key2,
                       TShiftState shift2)
{
    FList.push_back({key1, key2, shift1, shift2, command});
}

// Stores two bindings because the lookup compares shift states exactly: Ctrl+K then T works with
// Ctrl still held or let go, but not with Shift.
void TVxKeyboard::Add2Ctrl(TEditCommand command, TKey key1, TShiftState shift1, TKey key2)
{
    Add2(command, key1, shift1, key2, ssCtrl);
    Add2(command, key1, shift1, key2, 0);
}

// The bindings keep their order, so a key bound twice gives the same command as in the source.
// OnCommand2 of this map stays as it is.
void TVxKeyboard::Assign(const TVxKeyboard &source)
{
    const std::vector<TVxEditKey> list = source.FList; // source may be this map
    Clear();
    for (const TVxEditKey &k : list)
        Add2(k.Command, k.Key1, k.Shift1, k.Key2, k.Shift2);
}

TEditCommand TVxKeyboard::Command(TKey key, TShiftState shift) const
{
    const auto it = std::find_if(FList.begin(), FList.end(), [&](const TVxEditKey &k) {
        // The whole shift state must be equal: Ctrl+Shift+A does not find the binding of Ctrl+A.
        return k.Key1 == key && k.Shift1 == shift;
    });
    if (it == FList.end())
        return 0;
    return it->Key2 == 0 ? it->Command : VxSecondKeyPending;
}

TEditCommand TVxKeyboard::Command2(TKey key1, TShiftState shift1, TKey key2,
                                   TShiftState shift2) const
{
    const auto it = std::find_if(FList.begin(), FList.end(), [&](const TVxEditKey &k) {
        return k.Key1 == key1 && k.Shift1 == shift1 && k.Key2 == key2 && k.Shift2 == shift2;
    });
    if (it != FList.end())
        return it->Command;
    // Stays 0, the answer for no binding, when no handler is set or the handler leaves it alone.
    TEditCommand command = 0;
    if (OnCommand2)
        OnCommand2(key1, shift1, key2, shift2, command);
    return command;
}

void TVxKeyboard::SetDefLayout()
{
    Clear();
    for (const TOneKey &k : DefaultKeys)
        Add(k.Command, k.Key, k.Shift);
    for (const TCtrlSequence &s : DefaultSequences)
        Add2Ctrl(s.Command, s.First, ssCtrl, s.Second);
    // The digit is added to the first number of each run: digit 3 binds Ctrl+Shift+3 and Ctrl+K 3
    // to 0x10095, and Ctrl+3 and Ctrl+Q 3 to 0x1009F.
    for (TKey digit = 0; digit < 10; ++digit) {
        Add(edcSetBookmark0 + digit, '0' + digit, ShiftCtrl);
        Add2Ctrl(edcSetBookmark0 + digit, 'K', ssCtrl, '0' + digit);
        Add(edcGotoBookmark0 + digit, '0' + digit, Ctrl);
        Add2Ctrl(edcGotoBookmark0 + digit, 'Q', ssCtrl, '0' + digit);
    }
}

} // namespace tolvane
