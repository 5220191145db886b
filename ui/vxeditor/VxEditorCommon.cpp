/*
 * Joins an editor's state object to a Qt widget: input events become caret, selection and command
 * calls on the state, and the state calls back through its view to repaint, beep or post commands.
 * The state works in client coordinates, so mouse positions lose the frame width and repaint
 * rectangles gain it. RecalcCellLayout derives the cell size from the font and has to run again
 * when font, border or widget size changes. paintEvent lends its canvas through FCanvas to the
 * helpers that draw row by row.
 */
#include "ui/vxeditor/VxEditorCommon.h"

#include "ui/base/UKeys.h"
#include "ui/base/data/UColors.h"
#include "ui/vxeditor/data/VxCompletion.h"
#include "ui/vxeditor/data/VxErrorHighlighting.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace tolvane {

namespace {

// A command posted to the control runs later from the event loop.
class TVxCommandEvent : public QEvent
{
public:
    explicit TVxCommandEvent(TEditCommand command) : QEvent(Type()), Command(command) {}
    static QEvent::Type Type()
    {
        // Registered on the first call and kept for the life of the process, so event() can
        // recognise the type by comparing numbers.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    TEditCommand Command;
};

// The message that gives the mouse back to the control that held it before an Alt command.
class TVxRestoreCaptureEvent : public QEvent
{
public:
    explicit TVxRestoreCaptureEvent(QWidget *previous) : QEvent(Type()), Previous(previous) {}
    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    // The widget may be destroyed between posting and delivery; the pointer then reads null and
    // RestoreCapture grabs nothing for it.
    QPointer<QWidget> Previous;
};

} // namespace

TVxCustomEditorBase::TVxCustomEditorBase(std::unique_ptr<TVxCustomEditorBaseState> state,
                                         QWidget *parent)
    : TVxExCustomControl(parent), FState(std::move(state))
{
    // The bars are made first because setFont and resize below can already lead to
    // RecalcCellLayout, which uses both.
    FHorzBar = new QScrollBar(Qt::Horizontal, this);
    FVertBar = new QScrollBar(Qt::Vertical, this);
    FState->SetView(this);
    FState->SetClipboard(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Without a button held, moves still arrive: the cursor follows the pointer into the gutter.
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAccessibleName(QStringLiteral("Editor"));
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    resize(150, 100);
    BindScrollBar(FHorzBar, FState->ScrollBarHorz());
    BindScrollBar(FVertBar, FState->ScrollBarVert());
    // Ten ticks a second while a drag is held above or below the client area.
    FTimerScroll.setInterval(100);
    connect(&FTimerScroll, &QTimer::timeout, this, &TVxCustomEditorBase::ScrollTimerTick);
    FState->AllRepaint = true;
    RecalcCellLayout();
}

TVxCustomEditorBase::~TVxCustomEditorBase()
{
    // FState is a member and outlives this body, so the links to the bars and the view are cut
    // here, before the widget's own parts go.
    FState->SetDestroying();
    FState->ScrollBarHorz().SetHandle({});
    FState->ScrollBarVert().SetHandle({});
    FState->SetView(nullptr);
}

void TVxCustomEditorBase::BindScrollBar(QScrollBar *bar, TVxControlScrollBar95 &wrapper)
{
    wrapper.SetHandle([bar](const TVxControlScrollBar95 &w) {
        const QSignalBlocker block(bar);
        // The range holds the page, as a system scroll bar's does: the thumb's last position
        // shows the range's end at the page's end (the editor's last line at the top).
        bar->setRange(w.Min(), w.LastPosition());
        bar->setPageStep(std::max(w.Page(), 1));
        bar->setSingleStep(w.SmallChange);
        bar->setValue(w.Position());
    });
    // The signal comes from actions on the bar and not from setValue, so showing a new position
    // above does not return here as another scroll. The wrapper is captured by reference and must
    // live as long as the connection.
    connect(bar, &QScrollBar::actionTriggered, this, [bar, &wrapper](int action) {
        int code = SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        // At this signal the slider position already includes the action, while the bar's value
        // still holds the old one.
        wrapper.DoScroll(code, bar->sliderPosition());
    });
}

void TVxCustomEditorBase::SetBorderStyle(TVxBorderStyle value)
{
    if (value == FState->BorderStyle)
        return;
    // The frame takes a pixel from each side of the text area, so the layout is computed anew, not
    // just the picture.
    FState->BorderStyle = value;
    FState->AllRepaint = true;
    RecalcCellLayout();
    update();
}

int TVxCustomEditorBase::FrameWidth() const
{
    return FState->BorderStyle == TVxBorderStyle::bsSingle ? 1 : 0;
}

void TVxCustomEditorBase::UpdateClient(const QRect &rect)
{
    // From client to widget coordinates: with a single border, client (0, 0) is widget pixel (1,
    // 1).
    update(rect.translated(FrameWidth(), FrameWidth()));
}

QPoint TVxCustomEditorBase::ClientPos(const QSinglePointEvent &event) const
{
    // The reverse of UpdateClient's shift; a press on the frame's top left pixel gives (-1, -1),
    // so callers have to expect negative positions.
    return event.position().toPoint() - QPoint(FrameWidth(), FrameWidth());
}

void TVxCustomEditorBase::Undo()
{
    // Undoing changes the text as well, so a read-only editor ignores it; the four editing methods
    // below keep the same rule.
    if (!FState->ReadOnly())
        FState->Undo();
}

void TVxCustomEditorBase::Redo()
{
    if (!FState->ReadOnly())
        FState->Redo();
}

void TVxCustomEditorBase::ClipboardCut()
{
    if (!FState->ReadOnly())
        FState->ClipboardCut();
}

void TVxCustomEditorBase::ClipboardPaste()
{
    if (!FState->ReadOnly())
        FState->ClipboardPaste();
}

void TVxCustomEditorBase::DeleteSelected()
{
    if (!FState->ReadOnly())
        FState->DeleteSelected();
}

void TVxCustomEditorBase::ReadOnlyStyleChanged(bool readOnly)
{
    // Typing through an input method would bypass nothing but serve nothing here, so the attribute
    // follows the read-only state; the constructor starts with it on.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

int TVxEditorClient::Left() const
{
    return FEditor.FState->GutterWidth() + 2;
}

int TVxEditorClient::Height() const
{
    return FEditor.ClientHeight();
}

int TVxEditorClient::Width() const
{
    // A gutter wider than the control gives a width of 0, not a negative one.
    return std::max(FEditor.ClientWidth() - Left(), 0);
}

TVxUnicodeCanvas *TVxEditorClient::Canvas() const
{
    return FEditor.FCanvas;
}

int TVxCustomEditorBase::ClientWidth() const
{
    const bool vert = FState->ScrollBars() == TVxScrollStyle::ssBoth ||
                      FState->ScrollBars() == TVxScrollStyle::ssVertical;
    // Rests on the scroll bar setting and the size hint, not on the bar's geometry, so it also
    // holds before the bars are placed. A control 150 wide with a frame and a bar of 16 leaves 150
    // - 2 - 16 = 132.
    return width() - 2 * FrameWidth() - (vert ? FVertBar->sizeHint().width() : 0);
}

bool TVxCustomEditorBase::HasCompletionDrawItem() const
{
    // True while at least one slot is connected, so the answer can change between two calls.
    return isSignalConnected(QMetaMethod::fromSignal(&TVxCustomEditorBase::OnCompletionDrawItem));
}

bool TVxCustomEditorBase::HasCompletionMeasureItem() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TVxCustomEditorBase::OnCompletionMeasureItem));
}

int TVxCustomEditorBase::ClientHeight() const
{
    const bool horz = FState->ScrollBars() == TVxScrollStyle::ssBoth ||
                      FState->ScrollBars() == TVxScrollStyle::ssHorizontal;
    return height() - 2 * FrameWidth() - (horz ? FHorzBar->sizeHint().height() : 0);
}

QRect TVxCustomEditorBase::CalcCellRect(int x, int y) const
{
    const TCellRect cell = FState->CellRect();
    // x and y count from the first visible column and row. With cells of 8 by 16 and the text area
    // at 30, cell (2, 1) starts at 30 + 2 * 8 + 1 = 47 across and 16 down; the added pixel is the
    // strip that DrawRuns fills at the left edge.
    return QRect(TextAreaLeft() + x * cell.Width + 1, y * cell.Height, cell.Width, cell.Height);
}

void TVxCustomEditorBase::RecalcCellLayout()
{
    const bool horz = FState->ScrollBars() == TVxScrollStyle::ssBoth ||
                      FState->ScrollBars() == TVxScrollStyle::ssHorizontal;
    const bool vert = FState->ScrollBars() == TVxScrollStyle::ssBoth ||
                      FState->ScrollBars() == TVxScrollStyle::ssVertical;
    const int barH = horz ? FHorzBar->sizeHint().height() : 0;
    const int barW = vert ? FVertBar->sizeHint().width() : 0;
    FHorzBar->setVisible(horz);
    FVertBar->setVisible(vert);
    const int b = FrameWidth();
    const int w = width() - 2 * b;
    const int h = height() - 2 * b;
    // Each bar stops short by the other's thickness, so they do not overlap in the corner.
    FHorzBar->setGeometry(b, b + h - barH, w - barW, barH);
    FVertBar->setGeometry(b + w - barW, b, barW, h - barH);
    // The cached fonts are built from the widget's font, so they have to be dropped before the
    // next paint.
    FFontCache.clear();
    FState->FontStyle = static_cast<uint8_t>((font().bold() ? fsBold : 0) | (font().italic() ? fsItalic : 0) |
                                             (font().underline() ? fsUnderline : 0) |
                                             (font().strikeOut() ? fsStrikeOut : 0));
    const QFontMetrics metrics(font());
    // Two letters are measured and halved, rounding down: an advance of 17 gives a cell width of
    // 8. The row is one pixel taller than the font.
    const TCellRect cell{metrics.horizontalAdvance(QStringLiteral("WW")) / 2,
                         metrics.height() + 1};
    FState->SetCellLayout(cell, FEditorClient.Width(), FEditorClient.Height());
    InvalidateGutter();
    UpdateCursorShape();
}

void TVxCustomEditorBase::InvalidateRows(int begRow, int endRow)
{
    // Rows are cut to the visible part, with one more for a row partly in view. With row 10 at the
    // top, rows 8 to 12 become 0 to 2, and three rows are repainted.
    const int top = std::max(begRow - FState->TopRow(), 0);
    const int bottom = std::min(endRow - FState->TopRow(), FState->VisibleRowCount() + 1);
    // A range wholly above or below the view ends up with its bottom over its top and needs no
    // repaint.
    if (bottom < top)
        return;
    const int h = FState->CellRect().Height;
    UpdateClient(QRect(0, top * h, width(), (bottom - top + 1) * h));
}

void TVxCustomEditorBase::InvalidateGutter()
{
    FGutter.Invalidate();
}

void TVxCustomEditorBase::ScrollView(bool, int, int)
{
    // Repainting the whole area shows the same as moving pixels.
    update();
}

void TVxCustomEditorBase::PaintCaret(bool show)
{
    const bool visible = show && hasFocus() && !FState->HideCaret;
    // Hiding a hidden caret is skipped, but showing a visible one goes on: it may have moved, and
    // its new cell needs painting.
    if (visible == FCaretVisible && !visible)
        return;
    FCaretVisible = visible;
    // The caret bar starts one pixel left of its cell, so the cell alone would be too narrow a
    // rectangle.
    UpdateClient(CalcCellRect(FState->CaretX() - FState->LeftCol(), FState->CaretY() - FState->TopRow())
                     .adjusted(-2, 0, 2, 0));
}

void TVxCustomEditorBase::Beep()
{
    QApplication::beep();
}

void TVxCustomEditorBase::PostCommand(TEditCommand command)
{
    QCoreApplication::postEvent(this, new TVxCommandEvent(command));
}

intptr_t TVxCustomEditorBase::Perform(unsigned message, intptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case VX_RESTORECAPTURE:
        // lParam carries the widget that gets the mouse back, or 0 for none; a widget passed this
        // way must still exist.
        RestoreCapture(reinterpret_cast<QWidget *>(lParam));
        return 0;
    default: return FState->HandleMessage(message, wParam, lParam);
    }
}

bool TVxCustomEditorBase::event(QEvent *event)
{
    if (event->type() == TVxCommandEvent::Type()) {
        FState->HandleMessage(VX_COMMAND, static_cast<TVxCommandEvent *>(event)->Command, 0);
        return true;
    }
    if (event->type() == TVxRestoreCaptureEvent::Type()) {
        RestoreCapture(static_cast<TVxRestoreCaptureEvent *>(event)->Previous);
        return true;
    }
    return TVxExCustomControl::event(event);
}

void TVxCustomEditorBase::HandleGetDlgCode(TVxDlgCodes &codes)
{
    codes = DlgCodesOf(0x87);
}

// ---- clipboard

bool TVxCustomEditorBase::HasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // A clipboard that offers text but holds an empty string counts as having none.
    return data && data->hasText() && !data->text().isEmpty();
}

QString TVxCustomEditorBase::Text()
{
    return QApplication::clipboard()->text();
}

std::optional<uint8_t> TVxCustomEditorBase::BlockFormat()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClassicEditorBlockTypeFormat()))
        return std::nullopt;
    // Only the first byte counts. A missing format and an empty one both give nullopt, which the
    // caller can tell from a format of 0.
    const QByteArray bytes = data->data(ClassicEditorBlockTypeFormat());
    if (bytes.isEmpty())
        return std::nullopt;
    return static_cast<uint8_t>(bytes[0]);
}

void TVxCustomEditorBase::SetTextAndFormat(const QString &text, uint8_t blockFormat)
{
    // The text and its block format go into one object because a second setMimeData would replace
    // the first. The clipboard takes ownership, so nothing is deleted here.
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(ClassicEditorBlockTypeFormat(), QByteArray(1, static_cast<char>(blockFormat)));
    QApplication::clipboard()->setMimeData(data);
}

// ---- painting

void TVxGutter::Paint(QPainter &canvas)
{
    const TVxCustomEditorBaseState &st = FEditor.State();
    const QPalette &pal = FEditor.palette();
    const int w = st.GutterWidth();
    const int h = FEditor.ClientHeight();
    canvas.fillRect(0, 0, w, h, ToQColor(st.GutterColor(), pal));
    const QColor control = ToQColor(st.Color, pal);
    // The edge is drawn over the gutter's fill: for a width of 30, the control's colour goes to x
    // 28, 31 and 32 and gray to 29.
    canvas.fillRect(w - 2, 0, 1, h, control);
    canvas.fillRect(w + 1, 0, 2, h, control);
    canvas.fillRect(w - 1, 0, 1, h, QColor(0x80, 0x80, 0x80));
    // Handlers draw last, so their marks are not covered by the fill or the edge lines.
    FEditor.DoPaintGutter(canvas);
}

void TVxGutter::Invalidate()
{
    // Reaches past the gutter's width to take in the edge lines on the text side.
    FEditor.UpdateClient(QRect(0, 0, FEditor.TextAreaLeft() + 1, FEditor.ClientHeight()));
}

void TVxCustomEditorBase::DoPaintGutter(QPainter &canvas)
{
    emit OnPaintGutter(&canvas);
}

void TVxCustomEditorBase::DoGutterClick(int line)
{
    emit OnGutterClick(line);
}

void TVxCustomEditorBase::DoGutterDblClick(int line)
{
    emit OnGutterDblClick(line);
}

const TVxCustomEditorBase::TCachedFont &TVxCustomEditorBase::CachedFont(TColor color, uint8_t style)
{
    // The colour is shifted clear of the eight style bits, so different pairs of colour and style
    // never share a key.
    const quint64 key = (quint64(color) << 8) | style;
    auto it = FFontCache.find(key);
    if (it == FFontCache.end()) {
        QFont f = font();
        f.setBold(style & fsBold);
        f.setItalic(style & fsItalic);
        f.setUnderline(style & fsUnderline);
        f.setStrikeOut(style & fsStrikeOut);
        it = FFontCache.insert(key, TCachedFont{f, ToQColor(color, palette())});
    }
    // The reference points into the cache, which RecalcCellLayout empties, so it is for use at
    // once and not for keeping.
    return *it;
}

void TVxCustomEditorBase::paintEvent(QPaintEvent *event)
{
    TVxCustomEditorBaseState &st = *FState;
    const TCellRect cell = st.CellRect();
    // AllRepaint is left as it is here, so a full repaint asked for during a lock is still due at
    // the next paint. The size test also keeps the divisions below from a zero cell.
    if (st.UpdateLock() > 0 || cell.Width < 2 || cell.Height < 2)
        return;
    TVxUnicodeCanvas canvas(this);
    // The canvas lives in this call only, so the pointer is set to null again at the end; the row
    // painting does nothing without it.
    FCanvas = &canvas;
    const int b = FrameWidth();
    canvas.translate(b, b);
    QRect clip = event->rect().translated(-b - st.GutterWidth(), -b);
    if (st.AllRepaint)
        clip = QRect(0, 0, width(), height());
    canvas.setClipRect(FEditorClient.ClientRect());
    // Pixels become rows and columns, widened so that cells touched at the edge are painted whole.
    // With cells 8 wide, a clip from x 20 to 45 gives columns 2 - 1 = 1 to 5 + 2 = 7, counted from
    // LeftCol.
    for (int r = clip.top() / cell.Height; r <= clip.bottom() / cell.Height + 1; ++r)
        PaintLineRange(st.TopRow() + r, st.LeftCol() + clip.left() / cell.Width - 1,
                       st.LeftCol() + clip.right() / cell.Width + 2);
    if (FCaretVisible) {
        const QRect r = CalcCellRect(st.CaretX() - st.LeftCol(), st.CaretY() - st.TopRow());
        if (r.left() >= TextAreaLeft())
            canvas.fillRect(r.left() - 1, r.top() + 1, 2, cell.Height - 2, palette().color(QPalette::Text));
    }
    // The clip was that of the text area and would cut the gutter's painting.
    canvas.setClipping(false);
    FGutter.Paint(canvas);
    // Last: the gutter's edge lines reach into the frame when the gutter is narrow.
    canvas.resetTransform();
    PaintBorder(canvas);
    st.AllRepaint = false;
    FCanvas = nullptr;
}

void TVxCustomEditorBase::PaintBorder(QPainter &canvas)
{
    if (FrameWidth() == 0)
        return;
    canvas.setPen(palette().color(QPalette::Dark));
    canvas.setBrush(Qt::NoBrush);
    // An outline with a one-pixel pen reaches one pixel past the rectangle's width and height,
    // hence the smaller size.
    canvas.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TVxCustomEditorBase::PaintLine(int y)
{
    // Stands for the whole visible row: the start is raised to LeftCol and a negative end becomes
    // the last visible column.
    PaintLineRange(y, -1, -1);
}

QColor TVxCustomEditorBase::RowColor(int y) const
{
    const TVxCustomEditorBaseState &st = *FState;
    const TColor color = y == st.CaretY() && st.CurrentLineEnabled() ? st.CurrentLineHighlight() : st.Color;
    return ToQColor(color, palette());
}

void TVxCustomEditorBase::PaintLineRange(int y, int colFrom, int colTo)
{
    using enum TVxSelBlockFormat;
    const TVxCustomEditorBaseState &st = *FState;
    // Rows out of view are skipped, except the one just after the last full row, which may show in
    // part.
    if (!FCanvas || y < st.TopRow() || y > st.TopRow() + st.VisibleRowCount())
        return;
    const int colBeg = std::max(colFrom, st.LeftCol());
    const int lastCol = st.LeftCol() + st.VisibleColCount();
    const int colEnd = std::min(colTo < 0 || colTo > lastCol ? lastCol : colTo, VxMaxCols - 1);
    const TCellRect cell = st.CellRect();
    // PaintLineRuns moves this on to the column where it stopped, and the fill below takes over
    // from there.
    int painted = colBeg;
    if (y >= st.GetLineCount())
        FCanvas->fillRect(TextAreaLeft(), (y - st.TopRow()) * cell.Height, 1, cell.Height, RowColor(y));
    else
        PaintLineRuns(y, colBeg, painted, colEnd);

    // The rest of the row; the line break of a selected stream or line shows selected.
    const TVxSelectionRec &s = st.Selection();
    // A break belongs to the selection on each of its rows but the last: for rows 3 to 5 it is
    // coloured on 3 and 4. A column block holds no line breaks.
    const bool breakSelected = s.IsSelected && s.SelBlockFormat != bfColumn && s.SelBegY <= y &&
                               y < s.SelEndY;
    const QRect r = CalcCellRect(painted - st.LeftCol(), y - st.TopRow());
    // The extra columns cover the cell partly visible at the right edge; the clip cuts off the
    // rest.
    FCanvas->fillRect(r.left(), r.top(), (lastCol - painted + 2) * cell.Width, cell.Height,
                      breakSelected ? ToQColor(st.SelBackColor(), palette()) : RowColor(y));
    // The row's background has just covered its piece of the margin line, so the line is drawn
    // again.
    PaintRightMargin();
}

void TVxCustomEditorBase::PaintError(QPainter &canvas, int col, const int *widths, int count,
                                     const QRect &cellRect, int y)
{
    const std::vector<bool> map = FState->ErrorHighlighting().GetLineErrorMap(y);
    const int bottom = cellRect.top() + cellRect.height() - 1;
    int a = cellRect.left();
    for (int i = 0; i < count; ++i) {
        const int w = widths[i];
        // A run padded with blanks can reach past the map's end; those cells carry no error.
        const size_t c = static_cast<size_t>(col + i);
        if (c < map.size() && map[c]) {
            // For a cell 8 wide q is 2, and the wave runs through x 0, 2, 4, 6 and 7, switching
            // between the bottom and three pixels above it.
            const int q = w / 4;
            // The wave ends on the cell's last pixel; the next cell's first stays clear.
            const QPoint wave[] = {{a, bottom}, {a + q, bottom - 3}, {a + 2 * q, bottom},
                                   {a + 3 * q, bottom - 3}, {a + w - 1, bottom}};
            canvas.setPen(QColor(0xFF, 0, 0));
            canvas.drawPolyline(wave, 5);
        }
        a += w;
    }
}

void TVxCustomEditorBase::PaintRightMargin()
{
    const TVxCustomEditorBaseState &st = *FState;
    // Skips a margin scrolled out to the left or lying more than two columns past the last visible
    // one.
    if (!FCanvas || !st.RightMarginVisible() || st.LeftCol() >= st.RightMargin() ||
        st.RightMargin() >= st.LastVisibleCol() + 3)
        return;
    const int x = CalcCellRect(st.RightMargin() - st.LeftCol(), 0).left();
    FCanvas->fillRect(x, 0, 1, ClientHeight(), ToQColor(st.RightMarginColor(), palette()));
}

void TVxCustomEditorBase::DrawRuns(const QString &text, int y, int colBeg, int &colPainted, int colEnd)
{
    TVxCustomEditorBaseState &st = *FState;
    TLineAttrs &attrs = st.LineAttrs;
    const TCellRect cell = st.CellRect();
    const int row = y - st.TopRow();
    // The attributes of column p stand at p + 1. An index past the end takes the last entry, so
    // attrs must not be empty: size() - 1 would wrap around.
    const auto entry = [&](int k) -> const TLineAttr & {
        return attrs[std::min<size_t>(static_cast<size_t>(k), attrs.size() - 1)];
    };
    // The one-pixel strip at the text area's left edge.
    FCanvas->fillRect(TextAreaLeft(), row * cell.Height, 1, cell.Height,
                      ToQColor(entry(st.LeftCol() + 1).BC, palette()));
    // A run may take the column partly visible at the right edge too.
    if (static_cast<int>(FMyDi.size()) < colEnd + 1)
        FMyDi.assign(static_cast<size_t>(colEnd + 1), cell.Width);
    colPainted = std::max(colPainted, colBeg);
    // Each pass draws the longest stretch of equal attributes. From column 0 with entries A, A, A,
    // B at 1 to 4, j stops at 4, count is 4 - 1 - 0 = 3, and the next run starts at column 3.
    while (colPainted < colEnd) {
        const int p = colPainted;
        const TLineAttr a = entry(p + 1);
        int j = p + 2;
        while (j <= colEnd + 1 && entry(j) == a)
            ++j;
        const int count = j - 1 - p;
        QString run = text.mid(p, count);
        // A run may go on past the end of the text; the blanks give those columns their
        // background.
        run = run.leftJustified(count, u' ');
        const TCachedFont &f = CachedFont(a.FC, a.Style);
        FCanvas->setFont(f.Font);
        FCanvas->setPen(f.Color);
        const QColor back = ToQColor(a.BC, palette());
        FCanvas->setBackground(back);
        // Characters from U+0100 on take as many whole cells as their width needs.
        int cells = count;
        const QFontMetrics metrics(f.Font);
        for (int i = 0; i < count; ++i) {
            int w = cell.Width;
            if (run[i].unicode() >= 0x100) {
                // Rounds up to whole cells: an advance of 13 in cells of 8 gives (13 + 7) / 8 = 2,
                // so the character takes 16 pixels and the run grows by one cell.
                const int n = std::max(1, (metrics.horizontalAdvance(run[i]) + cell.Width - 1) / cell.Width);
                w = n * cell.Width;
                cells += n - 1;
            }
            FMyDi[static_cast<size_t>(i)] = w;
        }
        const QRect r = CalcCellRect(p - st.LeftCol(), row);
        const QRect runRect(r.left(), r.top(), cells * cell.Width, cell.Height);
        FCanvas->ExtTextOut(r.left(), r.top(), etoClipped | etoOpaque, &runRect, run, FMyDi.data());
        // Comes after the text, whose opaque background would otherwise wipe out the wave.
        PaintError(*FCanvas, p, FMyDi.data(), count, r, y);
        if (a.Border != clNone) {
            FCanvas->setPen(ToQColor(a.Border, palette()));
            FCanvas->setBrush(Qt::NoBrush);
            FCanvas->drawRect(r.left() - 1, r.top(), cells * cell.Width, cell.Height - 1);
        }
        colPainted = j - 1;
    }
}

void TVxCustomEditorBase::resizeEvent(QResizeEvent *event)
{
    TVxExCustomControl::resizeEvent(event);
    RecalcCellLayout();
}

void TVxCustomEditorBase::changeEvent(QEvent *event)
{
    TVxExCustomControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        RecalcCellLayout();
}

// ---- focus and cursor

void TVxCustomEditorBase::HandleSetFocus(QWidget *previous)
{
    TVxExCustomControl::HandleSetFocus(previous);
    PaintCaret(true);
}

void TVxCustomEditorBase::HandleKillFocus(QWidget *next)
{
    TVxExCustomControl::HandleKillFocus(next);
    if (TVxCompletionBase *completion = FState->Completion())
        completion->CloseUp(false);
    PaintCaret(false);
}

void TVxCustomEditorBase::UpdateCursorShape()
{
    // Only the I-beam gives way to the arrow; another cursor set on the control is kept over the
    // gutter too.
    const Qt::CursorShape shape =
        FPointerX < FState->GutterWidth() && FCursor == Qt::IBeamCursor ? Qt::ArrowCursor : FCursor;
    if (cursor().shape() == shape)
        return;
    // Noted before setCursor, because the change it reports reaches HandleCursorChanged, which
    // would otherwise take the arrow for the control's own cursor.
    FShownCursor = shape;
    setCursor(shape);
}

void TVxCustomEditorBase::HandleMouseEnter(QWidget *control)
{
    // Entering straight into the gutter shows the arrow now, not on the next move.
    if (auto *enter = dynamic_cast<QEnterEvent *>(CurrentMessage())) {
        FPointerX = ClientPos(*enter).x();
        UpdateCursorShape();
    }
    TVxExCustomControl::HandleMouseEnter(control);
}

void TVxCustomEditorBase::HandleMouseLeave(QWidget *control)
{
    // No gutter is that wide, so a pointer outside the control counts as not being over it.
    FPointerX = std::numeric_limits<int>::max();
    TVxExCustomControl::HandleMouseLeave(control);
}

void TVxCustomEditorBase::HandleCursorChanged()
{
    // Qt tells of one change more than once, also after the control has swapped the shape:
    // only a shape the control did not show itself is the control's new cursor.
    if (cursor().shape() != FShownCursor) {
        FCursor = cursor().shape();
        UpdateCursorShape();
    }
    TVxExCustomControl::HandleCursorChanged();
}

void TVxCustomEditorBase::contextMenuEvent(QContextMenuEvent *event)
{
    if (!FState->UseFixedPopup)
        return TVxExCustomControl::contextMenuEvent(event);
    if (QMenu *menu = GetFixedEditPopupMenu(this, true))
        menu->popup(event->globalPos());
}

// ---- mouse

void TVxCustomEditorBase::mousePressEvent(QMouseEvent *event)
{
    // A double click comes as its own event in place of its second press, so every press here
    // is a single one.
    TVxCustomEditorBaseState &st = *FState;
    TVxSelectionRec &s = st.SelectionRef();
    s.Selecting = false;
    if (TVxCompletionBase *completion = st.Completion())
        completion->CloseUp(false);
    int x = 0;
    int y = 0;
    const QPoint p = ClientPos(*event);
    st.Mouse2Caret(p.x(), p.y(), TextAreaLeft(), x, y);
    PaintCaret(false);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->button() == Qt::LeftButton && !shift) {
        // The block kind is chosen at the press, before a drag starts to extend the selection: Alt
        // gives a column block.
        s.SelBlockFormat = event->modifiers().testFlag(Qt::AltModifier) ? TVxSelBlockFormat::bfColumn
                                                                         : TVxSelBlockFormat::bfNonInclusive;
        st.Deselect();
    }
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // Opened by the left button only and ended in mouseReleaseEvent; the two calls have to
        // stay paired.
        st.BeginCompoundMarker();
        if (shift) {
            // Shift keeps the old start as the anchor, which is saved because Deselect comes
            // before it is used again. A selection begun at (2, 3) and a click at (9, 5) give one
            // from (2, 3) to (9, 5). Without a selection the caret is the anchor.
            if (s.IsSelected) {
                const int ax = s.SelStartX;
                const int ay = s.SelStartY;
                st.Deselect();
                st.ExtendSelection(ax, ay);
            } else {
                st.ExtendSelection(st.CaretX(), st.CaretY());
            }
            st.ExtendSelection(x, y);
        }
        st.SetCaret(x, y);
    } else if (event->button() == Qt::RightButton) {
        st.SetCaret(x, y);
    }
    PaintCaret(true);
    FMouseDown = true;
    TVxExCustomControl::mousePressEvent(event);
}

void TVxCustomEditorBase::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = ClientPos(*event);
    FPointerX = p.x();
    UpdateCursorShape();
    if (FMouseDown && event->buttons().testFlag(Qt::LeftButton)) {
        TVxCustomEditorBaseState &st = *FState;
        MouseMoveY = p.y();
        st.Mouse2Caret(p.x(), MouseMoveY, TextAreaLeft(), MouseMoveXX, MouseMoveYY);
        // Positions further down are left to the timer, which moves on in steps.
        if (MouseMoveYY <= st.LastVisibleRow()) {
            // The first move of a drag anchors the selection at the caret, where the press has put
            // it.
            if (st.SelectionNeedsAnchor() && !st.Selection().Selecting)
                st.ExtendSelection(st.CaretX(), st.CaretY());
            st.ExtendSelection(MouseMoveXX, MouseMoveYY);
            st.SetCaret(MouseMoveXX, MouseMoveYY);
        }
        // Outside the client area the timer keeps the selection growing while the pointer rests;
        // each further move starts its interval anew.
        if (MouseMoveY < 0 || MouseMoveY > ClientHeight())
            FTimerScroll.start();
        else
            FTimerScroll.stop();
    }
    TVxExCustomControl::mouseMoveEvent(event);
}

void TVxCustomEditorBase::ScrollTimerTick()
{
    TVxCustomEditorBaseState &st = *FState;
    const int h = ClientHeight();
    if (MouseMoveY >= 0 && MouseMoveY <= h)
        return;
    // The step depends on the distance: up to 20 pixels outside moves one row, more moves a page
    // of visible rows. With a height of 300, y 310 goes one row down and y 321 a page.
    if (MouseMoveY < -20)
        MouseMoveYY -= st.VisibleRowCount();
    else if (MouseMoveY < 0)
        MouseMoveYY -= 1;
    else if (MouseMoveY > h + 20)
        MouseMoveYY += st.VisibleRowCount();
    else
        MouseMoveYY += 1;
    st.ExtendSelection(MouseMoveXX, MouseMoveYY);
    st.SetCaret(MouseMoveXX, MouseMoveYY);
}

void TVxCustomEditorBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Other buttons opened no compound marker, so their release must not end one.
    if (FMouseDown && event->button() == Qt::LeftButton)
        FState->EndCompoundMarker();
    FTimerScroll.stop();
    FMouseDown = false;
    TVxExCustomControl::mouseReleaseEvent(event);
    const QPoint p = ClientPos(*event);
    // A click counts in the gutter where the button is released. With row 40 at the top, y 35 and
    // rows 16 high, the line is 40 + 2 = 42; it is not held to the number of lines.
    if (p.x() >= 0 && p.x() < FState->GutterWidth() && FState->CellRect().Height > 0)
        DoGutterClick(FState->TopRow() + p.y() / FState->CellRect().Height);
}

void TVxCustomEditorBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Sent for the gutter as well, before the place is looked at. FMouseDown is not set in this
    // handler, so the release that follows ends no compound marker.
    emit OnDblClick();
    TVxCustomEditorBaseState &st = *FState;
    const QPoint p = ClientPos(*event);
    if (p.x() < st.GutterWidth()) {
        if (st.CellRect().Height > 0)
            DoGutterDblClick(st.TopRow() + p.y() / st.CellRect().Height);
        return;
    }
    // Selects the caret's row together with its break by ending at column 0 of the next row; the
    // last row has no next one and ends at its own length.
    if (st.DoubleClickLine) {
        const int row = st.CaretY();
        st.ExtendSelection(0, row);
        if (row >= st.GetLineCount() - 1) {
            // An empty text has a caret row but no line to measure, so its length is taken as 0.
            const int end = st.GetLineCount() > 0 ? st.GetLineLength(row) : 0;
            st.ExtendSelection(end, row);
            st.SetCaret(end, row);
        } else {
            st.ExtendSelection(0, row + 1);
            st.SetCaret(0, row + 1);
        }
    } else if (st.GetLineCount() > 0) {
        st.SelectWordOnCaret();
    }
}

void TVxCustomEditorBase::wheelEvent(QWheelEvent *event)
{
    TVxCustomEditorBaseState &st = *FState;
    const int delta = event->angleDelta().y();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Accepted before any test, so that a wheel turn ignored below does not scroll a parent
    // widget.
    event->accept();
    // A sideways wheel or swipe turns neither up nor down.
    if (delta == 0)
        return;
    if (mods.testFlag(Qt::ShiftModifier)) {
        // With Shift, each event runs one command whatever the size of its delta; only the
        // direction counts.
        st.Command(delta > 0 ? 0x10002 : 0x10004);
        return;
    }
    TVxControlScrollBar95 &bar = st.ScrollBarVert();
    if (mods.testFlag(Qt::ControlModifier))
        bar.SetPosition(bar.Position() + (delta < 0 ? bar.LargeChange : -bar.LargeChange));
    else if (mods != Qt::NoModifier || event->buttons() != Qt::NoButton)
        return;
    else {
        // One row for every 40 units, so a usual notch of 120 moves three. Small deltas add up: 30
        // and 30 make 60, which moves one row and keeps 20 for the next event.
        FWheelRest += delta;
        bar.SetPosition(bar.Position() - FWheelRest / 40);
        FWheelRest %= 40;
    }
    st.Scroll(true, bar.Position());
}

// ---- keys

namespace {

// The key a key event maps to. A key of the digit row is its digit whatever the layout types on
// it (a symbol with Shift, or even without, as on French keyboards): the key map binds the
// digits by their place.
TKey EditorKey(const QKeyEvent &event)
{
    // A zero answer means the key is not in the digit row, and the general mapping decides.
    if (const TKey digit = DigitRowKey(event))
        return digit;
    return VirtualKey(event);
}

} // namespace

void TVxCustomEditorBase::keyPressEvent(QKeyEvent *event)
{
    // The control asks for all keys: none goes on to the window around it, so Esc or Enter in
    // the editor never closes a dialog.
    event->accept();
    TKey key = EditorKey(*event);
    // A modifier pressed on its own (as between the two keys of Ctrl+K, Ctrl+5) is no key of
    // the map and must not end a pending sequence.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return;
    const TShiftState shift = ShiftStateFromQt(event->modifiers());
    const TEditCommand command = FState->KeyDown(key, shift, FMouseDown);
    // The present holder of the mouse is put into the event before grabMouse replaces it; the
    // event is delivered after this handler has returned.
    if (command != 0 && (shift & ssAlt) != 0) {
        // The control holds the mouse while Alt is down; the posted message gives it back.
        QCoreApplication::postEvent(this, new TVxRestoreCaptureEvent(QWidget::mouseGrabber()));
        grabMouse();
    }
    // The character the key typed; dropped when the key ran a command.
    for (const QChar c : event->text())
        FState->KeyPress(c);
    // Only this key's own characters are dropped: what an input method commits after a key
    // that typed nothing (an arrow, Home) is typed.
    FState->IgnoreKeyPress = false;
}

void TVxCustomEditorBase::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is typed, not what is still being composed. A character outside the
    // basic plane arrives as two calls, one for each half.
    for (const QChar c : event->commitString())
        FState->KeyPress(c);
    event->accept();
}

void TVxCustomEditorBase::RestoreCapture(QWidget *previous)
{
    // Only the editor's own grab is released. A hidden widget gets nothing back, since only
    // visible ones can grab the mouse, and the editor itself is passed over so that it does not
    // grab again.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (previous && previous != this && previous->isVisible())
        previous->grabMouse();
}

} // namespace tolvane
