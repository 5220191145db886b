/*
 * Answers the questions an edit box with an embedded button asks: what is allowed, where things go
 * and how wide they are. Each function works only from its arguments and keeps no state, so
 * callers may use them in any order. The results meet in the caller: the width from
 * NaturalButtonWidth, for instance, can feed ComboEditLayout and EllipsisWidth, whose strip
 * EllipsisDots then fills.
 */
#include "ui/widgets/data/VxToolEditRules.h"

#include <QKeyCombination>

#include <algorithm>

namespace tolvane {

TShortCut DefaultClickKey()
{
    return QKeyCombination(Qt::AltModifier, Qt::Key_Down).toCombined();
}

bool WindowReadOnly(bool readOnly, bool directInput)
{
    return readOnly || !directInput;
}

bool ButtonActs(bool readOnly, bool alwaysEnableButton)
{
    return !readOnly || alwaysEnableButton;
}

bool PopupMayOpen(bool readOnly, bool alwaysShowPopup, bool popupVisible)
{
    return (!readOnly || alwaysShowPopup) && !popupVisible;
}

TVxClipboardCommands AllowedClipboardCommands(TVxClipboardCommands wanted, bool readOnly)
{
    const TVxClipboardCommands copy = ClipboardCommandBit(caCopy);
    // Wanting anything besides copy yields exactly copy, even if copy was not wanted; an empty set
    // stays empty.
    if (readOnly && (wanted & ~copy) != 0)
        return copy;
    return wanted;
}

QPoint PopupOrigin(const QRect &edit, QSize popup, const QRect &workArea, TPopupAlign align)
{
    int y = edit.top() + edit.height();
    // QRect::bottom() is the last row inside, hence the + 1 here and for right() below.
    if (y + popup.height() > workArea.bottom() + 1)
        y = edit.top() - popup.height();
    int x = edit.left();
    if (align == epaRight) {
        const int right = edit.left() + edit.width() - popup.width();
        // A popup too wide for right alignment keeps the edit's left edge instead.
        if (right >= workArea.left())
            x = right;
    } else if (x + popup.width() > workArea.right() + 1) {
        x -= popup.width() - edit.width();
    }
    x = std::min(x, workArea.right() + 1 - popup.width());
    // Runs last so that a popup wider than the work area starts at its left edge.
    x = std::max(x, workArea.left());
    return {x, y};
}

TComboEditLayout ComboEditLayout(QSize edit, int frame, int buttonWidth, bool rightToLeft)
{
    if (buttonWidth <= 0)
        return {QRect(), 0};
    const int left = rightToLeft ? frame : edit.width() - frame - buttonWidth;
    return {QRect(left, frame, buttonWidth, edit.height() - 2 * frame), buttonWidth + 2};
}

int ComboEditMinHeight(int textHeight, int frame)
{
    return textHeight + 2 * frame + (frame > 0 ? 1 : 0);
}

int EllipsisWidth(int buttonWidth)
{
    return std::max(1, buttonWidth - 6);
}

std::array<int, 3> EllipsisDots(int stripWidth)
{
    // The dots take 6 pixels, the rest is spacing: a strip of 15 gives gap 3, first 1 and dots at
    // 1, 6 and 11.
    const int gap = std::clamp((stripWidth - 6) / 2, 1, 3);
    const int first = (stripWidth - 6 - 2 * gap) / 2;
    return {first, first + gap + 2, first + 2 * gap + 4};
}

int NaturalButtonWidth(TVxImageKind kind, int defaultImageWidth, int scrollBarExtent)
{
    constexpr int StandardWidth = 21;
    // Width 0 still counts as an image; 16 gives 22.
    if (kind == TVxImageKind::ikDefault && defaultImageWidth >= 0)
        return std::max(defaultImageWidth + 6, StandardWidth);
    if (kind == TVxImageKind::ikDropDown)
        return scrollBarExtent;
    return StandardWidth;
}

bool ImageKindFromGlyphKindName(const QString &name, TVxImageKind &kind)
{
    static const struct { const char *name; TVxImageKind kind; } names[] = {
        {"gkCustom", TVxImageKind::ikCustom},
        {"gkDefault", TVxImageKind::ikDefault},
        {"gkDropDown", TVxImageKind::ikDropDown},
        {"gkEllipsis", TVxImageKind::ikEllipsis}};
    for (const auto &entry : names) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            kind = entry.kind;
            return true;
        }
    }
    // The caller's kind stays untouched here.
    return false;
}

QString AutoCompleteMatchKey(const QString &item, bool filterPrefixes)
{
    if (!filterPrefixes)
        return item;
    QString key = item;
    for (const char *scheme : {"http://", "https://", "ftp://", "file://"})
        if (key.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            key.remove(0, static_cast<int>(qstrlen(scheme)));
            break;
        }
    if (key.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        key.remove(0, 4);
    return key;
}

} // namespace tolvane
