#pragma once
// The rows the second editor marks as breakpoint, debug point or error point, drawn in the
// marker's colours.
#include "ui/vxeditor/data/VxEditorCommonState.h"

#include <memory>
#include <vector>

namespace tolvane {

class TVxLineInformationList;

enum class TVxLineSelectStyle { lssUnselected, lssBreakpoint, lssDebugPoint, lssErrorPoint };

class TVxLineInformation
{
public:
    TVxLineInformation(TVxLineInformationList &owner, int line, TVxLineSelectStyle style)
        : FOwner(owner), FLine(line), FSelectStyle(style)
    {
    }
    int Line() const { return FLine; }
    TVxLineSelectStyle SelectStyle() const { return FSelectStyle; }
    // Changing the row or the style repaints the old and the new row; a marker left with
    // neither data nor a style is freed (do not use it afterwards).
    void SetLine(int value);
    void SetSelectStyle(TVxLineSelectStyle value);
    void *Data = nullptr;

private:
    TVxLineInformationList &FOwner;
    int FLine;
    TVxLineSelectStyle FSelectStyle;
};

class TVxLineInformationList
{
public:
    explicit TVxLineInformationList(TVxCustomEditorBaseState &editor) : FEditor(editor) {}
    int Count() const { return static_cast<int>(FList.size()); }
    int LineCount() const { return FEditor.GetLineCount(); }
    // The first marker of the row, or none.
    TVxLineInformation *Lines(int row) const;
    TVxLineSelectStyle GetSelectStyle(int row) const;
    // Creating and removing a marker repaints its row.
    TVxLineInformation &Add(int line, TVxLineSelectStyle style);
    void Remove(TVxLineInformation *marker);
    // Text and background of a marked row; false for an unmarked one.
    bool MarkerColors(int row, TColor &fc, TColor &bc) const;

    TColor DebugPointColor() const { return FColors[0]; }
    TColor DebugPointTextColor() const { return FColors[1]; }
    TColor BreakpointColor() const { return FColors[2]; }
    TColor BreakpointTextColor() const { return FColors[3]; }
    TColor ErrorPointColor() const { return FColors[4]; }
    TColor ErrorPointTextColor() const { return FColors[5]; }
    // Repaint the editor when markers show them.
    void SetDebugPointColor(TColor value) { SetColor(0, value); }
    void SetDebugPointTextColor(TColor value) { SetColor(1, value); }
    void SetBreakpointColor(TColor value) { SetColor(2, value); }
    void SetBreakpointTextColor(TColor value) { SetColor(3, value); }
    void SetErrorPointColor(TColor value) { SetColor(4, value); }
    void SetErrorPointTextColor(TColor value) { SetColor(5, value); }

private:
    friend class TVxLineInformation;
    void SetColor(int index, TColor value);
    void RepaintRow(int row);
    void Changed(TVxLineInformation *marker, int oldLine);

    TVxCustomEditorBaseState &FEditor;
    std::vector<std::unique_ptr<TVxLineInformation>> FList;
    TColor FColors[6] = {0x800000, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x000080, 0xFFFFFF};
};

} // namespace tolvane
