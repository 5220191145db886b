#pragma once
// The balloon hint: a popup with round corners and a stem whose tip points at the middle of a
// control's bottom edge, holding an optional bold header, an optional icon, a word-wrapped
// message and a close button. It hides after its visible time (on the controls' timer), on its
// close button, on CancelHint, and when its form closes or shrinks away from the stem; it moves
// along with its form.
#include "ui/base/UTimer.h"
#include "ui/widgets/data/UVxBalloonGeometry.h"
#include "ui/widgets/data/UVxComponent.h"

#include <QFlags>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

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

protected:
    virtual QSize MeasureHeader(int maxWidth);
    virtual QSize MeasureMessage(int maxWidth);
    virtual void InitFromData(const THintData &data) = 0;
    virtual void PaintContent(QPainter &painter);
    void ApplyRegion();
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

protected:
    void InitFromData(const THintData &data) override;
    void PaintContent(QPainter &painter) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void SetCloseState(unsigned state);

    TVxBalloonHint &FCtrl;
    unsigned FCloseState = 0;
    int FImageIndex = -1;
    TVxIconKind FIconKind = ikNone;
    unsigned FAnimationTime = 0;
    TVxAnimationStyle FAnimationStyle = atNone;
    bool FIsAnchored = false;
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
    // The pictures of ikCustom; not owned.
    const std::vector<QPixmap> *Images() const { return FImages; }
    void SetImages(const std::vector<QPixmap> *value) { FImages = value; }
    TVxBalloonOptions Options() const { return FOptions; }
    void SetOptions(TVxBalloonOptions value) { FOptions = value; }
    // 0: the screen's width.
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int value) { FMaxWidth = value; }

    const THintData &Data() const { return FData; }
    TVxBalloonWindowEx &Window() const { return *FHint; }

    // The picture size and drawing of an icon kind (custom pictures from Images).
    QSize HintImageSize(TVxIconKind kind, int imageIndex) const;
    void DrawHintImage(QPainter &painter, QPoint position, TVxIconKind kind, int imageIndex) const;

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
    const std::vector<QPixmap> *FImages = nullptr;
    QString FDefaultHeader;
    TVxIconKind FDefaultIcon = ikInformation;
    int FDefaultImageIndex = -1;
    THintData FData;
    TVxBalloonPosition FDefaultBalloonPosition = bpAuto;
    unsigned FCustomAnimationTime = 100;
    TVxAnimationStyle FCustomAnimationStyle = atBlend;
    TTimer FTimer;
    bool FTimerActive = false;
    int FMaxWidth = 0;
    QPointer<QWidget> FHookedForm;
};

} // namespace tolvane
