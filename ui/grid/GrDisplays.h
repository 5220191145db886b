#pragma once
// The style displays: they paint the grid's frame parts (column headers, footer cells, the
// indicator column, input-row cells, sort arrows and the empty strips) in one of seven looks.
// The grid hands the painter and the themed flag over before each painting pass.
#include "ui/base/data/UColors.h"
#include "ui/grid/data/GrClasses.h"
#include "ui/grid/data/GrColumns.h"

#include <functional>

class QPainter;
class QWidget;

namespace tolvane {

// Capabilities of a style display.
enum TStyleCapability {
    scHotTrack = 1 << 0,      // headers repaint as the mouse moves over them
    scInvertPressed = 1 << 1, // the pressed header is drawn inverted
    scNoSortArrow = 1 << 2,   // no sort arrow next to the caption
};

class TStyleDisplay
{
public:
    explicit TStyleDisplay(QWidget *owner);
    virtual ~TStyleDisplay() = default;
    virtual void Assign(const TStyleDisplay &source);

    bool RightToLeft = false;
    QPainter *Painter = nullptr;
    bool DrawSortArrows = true;
    bool DrawHeaderBackgrounds = true;
    // Set by the grid before it paints headers: visual styles are on for the grid.
    bool Themed = false;
    // The owner's background colour, for the empty strips and boxes.
    TColor OwnerColor = clBtnFace;
    QWidget *Owner() const { return FOwner; }

    // Called after the built-in painting of a footer cell or a header, with the column's index.
    std::function<void(TStyleDisplay &, int column, const TRect &rect)> OnFooterPainted;
    std::function<void(TStyleDisplay &, int column, const TRect &rect)> OnHeaderPainted;

    virtual int GetHeaderIndent(const TGrCustomColumn &column) const;
    virtual int GetCapabilities() const { return 0; }
    virtual TRect AdjustTextRect(const TRect &rect) const { return rect; }
    virtual void DrawSortArrow(int x, int y, bool ascending);
    virtual void DrawFooterContent(TGrCustomColumn &column, const TRect &rect);
    virtual void DrawHeaderContent(TGrCustomColumn &column, const TRect &rect);
    virtual void DrawDivider(const TRect &rect) { DrawIndicatorBox(rect, false); }
    virtual void DrawIndicatorBox(const TRect &rect, bool footer);
    virtual void DrawFooter(TGrCustomColumn &column, const TRect &rect, bool gridLines);
    virtual void DrawHeader(TGrCustomColumn &column, const TRect &rect);
    virtual void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect)
    {
        (void)column;
        (void)rect;
    }
    virtual void DrawIndicator(const TRect &rect, int row, bool highlighted, bool selected);
    virtual void DrawIndicatorState(const TRect &rect, bool selected, bool highlighted);
    virtual void DrawInputCell(TGrCustomColumn &column, const TRect &rect, bool focused,
                               bool selected, bool gridLines);
    virtual void DrawHeaderSpace(const TRect &rect);

    // The width a header needs for its caption and glyph.
    int HeaderWidth(const TGrCustomColumn &column) const;
    // The text of a footer: the caption, formatted by the mask, between TextBefore and
    // TextAfter.
    static QString FooterText(const TColumnFooter &footer);

protected:
    QPainter &Canvas() const;
    void DrawCaption(const TRect &rect, const QString &text, TAlignment alignment,
                     bool multiLine) const;
    void Line(int x1, int y1, int x2, int y2, TColor color) const;
    void Pixel(int x, int y, TColor color) const;
    void Fill(const TRect &rect, TColor color) const;
    // The classic header edges of the default look: lit top and left, shaded bottom and right,
    // shortened between columns, around a fill of the given colour.
    void DrawClassicHeaderEdges(const TGrCustomColumn &column, const TRect &rect, TColor fill,
                                bool bottomLine) const;

private:
    // Where the glyph and the text of a header or footer go.
    struct TContentPlace
    {
        int GlyphX = 0;
        int TextStart = 0;
        int TextWidth = 0;
    };
    TContentPlace PlaceContent(const TGrCustomColumn &column, const TColumnPart &part,
                               TAlignment alignment, const QString &text, const TRect &rect,
                               bool vertical, bool multiLine, int sortedGlyphShift) const;
    void DrawGlyph(const QImage &glyph, int x, const TRect &rect) const;

    QWidget *FOwner;
};

class TDefaultStyleDisplay : public TStyleDisplay
{
public:
    using TStyleDisplay::TStyleDisplay;
    int GetCapabilities() const override { return Themed ? scHotTrack : scInvertPressed; }
    void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect) override;
    void DrawIndicatorBox(const TRect &rect, bool footer) override;
    void DrawHeaderSpace(const TRect &rect) override;

protected:
    virtual void DrawHeaderBody(TGrCustomColumn &column, const TRect &rect);
    virtual void DrawThemedHeaderBody(TGrCustomColumn &column, const TRect &rect);
};

class TFlatStyleDisplay : public TStyleDisplay
{
public:
    using TStyleDisplay::TStyleDisplay;
    void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect) override;
    void DrawIndicatorBox(const TRect &rect, bool footer) override;
    void DrawIndicator(const TRect &rect, int row, bool highlighted, bool selected) override;
    void DrawDivider(const TRect &rect) override;
};

class TOldStyleDisplay : public TStyleDisplay
{
public:
    using TStyleDisplay::TStyleDisplay;
    int GetCapabilities() const override { return scInvertPressed; }
    void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect) override;
    void DrawIndicatorBox(const TRect &rect, bool footer) override;
    void DrawIndicator(const TRect &rect, int row, bool highlighted, bool selected) override;
};

class TOutlookStyleDisplay : public TStyleDisplay
{
public:
    using TStyleDisplay::TStyleDisplay;
    int GetCapabilities() const override { return scInvertPressed; }
    TRect AdjustTextRect(const TRect &rect) const override;
    void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect) override;
    void DrawIndicatorBox(const TRect &rect, bool footer) override;
    void DrawDivider(const TRect &rect) override;

private:
    // Four one-pixel lines at the bottom: the shadow, then the shadow blended into the fill.
    void DrawBottomEdge(const TRect &rect, TColor fill) const;
};

class TVistaStyleDisplay : public TStyleDisplay
{
public:
    using TStyleDisplay::TStyleDisplay;
    int GetCapabilities() const override { return scNoSortArrow; }
    TRect AdjustTextRect(const TRect &rect) const override;
    void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect) override;
    void DrawIndicator(const TRect &rect, int row, bool highlighted, bool selected) override;
};

class TOffice2007StyleDisplay : public TStyleDisplay
{
public:
    using TStyleDisplay::TStyleDisplay;
    TRect AdjustTextRect(const TRect &rect) const override;
    void DrawHeaderBackground(TGrCustomColumn &column, const TRect &rect) override;
    void DrawIndicatorBox(const TRect &rect, bool footer) override;
    void DrawDivider(const TRect &rect) override;

protected:
    // The ends of the gradient of headers and boxes.
    virtual TColor TopColor() const { return clWhite; }
    virtual TColor BottomColor() const;
};

class TOffice2010StyleDisplay : public TOffice2007StyleDisplay
{
public:
    using TOffice2007StyleDisplay::TOffice2007StyleDisplay;
    void DrawSortArrow(int x, int y, bool ascending) override;

protected:
    TColor TopColor() const override;
    TColor BottomColor() const override;
};

} // namespace tolvane
