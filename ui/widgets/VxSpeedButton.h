#pragma once
// A push button without a window of its own (it takes no focus; Alt with the caption's
// accelerator clicks it) that can be flat, stay pressed as a member of a group, repeat its
// click while held and drop down a menu. Glyph, caption and drop-down mark are drawn by the
// glyph painter; the disabled and grey looks come from its cache.
#include "ui/widgets/UVxExGraphicControl.h"
#include "ui/widgets/VxButtonGlyph.h"
#include "ui/widgets/data/UCustomAction.h"
#include "ui/widgets/data/UCustomImageList.h"
#include "ui/widgets/data/VxHotTrackPersistent.h"

#include <QMenu>
#include <QPointer>

#include <memory>


namespace tolvane {

class TTimer;

class TVxCustomSpeedButton : public TVxExGraphicControl, public IVxHotTrack
{
    Q_OBJECT

public:
    explicit TVxCustomSpeedButton(QWidget *parent = nullptr);
    ~TVxCustomSpeedButton() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    bool AllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    QMenu *DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(QMenu *value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool GrayedInactive() const { return FInactiveGrayed; }
    void SetGrayedInactive(bool value);
    int InitPause() const { return FInitRepeatPause; }
    void SetInitPause(int value) { FInitRepeatPause = static_cast<uint16_t>(value); }
    int RepeatInterval() const { return FRepeatPause; }
    void SetRepeatInterval(int value) { FRepeatPause = static_cast<uint16_t>(value); }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool MarkDropDown() const { return FMarkDropDown; }
    void SetMarkDropDown(bool value);
    TVxDropDownMenuPos MenuPosition() const { return FMenuPosition; }
    void SetMenuPosition(TVxDropDownMenuPos value) { FMenuPosition = value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    Qt::Alignment Alignment() const { return FGlyph->Alignment(); }
    void SetAlignment(Qt::Alignment value);
    bool GrayNewStyle() const { return FGlyph->GrayNewStyle(); }
    void SetGrayNewStyle(bool value);
    bool WordWrap() const { return FGlyph->WordWrap(); }
    void SetWordWrap(bool value);
    TVxButtonState State() const { return FState; }
    bool MenuTracking() const { return FMenuTracking; }
    TVxxButtonGlyph &ButtonGlyph() const { return *FGlyph; }

    // IVxHotTrack
    bool HotTrack() const override { return FHotTrack; }
    void SetHotTrack(bool value) override;
    QFont HotTrackFont() const override { return FHotTrackFont; }
    TColor HotTrackFontColor() const override { return FHotTrackFontColor; }
    void SetHotTrackFont(const QFont &value, TColor color) override;
    TVxTrackFontOptions HotTrackFontOptions() const override { return FHotTrackFontOptions; }
    void SetHotTrackFontOptions(TVxTrackFontOptions value) override;
    TVxHotTrackOptions &HotTrackOptions() override { return *FHotTrackOptions; }
    void SetHotTrackOptions(const TVxHotTrackOptions *value) override;
    void Assign(IVxHotTrack &source) override;

    // Copies the modal result into the dialog, then runs the click action.
    virtual void Click();
    // Makes the hover flag follow whether the mouse is over the button now.
    void UpdateTracking();
    // Pops the drop-down menu up under (or beside) the button; answers whether it did.
    bool CheckMenuDropDown(bool manual);
    // Where the menu pops up, in the button's coordinates.
    QPoint DropDownPoint() const;
    // One tick of the repeat timer.
    void RepeatTick();

    QSize sizeHint() const override;

signals:
    void OnClick();
    void OnDblClick();

protected:
    // The click action: OnClick.
    virtual void RunClickAction();
    // Draws glyph, caption and drop-down mark into the rectangle.
    virtual void DrawFace(QPainter &canvas, const QRect &rect, bool paintOnGlass,
                          bool markDropDown, TVxButtonState state, QPoint offset) = 0;
    // The state the face is painted in: grey while a flat button is not under the mouse.
    TVxButtonState PaintedState() const;
    bool Dragging() const { return FDragging; }

    void HandleTextChanged() override;
    bool HandleDialogChar(int key, Qt::KeyboardModifiers shift) override;
    void HandleEnabledChanged() override;
    void HandleVisibleChanged() override;
    void hideEvent(QHideEvent *event) override;
    void HandleFontChanged() override;
    void HandleColorChanged() override;
    void HandleMouseEnter(QWidget *control) override;
    void HandleMouseLeave(QWidget *control) override;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void MouseDown(Qt::MouseButton button, QPoint at);
    bool HoldsMouse() const;
    // The press ends drawn up and without a click: the release will not come to the button.
    void EndPressWithoutClick();
    // From a left press until the events already waiting are delivered, a further left press
    // or double click inside the button is dropped.
    void DiscardPendingPresses();
    bool DiscardsPress(const QMouseEvent &event) const;
    void MouseMove(QPoint at);
    void FinishPress(Qt::MouseButton button, QPoint at);
    // The drop-down menu closed: the menu is no longer tracked.
    void MenuClosed();
    void UpdateExclusive();
    void GroupMessage(int groupIndex, TVxCustomSpeedButton *sender);
    void PrebuildGlyph();
    void FollowFont();
    bool Themed() const;
    void PaintThemed(QPainter &canvas);
    void PaintClassic(QPainter &canvas);
    void PaintFrame(QPainter &canvas, QRect &rect, bool pressed);
    void PaintHotTrack(QPainter &canvas);
    void SelectFont(QPainter &canvas, bool hot);
    template<class T>
    void Store(T &field, T value);

    bool FAllowAllUp = false;
    bool FAllowTimer = false;
    bool FDown = false;
    bool FDiscardingPendingPresses = false;
    bool FDragging = false;
    QPointer<QMenu> FDropDownMenu;
    bool FFlat = false;
    std::unique_ptr<TVxxButtonGlyph> FGlyph;
    int FGroupIndex = 0;
    bool FHotTrack = false;
    QFont FHotTrackFont;
    TColor FHotTrackFontColor = clBtnText; // a system colour follows the palette
    TVxTrackFontOptions FHotTrackFontOptions = 69;
    TVxHotTrackOptions *FHotTrackOptions; // a child of the button
    bool FInactiveGrayed = true;
    uint16_t FInitRepeatPause = 500;
    TButtonLayout FLayout = blGlyphTop;
    int FMargin = -1;
    bool FMarkDropDown = true;
    TVxDropDownMenuPos FMenuPosition = dmpBottom;
    bool FMenuTracking = false;
    const QMenu *FTrackedMenu = nullptr; // the menu popped up, for its identity only
    int FModalResult = 0;
    uint16_t FRepeatPause = 100;
    std::unique_ptr<TTimer> FRepeatTimer;
    int FRepeatTickDepth = 0; // repeat ticks running, nested through event loops
    int FSpacing = 1;
    TButtonStyle FStyle = bsAutoDetect;
    bool FTransparent = false;
    bool FDoubleBuffered = true;
    TVxButtonState FState = rbsUp;
    int FShortcutId = 0;
};

class TVxImageSpeedButton;

// Ties a button to an action: the checked state, group index and image index of the action
// are passed on while the button shows the action's (old) value.
class TVxImageSpeedButtonActionLink : public TCustomActionLink
{
public:
    explicit TVxImageSpeedButtonActionLink(TVxImageSpeedButton *client);
    ~TVxImageSpeedButtonActionLink() override;

    QAction *Action() const { return FAction; }
    void SetAction(QAction *action);
    // Whether the button follows the action's check state while the action shows checked.
    bool IsCheckedLinked(bool actionChecked) const;
    bool IsGroupIndexLinked() const;
    bool IsImageIndexLinked() const;
    // The action's check state became the value.
    void SetChecked(bool value);
    void SetGroupIndex(int value) override;
    void SetImageIndex(int value) override;

private:
    TCustomAction *CustomAction() const { return dynamic_cast<TCustomAction *>(FAction.data()); }

    TVxImageSpeedButton *FClient;
    QPointer<QAction> FAction;
};

class TVxImageSpeedButton : public TVxCustomSpeedButton
{
    Q_OBJECT

public:
    explicit TVxImageSpeedButton(QWidget *parent = nullptr);
    ~TVxImageSpeedButton() override;

    const QImage &Glyph() const { return ButtonGlyph().Glyph(); }
    void SetGlyph(const QImage &value);
    int NumGlyphs() const { return ButtonGlyph().NumGlyphs(); }
    void SetNumGlyphs(int value);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int HotTrackImageIndex() const { return FHotTrackImageIndex; }
    void SetHotTrackImageIndex(int value);
    QAction *Action() const { return FActionLink.Action(); }
    // Takes caption, state and picture of the action; a click triggers it.
    void SetAction(QAction *value);

protected:
    // OnClick, or the action when OnClick has no handler.
    void RunClickAction() override;
    void DrawFace(QPainter &canvas, const QRect &rect, bool paintOnGlass, bool markDropDown,
                  TVxButtonState state, QPoint offset) override;
    // Takes what the action shows; with checkDefaults only into settings still at default.
    virtual void ActionChange(QAction *sender, bool checkDefaults);

private:
    // Caption, enabled state, hint and visibility of the action.
    void TakeActionState(QAction *sender, bool checkDefaults);
    // The image shown now: the hot-track one while hot.
    int ShownImageIndex() const;

    TChangeLink FImageChangeLink;
    int FImageIndex = -1;
    TCustomImageList *FImages = nullptr;
    int FHotTrackImageIndex = -1;
    TVxImageSpeedButtonActionLink FActionLink{this};
};

} // namespace tolvane
