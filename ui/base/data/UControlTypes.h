#pragma once
// Small value types that several controls share: borders, scroll bars and their messages,
// mouse buttons. Values only (no Qt Gui), so the widget-free data sides can hold them.
#include <QtGlobal>

namespace tolvane {

enum TBorderStyle { bsNone, bsSingle };

// Which scroll bars a control shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// What a user action asks of a bar.
enum TScrollCode {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

constexpr int sbHorizontal = 0;
constexpr int sbVertical = 1;

} // namespace tolvane
