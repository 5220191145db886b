/*
 * Paints grid parts through a QStyle and looks up scheme colours in a fixed table. DrawThemed
 * clips to the rectangle, picks a branch by theme class, turns part and state into a style option
 * and reports whether the part was known. It does not look at the IsThemed switch itself, so
 * callers ask that first. Without a widget, the application's style and palette are used.
 * SchemeColor stands apart and depends on neither the switch nor the style.
 */
#include "ui/grid/GrThemes.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <cstring>

namespace tolvane {

using namespace themes;

namespace {

// One plain flag for the whole process, without a lock, so it should be set from the thread that
// paints.
bool Themed = true;

// Schemes 1 to 6, slots 0 to 23, as $BBGGRR.
constexpr TColor SchemeColors[6][24] = {
    {0, 0x0A0A0A, 0x5C534C, 0xF2F1F0, 0xE1D6D2, 0x3C8CFB, 0xFFFFFF, 0xC9C2BD, 0xEBEBEB, 0,
     0xA49991, 0xC9C2BD, 0xF2F1F0, 0xB6ADA7, 0xC9B0A7, 0, 0, 0, 0xA0A09E, 0xA2E7FF, 0x69BDFF,
     0x3C8CFB, 0xF2F1F0, 0xCEC8C4},
    {0, 0xCE9266, 0xCF9365, 0xFFEFE3, 0xF0D9C2, 0, 0xFFFFFF, 0xFFD2AF, 0xEEE7DD, 0x8B4215,
     0xFFC69A, 0xFFD2AF, 0xFFEFE3, 0, 0xC9B0A7, 0, 0, 0, 0xE9CFB8, 0xA2E7FF, 0x69BDFF, 0x3C8CFB,
     0xFFEFE3, 0xFFD6B6},
    {0, 0xA69F9B, 0x74706F, 0xF2F1F0, 0xE1D6D2, 0, 0xFFFFFF, 0xE7DFDA, 0xEBEBEB, 0x8B4215,
     0x8F6D6E, 0xE7DFDA, 0xF8F7F6, 0, 0xC9B0A7, 0, 0, 0, 0xC2B7B2, 0xC2EEFF, 0x6FC0FF, 0x3E80FE,
     0xBFA7A8, 0x977778},
    {0, 0xCE9266, 0xBD9D84, 0xE5D0BF, 0xF0D9C2, 0, 0xFBF5EF, 0xFAECE1, 0xF5F2F0, 0x8B4215,
     0xBD9D84, 0xE7DFDA, 0xF8F7F6, 0, 0xF0CDA7, 0, 0, 0, 0xC2B7B2, 0xC2EEFF, 0x6FC0FF, 0x3E80FE,
     0xBFA7A8, 0x977778},
    {0, 0xA69F9B, 0xB5ACA5, 0xE0DBD6, 0xE1D6D2, 0, 0xF9F7F5, 0xF6F2EF, 0xEBEBEB, 0x8B4215,
     0xB5ACA5, 0xE7DFDA, 0xF8F7F6, 0, 0xF0CDA7, 0, 0, 0, 0xC2B7B2, 0xC2EEFF, 0x6FC0FF, 0x3E80FE,
     0xBFA7A8, 0x977778},
    {0, 0xA69F9B, 0x3B3B3B, 0x858585, 0xE1D6D2, 0, 0xF9F7F5, 0xF6F2EF, 0xF5F2F0, 0x8B4215,
     0xB5ACA5, 0xE7DFDA, 0xF8F7F6, 0, 0xF0CDA7, 0, 0, 0, 0xC2B7B2, 0xC2EEFF, 0x6FC0FF, 0x3E80FE,
     0xBFA7A8, 0x977778},
};

// Maps the shared states 1 to 4 to style flags; any other number counts as plain enabled. Pressed
// sets State_Sunken but not State_MouseOver.
QStyle::State StyleState(int state)
{
    QStyle::State result = QStyle::State_Enabled;
    if (state == STATE_HOT)
        result |= QStyle::State_MouseOver;
    else if (state == STATE_PRESSED)
        result |= QStyle::State_Sunken;
    else if (state == STATE_DISABLED)
        result &= ~QStyle::State_Enabled;
    return result;
}

void InitOption(QStyleOption &option, const QWidget *widget, const QRect &rect)
{
    // initFrom also brings the widget's own state flags. Branches that assign option.state drop
    // them; the header's sort arrow is drawn with them.
    if (widget)
        option.initFrom(widget);
    else
        option.palette = QApplication::palette();
    // Set after initFrom, which fills in the widget's whole rectangle and would otherwise make the
    // style paint the part at that size.
    option.rect = rect;
}

QStyle *StyleOf(const QWidget *widget)
{
    return widget ? widget->style() : QApplication::style();
}

// The style draws scroll bars only as a whole; the self-drawn bar is put together from
// buttons, arrows and a groove in the style's colours.
bool DrawScrollBarPart(const QWidget *widget, QPainter &painter, QStyleOption &option, int part,
                       int state)
{
    QStyle *style = StyleOf(widget);
    switch (part) {
    case SBP_ARROWBTN: {
        // The down states lie 4 above the shared ones: ABS_DOWNHOT, 6, becomes 2, STATE_HOT. The
        // up states 1 to 3 match already, and 4 and 8 both come out as STATE_DISABLED.
        const bool down = state >= ABS_DOWNNORMAL;
        option.state = StyleState(down ? state - 4 : state) | QStyle::State_Raised;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, widget);
        style->drawPrimitive(down ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowUp,
                             &option, &painter, widget);
        return true;
    }
    case SBP_THUMBBTNVERT:
        option.state = StyleState(state) | QStyle::State_Raised;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, widget);
        return true;
    case SBP_LOWERTRACKVERT:
        // The groove looks the same in every state; darker(110) divides the brightness by 1.1 to
        // set it off from the window colour.
        painter.fillRect(option.rect, option.palette.color(QPalette::Window).darker(110));
        return true;
    case SBP_GRIPPERVERT:
        // True although nothing is painted, so the caller does not take the grip for an unknown
        // part.
        return true; // the style's thumb carries no grip
    default:
        return false;
    }
}

bool DrawButtonPart(const QWidget *widget, QPainter &painter, const QRect &rect, int part,
                    int state)
{
    QStyle *style = StyleOf(widget);
    QStyleOptionButton option;
    InitOption(option, widget, rect);
    if (part == BP_PUSHBUTTON) {
        option.state = StyleState(state) | QStyle::State_Raised;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, widget);
        return true;
    }
    if (part == BP_CHECKBOX) {
        // States come in groups of four (normal, hot, pressed, disabled): unchecked, checked,
        // mixed.
        const int group = (state - 1) / 4;
        // State 6 gives group 1 and remainder 1, so checked and hot; 12 gives group 2 and
        // remainder 3, so mixed and disabled. A group above 2 is drawn as unchecked.
        option.state = StyleState((state - 1) % 4 + 1);
        option.state |= group == 1 ? QStyle::State_On
                                   : group == 2 ? QStyle::State_NoChange : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
        return true;
    }
    return false;
}

bool DrawHeaderPart(const QWidget *widget, QPainter &painter, const QRect &rect, int part,
                    int state)
{
    QStyle *style = StyleOf(widget);
    QStyleOptionHeader option;
    InitOption(option, widget, rect);
    if (part == HP_HEADERITEM || part == HP_HEADERITEMLEFT) {
        option.state = StyleState(state) | QStyle::State_Raised;
        // The left item is the section at the header's beginning.
        if (part == HP_HEADERITEMLEFT)
            option.position = QStyleOptionHeader::Beginning;
        // CE_HeaderSection paints the section without its label, so the caption is left to the
        // caller.
        style->drawControl(QStyle::CE_HeaderSection, &option, &painter, widget);
        return true;
    }
    if (part == HP_HEADERSORTARROW) {
        // Any state other than HSAS_SORTEDUP counts as sorted down.
        option.sortIndicator = state == HSAS_SORTEDUP ? QStyleOptionHeader::SortUp
                                                      : QStyleOptionHeader::SortDown;
        style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter, widget);
        return true;
    }
    return false;
}

} // namespace

bool IsThemed()
{
    return Themed;
}

void SetThemed(bool themed)
{
    Themed = themed;
}

bool DrawThemed(const QWidget *widget, QPainter &painter, const TRect &rect,
                const char *themeClass, int part, int state)
{
    const QRect area = rect.ToQRect();
    painter.save();
    // Intersecting keeps the caller's clip in force, so a partial repaint does not spill.
    painter.setClipRect(area, Qt::IntersectClip);
    // The branches report through this flag instead of returning, so that restore() below matches
    // save() on each path.
    bool drawn = false;
    if (std::strcmp(themeClass, "scrollbar") == 0) {
        QStyleOption option;
        InitOption(option, widget, area);
        drawn = DrawScrollBarPart(widget, painter, option, part, state);
    } else if (std::strcmp(themeClass, "edit") == 0 && part == EP_EDITTEXT) {
        QStyleOptionFrame option;
        InitOption(option, widget, area);
        option.state = StyleState(state) | QStyle::State_Sunken;
        // Qt's common style draws a line edit's frame only when lineWidth is above 0, and the
        // option starts with 0.
        option.lineWidth = 1;
        StyleOf(widget)->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, widget);
        drawn = true;
    } else if (std::strcmp(themeClass, "button") == 0) {
        drawn = DrawButtonPart(widget, painter, area, part, state);
    } else if (std::strcmp(themeClass, "combobox") == 0 && part == CP_DROPDOWNBUTTON) {
        QStyleOptionButton option;
        InitOption(option, widget, area);
        option.state = StyleState(state) | QStyle::State_Raised;
        StyleOf(widget)->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, widget);
        StyleOf(widget)->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
        drawn = true;
    } else if (std::strcmp(themeClass, "header") == 0) {
        drawn = DrawHeaderPart(widget, painter, area, part, state);
    }
    painter.restore();
    return drawn;
}

TColor SchemeColor(int slot, int scheme)
{
    // The default is chosen before the modulo: 0 means scheme 2, but 128 is reduced to 0
    // afterwards and gives colour 0, while 131 is reduced to scheme 3.
    if (scheme == 0)
        scheme = 2;
    scheme %= 128;
    slot %= 128;
    // The remainder of a negative number is not positive in C++, so the lower bounds are needed to
    // keep the index inside the table. The 0 returned also occurs as a table entry and does not
    // prove a bad slot.
    if (scheme < 1 || scheme > 6 || slot < 0 || slot > 23)
        return 0;
    // Rows start at scheme 1: scheme 3, slot 4 reads SchemeColors[2][4], 0xE1D6D2, which is red
    // D2, green D6 and blue E1.
    return SchemeColors[scheme - 1][slot];
}

} // namespace tolvane
