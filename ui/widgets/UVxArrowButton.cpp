#include "ui/widgets/UVxArrowButton.h"

#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>

#include <algorithm>
#include <memory>

namespace tolvane {

namespace {

TGlyphCache *GlyphCache = nullptr;

// The dither of a down button in a group, shared by every arrow button while one exists.
int ArrowButtonCount = 0;
std::unique_ptr<QBrush> DitherBrush;

const QBrush &Dither()
{
    if (!DitherBrush)
        DitherBrush = std::make_unique<QBrush>(CreateTwoColorPattern(clBtnFace, clBtnHighlight));
    return *DitherBrush;
}

QColor SystemColor(TColor color)
{
    return ToQColor(color, QApplication::palette());
}

// A glyph bitmap has no alpha channel. An image with one is laid on the face, so that its
// transparent pixels share one colour, the one masked, instead of turning black and taking
// the black ink with them.
QImage OpaqueOnFace(const QImage &image)
{
    QImage source = image;
    source.setDevicePixelRatio(1); // pixel for pixel, whatever the screen it was made for
    if (!source.hasAlphaChannel())
        return source.convertToFormat(QImage::Format_RGB32);
    QImage opaque(source.size(), QImage::Format_RGB32);
    opaque.fill(SystemColor(clBtnFace));
    QPainter painter(&opaque);
    painter.drawImage(QPoint(0, 0), source);
    return opaque;
}

} // namespace

int TGlyphList::AddMasked(const QImage &image, const QColor &maskColor)
{
    const auto free = std::find(FUsed.begin(), FUsed.end(), false);
    const int index = int(free - FUsed.begin());
    if (free == FUsed.end()) {
        FImages.emplace_back();
        FUsed.push_back(false);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(maskColor.rgb(), Qt::MaskInColor)));
    FImages[index] = pixmap;
    FUsed[index] = true;
    ++FCount;
    return index;
}

void TGlyphList::Delete(int index)
{
    if (index < 0 || index >= int(FUsed.size()) || !FUsed[index])
        return;
    FUsed[index] = false; // the image stays until the slot is reused
    --FCount;
}

TGlyphCache::~TGlyphCache()
{
    for (TGlyphList *list : FGlyphLists)
        delete list;
}

TGlyphList *TGlyphCache::GetList(int width, int height)
{
    for (auto it = FGlyphLists.rbegin(); it != FGlyphLists.rend(); ++it)
        if ((*it)->Size() == QSize(width, height)) {
            (*it)->AddReference();
            return *it;
        }
    TGlyphList *list = TGlyphList::CreateSize(width, height);
    list->AddReference();
    FGlyphLists.push_back(list);
    return list;
}

void TGlyphCache::ReturnList(TGlyphList *&list)
{
    if (!list)
        return;
    if (list->RemoveReference() <= 0) {
        std::erase(FGlyphLists, list);
        delete list;
    }
    list = nullptr;
}

TButtonGlyph::TButtonGlyph(TVxArrowButton *arrowButton) : FArrowButton(arrowButton)
{
    Cache();
}

TButtonGlyph::~TButtonGlyph()
{
    Invalidate();
    if (GlyphCache && GlyphCache->Empty()) {
        delete GlyphCache;
        GlyphCache = nullptr;
    }
}

TGlyphCache *TButtonGlyph::Cache()
{
    if (!GlyphCache)
        GlyphCache = new TGlyphCache;
    return GlyphCache;
}

void TButtonGlyph::SetGlyph(const QImage &value)
{
    Invalidate();
    FOriginal = OpaqueOnFace(value);
    if (const int count = GlyphCountOf(FOriginal.size()); count > 0)
        FNumGlyphs = count;
    Changed();
}

void TButtonGlyph::SetNumGlyphs(int value)
{
    value = std::min(value, 4);
    if (value <= 0 || value == FNumGlyphs)
        return;
    Invalidate();
    FNumGlyphs = value;
    Changed();
}

QIcon TButtonGlyph::ActionIcon() const
{
    const QAction *action = FArrowButton->Action();
    return action ? action->icon() : QIcon();
}

QSize TButtonGlyph::GlyphSize() const
{
    if (FOriginal.isNull()) {
        // Without a bitmap of its own the button shows its action's image.
        if (ActionIcon().isNull())
            return QSize(0, 0);
        const int side = FArrowButton->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr,
                                                           FArrowButton);
        return QSize(side, side);
    }
    return QSize(FOriginal.width() / FNumGlyphs, FOriginal.height());
}

void TButtonGlyph::Invalidate()
{
    if (FGlyphList)
        for (int &index : FIndexs) {
            FGlyphList->Delete(index);
            index = -1;
        }
    if (GlyphCache)
        GlyphCache->ReturnList(FGlyphList);
}

void TButtonGlyph::Changed()
{
    // The transparent colour of a bitmap is its bottom-left pixel.
    if (!FOriginal.isNull())
        FTransparentColor = FOriginal.pixelColor(0, FOriginal.height() - 1);
    FArrowButton->update();
}

QImage TButtonGlyph::StateImage(TButtonState state) const
{
    const QSize size = GlyphSize();
    const int cell = state < FNumGlyphs ? state : 0;
    QImage image(size, QImage::Format_RGB32);
    image.fill(SystemColor(clBtnFace));
    {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), FOriginal, QRect(QPoint(cell * size.width(), 0), size));
    }
    if (state != bsDisabled)
        return image;
    if (FNumGlyphs > 1) {
        // Each pixel is judged by the cell as drawn, not by an earlier recolouring: a background
        // of white or grey is still the face.
        const QRgb transparent = FTransparentColor.rgb();
        const QRgb face = SystemColor(clBtnFace).rgb();
        const QRgb highlight = SystemColor(clBtnHighlight).rgb();
        const QRgb shadow = SystemColor(clBtnShadow).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == transparent)
                    image.setPixel(x, y, face);
                else if (pixel == qRgb(255, 255, 255))
                    image.setPixel(x, y, highlight);
                else if (pixel == qRgb(0x80, 0x80, 0x80))
                    image.setPixel(x, y, shadow);
            }
        return image;
    }
    // The shape is every pixel that is neither white nor of the top-left pixel's colour: it is
    // embossed on the face, not on the glyph's own background, so that a background of the
    // highlight or shadow colour cannot swallow the emboss.
    const QRgb background = image.pixel(0, 0);
    QImage shape(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool backdrop = pixel == qRgb(255, 255, 255) || pixel == background;
            shape.setPixel(x, y, backdrop ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    return CreateDisabledBitmap(shape, clBlack);
}

int TButtonGlyph::CreateButtonGlyph(TButtonState state)
{
    if (state == bsDown && FNumGlyphs < 3)
        state = bsUp;
    if (FIndexs[state] != -1)
        return FIndexs[state];
    if (FOriginal.isNull() || GlyphSize().isEmpty())
        return -1;
    if (!FGlyphList)
        FGlyphList = Cache()->GetList(GlyphSize().width(), GlyphSize().height());
    const QImage image = StateImage(state);
    // The disabled single glyph, embossed on the face, is transparent where it shows the face
    // (even where the emboss reaches a corner); every other image where it has the colour of
    // its own cell's bottom-left pixel.
    const QColor mask = state == bsDisabled && FNumGlyphs == 1
                            ? SystemColor(clBtnFace)
                            : image.pixelColor(0, image.height() - 1);
    FIndexs[state] = FGlyphList->AddMasked(image, mask);
    return FIndexs[state];
}

QRect TButtonGlyph::Draw(QPainter &canvas, const QRect &client,
                         TVerticalAlignment verticalAlignment, TAlignment alignment,
                         bool transparent, TButtonState state, int spacing, int margin,
                         TButtonLayout layout, const QString &caption, QPoint offset)
{
    QSize text(0, 0);
    if (!caption.isEmpty())
        text = canvas.fontMetrics()
                   .boundingRect(QRect(0, 0, client.width(), 0),
                                 Qt::TextWordWrap | Qt::TextShowMnemonic, caption)
                   .size();
    const TVxGlyphPlacement place = PlaceGlyphAndCaption(
        client, GlyphSize(), text, spacing, margin, layout, alignment, verticalAlignment, offset);
    if (const int index = CreateButtonGlyph(state); index >= 0) {
        const QPixmap &image = FGlyphList->Image(index);
        if (!transparent && state != bsExclusive)
            canvas.fillRect(QRect(place.GlyphPos, GlyphSize()), SystemColor(clBtnFace));
        canvas.drawPixmap(QRect(place.GlyphPos, GlyphSize()), image);
    } else if (FOriginal.isNull() && !ActionIcon().isNull()) {
        ActionIcon().paint(&canvas, QRect(place.GlyphPos, GlyphSize()), Qt::AlignCenter,
                           state == bsDisabled ? QIcon::Disabled : QIcon::Normal);
    }
    if (caption.isEmpty())
        return place.TextBounds;
    static constexpr Qt::Alignment Horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    static constexpr Qt::Alignment Vertical[] = {Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter};
    const int flags = int(Horizontal[alignment] | Vertical[verticalAlignment])
                      | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const QPalette &palette = FArrowButton->palette();
    if (state == bsDisabled) {
        canvas.setPen(ToQColor(clBtnHighlight, palette));
        canvas.drawText(place.TextBounds.translated(1, 1), flags, caption);
        canvas.setPen(ToQColor(clBtnShadow, palette));
    }
    // Enabled, the caption takes the canvas's pen: the colour of the font it is written in.
    canvas.drawText(place.TextBounds, flags, caption);
    return place.TextBounds;
}

TVxArrowButton::TVxArrowButton(QWidget *parent)
    : TVxExGraphicControl(parent), FGlyph(this), FFillFont(font())
{
    ++ArrowButtonCount;
    setGeometry(0, 0, 42, 25);
    // Every control is reachable by keyboard, and a dialog may offer a menu only through the
    // arrow part (the start dialog's recent sessions): Space clicks, Alt+Down or F4 drops.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true); // OnMouseMove hears moves over an idle button too
    AddThemedControlStyle(this, csParentBackground);
}

TVxArrowButton::~TVxArrowButton()
{
    if (--ArrowButtonCount == 0)
        DitherBrush.reset();
}

void TVxArrowButton::SetCaption(const QString &value)
{
    if (accessibleName().isEmpty() || accessibleName() == FCaption)
        setAccessibleName(QString(value).remove(u'&'));
    FCaption = value;
    if (FShortcutId)
        releaseShortcut(FShortcutId);
    const QKeySequence mnemonic = QKeySequence::mnemonic(value);
    FShortcutId = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
    updateGeometry();
    update();
}

void TVxArrowButton::SetAction(QAction *value)
{
    FAction = value;
    update(); // its image may be the glyph
}

#define TVX_SETTER(Name, Field)                                                                    \
    void TVxArrowButton::Set##Name(decltype(Field) value)                                          \
    {                                                                                              \
        if (Field == value)                                                                        \
            return;                                                                                \
        Field = value;                                                                             \
        update();                                                                                  \
    }
TVX_SETTER(Alignment, FAlignment)
TVX_SETTER(VerticalAlignment, FVerticalAlignment)
TVX_SETTER(ArrowWidth, FArrowWidth)
TVX_SETTER(DropOnButtonClick, FDropOnButtonClick)
TVX_SETTER(Flat, FFlat)
TVX_SETTER(FlatArrowColor, FFlatArrowColor)
TVX_SETTER(FlatArrowDisabledColor, FFlatArrowDisabledColor)
TVX_SETTER(Layout, FLayout)
TVX_SETTER(PressBoth, FPressBoth)
TVX_SETTER(Spacing, FSpacing)
TVX_SETTER(SplittedButton, FSplittedButton)
#undef TVX_SETTER

void TVxArrowButton::SetFillFont(const QFont &value)
{
    FFillFont = value;
    update();
}

void TVxArrowButton::SetFillFontColor(TColor value)
{
    if (value == FFillFontColor)
        return;
    FFillFontColor = value;
    update();
}

void TVxArrowButton::SetMargin(int value)
{
    if (value < -1 || value == FMargin)
        return;
    FMargin = value;
    update();
}

void TVxArrowButton::SetDropDown(QMenu *value)
{
    ReplaceComponentReference(this, value, FDropDown);
}

void TVxArrowButton::SetAllowAllUp(bool value)
{
    if (value == FAllowAllUp)
        return;
    FAllowAllUp = value;
    UpdateExclusive();
}

void TVxArrowButton::SetGroupIndex(int value)
{
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    UpdateExclusive();
}

void TVxArrowButton::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = value;
    if (value) {
        if (FState == bsUp)
            update();
        FState = bsExclusive;
        UpdateExclusive();
    } else {
        FState = bsUp;
        update();
    }
}

void TVxArrowButton::UpdateExclusive()
{
    if (!parentWidget())
        return;
    for (auto *member :
         parentWidget()->findChildren<TVxArrowButton *>(Qt::FindDirectChildrenOnly))
        member->ButtonPressed(FGroupIndex, this);
}

void TVxArrowButton::ButtonPressed(int groupIndex, TVxArrowButton *sender)
{
    if (groupIndex != FGroupIndex || sender == this)
        return;
    if (sender->FDown && FDown) {
        FDown = false;
        FState = bsUp;
        update();
    }
    FAllowAllUp = sender->FAllowAllUp;
}

void TVxArrowButton::Click()
{
    // A handler of the button's own takes the place of its action.
    if (FAction && !isSignalConnected(QMetaMethod::fromSignal(&TVxArrowButton::OnClick)))
        FAction->trigger();
    else
        emit OnClick();
}

void TVxArrowButton::RemovePendingMouseEvents()
{
    // What the mouse did while the menu was open belongs to the menu; moves made afterwards
    // are the button's again.
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::Wheel})
        QCoreApplication::removePostedEvents(this, type);
}

void TVxArrowButton::Drop()
{
    FArrowClick = true;
    repaint();
    if (FDropDown) {
        FDropDown->exec(mapToGlobal(QPoint(0, height())));
        RemovePendingMouseEvents();
        // Whatever mouse mode a control was in when the menu dropped ended with the menu.
        if (QWidget *holder = QWidget::mouseGrabber())
            holder->releaseMouse();
        FIgnoreRelease = true; // the release of a press that closed the menu is not a click
    }
    emit OnDrop();
    FArrowClick = false;
    FState = FDown ? bsExclusive : bsUp;
    update();
}

QSize TVxArrowButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int height = std::max(25, metrics.height() + 10);
    const QSize glyph = FGlyph.GlyphSize();
    const int caption = FCaption.isEmpty() ? 0 : metrics.horizontalAdvance(FCaption);
    const int spacing = EffectiveSpacing(FSpacing, caption, glyph.width());
    return QSize(std::max(42, caption + glyph.width() + spacing + FArrowWidth + 16),
                 std::max(height, glyph.height() + 6));
}

void TVxArrowButton::HandleMouseEnter(QWidget *control)
{
    TVxExGraphicControl::HandleMouseEnter(control);
    if (FFlat && isEnabled() && !FMouseInControl) {
        FMouseInControl = true;
        update();
    } else if (!FFlat && isEnabled()) {
        update(); // the hot look of the style
    }
}

void TVxArrowButton::HandleMouseLeave(QWidget *control)
{
    TVxExGraphicControl::HandleMouseLeave(control);
    if (FFlat && isEnabled() && FMouseInControl) {
        FMouseInControl = false;
        update();
    } else if (!FFlat && isEnabled()) {
        update();
    }
}

void TVxArrowButton::HandleEnabledChanged()
{
    TVxExGraphicControl::HandleEnabledChanged();
    FGlyph.CreateButtonGlyph(isEnabled() ? bsUp : bsDisabled);
    UpdateTracking();
    update();
}

void TVxArrowButton::HandleFontChanged()
{
    TVxExGraphicControl::HandleFontChanged();
    updateGeometry();
    update();
}

void TVxArrowButton::HandleTextChanged()
{
    TVxExGraphicControl::HandleTextChanged();
    update();
}

void TVxArrowButton::HandleColorChanged()
{
    TVxExGraphicControl::HandleColorChanged();
    // The state images hold the face colours: build them again.
    FGlyph.Invalidate();
    FGlyph.CreateButtonGlyph(FState);
    update();
}

bool TVxArrowButton::HandleDialogChar(int key, Qt::KeyboardModifiers shift)
{
    if (isEnabled() && shift == Qt::AltModifier
        && QKeySequence(QKeyCombination(shift, Qt::Key(key))) == QKeySequence::mnemonic(FCaption)) {
        Click();
        return true;
    }
    return TVxExGraphicControl::HandleDialogChar(key, shift);
}

void TVxArrowButton::mousePressEvent(QMouseEvent *event)
{
    FIgnoreRelease = false;
    FArrowPressed = false;
    const QPoint point = event->position().toPoint();
    emit OnMouseDown(event->button(), event->modifiers(), point.x(), point.y());
    if (!isEnabled())
        return;
    if (event->button() == Qt::LeftButton) {
        FState = FDown ? bsExclusive : bsDown;
        repaint();
    }
    if (IsArrowPress(point, size(), FArrowWidth, FDropOnButtonClick)) {
        FArrowPressed = true;
        Drop();
    }
}

void TVxArrowButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (FIgnoreRelease)
        return;
    const QPoint point = event->position().toPoint();
    emit OnMouseUp(event->button(), event->modifiers(), point.x(), point.y());
    if (!isEnabled()) {
        FState = bsUp;
        update();
        return;
    }
    // A press that dropped never clicks as well, wherever it is released (the column the
    // two parts share included).
    const bool click =
        !FArrowPressed && IsButtonClick(point, size(), FArrowWidth, FDropOnButtonClick);
    if (FGroupIndex == 0) {
        FState = bsUp;
        FMouseInControl = false;
    } else if (click) {
        SetDown(!FDown);
        if (FDown)
            repaint();
    } else if (FDown) {
        FState = bsExclusive;
    } else {
        FState = bsUp; // a press dragged off an up member leaves it up, not drawn pressed
    }
    // Any button clicks, as any button toggles a group member above.
    if (click)
        Click();
    UpdateTracking();
    update();
}

void TVxArrowButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event); // the second press of a double click is a press as well
    if (FDown)
        emit OnDblClick();
}

void TVxArrowButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    emit OnMouseMove(event->modifiers(), point.x(), point.y());
}

void TVxArrowButton::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() == Qt::AltModifier;
    if ((event->key() == Qt::Key_Down && alt)
        || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        Drop();
        return;
    }
    if (event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)) {
        if (FDropOnButtonClick)
            Drop();
        else {
            if (FGroupIndex != 0)
                SetDown(!FDown);
            Click();
        }
        return;
    }
    TVxExGraphicControl::keyPressEvent(event);
}

void TVxArrowButton::focusInEvent(QFocusEvent *event)
{
    TVxExGraphicControl::focusInEvent(event);
    update();
}

void TVxArrowButton::focusOutEvent(QFocusEvent *event)
{
    TVxExGraphicControl::focusOutEvent(event);
    update();
}

void TVxArrowButton::UpdateTracking()
{
    if (!FFlat || !isEnabled())
        return;
    const bool over = IsCursorInClientRect(this);
    if (over != FMouseInControl) {
        FMouseInControl = over;
        update();
    }
}

// The classic (bevel-edged) style draws edges of its own; every other style its elements.
bool TVxArrowButton::Themed() const
{
    return IsThemedStyle(*style());
}

QRect TVxArrowButton::DrawFace(QPainter &painter, const QRect &rect, bool pressed, bool whole)
{
    const bool hot = FMouseInControl || (underMouse() && !FFlat);
    if (!FFlat) {
        unsigned state = DFCS_BUTTONPUSH;
        if (!isEnabled())
            state |= DFCS_INACTIVE;
        else if (pressed)
            state |= DFCS_PUSHED;
        else if (hot)
            state |= DFCS_HOT;
        DrawThemedFrameControl(painter, rect, DFC_BUTTON, state, this);
        return whole ? rect.adjusted(2, 2, -2, -2) : rect;
    }
    if (!(pressed || (hot && isEnabled())))
        return rect.adjusted(1, 1, -1, -1);
    if (Themed()) {
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.rect = rect;
        option.state |= QStyle::State_AutoRaise
                        | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        if (hot)
            option.state |= QStyle::State_MouseOver;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    } else {
        const QColor shadow = ToQColor(clBtnShadow, palette());
        const QColor highlight = ToQColor(clBtnHighlight, palette());
        const QColor topLeft = pressed ? shadow : highlight;
        const QColor bottomRight = pressed ? highlight : shadow;
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
    }
    return rect.adjusted(1, 1, -1, -1);
}

void TVxArrowButton::paintEvent(QPaintEvent *)
{
    if (!isEnabled())
        FState = bsDisabled;
    else if (FState == bsDisabled)
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    // Raised buttons too write their caption in the fill font while the mouse is over them.
    FMouseInControl = IsCursorInClientRect(this) || underMouse();
    QPainter painter(this);
    painter.setFont(FMouseInControl ? FFillFont : font());
    const QRect buttonPart(0, 0, width() - FArrowWidth, height());
    const bool pressedState = FState == bsDown || FState == bsExclusive;
    // During an arrow press the button part stays up unless the button is down.
    const TButtonState faceState = FArrowClick && !FDown ? bsUp : FState;
    const bool facePressed = faceState == bsDown || faceState == bsExclusive
                             || (!FSplittedButton && FArrowClick);
    QRect face = DrawFace(painter, FSplittedButton ? buttonPart : rect(), facePressed, true);
    if (!FSplittedButton)
        face = buttonPart;
    QPoint offset(0, 0);
    if (faceState == bsDown || faceState == bsExclusive) {
        offset = QPoint(1, 1);
        if (faceState == bsExclusive && !(FFlat && FMouseInControl))
            painter.fillRect(face, Dither());
    }
    // The face's frame may have taken the pen; the caption is written in its font's colour.
    painter.setPen(FMouseInControl ? ToQColor(FFillFontColor, palette())
                                   : palette().color(QPalette::ButtonText));
    FGlyph.Draw(painter, face, FVerticalAlignment, FAlignment, FFlat || Themed(), faceState,
                FSpacing, FMargin, FLayout, FCaption, offset);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = buttonPart.adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    DrawArrow(painter, FArrowClick || (FPressBoth && pressedState));
}

QColor TVxArrowButton::EnabledArrowColour() const
{
    // Black stands out on a light face; on a dark one it would vanish, so the palette's own
    // button text takes its place there.
    const QColor face = palette().color(QPalette::Active, QPalette::Button);
    return face.lightness() < 128 ? palette().color(QPalette::Active, QPalette::ButtonText)
                                  : QColor(Qt::black);
}

void TVxArrowButton::DrawArrow(QPainter &painter, bool arrowPressed)
{
    QRect arrowPart(width() - FArrowWidth, 0, FArrowWidth, height());
    if (Themed())
        arrowPart.setLeft(arrowPart.left() - 1);
    const QPoint offset = arrowPressed ? QPoint(1, 1) : QPoint(0, 0);
    if (FSplittedButton && (!FFlat || (FMouseInControl && isEnabled())))
        DrawFace(painter, arrowPart, arrowPressed, false);
    const bool separator = !FSplittedButton && (!FFlat || (FMouseInControl && isEnabled()));
    if (separator) {
        const int x = width() - FArrowWidth - 1 + offset.x();
        painter.fillRect(QRect(x, 4, 1, height() - 8), ToQColor(clBtnShadow, palette()));
        painter.fillRect(QRect(x + 1, 4, 1, height() - 8), ToQColor(clBtnHighlight, palette()));
    }
    QColor colour;
    if (FFlat && !FMouseInControl)
        colour = ToQColor(isEnabled() ? FFlatArrowColor : FFlatArrowDisabledColor, palette());
    else if (isEnabled())
        colour = EnabledArrowColour();
    else
        colour = ToQColor(clBtnShadow, palette());
    for (const QRect &row : ArrowRows(arrowPart, offset, separator))
        painter.fillRect(row, colour);
}

} // namespace tolvane
