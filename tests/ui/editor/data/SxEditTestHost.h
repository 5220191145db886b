/*
 * Stands in for a real window under the editor model, so that tests run without a display and get
 * fixed answers. A test sets the window state through the public setters and drives the model. The
 * model asks its questions and gives its orders through the protected overrides. The answers come
 * from the private fields and constants, and the orders land in the public record. Counters and
 * lists in that record grow until the test resets them itself.
 */
#pragma once
// The editor's model on a window of its own for tests: a fixed cell of 8 x 16 pixels, a client
// area of 80 columns by 25 rows (plus the gutter), focus and a window that exist, and a record
// of what the model asked of the window. Wide glyphs (CJK, Hangul, full-width forms) are two
// cells, combining marks none.
#include "ui/editor/data/SxEdit.h"

#include <QList>

namespace tolvane::test {

class TSxEditTestHost : public TCustomSxEdit
{
public:
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 16;

    TSxEditTestHost()
    {
        // The text area is 642 x 400 pixels. The size must be in place before FontChanged, because
        // the model may ask for it there. Virtual calls made from this constructor body reach the
        // overrides below, which calls from the base constructor would not.
        FClientSize = QSize(kCellWidth * 80 + 2, kCellHeight * 25);
        FontChanged();
    }

    // The window is resized; the model lays out anew.
    void Resize(QSize size)
    {
        FClientSize = size;
        SizeOrFontChanged(false);
    }
    // These setters change only what the model is told when it next asks. Unlike Resize, they do
    // not call into the model.
    void SetFocused(bool focused) { FFocused = focused; }
    void SetHandleAllocated(bool value) { FHandleAllocated = value; }
    void SetCursorPos(QPoint pos) { FCursorPos = pos; }
    void SetShift(TShiftState shift) { FShift = shift; }
    void SetPopupMenu(bool value) { FPopupMenu = value; }

    // What the model asked of the window.
    QList<QRect> Invalidated;
    int Updates = 0;
    QList<QPoint> Scrolls;
    TSxScrollBarInfo Bars[2];
    int BarUpdates = 0;
    QPoint CaretPos{-1, -1};
    QSize CaretShape;
    bool CaretShown = false;
    bool CaretExists = false;
    QString HintText;
    bool HintShown = false;
    int ScreenCursor = 0;
    bool Captured = false;
    int DragsBegun = 0;
    bool IsDragging = false;
    bool AcceptsFiles = false;
    QStringList Messages;
    QList<TTransientType> Transients;
    int Recreated = 0;
    bool FocusTaken = false;

protected:
    bool HandleAllocated() const override { return FHandleAllocated; }
    bool Focused() const override { return FFocused; }
    bool Showing() const override { return FHandleAllocated; }
    QSize ClientSize() const override { return FClientSize; }
    void InvalidateRect(const QRect &rect, bool) override { Invalidated.append(rect); }
    void Update() override { ++Updates; }
    void ScrollWindow(int dx, int dy, const QRect &) override { Scrolls.append(QPoint(dx, dy)); }
    // The bar number indexes a two-element array, so 0 and 1 are the valid values. Bars keeps the
    // last settings given for a bar, and BarUpdates counts the calls for both together.
    void SetScrollBar(int bar, const TSxScrollBarInfo &info) override
    {
        Bars[bar] = info;
        ++BarUpdates;
    }
    void CreateSystemCaret(int width, int height) override
    {
        CaretShape = QSize(width, height);
        CaretExists = true;
    }
    void DestroySystemCaret() override
    {
        CaretExists = false;
        CaretShown = false;
    }
    // Showing succeeds only between CreateSystemCaret and DestroySystemCaret. The assigned value
    // is also the answer to the model.
    bool ShowSystemCaret() override { return CaretShown = CaretExists; }
    bool HideSystemCaret() override
    {
        // The answer tells whether the caret was visible before the call, so a second hide in a
        // row returns false.
        const bool was = CaretShown;
        CaretShown = false;
        return was;
    }
    void SetSystemCaretPos(int x, int y) override { CaretPos = QPoint(x, y); }
    void SetCompositionPos(int, int) override {}
    QSize MeasureCell(quint8) override { return QSize(kCellWidth, kCellHeight); }
    int GutterCharWidth() override { return kCellWidth; }
    quint8 FontStyle() const override { return 0; }
    int CharPixelWidth(QChar c) const override
    {
        // The width is that of one UTF-16 unit: U+0301 gives 0, 'A' 8 and U+4E2D 16. The halves of
        // a surrogate pair fall outside these ranges and take 8 pixels each, 16 for the pair.
        const ushort u = c.unicode();
        if (u >= 0x0300 && u <= 0x036F)
            return 0;
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        return wide ? 2 * kCellWidth : kCellWidth;
    }
    void SetMouseCapture(bool capture) override { Captured = capture; }
    bool MouseCapture() const override { return Captured; }
    QPoint CursorClientPos() const override { return FCursorPos; }
    TShiftState KeyboardShiftState() const override { return FShift; }
    void SetScreenCursor(int cursor) override { ScreenCursor = cursor; }
    int ControlCursor() const override { return -4; } // crIBeam
    QSize DragDistance() const override { return QSize(4, 4); }
    void BeginDrag() override
    {
        ++DragsBegun;
        // Nothing in this class ends the drag, so a test clears IsDragging itself to simulate the
        // drop.
        IsDragging = true;
    }
    bool Dragging() const override { return IsDragging; }
    bool HasPopupMenu() const override { return FPopupMenu; }
    void TakeFocus() override
    {
        // FocusTaken stays set even when SetFocused(false) follows, so it records that the model
        // asked for focus at some time.
        FocusTaken = true;
        FFocused = true;
    }
    void ShowScrollHint(const QString &text) override
    {
        HintText = text;
        HintShown = true;
    }
    void HideScrollHint() override { HintShown = false; }
    void DragAcceptFiles(bool accept) override { AcceptsFiles = accept; }
    void ShowMessage(const QString &text) override { Messages.append(text); }
    void PaintTransient(TTransientType transientType) override
    {
        Transients.append(transientType);
    }
    void RecreateWnd() override { ++Recreated; }

private:
    QSize FClientSize;
    bool FFocused = true;
    bool FHandleAllocated = true;
    QPoint FCursorPos;
    TShiftState FShift = 0;
    bool FPopupMenu = false;
};

} // namespace tolvane::test
