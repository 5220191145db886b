/*
 * Translates key codes between Qt and the Windows-style virtual keys, and Qt's modifiers and mouse
 * buttons into a shift-state bit set. Both key directions compute the contiguous ranges (digits,
 * letters, function keys, keypad digits) by offset and search two shared tables for the rest, so a
 * new pair in a table serves both. Event handlers enter through VirtualKey, which takes the keypad
 * flag from the event, or through DigitRowKey, which reads the physical key instead. An unmatched
 * key gives 0.
 */
#include "ui/base/UKeys.h"

#include <QKeyEvent>

namespace tolvane {

namespace {

struct TKeyPair
{
    int Qt;
    TKey Virtual;
};

// Keys whose codes do not follow from a range below.
constexpr TKeyPair NamedKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},      {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},            {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
};

// Keys that the keypad sends with their own codes.
constexpr TKeyPair KeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},    {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Slash, VK_DIVIDE},
};

} // namespace

TKey VirtualKeyFromQt(int qtKey, bool keypad)
{
    // The keypad goes first because Qt reports its 5 as plain Key_5: with the flag the result is
    // VK_NUMPAD0 + 5, without it '5'. Keypad keys not matched here, such as Enter or the arrows,
    // fall through to the common tables.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return static_cast<TKey>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        for (const TKeyPair &pair : KeypadKeys)
            if (pair.Qt == qtKey)
                return pair.Virtual;
    }
    // Qt's codes for digits and capital letters are their ASCII values, as the virtual-key codes
    // are, so a cast is enough.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<TKey>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<TKey>(VK_F1 + (qtKey - Qt::Key_F1));
    for (const TKeyPair &pair : NamedKeys)
        if (pair.Qt == qtKey)
            return pair.Virtual;
    return 0;
}

int QtKeyFromVirtualKey(TKey key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return key;
    if (key >= VK_F1 && key <= VK_F12)
        return Qt::Key_F1 + (key - VK_F1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return Qt::Key_0 + (key - VK_NUMPAD0);
    for (const TKeyPair &pair : KeypadKeys)
        if (pair.Virtual == key)
            return pair.Qt;
    // The first match wins, so the order of NamedKeys matters: VK_TAB gives Key_Tab rather than
    // Key_Backtab, and VK_RETURN gives Key_Return rather than Key_Enter.
    for (const TKeyPair &pair : NamedKeys)
        if (pair.Virtual == key)
            return pair.Qt;
    return 0;
}

TKey VirtualKey(const QKeyEvent &event)
{
    return VirtualKeyFromQt(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

TKey DigitRowKey(const QKeyEvent &event)
{
    const quint32 code = event.nativeScanCode();
    if (code < 10 || code > 19)
        return 0;
    // The 0 key stands after 9 on the row, so it is taken apart: code 10 gives '1', 18 gives '9'
    // and 19 gives '0'.
    return static_cast<TKey>(code == 19 ? '0' : '1' + (code - 10));
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ssShift;
    if (modifiers & Qt::AltModifier)
        state |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        state |= ssCtrl;
    if (buttons & Qt::LeftButton)
        state |= ssLeft;
    if (buttons & Qt::RightButton)
        state |= ssRight;
    if (buttons & Qt::MiddleButton)
        state |= ssMiddle;
    return state;
}

} // namespace tolvane
