#pragma once
// The spin button, a painted two-part button that clicks its upper or lower half and repeats
// while held, with its face pictures shared by every button of the same size and style; and
// the spin edit, a number edit stepped by such a button (or an up-down control), the arrow keys
// and the wheel, that keeps its value within its limits.
#include "ui/base/UTimer.h"
#include "ui/widgets/UVxExCustomMaskEdit.h"
#include "ui/widgets/UVxExGraphicControl.h"
#include "ui/widgets/data/VxSpinRules.h"

#include <QImage>
#include <QPointer>
#include <QScrollBar>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TSpinButtonBitmapsManager;

// The face pictures of the spin buttons of one size, style and glyph kind. With themes on (the
// application's style is not the classic one) the faces are that style's buttons, a hot face for
// each half among them; with themes off they have classic edges, and there are no hot faces.
class TSpinButtonBitmaps
{
public:
    enum TFace { fNormal, fTopDown, fBottomDown, fTopHot, fBottomHot, fDisabled, FaceCount };

    TSpinButtonBitmaps(TSpinButtonBitmapsManager *manager, const TSpinFaceKey &key);
    const TSpinFaceKey &Key() const { return FKey; }
    int ClientCount() const { return FClientCount; }
    void AddClient();
    // Removing the last client frees the object.
    void RemoveClient();
    // The faces are drawn again before the next Draw (the colours changed).
    void Reset() { FResetOnDraw = true; }
    // Copies the face of the state to (0, 0); a hot half shows only with themes on.
    void Draw(QPainter &canvas, bool enabled, TSpinButtonState down, bool topHot, bool bottomHot);
    // Draws the buttons' own arrows by the rules of the faces' arrows.
    void DrawGlyphs(QPainter &canvas, bool enabled, TSpinButtonState down, const QImage &up,
                    const QImage &downGlyph) const;
    // The face; a face that does not exist (a hot one with themes off) is a null image.
    const QImage &Face(TFace face);

private:
    void Build();
    // Builds the faces again when they were marked or themes went on or off since.
    void UpdateFaces();
    QImage BuildFace(TFace face) const;
    TFace FaceFor(bool enabled, TSpinButtonState down, bool topHot, bool bottomHot) const;
    void DrawDiagonal(QPainter &painter, TFace face) const;
    void DrawClassic(QPainter &painter, TFace face) const;
    void DrawArrows(QPainter &painter, TFace face) const;
    // How far in from its place by the size the up arrow of a diagonal face sits.
    int UpArrowInset(TFace face) const;
    // Calls draw with the top-left corner of a picture of each size centred in its half of
    // the stacked style (true for the upper half), clipped to that half.
    void DrawInHalves(QPainter &painter, QSize upSize, QSize downSize,
                      const std::function<void(QPoint, bool)> &draw) const;

    TSpinButtonBitmapsManager *FManager;
    TSpinFaceKey FKey;
    int FClientCount = 0;
    bool FResetOnDraw = false;
    bool FIsThemed = true;
    std::array<QImage, FaceCount> FFaces;
};

// The process-wide list of face pictures, sorted by their key; it lives while spin buttons do.
class TSpinButtonBitmapsManager
{
public:
    // The manager, made on first use.
    static TSpinButtonBitmapsManager &Acquire();
    // The manager when one exists.
    static TSpinButtonBitmapsManager *Instance();
    void AddClient() { ++FClientCount; }
    // Removing the last client frees the manager.
    void RemoveClient();
    // The faces of the key, made when none match yet.
    TSpinButtonBitmaps *WantButtons(int width, int height, bool customGlyphs,
                                    TVxSpinButtonStyle style, qreal ratio);
    int Count() const { return int(FList.size()); }
    // Called by a bitmaps object that lost its last client.
    void Remove(TSpinButtonBitmaps *bitmaps);

private:
    int FClientCount = 0;
    std::vector<std::unique_ptr<TSpinButtonBitmaps>> FList;
};

class TVxSpinButton : public TVxExGraphicControl
{
    Q_OBJECT

public:
    explicit TVxSpinButton(QWidget *parent = nullptr);
    ~TVxSpinButton() override;

    TSpinButtonState Down() const { return FDown; }
    void SetDown(TSpinButtonState value);
    TVxSpinButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TVxSpinButtonStyle value);
    const QImage &UpGlyph() const { return FUpBitmap; }
    void SetUpGlyph(const QImage &value);
    const QImage &DownGlyph() const { return FDownBitmap; }
    void SetDownGlyph(const QImage &value);
    QWidget *FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget *value);
    int InitRepeatPause() const { return FInitRepeatPause; }
    void SetInitRepeatPause(int value) { FInitRepeatPause = value; }
    int RepeatPause() const { return FRepeatPause; }
    void SetRepeatPause(int value) { FRepeatPause = value; }
    // The shared faces in use (none before the first paint).
    TSpinButtonBitmaps *ButtonBitmaps() const { return FButtonBitmaps; }
    bool MouseInTopBtn() const { return FMouseInTopBtn; }
    bool MouseInBottomBtn() const { return FMouseInBottomBtn; }

signals:
    void OnTopClick();
    void OnBottomClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void HandleMouseEnter(QWidget *control) override;
    void HandleMouseLeave(QWidget *control) override;
    void HandleColorChanged() override;

private:
    TSpinButtonState HalfAt(QPointF point) const;
    void ClickHalf(TSpinButtonState half);
    void RepeatTick();
    void TrackHot(QPointF point);
    void SetHot(bool top, bool bottom);
    void ReleaseBitmaps();
    void GlyphChanged();

    TSpinButtonState FDown = sbNotDown;
    bool FDragging = false;
    QImage FUpBitmap;
    QImage FDownBitmap;
    TSpinButtonBitmaps *FButtonBitmaps = nullptr;
    bool FMouseInTopBtn = false;
    bool FMouseInBottomBtn = false;
    std::unique_ptr<TTimer> FRepeatTimer;
    TSpinButtonState FLastDown = sbNotDown;
    QWidget *FFocusControl = nullptr;
    TVxSpinButtonStyle FButtonStyle = sbsDefault;
    int FInitRepeatPause = 400;
    int FRepeatPause = 100;
};

// The up-down control of bkStandard: a three-position vertical scroll bar whose upper arrow
// clicks the next button and lower arrow the previous one, and that goes back to the middle at
// once.
class TVxUpDown : public QScrollBar
{
    Q_OBJECT

public:
    enum TUDBtnType { btNext, btPrev };
    explicit TVxUpDown(QWidget *parent = nullptr);
    ~TVxUpDown() override;
    void SetDefaultWidth(int width);

signals:
    void OnClick(TVxUpDown::TUDBtnType button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Scrolled(int value);

    bool FChanging = false;
    int FDefaultWidth = 15;
};

class TVxCustomSpinEdit : public TVxExCustomMaskEdit
{
    Q_OBJECT

public:
    explicit TVxCustomSpinEdit(QWidget *parent = nullptr);
    ~TVxCustomSpinEdit() override;

    virtual double Value() = 0;
    virtual void SetValue(double value) = 0;
    int AsInteger() { return int(Value()); }
    void SetAsInteger(int value) { SetValue(value); }

    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool value);
    TSpinButtonKind ButtonKind() const { return FButtonKind; }
    void SetButtonKind(TSpinButtonKind value);
    bool CheckMinValue() const { return FRange.CheckMinValue(); }
    void SetCheckMinValue(bool value);
    bool CheckMaxValue() const { return FRange.CheckMaxValue(); }
    void SetCheckMaxValue(bool value);
    TVxCheckOptions CheckOptions() const { return FCheckOptions; }
    void SetCheckOptions(TVxCheckOptions value) { FCheckOptions = value; }
    double MinValue() const { return FRange.MinValue(); }
    void SetMinValue(double value);
    double MaxValue() const { return FRange.MaxValue(); }
    void SetMaxValue(double value);
    double Increment() const { return FIncrement; }
    void SetIncrement(double value) { FIncrement = value; }
    int Decimal() const { return FDecimal; }
    void SetDecimal(int value);
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    TValueType ValueType() const { return FValueType; }
    virtual void SetValueType(TValueType value);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    // Entering the edit selects its whole text.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool Thousands() const { return FThousands; }
    void SetThousands(bool value);
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &value);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment value) { setAlignment(value); }
    // While the edit loads its properties from a form, check flags set stop following the limits.
    void SetLoading(bool loading);
    // After loading: the check flags follow the limits again and the value is the start value.
    void Loaded();

    virtual QString StandardDisplayFormat() const { return QStringLiteral(",0.##"); }
    virtual bool AcceptsChar(QChar key) const;
    virtual void StepUp();
    virtual void StepDown();
    virtual void RefreshEditText() {}

    // Parts the tests look at.
    TVxSpinButton *Button() const { return FButton; }
    TVxUpDown *UpDown() const { return FUpDown; }
    QWidget *ButtonWindow() const { return FBtnWindow; }
    // The width the buttons take from the text.
    int ButtonAreaWidth() const;

signals:
    void OnChange();
    void OnTopClick();
    void OnBottomClick();

protected:
    // The text changed: clamps it, keeps the caret, signals OnChange when the value moved.
    void Change();
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void HandleBoundsChanged() override;
    void HandleEnabledChanged() override;
    void HandleFontChanged() override;
    void HandleKillFocus(QWidget *focused) override;

    bool Focused() const { return FFocused; }
    bool IsNegative() const { return FIsNegative; }
    TVxSpinFormat Format() const;
    const TVxSpinRange &Range() const { return FRange; }
    // Writes the text without touching the modified flag.
    void WriteText(const QString &text);

private:
    // Answers true when the key was used up.
    bool KeyDown(QKeyEvent &event);
    // Answers false when the key is to be dropped.
    bool KeyPress(QKeyEvent &event);
    void DoEnter();
    void DoExit();
    void Step(bool up);
    void RecreateButton();
    void PlaceButtons();
    void SetEditRect();
    int DefaultWidth() const;
    // Cut and paste need the editor enabled and the edit writable.
    TVxClipboardCommands EffectiveClipboardCommands() const;

    bool FShowButton = true;
    TVxCheckOptions FCheckOptions = AllCheckOptions;
    QString FDisplayFormat;
    bool FFocused = false;
    bool FLoading = false;
    TVxSpinRange FRange;
    double FOldValue = 0;
    double FIncrement = 1.0;
    int FDecimal = 2;
    bool FChanging = false;
    bool FEditorEnabled = true;
    TValueType FValueType = vtInteger;
    QPointer<TVxSpinButton> FButton;
    QPointer<QWidget> FBtnWindow;
    bool FArrowKeys = true;
    bool FAutoSelect = true;
    QPointer<TVxUpDown> FUpDown;
    bool FThousands = false;
    bool FIsNegative = false;
    TSpinButtonKind FButtonKind = bkDiagonal;
};

class TVxSpinEdit : public TVxCustomSpinEdit
{
    Q_OBJECT

public:
    explicit TVxSpinEdit(QWidget *parent = nullptr);
    ~TVxSpinEdit() override;

    double Value() override;
    void SetValue(double value) override;
    void RefreshEditText() override;
};

} // namespace tolvane
