#include "ui/base/data/UColors.h"

namespace tolvane {

namespace {

struct TSystemRole
{
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The palette role of each system colour index; captions and borders of windows, which Qt
// draws through the window manager, take the nearest role of the widget palette.
constexpr TSystemRole SystemRoles[] = {
    {QPalette::Active, QPalette::Midlight},        // scroll bar
    {QPalette::Active, QPalette::Dark},            // desktop background
    {QPalette::Active, QPalette::Highlight},       // active caption
    {QPalette::Active, QPalette::Mid},             // inactive caption
    {QPalette::Active, QPalette::Window},          // menu
    {QPalette::Active, QPalette::Base},            // window
    {QPalette::Active, QPalette::Shadow},          // window frame
    {QPalette::Active, QPalette::WindowText},      // menu text
    {QPalette::Active, QPalette::Text},            // window text
    {QPalette::Active, QPalette::HighlightedText}, // caption text
    {QPalette::Active, QPalette::Button},          // active border
    {QPalette::Active, QPalette::Button},          // inactive border
    {QPalette::Active, QPalette::Dark},            // application work space
    {QPalette::Active, QPalette::Highlight},       // highlight
    {QPalette::Active, QPalette::HighlightedText}, // highlight text
    {QPalette::Active, QPalette::Button},          // button face
    {QPalette::Active, QPalette::Dark},            // button shadow
    {QPalette::Disabled, QPalette::Text},          // grey text
    {QPalette::Active, QPalette::ButtonText},      // button text
    {QPalette::Disabled, QPalette::WindowText},    // inactive caption text
    {QPalette::Active, QPalette::Light},           // button highlight
    {QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    {QPalette::Active, QPalette::Midlight},        // 3D light
    {QPalette::Active, QPalette::ToolTipText},     // info text
    {QPalette::Active, QPalette::ToolTipBase},     // info background
    {QPalette::Active, QPalette::Window},          // (unused index 25)
    {QPalette::Active, QPalette::Link},            // hot light
    {QPalette::Active, QPalette::Highlight},       // gradient of the active caption
    {QPalette::Active, QPalette::Mid},             // gradient of the inactive caption
    {QPalette::Active, QPalette::Highlight},       // menu highlight
    {QPalette::Active, QPalette::Window},          // menu bar
};

} // namespace

QColor SystemColor(TColor color, const QPalette &palette)
{
    if (!IsSystemColor(color))
        return {};
    const unsigned index = static_cast<unsigned>(color) & 0xFFu;
    if (index >= std::size(SystemRoles))
        return {};
    const TSystemRole &role = SystemRoles[index];
    return palette.color(role.Group, role.Role);
}

QColor ToQColor(TColor color, const QPalette &palette)
{
    if (IsSystemColor(color))
        return SystemColor(color, palette);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

TColor ColorToRGB(TColor color, const QPalette &palette)
{
    if (IsSystemColor(color))
        return FromQColor(SystemColor(color, palette));
    return color & 0xFFFFFF;
}

TColor FromQColor(const QColor &color)
{
    return RGB(color.red(), color.green(), color.blue());
}

} // namespace tolvane
