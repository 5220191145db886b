/*
 * Keeps markers on rows of an editor and has the editor repaint the rows they touch. The list owns
 * the markers; a marker whose row or style changes reports to its list through Changed, which
 * repaints and may free it. Lookups walk the list in the order of adding, so the first marker of a
 * row decides its style and colours.
 */
#include "ui/vxeditor/data/VxLineInformation.h"

#include <algorithm>

namespace tolvane {

void TVxLineInformation::SetLine(int value)
{
    if (value == FLine)
        return;
    const int old = FLine;
    FLine = value;
    // The call may destroy this marker, so no member may be used after it.
    FOwner.Changed(this, old);
}

void TVxLineInformation::SetSelectStyle(TVxLineSelectStyle value)
{
    if (value == FSelectStyle)
        return;
    FSelectStyle = value;
    FOwner.Changed(this, FLine);
}

TVxLineInformation *TVxLineInformationList::Lines(int row) const
{
    const auto it = std::find_if(FList.begin(), FList.end(), [row](const auto &m) { return m->Line() == row; });
    return it == FList.end() ? nullptr : it->get();
}

TVxLineSelectStyle TVxLineInformationList::GetSelectStyle(int row) const
{
    const TVxLineInformation *marker = Lines(row);
    return marker ? marker->SelectStyle() : TVxLineSelectStyle::lssUnselected;
}

TVxLineInformation &TVxLineInformationList::Add(int line, TVxLineSelectStyle style)
{
    FList.push_back(std::make_unique<TVxLineInformation>(*this, line, style));
    RepaintRow(line);
    return *FList.back();
}

void TVxLineInformationList::Remove(TVxLineInformation *marker)
{
    // The pointer is only compared here, so null or a marker of another list changes nothing.
    const auto it = std::find_if(FList.begin(), FList.end(), [marker](const auto &m) { return m.get() == marker; });
    if (it == FList.end())
        return;
    // Read before the erase, which destroys the marker.
    const int line = marker->Line();
    FList.erase(it);
    RepaintRow(line);
}

bool TVxLineInformationList::MarkerColors(int row, TColor &fc, TColor &bc) const
{
    switch (GetSelectStyle(row)) {
    case TVxLineSelectStyle::lssBreakpoint:
        fc = BreakpointTextColor();
        bc = BreakpointColor();
        return true;
    case TVxLineSelectStyle::lssDebugPoint:
        fc = DebugPointTextColor();
        bc = DebugPointColor();
        return true;
    case TVxLineSelectStyle::lssErrorPoint:
        fc = ErrorPointTextColor();
        bc = ErrorPointColor();
        return true;
    case TVxLineSelectStyle::lssUnselected: break;
    }
    return false;
}

void TVxLineInformationList::SetColor(int index, TColor value)
{
    if (FColors[index] == value)
        return;
    FColors[index] = value;
    if (!FList.empty())
        FEditor.RepaintAll();
}

void TVxLineInformationList::RepaintRow(int row)
{
    // A marker may lie on a row the text does not have; such a row is not repainted.
    if (row >= 0 && row < LineCount())
        FEditor.RepaintRows(row, row);
}

void TVxLineInformationList::Changed(TVxLineInformation *marker, int oldLine)
{
    RepaintRow(oldLine);
    RepaintRow(marker->Line());
    // This comes last because Remove frees the marker. A marker with Data set stays in the list
    // even when unselected.
    if (!marker->Data && marker->SelectStyle() == TVxLineSelectStyle::lssUnselected)
        Remove(marker);
}

} // namespace tolvane
