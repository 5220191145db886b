#pragma once
// Key codes and shift states as the controls handle them: the platform's virtual-key numbers
// (VK_*) and a set of shift, control, alt and mouse-button flags. Values only, so the
// widget-free data sides can hold keys; the translation from Qt's events is UKeys.h.
#include <QtGlobal>

namespace tolvane {

using TKey = quint16;

constexpr TKey VK_LBUTTON = 0x01;
constexpr TKey VK_RBUTTON = 0x02;
constexpr TKey VK_MBUTTON = 0x04;
constexpr TKey VK_BACK = 0x08;
constexpr TKey VK_TAB = 0x09;
constexpr TKey VK_CLEAR = 0x0C;
constexpr TKey VK_RETURN = 0x0D;
constexpr TKey VK_SHIFT = 0x10;
constexpr TKey VK_CONTROL = 0x11;
constexpr TKey VK_MENU = 0x12;
constexpr TKey VK_PAUSE = 0x13;
constexpr TKey VK_CAPITAL = 0x14;
constexpr TKey VK_ESCAPE = 0x1B;
constexpr TKey VK_SPACE = 0x20;
constexpr TKey VK_PRIOR = 0x21;
constexpr TKey VK_NEXT = 0x22;
constexpr TKey VK_END = 0x23;
constexpr TKey VK_HOME = 0x24;
constexpr TKey VK_LEFT = 0x25;
constexpr TKey VK_UP = 0x26;
constexpr TKey VK_RIGHT = 0x27;
constexpr TKey VK_DOWN = 0x28;
constexpr TKey VK_INSERT = 0x2D;
constexpr TKey VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own ASCII codes.
constexpr TKey VK_NUMPAD0 = 0x60;
constexpr TKey VK_MULTIPLY = 0x6A;
constexpr TKey VK_ADD = 0x6B;
constexpr TKey VK_SUBTRACT = 0x6D;
constexpr TKey VK_DECIMAL = 0x6E;
constexpr TKey VK_DIVIDE = 0x6F;
constexpr TKey VK_F1 = 0x70;
constexpr TKey VK_F12 = 0x7B;
constexpr TKey VK_NUMLOCK = 0x90;
constexpr TKey VK_SCROLL = 0x91;

// The shift state of a key or mouse event.
enum TShiftFlag : quint8 {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
using TShiftState = quint8;

} // namespace tolvane
