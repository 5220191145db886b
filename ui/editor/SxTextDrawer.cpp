/*
 * Draws text on a fixed grid of cells and shares the fonts for it between drawers. The manager
 * keeps one counted record per distinct base font; a font stock holds a record and locks it while
 * using its style fonts, which are built when first selected and freed by the last unlock. The
 * drawer takes its cell size from the stock, then applies style and colours to the painter.
 * BeginDrawing must precede TextOut and ExtTextOut, and EndDrawing closes the bracket. An unlock
 * can empty the fonts of a record that is still held, so the drawer checks them before output.
 */
#include "ui/editor/SxTextDrawer.h"

#include "ui/base/data/UColors.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cstdlib>

namespace tolvane {

namespace {

// Internal checks: a broken one is a programming error of the caller.
template <class TError>
void Check(bool ok)
{
    if (!ok)
        throw TError(QStringLiteral("Assertion failure"));
}

// Two base fonts share a record when they differ at most in italic, underline and strike-out.
QString ComparableFont(const QFont &font)
{
    QFont plain = font;
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    // The style name is part of the description too and would keep an italic font apart from its
    // upright twin. The weight stays in, so a bold base font gets a record of its own.
    plain.setStyleName(QString());
    return plain.toString();
}

void ReleaseFonts(TFontShare &info)
{
    for (auto &entry : info.StyleFonts) {
        entry.Handle.reset();
        entry.Raw = QRawFont();
        entry.Metrics.reset();
    }
}

// The characters of the text that form one code point: a surrogate pair or a single unit.
int CodePointLength(const QChar *text, int length)
{
    return length >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
}

std::unique_ptr<TheFontsInfoManager> &ManagerInstance()
{
    static std::unique_ptr<TheFontsInfoManager> instance;
    return instance;
}

} // namespace

TSxStyleBits StyleBitsOf(const QFont &font)
{
    TSxStyleBits style = 0;
    if (font.bold())
        style |= sbBold;
    if (font.italic())
        style |= sbItalic;
    if (font.underline())
        style |= sbUnderline;
    if (font.strikeOut())
        style |= sbStrikeOut;
    return style;
}

// ---- The manager

TheFontsInfoManager::~TheFontsInfoManager()
{
    // Every drawer is gone by program end; what is left was leaked by its owner.
    for (const auto &info : FInfos) {
        if (info->RefCount != 1)
            qWarning("Assertion failure: a shared font record is still in use at program end");
    }
}

TheFontsInfoManager &FontsInfoManager()
{
    auto &instance = ManagerInstance();
    if (!instance)
        instance = std::make_unique<TheFontsInfoManager>();
    return *instance;
}

TFontShare *TheFontsInfoManager::AcquireInfo(const QFont *font)
{
    Check<EheTextDrawerException>(font != nullptr);
    const QString comparable = ComparableFont(*font);
    auto found = std::find_if(FInfos.begin(), FInfos.end(),
                              [&](const auto &info) { return info->BaseLogFont == comparable; });
    TFontShare *info = nullptr;
    if (found != FInfos.end()) {
        info = found->get();
    } else {
        // A new record starts with RefCount 0, and the increment shared by both branches makes it
        // 1. It sits behind a unique_ptr, so its address survives the growth of FInfos, which the
        // pointers held by the stocks rely on.
        auto created = std::make_unique<TFontShare>();
        created->BaseFont = *font;
        created->BaseLogFont = comparable;
        created->IsTrueType = QFontDatabase::isSmoothlyScalable(font->family(), font->styleName());
        info = created.get();
        FInfos.push_back(std::move(created));
    }
    ++info->RefCount;
    return info;
}

void TheFontsInfoManager::ReleaseInfo(TFontShare *info)
{
    // A reference must be free of its lock before it is given back. With RefCount 2 and LockCount
    // 1 the release passes; with 1 and 1 it throws, since the record would go while its fonts are
    // in use.
    Check<EheTextDrawerException>(info && info->LockCount < info->RefCount);
    if (info->RefCount > 1) {
        --info->RefCount;
        return;
    }
    std::erase_if(FInfos, [&](const auto &entry) { return entry.get() == info; });
}

void TheFontsInfoManager::LockInfo(TFontShare *info)
{
    ++info->LockCount;
}

void TheFontsInfoManager::UnlockInfo(TFontShare *info)
{
    Check<EheTextDrawerException>(info->LockCount > 0);
    // Two stocks using the record give LockCount 2: the first unlock leaves the fonts alone, the
    // second frees them.
    if (--info->LockCount == 0)
        ReleaseFonts(*info);
}

// ---- The font stock

TheFontStock::TheFontStock(const QFont *font)
{
    SetBaseFont(font);
}

TheFontStock::~TheFontStock()
{
    try {
        GiveUpShare();
    } catch (const Exception &error) {
        qWarning("%s", error.what()); // never out of a destructor
    }
}

void TheFontStock::GiveUpShare()
{
    if (!FShare)
        return;
    // The unlock comes before the release: a sole stock still holding its lock would stand at 1
    // lock against 1 reference, and ReleaseInfo would throw.
    if (FUsingFontHandles) {
        FontsInfoManager().UnlockInfo(FShare);
        FUsingFontHandles = false;
    }
    FontsInfoManager().ReleaseInfo(FShare);
    FShare = nullptr;
    FCurrentFont = nullptr;
    FCurrentFontData = nullptr;
}

void TheFontStock::SetBaseFont(const QFont *font)
{
    if (!font)
        throw EheFontStockException(QStringLiteral("SetBaseFont: 'Value' must be specified."));
    // The new record is acquired before the old one is given up. For an equal font both are the
    // same record: the extra reference goes back and the fonts survive. No style is selected in
    // that case, so the caller has to do it.
    TFontShare *info = FontsInfoManager().AcquireInfo(font);
    if (info == FShare) {
        FontsInfoManager().ReleaseInfo(info);
        return;
    }
    GiveUpShare();
    FShare = info;
    FBaseLogFont = info->BaseLogFont;
    SelectStyle(StyleBitsOf(*font));
}

void TheFontStock::SelectStyle(TSxStyleBits style)
{
    Check<EheFontStockException>(style < SxStyleCount && FShare);
    // A stock holds at most one lock. The flag keeps later selections from counting again, until
    // ReleaseStyleFonts or GiveUpShare returns the lock.
    if (!FUsingFontHandles) {
        FontsInfoManager().LockInfo(FShare);
        FUsingFontHandles = true;
    }
    TSxStyleFont &entry = FShare->StyleFonts[style];
    // The fonts of a selected entry may have been freed meanwhile: then they are made again.
    if (&entry == FCurrentFontData && entry.Handle)
        return;
    FCurrentFontData = &entry;
    // An empty Handle marks an entry to be built. It is built in the shared record, so another
    // stock selecting the same style finds it ready.
    if (!entry.Handle) {
        entry.Handle = CreateStyleFont(style);
        entry.Raw = QRawFont::fromFont(*entry.Handle);
        entry.Metrics.emplace(*entry.Handle);
        entry.CharAdvance = MeasureFontAdvance(*entry.Metrics, entry.CharHeight);
    }
    FCurrentFont = &*entry.Handle;
}

QFont TheFontStock::CreateStyleFont(TSxStyleBits style) const
{
    QFont font = FShare->BaseFont;
    // A style name would take precedence over the weight and italic set below, so it is dropped
    // first.
    font.setStyleName(QString());
    font.setWeight((style & sbBold) ? QFont::Bold : QFont::Normal);
    font.setItalic(style & sbItalic);
    font.setUnderline(style & sbUnderline);
    font.setStrikeOut(style & sbStrikeOut);
    return font;
}

// The cell is the advance of "M" (its left bearing, ink and right bearing together).
int TheFontStock::MeasureFontAdvance(const QFontMetrics &metrics, int &charHeight)
{
    charHeight = std::abs(metrics.height());
    return metrics.horizontalAdvance(QLatin1Char('M'));
}

int TheFontStock::CharAdvance() const
{
    // Without a selected entry the answer is 0; ExtTextOut guards its division against such a
    // cell.
    return FCurrentFontData ? FCurrentFontData->CharAdvance : 0;
}

int TheFontStock::CharHeight() const
{
    return FCurrentFontData ? FCurrentFontData->CharHeight : 0;
}

TSxStyleFont &TheFontStock::GetFontData(int index)
{
    Check<EheFontStockException>(FShare && index >= 0 && index < SxStyleCount);
    return FShare->StyleFonts[static_cast<size_t>(index)];
}

// Returns the lock but keeps the reference, so the record and FCurrentFontData stay valid while
// the fonts inside may be gone. The next SelectStyle locks again and rebuilds what is missing. A
// second call in a row does nothing.
void TheFontStock::ReleaseStyleFonts()
{
    if (!FUsingFontHandles)
        return;
    FontsInfoManager().UnlockInfo(FShare);
    FUsingFontHandles = false;
}

// ---- The drawer

TheTextDrawer::TheTextDrawer(TSxStyleBits calcExtentBaseStyle, const QFont *baseFont,
                             const QPalette &palette)
    : FFontStock(std::make_unique<TheFontStock>(baseFont)),
      FCalcExtentBaseStyle(calcExtentBaseStyle), FForeColor(clWindowText), FBackColor(clWindow),
      FPalette(palette)
{
    // The stock already holds the record for this font and gets the same one again. What this call
    // adds is the plain metrics, the cell of the base style and the output style. A null font has
    // already thrown in the stock's constructor.
    SetBaseFont(baseFont);
    ApplyColors();
}

TheTextDrawer::~TheTextDrawer() = default;

void TheTextDrawer::ClearCaches()
{
    FWidthCache.fill(0);
    for (auto &cache : FLastWidthCache)
        cache.fill(0);
}

void TheTextDrawer::ReleaseSpacing()
{
    FSpacing = {};
    FGlyphs = {};
    FPositions = {};
}

void TheTextDrawer::SetBaseFont(const QFont *font)
{
    if (!font)
        throw EheTextDrawerException(QStringLiteral("SetBaseFont: 'Value' must be specified."));
    ClearCaches();
    ReleaseSpacing();
    QFont plain = *font;
    plain.setStyleName(QString());
    plain.setWeight(QFont::Normal);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    // These plain metrics feed MeasuredWidth and TextWidth, so a character takes the same number
    // of cells whichever style it is drawn in.
    FStockMetrics.emplace(plain);
    FFontStock->SetBaseFont(font);
    // Two selections are needed: the base style gives the cell, then SetStyle selects the font's
    // own style for output.
    FFontStock->SelectStyle(FCalcExtentBaseStyle);
    FBaseCharWidth = FFontStock->CharAdvance();
    FBaseCharHeight = FFontStock->CharHeight();
    SetStyle(StyleBitsOf(*font));
}

void TheTextDrawer::SetBaseStyle(TSxStyleBits style)
{
    if (style == FCalcExtentBaseStyle)
        return;
    FCalcExtentBaseStyle = style;
    ClearCaches();
    ReleaseSpacing();
    // This moves the stock's selection alone. FStyle and FCurrentFontData still name the output
    // style, so text keeps its look but is laid out on the new cell.
    FFontStock->SelectStyle(style);
    FBaseCharWidth = FFontStock->CharAdvance();
    FBaseCharHeight = FFontStock->CharHeight();
}

void TheTextDrawer::SetStyle(TSxStyleBits style)
{
    FFontStock->SelectStyle(style);
    FStyle = style;
    FCurrentFontData = FFontStock->CurrentFontData();
    ReselectFont();
}

const TSxStyleFont &TheTextDrawer::CurrentData()
{
    // Released fonts (ReleaseTemporaryResources) are made again on the next output.
    if (!FCurrentFontData || !FCurrentFontData->Handle)
        SetStyle(FStyle);
    return *FCurrentFontData;
}

void TheTextDrawer::ReselectFont()
{
    if (!FPainter || !FCurrentFontData || !FCurrentFontData->Handle)
        return;
    FPainter->setFont(*FCurrentFontData->Handle);
    // setFont replaces the letter spacing together with the font, so the extra pixels are put on
    // again afterwards.
    ApplyCharExtra(FCharExtra);
}

// The extra pixels between characters, on the font of the paint in progress.
void TheTextDrawer::ApplyCharExtra(int value)
{
    if (!FPainter || (value == 0 && FPainter->font().letterSpacing() == 0))
        return;
    QFont font = FPainter->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, value);
    FPainter->setFont(font);
}

void TheTextDrawer::ApplyColors()
{
    FForeQColor = ToQColor(FForeColor, FPalette);
    FBackQColor = ToQColor(FBackColor, FPalette);
    if (FPainter) {
        FPainter->setPen(FForeQColor);
        FPainter->setBackground(FBackQColor);
    }
}

void TheTextDrawer::SetForeColor(TColor color)
{
    if (color == FForeColor)
        return;
    FForeColor = color;
    ApplyColors();
}

void TheTextDrawer::SetBackColor(TColor color)
{
    if (color == FBackColor)
        return;
    FBackColor = color;
    ApplyColors();
}

void TheTextDrawer::SetPalette(const QPalette &palette)
{
    FPalette = palette;
    ApplyColors();
}

void TheTextDrawer::SetCharExtra(int value)
{
    if (value == FCharExtra)
        return;
    FCharExtra = value;
    ApplyCharExtra(value);
}

void TheTextDrawer::ReleaseTemporaryResources()
{
    FFontStock->ReleaseStyleFonts();
}

void TheTextDrawer::BeginDrawing(QPainter *painter)
{
    // A null painter with no paint open equals FPainter and is rejected by this check. A second
    // painter during an open paint is refused in the other branch.
    if (painter == FPainter) {
        Check<EheTextDrawerException>(FPainter != nullptr);
    } else {
        Check<EheTextDrawerException>(!FPainter && painter && FDrawingCount == 0);
        FPainter = painter;
        FPainter->save();
        // CurrentData leaves the painter alone when the fonts still exist, so font and colours are
        // set explicitly. They come after save(), so that EndDrawing's restore() takes them back.
        CurrentData();
        ReselectFont();
        ApplyColors();
    }
    ++FDrawingCount;
}

void TheTextDrawer::EndDrawing()
{
    Check<EheTextDrawerException>(FDrawingCount > 0);
    if (--FDrawingCount == 0) {
        FPainter->restore();
        FPainter = nullptr;
    }
}

void TheTextDrawer::TextOut(int x, int y, const QChar *text, int length)
{
    Check<EheTextDrawerException>(FPainter != nullptr);
    const TSxStyleFont &font = CurrentData();
    // drawText wants the baseline while y is the top: with y 40 and an ascent of 13 the text goes
    // to 53.
    FPainter->drawText(QPoint(x, y + font.Metrics->ascent()),
                       QString::fromRawData(text, length));
}

// The width of one code point alone in the base font without style.
int TheTextDrawer::MeasuredWidth(QChar unit)
{
    const char16_t code = unit.unicode();
    if (code < FWidthCache.size()) {
        int &cached = FWidthCache[code];
        if (cached == 0)
            cached = FStockMetrics->horizontalAdvance(unit);
        return cached;
    }
    return FStockMetrics->horizontalAdvance(unit);
}

// What the glyph covers in the current font: its advance, plus what it reaches past it on the
// right (a negative right bearing, as italic letters have).
int TheTextDrawer::LastGlyphWidth(const TSxStyleFont &font, const QChar *text, int length)
{
    const auto measure = [&] {
        const QFontMetrics &metrics = *font.Metrics;
        if (length == 1)
            return metrics.horizontalAdvance(*text) + std::max(-metrics.rightBearing(*text), 0);
        return metrics.horizontalAdvance(QString::fromRawData(text, length));
    };
    const char16_t code = text->unicode();
    if (code >= 128)
        return measure();
    // The cache is indexed by style and code, since the same letter can reach further in italic.
    // FStyle must therefore belong to the font passed in, as it does for the one CurrentData
    // returns.
    int &cached = FLastWidthCache[FStyle][code];
    if (cached == 0)
        cached = measure();
    return cached;
}

void TheTextDrawer::ExtTextOut(int x, int y, TSxTextOutOptions options, QRect rect,
                               const QChar *text, int length)
{
    Check<EheTextDrawerException>(FPainter != nullptr);
    const TSxStyleFont &font = CurrentData();
    const int cell = CharWidth();
    if (FSpacing.size() < static_cast<size_t>(length)) {
        FSpacing.resize(static_cast<size_t>(length));
        FGlyphs.resize(static_cast<size_t>(length));
        FPositions.resize(static_cast<size_t>(length));
    }
    int last = -1;
    for (int i = 0; i < length;) {
        const int units = CodePointLength(text + i, length - i);
        // A narrower glyph gets one cell, a wider one as many whole cells as it needs. The
        // editor counts the cells of each UTF-16 unit, so a character beyond the basic plane
        // spans the cells of its two units, whatever its glyph's own width.
        int cells = 0;
        // Rounds up to whole cells: with a cell of 8, a width of 8 gives (8 + 7) / 8 = 1, a width
        // of 9 gives 2 and a zero-width mark gives 0. A cell of 0 yields no cells instead of a
        // division by zero.
        for (int unit = i; unit < i + units; ++unit)
            cells += cell > 0 ? (MeasuredWidth(text[unit]) + cell - 1) / cell : 0;
        FSpacing[static_cast<size_t>(i)] = cells * cell;
        if (units == 2)
            FSpacing[static_cast<size_t>(i + 1)] = 0;
        last = i;
        i += units;
    }
    if (last >= 0) {
        const int units = length - last;
        const int real = LastGlyphWidth(font, text + last, units);
        int &advance = FSpacing[static_cast<size_t>(last)];
        // An overhang inside the run falls into the next cell, but the last glyph's would be cut
        // at the edge of the rect. With an advance of 8 and a real width of 10 the rect grows by
        // 2, before it is used for clipping and filling.
        if (advance < real) {
            rect.setRight(rect.right() + real - advance);
            advance = real;
        }
    }

    const bool clipped = options & ETO_CLIPPED;
    if (clipped) {
        FPainter->save();
        FPainter->setClipRect(rect, Qt::IntersectClip);
    }
    if (options & ETO_OPAQUE)
        FPainter->fillRect(rect, FBackQColor);

    // One glyph run for what the font has; a character it lacks goes through the painter's
    // font fallback at its cell.
    const qreal baseline = y + font.Metrics->ascent();
    int glyphCount = 0;
    int pen = x;
    for (int i = 0; i < length;) {
        const int units = CodePointLength(text + i, length - i);
        quint32 glyph = 0;
        int produced = 1; // in: room for one glyph; out: the glyphs produced
        font.Raw.glyphIndexesForChars(text + i, units, &glyph, &produced);
        // Glyph 0 is what a font gives for a character it lacks. A blank without a glyph needs no
        // drawing, but the pen still moves past it.
        if (produced == 1 && glyph != 0) {
            FGlyphs[static_cast<size_t>(glyphCount)] = glyph;
            FPositions[static_cast<size_t>(glyphCount)] = QPointF(pen, baseline);
            ++glyphCount;
        } else if (!text[i].isSpace()) {
            FPainter->drawText(QPointF(pen, baseline), QString::fromRawData(text + i, units));
        }
        pen += FSpacing[static_cast<size_t>(i)];
        i += units;
    }
    if (glyphCount > 0) {
        QGlyphRun run;
        run.setRawFont(font.Raw);
        // setRawData does not copy: the run refers to the member arrays, which must stay unchanged
        // until it is drawn. The positions are already painter coordinates, hence the origin (0,
        // 0).
        run.setRawData(FGlyphs.data(), FPositions.data(), glyphCount);
        run.setUnderline(font.Handle->underline());
        run.setStrikeOut(font.Handle->strikeOut());
        FPainter->drawGlyphRun(QPointF(0, 0), run);
    }
    if (clipped)
        FPainter->restore();
}

int TheTextDrawer::TextWidth(const QString &text)
{
    if (text.size() == 1 && text[0].unicode() < FWidthCache.size())
        return MeasuredWidth(text[0]);
    return FStockMetrics->horizontalAdvance(text);
}

} // namespace tolvane
