#pragma once
// The translation of Qt's keys and modifiers into the key codes and shift states of
// UKeyCodes.h, at the widgets' event handlers.
#include "ui/base/data/UKeyCodes.h"

#include <Qt>
#include <QtGlobal>

class QKeyEvent;

namespace tolvane {

// The virtual-key code of a Qt key; 0 for keys without one. Letters give their capital code
// whatever the case; keys of the keypad give the keypad codes when keypad is set.
TKey VirtualKeyFromQt(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code; 0 for codes without one.
int QtKeyFromVirtualKey(TKey key);
// The virtual-key code of a key event.
TKey VirtualKey(const QKeyEvent &event);
// The digit ('0' ... '9') of a key of the main digit row, found by its place on the keyboard
// (the key code of X and Wayland keyboards, 10 ... 19 for 1 ... 9, 0) whatever the layout types
// on it; 0 for every other key.
TKey DigitRowKey(const QKeyEvent &event);

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers,
                             Qt::MouseButtons buttons = Qt::NoButton);

} // namespace tolvane
