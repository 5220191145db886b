#pragma once
// Themed drawing of the grid library. The themed look is a run-time switch: while it is on,
// the parts named by theme class, part and state below are drawn by the widget's QStyle; while
// it is off every caller takes its classic path (explicit lines in palette colours). Callers
// ask IsThemed at each paint, so switching takes effect with the next repaint.
#include "ui/base/data/UColors.h"
#include "ui/grid/data/GrClasses.h"

class QPainter;
class QWidget;

namespace tolvane {

bool IsThemed();
void SetThemed(bool themed);

// Theme parts and states the library draws.
namespace themes {
// "scrollbar"
constexpr int SBP_ARROWBTN = 1;
constexpr int SBP_THUMBBTNVERT = 3;
constexpr int SBP_LOWERTRACKVERT = 6;
constexpr int SBP_GRIPPERVERT = 9;
constexpr int ABS_UPNORMAL = 1;
constexpr int ABS_UPHOT = 2;
constexpr int ABS_UPPRESSED = 3;
constexpr int ABS_DOWNNORMAL = 5;
constexpr int ABS_DOWNHOT = 6;
constexpr int ABS_DOWNPRESSED = 7;
// "edit"
constexpr int EP_EDITTEXT = 1;
// "button"
constexpr int BP_PUSHBUTTON = 1;
constexpr int BP_CHECKBOX = 3;
constexpr int CBS_UNCHECKEDNORMAL = 1;
constexpr int CBS_UNCHECKEDDISABLED = 4;
constexpr int CBS_CHECKEDNORMAL = 5;
constexpr int CBS_CHECKEDDISABLED = 8;
constexpr int CBS_MIXEDNORMAL = 9;
constexpr int CBS_MIXEDDISABLED = 12;
// "combobox"
constexpr int CP_DROPDOWNBUTTON = 1;
// "header"
constexpr int HP_HEADERITEM = 1;
constexpr int HP_HEADERITEMLEFT = 2;
constexpr int HP_HEADERSORTARROW = 4;
constexpr int HSAS_SORTEDUP = 1;
constexpr int HSAS_SORTEDDOWN = 2;
// States shared by buttons, edits, combo-box buttons and header items.
constexpr int STATE_NORMAL = 1;
constexpr int STATE_HOT = 2;
constexpr int STATE_PRESSED = 3;
constexpr int STATE_DISABLED = 4;
} // namespace themes

// Draws one themed part over the rectangle (clipped to it) with the widget's style; false when
// the class and part are not known here.
bool DrawThemed(const QWidget *widget, QPainter &painter, const TRect &rect,
                const char *themeClass, int part, int state);

// The colour of a slot of an Office-like colour scheme: scheme 0 is the default scheme 2; both
// numbers are taken modulo 128; slots and schemes outside the table give 0.
TColor SchemeColor(int slot, int scheme = 0);

} // namespace tolvane
