#pragma once
// The rules of the edit box with an embedded button that need no widget: when typing, the button
// and the drop-down are allowed, where the button and the drop-down go, the dots of the ellipsis
// glyph and the widths a glyph kind brings along.
#include "ui/widgets/data/UVxTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

namespace tolvane {

// Scoped: the balloon hint's icon kinds already use ikCustom in this namespace.
enum class TVxImageKind { ikCustom, ikDefault, ikDropDown, ikEllipsis };
// The name the kind had in forms of older versions, in the same order.
enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TPopupAlign { epaRight, epaLeft };
enum TVxAutoCompleteOption {
    acoAutoSuggest,
    acoAutoAppend,
    acoSearch,
    acoFilterPrefixes,
    acoUseTab,
    acoUpDownKeyDropsList,
    acoRTLReading
};
// One bit per option (1 << option), which is also the sum of the options' completion flags.
using TVxAutoCompleteOptions = uint8_t;
constexpr TVxAutoCompleteOptions AutoCompleteOptionBit(TVxAutoCompleteOption option)
{
    return static_cast<TVxAutoCompleteOptions>(1u << option);
}

// The part of a completion item that typed text is matched against: with filterPrefixes, the
// item without a leading scheme ("http://", "https://", "ftp://", "file://") and "www.", so
// that typing "w" does not offer every web address.
QString AutoCompleteMatchKey(const QString &item, bool filterPrefixes);

// A key with its modifiers, as QKeyCombination::toCombined() gives it.
using TShortCut = int;
// Alt+Down.
TShortCut DefaultClickKey();

// The window refuses typing while the edit is read-only or takes no direct input.
bool WindowReadOnly(bool readOnly, bool directInput);
// The embedded button runs its action.
bool ButtonActs(bool readOnly, bool alwaysEnableButton);
// The drop-down may open: not shown yet, and the edit writable unless it always shows it.
bool PopupMayOpen(bool readOnly, bool alwaysShowPopup, bool popupVisible);
// A read-only edit allows at most copying.
TVxClipboardCommands AllowedClipboardCommands(TVxClipboardCommands wanted, bool readOnly);

// Where a drop-down of the size goes for an edit (screen coordinates): below it, or above it when
// it would pass the work area's bottom; right-aligned or left-aligned with the edit as far as
// the work area lets it, and never outside the work area on the left or right.
QPoint PopupOrigin(const QRect &edit, QSize popup, const QRect &workArea, TPopupAlign align);

// The button inside the edit and the width the text must leave free at the button's side.
struct TComboEditLayout
{
    QRect Button;   // in the edit's coordinates; empty without a button
    int TextMargin; // from the text area's edge on the button's side
};
// frame: the width of the edit's frame (0 without one). The button sits inside the frame at the
// right edge (the left one for right-to-left); the text keeps two pixels off it.
TComboEditLayout ComboEditLayout(QSize edit, int frame, int buttonWidth, bool rightToLeft);
// The least height that shows a line of text of the height inside the border.
int ComboEditMinHeight(int textHeight, int frame);

// The glyph of the ellipsis kind: a strip as wide as the button less 6 (at least 1) with three
// 2 x 2 dots; answers the left edges of the dots.
int EllipsisWidth(int buttonWidth);
std::array<int, 3> EllipsisDots(int stripWidth);

// The width a kind brings along, which a form need not store: the default image's width + 6 (at
// least 21), the scroll bar's width for the drop-down arrow, else 21. defaultImageWidth < 0: none.
int NaturalButtonWidth(TVxImageKind kind, int defaultImageWidth, int scrollBarExtent);
// Reads an old form's GlyphKind identifier, case-insensitively; false for an unknown one.
bool ImageKindFromGlyphKindName(const QString &name, TVxImageKind &kind);

} // namespace tolvane
