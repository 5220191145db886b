#pragma once
// The balloon hint: a popup with round corners and a stem whose tip points at the middle of a
// control's bottom edge, holding an optional bold header, an optional icon, a word-wrapped
// message and a close button. It hides after its visible time (on the controls' timer), on its
// close button, on CancelHint, and when its form closes or shrinks away from the stem; it moves
// along with its form and keeps just above it. The same window can stand in for the application's
// tool tips. TGlobalCtrl, the process-wide controller, keeps the list of balloon components, the
// standard icons and the sounds.
#include "ui/base/UTimer.h"
#include "ui/widgets/data/UVxBalloonGeometry.h"
#include "ui/widgets/data/UVxComponent.h"
#include "ui/widgets/data/UVxImageList.h"

#include <QFlags>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <vector>

namespace tolvane {

enum TVxIconKind { ikCustom, ikNone, ikApplication, ikError, ikInformation, ikQuestion, ikWarning };

enum TVxBalloonOption {
    boUseDefaultHeader = 0x1,
    boUseDefaultIcon = 0x2,
    boUseDefaultImageIndex = 0x4,
    boShowCloseBtn = 0x8,
    boCustomAnimation = 0x10,
    boPlaySound = 0x20,
};
Q_DECLARE_FLAGS(TVxBalloonOptions, TVxBalloonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVxBalloonOptions)

enum TVxApplicationHintOption {
    ahShowHeaderInHint = 0x1,
    ahShowIconInHint = 0x2,
    ahPlaySound = 0x4,
};
Q_DECLARE_FLAGS(TVxApplicationHintOptions, TVxApplicationHintOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVxApplicationHintOptions)

enum TVxAnimationStyle {
    atNone,
    atSlide,
    atRoll,
    atRollHorNeg,
    atRollHorPos,
    atRollVerNeg,
    atRollVerPos,
    atSlideHorNeg,
    atSlideHorPos,
    atSlideVerNeg,
    atSlideVerPos,
    atCenter,
    atBlend
};

// The window-animation flags a style gives: the direction a roll or slide goes, a slide (the
// picture moves in) rather than a roll (it is uncovered in place), growing from the middle, a
// fade.
constexpr unsigned AW_HOR_POSITIVE = 0x1;
constexpr unsigned AW_HOR_NEGATIVE = 0x2;
constexpr unsigned AW_VER_POSITIVE = 0x4;
constexpr unsigned AW_VER_NEGATIVE = 0x8;
constexpr unsigned AW_CENTER = 0x10;
constexpr unsigned AW_SLIDE = 0x40000;
constexpr unsigned AW_BLEND = 0x80000;

// A request the component fills and the window reads.
struct THintData
{
    QPointer<QWidget> RAnchorWindow;
    // Before showing the anchor point, after it the balloon's top-left; in the anchor form's
    // client coordinates (screen coordinates without a form).
    QPoint RAnchorPosition;
    QPoint RStemPointPosition;
    QByteArray RUTF8Header;
    QByteArray RUTF8Hint;
    TVxIconKind RIconKind = ikNone;
    int RImageIndex = -1;
    int RVisibleTime = 0; // 0 or less: no auto-hide
    bool RShowCloseBtn = false;
    TVxAnimationStyle RAnimationStyle = atNone;
    unsigned RAnimationTime = 0;
    int RSwitchHeight = 0;
};

class TVxBalloonHint;

class TVxBalloonWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TVxBalloonWindow(QWidget *parent = nullptr);
    ~TVxBalloonWindow() override;

    QRect CalcHintRect(int maxWidth, const QString &hint, const THintData &data);
    QRect CalcHintRectUTF8(int maxWidth, const QByteArray &utf8Hint, const THintData &data);
    // Lays the balloon out; its rectangle relative to the stem tip.
    virtual QRect CalcHintRectW(int maxWidth, const QString &hint, const THintData &data);
    // The stem tip of the window's current bounds, on the screen.
    QPoint StemPointPosition() const;
    const TVxBalloonGeometry &Geometry() const { return FGeometry; }
    // Shows the window as the application's hint at the rectangle CalcHintRect gave, moved to
    // the stem tip on the screen.
    void ActivateHint(QRect rect, const QString &hint);

protected:
    virtual QSize MeasureHeader(int maxWidth);
    virtual QSize MeasureMessage(int maxWidth);
    // The application's hint: the main balloon's defaults.
    virtual void InitFromData(const THintData &data);
    virtual void PaintContent(QPainter &painter);
    void PaintText(QPainter &painter);
    void ApplyRegion();
    // The window's shape: body and stem, or the whole window when it has no region.
    QRegion BalloonRegion() const;
    // Where the balloon's picture is drawn in the window (moved while it slides in).
    virtual QPoint ContentOffset() const { return {}; }
    // The outline of body and stem.
    QPainterPath BalloonPath() const;
    void paintEvent(QPaintEvent *event) override;
    QFont HeaderFont() const;

    TVxBalloonGeometry FGeometry;
    bool FShowIcon = false;
    bool FShowHeader = false;
    QString FMsg;
    QString FHeader;
    QSize FImageSize;
    bool FShowCloseBtn = false;
    bool FIsMultiLineMsg = false;
    bool FUseRegion = false;
};

class TVxBalloonWindowEx : public TVxBalloonWindow
{
    Q_OBJECT

public:
    explicit TVxBalloonWindowEx(TVxBalloonHint &ctrl);
    // Places the balloon for the rectangle (screen coordinates), fitted to the work area and
    // the screen, and shows it unless its form is hidden or minimised; the rectangle comes back
    // where it was placed.
    void ShowAt(QRect &rect);
    unsigned CloseState() const { return FCloseState; }
    // Topmost while the anchor form or a window of its own has the focus, otherwise just above
    // the anchor form.
    void OrderByFocus();
    void SetTopmost(bool topmost);
    bool Topmost() const { return windowType() == Qt::ToolTip; }
    // The window goes with its anchor form (none: a free window).
    void SetParentWindow(QWidget *form);
    // The window-animation flags (AW_...) of the balloon's animation style and place.
    unsigned AnimationFlags() const;
    // Whether the showing animation still runs.
    bool Animating() const { return FAnimationTimer.Enabled(); }

protected:
    void InitFromData(const THintData &data) override;
    QPoint ContentOffset() const override { return FContentOffset; }
    void hideEvent(QHideEvent *event) override;
    void PaintContent(QPainter &painter) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void SetCloseState(unsigned state);
    // Plays the animation from an invisible balloon to the whole one over the animation time;
    // without a style or time the balloon shows at once.
    void StartAnimation();
    void AnimationStep();
    // The balloon as far as the animation has come (0 nothing, 1 the whole balloon).
    void ShowAnimationFrame(qreal progress);
    void EndAnimation();

    TVxBalloonHint &FCtrl;
    unsigned FCloseState = 0;
    int FImageIndex = -1;
    TVxIconKind FIconKind = ikNone;
    unsigned FAnimationTime = 0;
    TVxAnimationStyle FAnimationStyle = atNone;
    bool FIsAnchored = false;
    TTimer FAnimationTimer;
    int FAnimationElapsed = 0;
    QPoint FContentOffset;
};

class TVxBalloonHint : public TVxComponent
{
    Q_OBJECT

public:
    explicit TVxBalloonHint(QObject *owner = nullptr);
    ~TVxBalloonHint() override;

    // Shows a balloon under the control; nothing without a control.
    void ActivateHint(QWidget *control, const QString &hint, const QString &header,
                      int visibleTime);
    // Hides the balloon and raises OnClose; nothing while inactive.
    void CancelHint();
    bool Active() const { return FActive; }

    TVxAnimationStyle CustomAnimationStyle() const { return FCustomAnimationStyle; }
    void SetCustomAnimationStyle(TVxAnimationStyle value) { FCustomAnimationStyle = value; }
    unsigned CustomAnimationTime() const { return FCustomAnimationTime; }
    void SetCustomAnimationTime(unsigned value) { FCustomAnimationTime = value; }
    TVxBalloonPosition DefaultBalloonPosition() const { return FDefaultBalloonPosition; }
    void SetDefaultBalloonPosition(TVxBalloonPosition value) { FDefaultBalloonPosition = value; }
    int DefaultImageIndex() const { return FDefaultImageIndex; }
    void SetDefaultImageIndex(int value) { FDefaultImageIndex = value; }
    const QString &DefaultHeader() const { return FDefaultHeader; }
    void SetDefaultHeader(const QString &value) { FDefaultHeader = value; }
    TVxIconKind DefaultIcon() const { return FDefaultIcon; }
    void SetDefaultIcon(TVxIconKind value) { FDefaultIcon = value; }
    // The pictures of ikCustom; not owned, none once the list is freed. A change of the list
    // redraws the balloon.
    TVxImageList *Images() const { return FImages; }
    void SetImages(TVxImageList *value);
    TVxBalloonOptions Options() const { return FOptions; }
    void SetOptions(TVxBalloonOptions value) { FOptions = value; }
    TVxApplicationHintOptions ApplicationHintOptions() const { return FApplicationHintOptions; }
    void SetApplicationHintOptions(TVxApplicationHintOptions value)
    {
        FApplicationHintOptions = value;
    }
    // The controller's application-hint mode.
    bool UseBalloonAsApplicationHint() const;
    void SetUseBalloonAsApplicationHint(bool value);
    // 0: the screen's width.
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int value) { FMaxWidth = value; }

    const THintData &Data() const { return FData; }
    TVxBalloonWindowEx &Window() const { return *FHint; }

signals:
    void OnBalloonClick();
    void OnClose();
    void OnDblClick();
    // canClose starts true; false keeps the balloon open.
    void OnCloseBtnClick(bool &canClose);
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

private:
    friend class TVxBalloonWindowEx;
    bool AnchorEvent(QEvent &event);
    void Unhook();
    void StartTimer();
    void StopTimer();

    std::unique_ptr<TVxBalloonWindowEx> FHint;
    bool FActive = false;
    TVxBalloonOptions FOptions = boShowCloseBtn;
    TVxImageList *FImages = nullptr;
    TVxChangeLink FImageChangeLink;
    QString FDefaultHeader;
    TVxIconKind FDefaultIcon = ikInformation;
    int FDefaultImageIndex = -1;
    THintData FData;
    TVxBalloonPosition FDefaultBalloonPosition = bpAuto;
    unsigned FCustomAnimationTime = 100;
    TVxAnimationStyle FCustomAnimationStyle = atBlend;
    TVxApplicationHintOptions FApplicationHintOptions = ahShowHeaderInHint | ahShowIconInHint;
    TTimer FTimer;
    bool FTimerActive = false;
    int FMaxWidth = 0;
    QPointer<QWidget> FHookedForm;
};

// The process-wide controller: created on first use, freed when the application shuts down.
class TGlobalCtrl : public QObject
{
public:
    // Asked to sound the event of an icon kind.
    using TSoundPlayer = std::function<void(TVxIconKind kind)>;

    static TGlobalCtrl &Instance();
    // The controller when it exists (none before first use and after shutdown).
    static TGlobalCtrl *Find();
    ~TGlobalCtrl() override;

    // The icon size and drawing of the main balloon's defaults, or of an icon kind and index
    // (ikCustom pictures from the given list).
    QSize HintImageSize();
    QSize HintImageSize(TVxIconKind kind, int imageIndex, const TVxImageList *images) const;
    void DrawHintImage(QPainter &painter, QPoint position);
    void DrawHintImage(QPainter &painter, QPoint position, TVxIconKind kind, int imageIndex,
                       const TVxImageList *images) const;
    void PlaySound(TVxIconKind kind) const;
    // Replaces how sounds are played; answers the previous player.
    TSoundPlayer SetSoundPlayer(TSoundPlayer player);

    void Add(TVxBalloonHint *balloon);
    void Remove(TVxBalloonHint *balloon);
    const std::vector<TVxBalloonHint *> &Ctrls() const { return FCtrls; }
    // The first balloon component, or one of the controller's own when there is none.
    TVxBalloonHint *MainBalloon();

    // The application's tool tips shown as balloons.
    bool UseBalloonAsApplicationHint() const { return FUseBalloonAsApplicationHint; }
    void SetUseBalloonAsApplicationHint(bool value);
    // The balloon window showing the application's tool tips; none before the first one.
    TVxBalloonWindow *ApplicationHint() const { return FApplicationHint.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TGlobalCtrl();
    void ShowApplicationHint(QWidget &widget, QPoint cursor);
    void CancelApplicationHint();

    std::vector<TVxBalloonHint *> FCtrls;
    // The standard pictures of ikApplication, ikError, ikInformation, ikQuestion, ikWarning.
    std::vector<QIcon> FDefaultImages;
    TSoundPlayer FSoundPlayer;
    bool FUseBalloonAsApplicationHint = false;
    TVxBalloonHint *FMainBalloon = nullptr; // a child of the controller
    std::unique_ptr<TVxBalloonWindow> FApplicationHint;
    QPointer<QWidget> FApplicationHintWidget;
};

} // namespace tolvane
