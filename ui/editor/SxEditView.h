#pragma once
// The syntax-highlighting editor as a widget: the model of SxEdit.h on a scroll area that paints
// it (SxEditPaint.cpp), turns Qt's keys, mouse, wheel, drags, drops and input-method events into
// the model's operations, keeps and draws the caret (Qt has no system caret) and maps the
// model's scroll-bar settings onto the area's bars.
#include "ui/editor/SxEditGlyphs.h"
#include "ui/editor/SxTextDrawer.h"
#include "ui/editor/data/SxEdit.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QLabel;

namespace tolvane {

class TSxTextLinesPainter;

class TSxEdit : public QAbstractScrollArea, public TCustomSxEdit
{
    Q_OBJECT

public:
    explicit TSxEdit(QWidget *parent = nullptr);
    ~TSxEdit() override;

    // The font in use. A font whose printable characters differ in advance is replaced by
    // FontDummy: the system's fixed-pitch family at the given size, weight, italic, underline
    // and strike-out.
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &font);
    // Hides the model's setter: the font's antialiasing follows the method.
    void SetFontSmoothing(TSxFontSmoothMethod value);
    TheTextDrawer &TextDrawer() const { return *FTextDrawer; }
    TSxGlyph &WordWrapGlyph() const { return *FWordWrapGlyph; }
    // The form's menu of the editor; without one the editor offers none (its parent may).
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }
    // The cursor over the text (crIBeam unless changed).
    int Cursor() const { return FCursor; }
    void SetCursor(int cursor) { FCursor = cursor; }
    // Controls that take the focus in place of the editor (the last that can).
    std::vector<QPointer<QWidget>> &FocusList() { return FFocusList; }
    void SetFocus();
    // The form finished setting the properties: gutter and scroll bars anew.
    void Loaded();
    // The input method's text being composed, shown at the caret.
    const QString &PreeditText() const { return FPreedit; }

    // The caret as the widget draws it, in viewport pixels (empty while hidden).
    QRect CaretRect() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void OnChange();
    void OnStatusChange(TSxStatusChanges changes);
    void OnScroll(int scrollBar);
    // Custom painting over the text, and around caret moves (only during a paint: Qt paints
    // nowhere else).
    void OnPaint(QPainter *painter);
    void OnPaintTransient(QPainter *painter, TTransientType transientType);

protected:
    // The bookmark image list tells the editor when it goes (the model cannot see its type).
    TFreeNotifier *ImageListNotifier(TCustomImageList *list) const override;
    virtual void PaintGutter(const QRect &clip, int firstRow, int lastRow);
    virtual void PaintTextLines(QRect clip, int firstRow, int lastRow, int firstCol,
                                int lastCol);
    void Paint(const QRect &clip);
    void DoOnPaint();
    // The painter of the paint in progress (none outside a paint).
    QPainter *Canvas() const { return FCanvas; }

    // ---- The model's window ----
    bool HandleAllocated() const override;
    bool Focused() const override;
    bool Showing() const override;
    QSize ClientSize() const override;
    void InvalidateRect(const QRect &rect, bool erase) override;
    void Update() override;
    void ScrollWindow(int dx, int dy, const QRect &area) override;
    void SetScrollBar(int bar, const TSxScrollBarInfo &info) override;
    void CreateSystemCaret(int width, int height) override;
    void DestroySystemCaret() override;
    bool ShowSystemCaret() override;
    bool HideSystemCaret() override;
    void SetSystemCaretPos(int x, int y) override;
    void SetCompositionPos(int x, int y) override;
    QSize MeasureCell(quint8 style) override;
    int GutterCharWidth() override;
    quint8 FontStyle() const override;
    int CharPixelWidth(QChar c) const override;
    void SetMouseCapture(bool capture) override;
    bool MouseCapture() const override;
    QPoint CursorClientPos() const override;
    TShiftState KeyboardShiftState() const override;
    void SetScreenCursor(int cursor) override;
    int ControlCursor() const override;
    QSize DragDistance() const override;
    void BeginDrag() override;
    bool Dragging() const override;
    bool HasPopupMenu() const override;
    void TakeFocus() override;
    void ShowScrollHint(const QString &text) override;
    void HideScrollHint() override;
    void DragAcceptFiles(bool accept) override;
    void ShowMessage(const QString &text) override;
    void PaintTransient(TTransientType transientType) override;
    void RecreateWnd() override;
    void DoChange() override;
    void DoOnStatusChange(TSxStatusChanges changes) override;

    // ---- Qt events ----
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TSxTextLinesPainter;

    void ApplyFont(const QFont &font);
    void ApplyBorder();
    void ScrollBarAction(int bar, int action);
    void ScrollBarReleased(int bar);
    void InvalidateCaret();
    void DrawCaret(QPainter &painter);
    // The canvas as the custom-painting events get it: the editor's font and background brush.
    void PrepareEventCanvas();
    void DrawPreedit(QPainter &painter);
    void StartPendingDrag();
    // The editor a drag of text came from, when it came from one of this process.
    TCustomSxEdit *DragSource(const QDropEvent &event) const;
    void DragOverAt(QDropEvent &event, bool leaving);
    QPalette ColorPalette() const { return palette(); }
    QColor ToColor(TColor color) const;

    QFont FFont;
    QFont FFontDummy;
    std::unique_ptr<TheTextDrawer> FTextDrawer;
    std::unique_ptr<TSxGlyph> FWordWrapGlyph;
    std::unique_ptr<TSxInternalImage> FInternalBookmarkImage;
    QPointer<QMenu> FPopupMenu;
    std::vector<QPointer<QWidget>> FFocusList;
    QPainter *FCanvas = nullptr;
    int FCursor = -4; // crIBeam

    // The caret the model positions; drawn inverted, blinking.
    QPoint FCaretPos{-1, -1};
    QSize FCaretShape;
    bool FCaretExists = false;
    bool FCaretShown = false;
    bool FCaretBlinkOn = true;
    QTimer FCaretBlink;
    QString FPreedit;

    bool FCapture = false;
    bool FDragPending = false;
    bool FDragging = false;
    QPoint FLastDragPos;
    bool FAcceptFiles = false;
    QLabel *FScrollHint = nullptr;
    bool FDestroying = false;
};

} // namespace tolvane
