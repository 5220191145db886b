#pragma once
// The editor's text drawer: text on a fixed grid of character cells whatever the font. The
// drawer measures the cell of the base font, keeps one font per style variant and writes each
// run with every glyph starting on a cell boundary. The style fonts are the same for every editor
// with the same base font, so they live in records shared through one process-wide manager.
#include "platform/UException.h"
#include "ui/base/data/UColorValues.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tolvane {

// A style byte: the index of a style variant.
using TSxStyleBits = quint8;
constexpr TSxStyleBits sbBold = 1;
constexpr TSxStyleBits sbItalic = 2;
constexpr TSxStyleBits sbUnderline = 4;
constexpr TSxStyleBits sbStrikeOut = 8;
constexpr int SxStyleCount = 16;

TSxStyleBits StyleBitsOf(const QFont &font);

class EheFontStockException : public Exception
{
public:
    using Exception::Exception;
};

class EheTextDrawerException : public Exception
{
public:
    using Exception::Exception;
};

// One style variant of a shared record; the font exists only while a stock uses the record.
struct TSxStyleFont
{
    std::optional<QFont> Handle;
    QRawFont Raw;                         // the glyphs of Handle, for drawing runs
    std::optional<QFontMetrics> Metrics;  // of Handle
    int CharAdvance = 0;
    int CharHeight = 0;
};

struct TFontShare
{
    int RefCount = 0;  // font stocks holding the record
    int LockCount = 0; // font stocks using its fonts
    QFont BaseFont;
    QString BaseLogFont; // the base font's description without italic, underline and strike-out
    bool IsTrueType = false;
    std::array<TSxStyleFont, SxStyleCount> StyleFonts;
};

class TheFontsInfoManager
{
public:
    TheFontsInfoManager() = default;
    ~TheFontsInfoManager();
    TheFontsInfoManager(const TheFontsInfoManager &) = delete;
    TheFontsInfoManager &operator=(const TheFontsInfoManager &) = delete;

    TFontShare *AcquireInfo(const QFont *font);
    void ReleaseInfo(TFontShare *info);
    void LockInfo(TFontShare *info);
    // The last unlock frees the record's fonts; their measures stay.
    void UnlockInfo(TFontShare *info);
    int Count() const { return static_cast<int>(FInfos.size()); }

private:
    std::vector<std::unique_ptr<TFontShare>> FInfos;
};

// The process-wide manager, made on first use.
TheFontsInfoManager &FontsInfoManager();

// A drawer's view of the shared record of its base font.
class TheFontStock
{
public:
    explicit TheFontStock(const QFont *font);
    ~TheFontStock();
    TheFontStock(const TheFontStock &) = delete;
    TheFontStock &operator=(const TheFontStock &) = delete;

    void SetBaseFont(const QFont *font);
    void SelectStyle(TSxStyleBits style);
    int CharAdvance() const;
    int CharHeight() const;
    TSxStyleFont &GetFontData(int index);
    // Lets the record free its fonts when no other stock uses them.
    void ReleaseStyleFonts();

    TFontShare *Share() const { return FShare; }
    bool UsingFontHandles() const { return FUsingFontHandles; }
    const QFont *CurrentFont() const { return FCurrentFont; }
    TSxStyleFont *CurrentFontData() const { return FCurrentFontData; }

private:
    QFont CreateStyleFont(TSxStyleBits style) const;
    static int MeasureFontAdvance(const QFontMetrics &metrics, int &charHeight);
    void GiveUpShare();

    TFontShare *FShare = nullptr;
    bool FUsingFontHandles = false;
    const QFont *FCurrentFont = nullptr;
    TSxStyleFont *FCurrentFontData = nullptr;
    QString FBaseLogFont;
};

enum TSxTextOutOption : quint8 { ETO_OPAQUE = 1, ETO_CLIPPED = 2 };
using TSxTextOutOptions = quint8;

class TheTextDrawer
{
public:
    // Colours are converted through the palette (system colours follow it).
    TheTextDrawer(TSxStyleBits calcExtentBaseStyle, const QFont *baseFont,
                  const QPalette &palette = QPalette());
    ~TheTextDrawer();
    TheTextDrawer(const TheTextDrawer &) = delete;
    TheTextDrawer &operator=(const TheTextDrawer &) = delete;

    int CharWidth() const { return FBaseCharWidth + FCharExtra; }
    int CharHeight() const { return FBaseCharHeight; }

    // Bracket every paint; they nest for the same painter, whose state is saved by the first
    // and restored by the last.
    void BeginDrawing(QPainter *painter);
    void EndDrawing();
    // At (x, y), the top of the text, with the font's own advances.
    void TextOut(int x, int y, const QChar *text, int length);
    // On the grid: every character starts a cell; a glyph wider than a cell takes as many
    // whole cells as it needs. A last glyph reaching past its cells (italic) widens the rect.
    void ExtTextOut(int x, int y, TSxTextOutOptions options, QRect rect, const QChar *text,
                    int length);
    // The width in the base font without style.
    int TextWidth(const QString &text);

    void SetBaseFont(const QFont *font);
    void SetBaseStyle(TSxStyleBits style);
    void SetStyle(TSxStyleBits style);
    void SetForeColor(TColor color);
    void SetBackColor(TColor color);
    void SetCharExtra(int value);
    void SetPalette(const QPalette &palette);
    void ReleaseTemporaryResources();

    TColor ForeColor() const { return FForeColor; }
    TColor BackColor() const { return FBackColor; }
    int CharExtra() const { return FCharExtra; }
    TSxStyleBits BaseStyle() const { return FCalcExtentBaseStyle; }
    TheFontStock &FontStock() const { return *FFontStock; }

private:
    const TSxStyleFont &CurrentData();
    void ReselectFont();
    void ApplyCharExtra(int value);
    void ApplyColors();
    void ClearCaches();
    void ReleaseSpacing();
    // The advance of one UTF-16 unit in the base font, as the editor measures it for its cells.
    int MeasuredWidth(QChar unit);
    int LastGlyphWidth(const TSxStyleFont &font, const QChar *text, int length);

    std::unique_ptr<TheFontStock> FFontStock;
    QPainter *FPainter = nullptr;
    int FDrawingCount = 0;
    TSxStyleBits FCalcExtentBaseStyle;
    TSxStyleBits FStyle = 0;
    std::optional<QFontMetrics> FStockMetrics; // the base font without style
    int FBaseCharWidth = 0;
    int FBaseCharHeight = 0;
    TSxStyleFont *FCurrentFontData = nullptr;
    int FCharExtra = 0;
    TColor FForeColor;
    TColor FBackColor;
    QPalette FPalette;
    QColor FForeQColor;
    QColor FBackQColor;
    // Reused between runs: the advances, glyphs and positions of the last run.
    std::vector<int> FSpacing;
    std::vector<quint32> FGlyphs;
    std::vector<QPointF> FPositions;
    // One-character widths in the base font (0: not measured) and the drawn widths of last
    // glyphs per style (0: not measured), for U+0000 ... U+007F.
    std::array<int, 128> FWidthCache{};
    std::array<std::array<int, 128>, SxStyleCount> FLastWidthCache{};
};

} // namespace tolvane
