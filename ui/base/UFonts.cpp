/*
 * Turns a Windows font name and a size into a QFont of a family from a fixed table. The public
 * font makers start from MappedFont, which looks the family up and adds a style hint, and then set
 * the size in pixels or points. FontSizeOf reads either kind of size back as one number.
 * TableCellPadding stands apart and asks the table's style for its measures. Nothing is kept
 * between calls.
 */
#include "ui/base/UFonts.h"

#include <QStyle>
#include <QTableView>

namespace tolvane {

namespace {

struct TFontPair
{
    const char *WindowsName;
    const char *Family;
};

constexpr const char DefaultFamily[] = "DejaVu Sans";
constexpr int DefaultPointSize = 9;

constexpr TFontPair FontPairs[] = {
    {"MS Sans Serif", DefaultFamily},
    {"Microsoft Sans Serif", DefaultFamily},
    {"MS Shell Dlg", DefaultFamily},
    {"MS Shell Dlg 2", DefaultFamily},
    {"Tahoma", DefaultFamily},
    {"Segoe UI", DefaultFamily},
    {"Verdana", DefaultFamily},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Consolas", "DejaVu Sans Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
};

QFont MappedFont(const QString &windowsName)
{
    QFont font(MapFontFamily(windowsName));
    // The hint guides Qt's choice when the family is not installed; "Liberation Mono" and "DejaVu
    // Sans Mono" both match here.
    font.setStyleHint(font.family().contains(QLatin1String("Mono")) ? QFont::Monospace
                                                                    : QFont::SansSerif);
    return font;
}

} // namespace

QString MapFontFamily(const QString &windowsName)
{
    for (const TFontPair &pair : FontPairs) {
        if (windowsName.compare(QLatin1String(pair.WindowsName), Qt::CaseInsensitive) == 0)
            return QLatin1String(pair.Family);
    }
    return QLatin1String(DefaultFamily);
}

QFont FontFromHeight(const QString &windowsName, int height)
{
    QFont font = MappedFont(windowsName);
    // Qt refuses a pixel size of zero, so 0 must branch off first. Heights -11 and 11 both give 11
    // pixels.
    if (height == 0)
        font.setPointSize(DefaultPointSize);
    else
        font.setPixelSize(height < 0 ? -height : height);
    return font;
}

QFont FontFromSize(const QString &windowsName, int points)
{
    QFont font = MappedFont(windowsName);
    font.setPointSize(points > 0 ? points : DefaultPointSize);
    return font;
}

QFont DefaultControlFont()
{
    return FontFromSize(QLatin1String(DefaultFamily), DefaultPointSize);
}

int FontSizeOf(const QFont &font)
{
    return font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
}

int TableCellPadding(const QTableView &table)
{
    // With a style metric of 2 the margin is 3, so a cell needs 6 pixels, or 7 with the grid.
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    return 2 * margin + (table.showGrid() ? 1 : 0);
}

} // namespace tolvane
