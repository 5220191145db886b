/*
 * Builds a line edit with a drop-down button at its end, and the painting, data, action and
 * completion parts around it. A click on the button or the click key runs the edit's button
 * action, which opens or closes a popup; closing takes the popup's value or resets the edit. While
 * the popup is shown, FPopupVisible steers keys, change signals and focus handling, and a watch on
 * the application reports presses elsewhere in the window. The widget's read-only flag is derived
 * from FReadOnly and FDirectInput and is also borrowed by an open popup, so it must be restored on
 * closing. Layout reserves room for the button through the text margins.
 */
#include "ui/widgets/VxToolEdit.h"

#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"

#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace tolvane {

namespace {

// The edit's own style answers the caret's width: one pixel, two for a bold font.
class TCaretStyle : public QProxyStyle
{
public:
    // Naming the base style gives this proxy an instance of its own. Handing it the application's
    // style object would make the proxy its owner and delete it with the first edit.
    explicit TCaretStyle(const QWidget &edit)
        : QProxyStyle(QApplication::style()->name()), FEdit(edit)
    {
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // The line edit asks without naming itself, so the style holds its edit.
        if (metric == PM_TextCursorWidth)
            return FEdit.font().bold() ? 2 : 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    // A plain reference, so the style must not be asked for metrics once the edit is gone; the
    // edit owns the style and detaches it in its destructor.
    const QWidget &FEdit;
};

// The style option of a line edit's frame, as the line edit gives it to its style.
QStyleOptionFrame FrameOption(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    // Fills palette, direction and state from the widget first; the lines below then correct what
    // is particular to a line edit's frame.
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit.isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

// The rectangle the line edit writes its text in: the style's contents less the text margins.
QRect TextRect(const QLineEdit &edit)
{
    const QStyleOptionFrame option = FrameOption(edit);
    return edit.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins());
}

} // namespace

// Paints the edit by hand and returns true, or returns false with nothing drawn when the edit has
// the focus and is not being painted into a copy. The caller must then paint it the usual way, as
// caret and selection are not drawn here.
bool PaintEdit(QLineEdit &edit, QPainter &painter, const TEditPaintInfo &info)
{
    if (edit.hasFocus() && !IsPaintingCopy(&edit))
        return false;
    const QPalette &palette = edit.palette();
    painter.fillRect(EditClientRect(edit, info.FrameSingleBorder),
                     ToQColor(info.BackColor, palette));
    if (info.FrameSingleBorder) {
        painter.setPen(ToQColor(clWindowFrame, palette));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines one pixel past the rectangle's size, so
        // both are pulled in: in a 100 by 21 edit they fall on column 99 and row 20.
        painter.drawRect(edit.rect().adjusted(0, 0, -1, -1));
    }
    const QRect rect = TextRect(edit);
    painter.setFont(edit.font());
    const int width = painter.fontMetrics().horizontalAdvance(info.Text);
    // Resolves left and right against the layout direction, so left-aligned text in a
    // right-to-left edit is placed at the right edge.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(edit.layoutDirection(), info.Alignment) & Qt::AlignHorizontal_Mask;
    // QRect::right() is the last column inside, hence the + 1 below. With left 3, width 50 and a
    // text 20 wide, right() is 52: right alignment gives x = 33 and centring gives (3 + 52 + 1 -
    // 20) / 2 = 18, which leaves 15 pixels on both sides.
    int x = rect.left();
    if (horizontal & Qt::AlignRight)
        x = rect.right() + 1 - width;
    else if (horizontal & Qt::AlignHCenter)
        x = (rect.left() + rect.right() + 1 - width) / 2;
    painter.save();
    // A text wider than the rectangle gets an x left of it when right-aligned or centred; the clip
    // keeps it off the frame and the button.
    painter.setClipRect(rect);
    painter.setPen(ToQColor(info.TextColor, palette));
    // The top of the text line: a line edit centres its line in the text rectangle.
    const int top = rect.top() + std::max(0, (rect.height() - painter.fontMetrics().height()) / 2);
    // The rectangle is as wide as the text and x already holds the alignment, so the text is drawn
    // left-aligned whatever was asked for.
    painter.drawText(QRect(x, top, width, rect.bottom() + 1 - top),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, info.Text);
    painter.restore();
    return true;
}

int EditFrameWidth(const QLineEdit &edit)
{
    return edit.hasFrame() ? FrameOption(edit).lineWidth : 0;
}

// The area inside the frame. A flat frame counts as one pixel whatever the style's width: a framed
// flat edit of 100 by 21 gives 98 by 19 at (1, 1), and an edit without a frame gives its whole
// rectangle.
QRect EditClientRect(const QLineEdit &edit, bool flat)
{
    const int border = !edit.hasFrame() ? 0 : flat ? 1 : EditFrameWidth(edit);
    return edit.rect().adjusted(border, border, -border, -border);
}

// Takes the info by value because it decides the border itself. The flat border is drawn within
// PaintEdit, while the style's frame is drawn after it, so that the background fill cannot cover
// it.
bool PaintDisabledEdit(QLineEdit &edit, QPainter &painter, TEditPaintInfo info, bool flat)
{
    info.FrameSingleBorder = flat && edit.hasFrame();
    // False is passed on before any frame is drawn, so the caller can start its normal painting on
    // an untouched surface.
    if (!PaintEdit(edit, painter, info))
        return false;
    if (edit.hasFrame() && !flat) {
        const QStyleOptionFrame option = FrameOption(edit);
        edit.style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, &edit);
    }
    return true;
}

// Replaces the frame the style has just drawn, so it must run after the line edit's own painting.
void PaintFlatFrame(QLineEdit &edit, QPainter &painter)
{
    const QRect outer = edit.rect();
    // Styles shade one pixel inside their frame too; a line edit keeps at least that pixel free
    // of text, so covering it hides the style's frame whole.
    const int frame = EditFrameWidth(edit) + 1;
    painter.save();
    // Clips to a ring along the edge, so the fill below leaves the text alone. With a style frame
    // of 2 pixels the ring is 3 wide.
    painter.setClipRegion(QRegion(outer).subtracted(outer.adjusted(frame, frame, -frame, -frame)));
    painter.fillRect(outer, edit.palette().color(edit.backgroundRole()));
    painter.restore();
    // The clip is gone after restore, and the new border is drawn over the outermost pixel of the
    // ring just filled.
    painter.setPen(ToQColor(clWindowFrame, edit.palette()));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
}

// ---- TVxEditButton ----

namespace {

// The combo edit a widget belongs to, through the button's container.
TVxCustomComboEdit *ComboEditOf(const QWidget *widget)
{
    // The button sits in a container inside the edit, so its direct parent is not the edit; the
    // walk goes up until an ancestor fits, and gives null when none does.
    for (QObject *up = widget->parent(); up; up = up->parent())
        if (auto *edit = qobject_cast<TVxCustomComboEdit *>(up))
            return edit;
    return nullptr;
}

} // namespace

namespace {

// The item's text as the match key (Qt::UserRole; without a scheme and "www." when prefixes are
// filtered) and as the text shown and put in the edit (Qt::DisplayRole).
constexpr int MatchKeyRole = Qt::UserRole;

// Matches on one text and hands out another: typing is compared with the match key, while the list
// and the edit get the display text.
class TComboEditCompleter : public QCompleter
{
public:
    TComboEditCompleter()
    {
        // The model is a child of the completer and goes with it; SetCompletions relies on its
        // being a QStandardItemModel.
        setModel(new QStandardItemModel(this));
        setCompletionRole(MatchKeyRole);
    }
    // Tab takes the highlighted entry, or the first, and keeps the focus in the edit.
    bool UseTab = false;

    // QCompleter takes this text as the completion. Its own version reads the completion role,
    // which would put the match key in the edit instead of the entry's full text.
    QString pathFromIndex(const QModelIndex &index) const override
    {
        return index.data(Qt::DisplayRole).toString();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // While the list is open it receives the keys, so Tab has to be caught on the popup and
        // not in the edit.
        if (UseTab && watched == popup() && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab && popup()->isVisible()) {
            const QModelIndex current = popup()->currentIndex();
            // The completer keeps a current row apart from the list's highlight. It has to be
            // moved before currentCompletion is read; with nothing highlighted, row 0 is used.
            setCurrentRow(current.isValid() ? current.row() : 0);
            const QString completion = currentCompletion();
            popup()->hide();
            // The line edit listens to this signal and takes the text. Returning true then ends
            // the key here, so Tab does not move the focus on.
            emit activated(completion);
            return true;
        }
        return QCompleter::eventFilter(watched, event);
    }
};

} // namespace

TVxEditButton::TVxEditButton(QWidget *parent) : TVxImageSpeedButton(parent)
{
    setAccessibleName(tr("Drop down"));
}

TVxEditButton::~TVxEditButton() = default;

// Caps the count at 5: a value of 7 is stored as 5, and smaller values pass unchanged.
void TVxEditButton::SetNumGlyphs(int value)
{
    TVxImageSpeedButton::SetNumGlyphs(std::min(value, 5));
}

void TVxEditButton::SetDrawThemedDropDownBtn(bool value)
{
    FDrawThemedDropDownBtn = value;
    update();
}

// The kind DrawFace looks at: arrow and ellipsis are drawn by code, other kinds go through the
// glyph or the base class.
void TVxEditButton::SetShownKind(TVxImageKind value)
{
    FShownKind = value;
    update();
}

TVxCustomComboEdit *TVxEditButton::Owner() const
{
    return ComboEditOf(this);
}

// FNoAction swallows one click. It is set by a press that closed the popup; without it, the click
// that ends the same press would open the popup again.
void TVxEditButton::Click()
{
    if (FNoAction) {
        FNoAction = false;
        return;
    }
    TVxImageSpeedButton::Click();
}

void TVxEditButton::mousePressEvent(QMouseEvent *event)
{
    TVxImageSpeedButton::mousePressEvent(event);
    TVxCustomComboEdit *owner = Owner();
    if (event->button() != Qt::LeftButton || !owner)
        return;
    // Worked out anew at each left press, before the popup is closed, since PopupVisible would
    // answer false afterwards. FStandard decides whether that closing accepts the popup's value.
    // When no popup was open, the press brings the focus to the edit if it may take it.
    FNoAction = owner->Popup() && owner->PopupVisible();
    if (FNoAction)
        owner->ClosePopup(this, FStandard);
    else if (owner->focusPolicy() & Qt::TabFocus && owner->isEnabled() && !owner->hasFocus())
        owner->setFocus(Qt::MouseFocusReason);
}

void TVxEditButton::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept(); // the button has no menu of its own, nor does the edit's show here
}

// Translates the button's state into the style's flags. Pressed or held down wins over hovering,
// so a pressed button under the mouse is not drawn as hovered.
QStyle::State TVxEditButton::StyleState() const
{
    QStyle::State state = QStyle::State_None;
    if (isEnabled())
        state |= QStyle::State_Enabled;
    if (State() == rbsDown || State() == rbsExclusive)
        state |= QStyle::State_Sunken;
    else if (MouseOver() || Dragging())
        state |= QStyle::State_MouseOver;
    return state;
}

void TVxEditButton::paintEvent(QPaintEvent *event)
{
    // Two ways to paint: a themed drop-down button is drawn whole here, and otherwise the base
    // class paints and the classic style adds its separating lines.
    const bool themed = IsThemedStyle(*style());
    if (themed && FDrawThemedDropDownBtn) {
        QPainter canvas(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect();
        option.state = StyleState() | QStyle::State_Raised;
        // The style's panel leaves its corners to the background: the edit's, around the button.
        canvas.fillRect(rect(), palette().color(QPalette::Base));
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &canvas, this);
        DrawArrow(canvas, rect());
        // PaintFocusMark opens a painter of its own on this widget, and Qt allows one active
        // painter per device, so this one must end first.
        canvas.end();
        PaintFocusMark();
        return;
    }
    TVxImageSpeedButton::paintEvent(event);
    PaintFocusMark();
    // The lines are for the raised classic look; a pressed button and a themed one go without
    // them.
    if (themed || State() == rbsDown)
        return;
    // The classic button is set off from the edit's text by a face and a highlight line.
    QPainter canvas(this);
    canvas.setPen(ToQColor(clBtnFace, palette()));
    canvas.drawLine(0, 0, 0, height() - 1);
    canvas.setPen(ToQColor(clBtnHighlight, palette()));
    canvas.drawLine(1, 1, 1, height() - 2);
}

// Draws the style's focus rectangle two pixels inside the button. It creates its own painter, so
// no other painter may be active on the button when it is called.
void TVxEditButton::PaintFocusMark()
{
    if (!hasFocus())
        return;
    QPainter canvas(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(2, 2, -2, -2);
    option.backgroundColor = palette().color(QPalette::Button);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &canvas, this);
}

void TVxEditButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is masked out because Enter on the keypad carries it; with another modifier
    // such as Ctrl or Shift the key goes to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier
        || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
        TVxImageSpeedButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Goes through the same Click as the mouse, so FNoAction is honoured here too.
    Click();
}

void TVxEditButton::focusInEvent(QFocusEvent *event)
{
    TVxImageSpeedButton::focusInEvent(event);
    // The focus mark is part of the painting, so gaining the focus needs a repaint, and so does
    // losing it below.
    update();
}

void TVxEditButton::focusOutEvent(QFocusEvent *event)
{
    TVxImageSpeedButton::focusOutEvent(event);
    update();
}

void TVxEditButton::DrawFace(QPainter &canvas, const QRect &rect, bool paintOnGlass,
                             bool markDropDown, TVxButtonState state, QPoint offset)
{
    // The shown kind comes first: a drop-down or ellipsis button ignores any glyph or image. The
    // offset moves the drawing along with the face.
    switch (FShownKind) {
    case TVxImageKind::ikDropDown:
        DrawArrow(canvas, rect.translated(offset));
        return;
    case TVxImageKind::ikEllipsis:
        DrawEllipsis(canvas, rect.translated(offset));
        return;
    default:
        break;
    }
    // Without a glyph the base class draws the face; with one, the parameters below place it,
    // centred horizontally.
    if (!UseGlyph()) {
        TVxImageSpeedButton::DrawFace(canvas, rect, paintOnGlass, markDropDown, state, offset);
        return;
    }
    TVxGlyphDrawParams params;
    params.Client = rect;
    params.Offset = offset;
    params.Layout = Layout();
    params.Margin = Margin();
    params.Spacing = Spacing();
    params.State = state;
    params.PaintOnGlass = paintOnGlass;
    params.Alignment = Qt::AlignHCenter;
    ButtonGlyph().Draw(canvas, palette(), params);
}

void TVxEditButton::DrawArrow(QPainter &canvas, const QRect &rect)
{
    QStyleOption option;
    option.initFrom(this);
    option.state = StyleState();
    // The style's arrow fills its rectangle: a square in the middle keeps it small and centred.
    const int side = std::max(4, std::min(rect.width(), rect.height()) / 2);
    // In a rectangle of 21 by 17 the side is 17 / 2 = 8; the lower bound of 4 keeps an arrow
    // visible on very small buttons.
    option.rect = QRect(0, 0, side, side);
    option.rect.moveCenter(rect.center());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &canvas, this);
}

void TVxEditButton::DrawEllipsis(QPainter &canvas, const QRect &rect)
{
    // Drawn in logical pixels, so the dots stay square and sharp at any device pixel ratio.
    const int strip = EllipsisWidth(width());
    // Centres a strip 4 pixels high, with the dots on its two middle rows: in a height of 17 the
    // strip starts at row 6 and the dots fill rows 7 and 8.
    const QPoint origin(rect.left() + (rect.width() - strip) / 2,
                        rect.top() + (rect.height() - 4) / 2);
    const QColor color =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    for (const int x : EllipsisDots(strip))
        canvas.fillRect(QRect(origin.x() + x, origin.y() + 1, 2, 2), color);
}

// ---- TVxCustomComboEditDataConnector ----

TVxCustomComboEditDataConnector::TVxCustomComboEditDataConnector(TVxCustomComboEdit *edit)
    : FEdit(edit)
{
}

// Shows the current field in the edit. Both setText and clear emit textChanged when the text
// differs, which runs the edit's Change and through it Modify on this connector.
void TVxCustomComboEditDataConnector::RecordChanged()
{
    if (Field().IsValid()) {
        FEdit->SetReadOnly(!Field().CanModify());
        FEdit->setText(Field().AsString());
    } else {
        // With no valid field there is nothing to write to, so the edit is emptied and locked
        // until a later record brings a field.
        FEdit->clear();
        FEdit->SetReadOnly(true);
    }
}

void TVxCustomComboEditDataConnector::UpdateData()
{
    // Writes the text to the field and reads it back, so the edit ends up showing the value in the
    // field's own form.
    Field().SetAsString(FEdit->text());
    FEdit->setText(Field().AsString());
}

// ---- TVxCustomComboEditActionLink ----

namespace {

// Reduces the shortcut to one number: 0 for none, else the first key with its modifiers. A
// two-step shortcut such as Ctrl+K, Ctrl+C counts as Ctrl+K.
TShortCut ShortCutOf(const QAction &action)
{
    return action.shortcut().isEmpty() ? 0 : action.shortcut()[0].toCombined();
}

} // namespace

TVxCustomComboEditActionLink::TVxCustomComboEditActionLink(TVxCustomComboEdit *client)
    : FClient(client)
{
}

TVxCustomComboEditActionLink::~TVxCustomComboEditActionLink()
{
    // Unregisters and disconnects. The changed connection has the client as its context but its
    // lambda holds this link, so it must not outlive the link.
    SetAction(nullptr);
}

// Moves the link from one action to another. The old action is unregistered before FAction changes
// and the new one is registered after; null just lets go.
void TVxCustomComboEditActionLink::SetAction(QAction *action)
{
    if (TCustomAction *custom = CustomAction())
        custom->UnRegisterLink(this);
    QObject::disconnect(FChanged);
    QObject::disconnect(FExecute);
    FAction = action;
    if (!action)
        return;
    if (TCustomAction *custom = CustomAction())
        custom->RegisterLink(this);
    // The hint and shortcut are remembered as last seen on the action. The link tests compare the
    // client with them, so they must be set before the first change arrives.
    FHint = action->toolTip();
    FShortCut = ShortCutOf(*action);
    // With FClient as the context object, Qt also drops the connection when the client is
    // destroyed.
    FChanged = QObject::connect(action, &QAction::changed, FClient, [this] { ActionChanged(); });
}

// A value counts as linked while the client still holds what the action last gave it; a hint set
// on the edit by hand differs and so ends the link for that value.
bool TVxCustomComboEditActionLink::IsHintLinked() const
{
    return FAction && FClient->ButtonHint() == FHint;
}

bool TVxCustomComboEditActionLink::IsImageIndexLinked() const
{
    const TCustomAction *custom = CustomAction();
    return custom && FClient->ImageIndex() == custom->ImageIndex();
}

bool TVxCustomComboEditActionLink::IsOnExecuteLinked() const
{
    return FAction && static_cast<bool>(FExecute);
}

bool TVxCustomComboEditActionLink::IsShortCutLinked() const
{
    return FAction && FClient->ClickKey() == FShortCut;
}

void TVxCustomComboEditActionLink::SetHint(const QString &value)
{
    // The test needs the old FHint, so it comes before the new one is stored. If the action goes
    // from "Open" to "Close", a button hint of "Open" follows, while one of "Pick" stays.
    if (IsHintLinked())
        FClient->SetButtonHint(value);
    FHint = value;
}

void TVxCustomComboEditActionLink::SetImageIndex(int value)
{
    // Called before the action takes the new index, so the test still sees the old one.
    if (IsImageIndexLinked())
        FClient->SetImageIndex(value);
}

// Drops the earlier connection first, so one click does not trigger two actions; null leaves the
// click without an action.
void TVxCustomComboEditActionLink::SetOnExecute(QAction *value)
{
    QObject::disconnect(FExecute);
    FExecute = {};
    if (value)
        FExecute = QObject::connect(FClient, &TVxCustomComboEdit::OnButtonClick, value,
                                    [value] { value->trigger(); });
}

void TVxCustomComboEditActionLink::SetShortCut(TShortCut value)
{
    // Same order as in SetHint: compare with the old shortcut, then store the new one.
    if (IsShortCutLinked())
        FClient->SetClickKey(value);
    FShortCut = value;
}

// Runs at each change of the action. Hint and shortcut respect values set on the edit itself,
// while enabled and visible follow the action without such a test.
void TVxCustomComboEditActionLink::ActionChanged()
{
    SetHint(FAction->toolTip());
    SetShortCut(ShortCutOf(*FAction));
    FClient->setEnabled(FAction->isEnabled());
    FClient->setVisible(FAction->isVisible());
}

// ---- TAutoCompleteSource ----

TAutoCompleteSource::TAutoCompleteSource(const TVxCustomComboEdit *comboEdit, int currentIndex)
    : FComboEdit(comboEdit), FCurrentIndex(currentIndex)
{
}

// Appends up to count items from the current position without clearing the list. True means the
// full count was delivered: with 5 items and the position at 3, asking for 4 appends 2, sets
// fetched to 2 and returns false.
bool TAutoCompleteSource::Next(int count, QStringList &strings, int *fetched)
{
    const QStringList &items = FComboEdit->AutoCompleteItems();
    int delivered = 0;
    while (delivered < count && FCurrentIndex < items.size()) {
        strings.append(items[FCurrentIndex++]);
        ++delivered;
    }
    // The count is optional for the caller, so a null pointer is allowed.
    if (fetched)
        *fetched = delivered;
    return delivered == count;
}

// Moves ahead and stops at the end. With 5 items and the position at 3, skipping 2 reaches 5 and
// returns true, while skipping 3 also ends at 5 but returns false.
bool TAutoCompleteSource::Skip(int count)
{
    const int size = static_cast<int>(FComboEdit->AutoCompleteItems().size());
    FCurrentIndex += count;
    if (FCurrentIndex <= size)
        return true;
    FCurrentIndex = size;
    return false;
}

std::unique_ptr<TAutoCompleteSource> TAutoCompleteSource::Clone() const
{
    // The copy starts at the same position and then moves on its own; both read the same edit's
    // list.
    return std::make_unique<TAutoCompleteSource>(FComboEdit, FCurrentIndex);
}

// ---- TComboEditCancelModeWatch ----

// While its edit's drop-down is shown, tells the edit of each press on another control of the
// edit's window before that control handles it. The edit handles presses on itself.
class TComboEditCancelModeWatch : public QObject
{
public:
    explicit TComboEditCancelModeWatch(TVxCustomComboEdit &edit) : FEdit(edit) {}

    void SetActive(bool value)
    {
        // The filter sits on the application, so it sees events for every widget; it is installed
        // while the popup is open to keep that cost short.
        if (value)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget test must come before the cast below, since an application filter also
        // receives events for objects that are not widgets.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto *pressed = static_cast<QWidget *>(watched);
        // Presses on the edit and its children, the button among them, are left to their own
        // handlers. The window comparison below also leaves out the popup, which PresentPopup
        // makes a window of its own.
        const bool inEdit = pressed == &FEdit || FEdit.isAncestorOf(pressed);
        if (!inEdit && pressed->window() == FEdit.window())
            Guarded([&] { FEdit.CancelMode(pressed); });
        return false; // the press still goes to the control
    }

private:
    TVxCustomComboEdit &FEdit;
};

// ---- TVxCustomComboEdit ----

TVxCustomComboEdit::TVxCustomComboEdit(QWidget *parent)
    : TVxExCustomMaskEdit(parent), FBtnControl(new QWidget(this)),
      FButton(new TVxEditButton(FBtnControl)), FButtonName(FButton->accessibleName()),
      FCaretStyle(std::make_unique<TCaretStyle>(*this)),
      FCancelModeWatch(std::make_unique<TComboEditCancelModeWatch>(*this))
{
    // setStyle does not take ownership, so the edit holds the style itself and gives it back in
    // the destructor.
    setStyle(FCaretStyle.get());
    // Must be there before textChanged is connected below, as Change uses the connector without
    // testing it.
    FDataConnector = MakeDataConnector();
    resize(width(), 21);
    FBtnControl->setCursor(Qt::ArrowCursor);
    FBtnControl->setGeometry(0, 0, 21, 17);
    FButton->setGeometry(0, 0, 21, 17);
    // Release and keyboard clicks both arrive through this signal, so ButtonClick is the one place
    // that decides whether the button acts.
    connect(FButton, &TVxEditButton::OnClick, this, &TVxCustomComboEdit::ButtonClick);
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    RefreshLayout();
}

TVxCustomComboEdit::~TVxCustomComboEdit()
{
    // The popup is closed first, while the edit is still whole, and without taking its value. An
    // exception leaving a destructor would end the program, so it stops here.
    try {
        ClosePopup(this, false);
    } catch (const std::exception &) {
        // The popup's own error cannot reach anyone while the edit goes.
    }
    // The button is a child and is destroyed later, by the base class; cutting its signals keeps
    // it from calling into an edit already half gone.
    disconnect(FButton, nullptr, this, nullptr);
    StopAutoComplete();
    setStyle(nullptr); // the caret style goes before the widget
}

std::unique_ptr<TVxCustomComboEditDataConnector> TVxCustomComboEdit::MakeDataConnector()
{
    return std::make_unique<TVxCustomComboEditDataConnector>(this);
}

TCustomImageList *TVxCustomComboEdit::SharedDefaultImages()
{
    // One list shared by all callers, built at the first call and kept until the program ends.
    static TCustomImageList images(14, 12);
    return &images;
}

void TVxCustomComboEdit::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    // FReadOnly is what the user of the class asked for; the widget's own flag is worked out from
    // it together with FDirectInput, so the two can differ.
    setReadOnly(WindowReadOnly(FReadOnly, FDirectInput));
}

// Has no early return for an unchanged value: ClosePopup calls it with the current one to undo the
// read-only flag that OpenPopup set, and skipping it would leave the edit locked.
void TVxCustomComboEdit::SetDirectInput(bool value)
{
    setReadOnly(WindowReadOnly(FReadOnly, value));
    FDirectInput = value;
}

void TVxCustomComboEdit::SetGroupIndex(int value)
{
    FGroupIndex = value;
    ClearGroup();
}

// Empties the other edits of the same group in the whole window, nested ones included. Group -1
// means none. clear does not come back to this method, so edits of one group do not clear each
// other in a loop.
void TVxCustomComboEdit::ClearGroup()
{
    if (FGroupIndex == -1 || !parentWidget())
        return;
    for (TVxCustomComboEdit *other : window()->findChildren<TVxCustomComboEdit *>())
        if (other != this && other->FGroupIndex == FGroupIndex)
            other->clear();
}

void TVxCustomComboEdit::SetDisabledColor(TColor value)
{
    FDisabledColor = value;
    // The disabled colours are used when a disabled edit is painted, so an enabled one needs no
    // repaint.
    if (!isEnabled())
        update();
}

void TVxCustomComboEdit::SetDisabledTextColor(TColor value)
{
    FDisabledTextColor = value;
    if (!isEnabled())
        update();
}

void TVxCustomComboEdit::SetImages(TCustomImageList *value)
{
    ReplaceComponentReference(this, value, FImages);
    // An index means nothing without a list, so it is reset before the button is told.
    if (!value)
        FImageIndex = -1;
    PassImagesToButton();
}

void TVxCustomComboEdit::SetImageIndex(int value)
{
    FImageIndex = value;
    PassImagesToButton();
}

void TVxCustomComboEdit::SetNumGlyphs(int value)
{
    FNumGlyphs = value;
    PassImagesToButton();
}

// Sets the kind directly, as SetImageKind would pass the old images and glyph count on. The button
// gets the glyph first and its count is then read back, because PassImagesToButton writes
// FNumGlyphs to the button.
void TVxCustomComboEdit::SetGlyph(const QImage &value)
{
    FImageKind = TVxImageKind::ikCustom;
    FButton->SetGlyph(value);
    FNumGlyphs = FButton->NumGlyphs();
    PassImagesToButton();
    RebuildGlyph();
}

void TVxCustomComboEdit::SetImageKind(TVxImageKind value)
{
    if (value == FImageKind)
        return;
    FImageKind = value;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (value == TVxImageKind::ikDefault) {
        const TCustomImageList *images = DefaultImages();
        // Widens the button when the image needs it and does not narrow it: a 14 pixel image needs
        // 20, so a width of 17 becomes 20 and a width of 21 stays.
        if (images && DefaultImageIndex() >= 0)
            SetButtonWidth(std::max(images->Width() + 6, ButtonWidth()));
    } else if (value == TVxImageKind::ikDropDown) {
        // Once loaded, the button takes the scroll bar's width. FFixedWidth is set after
        // SetButtonWidth because that call clears it. While loading, the width is put aside, and
        // one already read from the stream is kept.
        if (!FLoading) {
            SetButtonWidth(scrollBar);
            FFixedWidth = true;
        } else if (FStreamedButtonWidth < 0) {
            FStreamedButtonWidth = scrollBar;
            FStreamedFixedWidth = true;
        }
    }
    PassImagesToButton();
    RebuildGlyph();
}

// Brings the button's images in line with the kind: the edit's own list, the default list, or none
// for the kinds drawn by code.
void TVxCustomComboEdit::PassImagesToButton()
{
    switch (FImageKind) {
    case TVxImageKind::ikCustom:
        FButton->SetImages(FImages);
        FButton->SetImageIndex(FImageIndex);
        FButton->SetNumGlyphs(FNumGlyphs);
        break;
    case TVxImageKind::ikDefault:
        FButton->SetImages(DefaultImages());
        FButton->SetImageIndex(DefaultImageIndex());
        break;
    default:
        FButton->SetImages(nullptr);
        FButton->SetImageIndex(-1);
        break;
    }
}

void TVxCustomComboEdit::RebuildGlyph()
{
    // Does nothing while the button is hidden, so whoever shows the button has to call this
    // afterwards.
    if (!ShowButton())
        return;
    const bool drawn =
        FImageKind == TVxImageKind::ikDropDown || FImageKind == TVxImageKind::ikEllipsis;
    FButton->SetShownKind(drawn ? FImageKind : TVxImageKind::ikCustom);
    // A drawn button must hold no picture, so the index, the glyph and the glyph count are all
    // reset.
    if (drawn) {
        FButton->SetImageIndex(-1);
        FButton->SetGlyph(QImage());
        FButton->SetNumGlyphs(1);
    }
    FButton->SetDrawThemedDropDownBtn(FImageKind == TVxImageKind::ikDropDown
                                      && IsThemedStyle(*style()) && !FButton->Flat());
}

// The container's real width while shown, and the remembered one while hidden, so callers can read
// it in either state.
int TVxCustomComboEdit::ButtonWidth() const
{
    return ShowButton() ? FBtnControl->width() : FSavedButtonWidth;
}

// Means three things by state: while loading the value waits for Loaded, while hidden it is
// remembered for the next showing, and while shown it resizes the button. A width below 2 hides
// it.
void TVxCustomComboEdit::SetButtonWidth(int value)
{
    if (FLoading) {
        FStreamedButtonWidth = value;
        FStreamedFixedWidth = false;
        return;
    }
    if (!ShowButton()) {
        FSavedButtonWidth = value;
        return;
    }
    if (value == ButtonWidth())
        return;
    if (value < 2) {
        // Saved before hiding, because ButtonWidth answers with the saved value once the button is
        // hidden.
        FSavedButtonWidth = ButtonWidth();
        FBtnControl->hide();
    } else {
        // The button stays inside the frame and leaves the text some room; an edit without a
        // parent is measured by its whole width.
        const int room = parentWidget() ? width() - 2 * FrameWidth() : width();
        // A width that leaves no text room is ignored. An edit 100 wide with a frame of 2 has 96
        // inside, so 95 is taken and 96 is not.
        if (value >= room)
            return;
        FBtnControl->resize(value, FBtnControl->height());
        FFixedWidth = false;
    }
    RebuildGlyph();
    RefreshLayout();
}

void TVxCustomComboEdit::SetShowButton(bool value)
{
    if (!value) {
        // Hidden already: the width saved for showing it again stays.
        if (ShowButton())
            SetButtonWidth(0);
        return;
    }
    if (ShowButton())
        return;
    // Sized from the saved width before it is shown; the glyph is rebuilt after show, since
    // RebuildGlyph returns at once for a hidden button.
    FBtnControl->resize(FSavedButtonWidth, FBtnControl->height());
    FBtnControl->show();
    RebuildGlyph();
    RefreshLayout();
}

void TVxCustomComboEdit::SetButtonFlat(bool value)
{
    FButton->SetFlat(value);
    RebuildGlyph();
}

// The hint doubles as the button's accessible name; an empty hint brings back the name kept in
// FButtonName.
void TVxCustomComboEdit::SetButtonHint(const QString &value)
{
    FButton->setToolTip(value);
    FButton->setAccessibleName(value.isEmpty() ? FButtonName : value);
}

void TVxCustomComboEdit::SetButtonName(const QString &value)
{
    FButtonName = value;
    if (ButtonHint().isEmpty())
        FButton->setAccessibleName(value);
}

void TVxCustomComboEdit::SetFlat(bool value)
{
    FFlat = value;
    // A value set directly ends following the parent's setting.
    FParentFlat = false;
    update();
}

void TVxCustomComboEdit::SetAlignment(Qt::Alignment value)
{
    FAlignment = value;
    setAlignment(value);
}

void TVxCustomComboEdit::SetClipboardCommands(TVxClipboardCommands value)
{
    TVxExCustomMaskEdit::SetClipboardCommands(AllowedClipboardCommands(value, ReadOnly()));
}

// True when the width differs from the one the image kind would give by itself, so a natural width
// need not be written out. A default image width of -1 tells the calculation there is none.
bool TVxCustomComboEdit::IsButtonWidthStored() const
{
    const TCustomImageList *images = DefaultImages();
    const int defaultWidth = images && DefaultImageIndex() >= 0 ? images->Width() : -1;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return ButtonWidth() != NaturalButtonWidth(FImageKind, defaultWidth, scrollBar);
}

// Maps old property names to the present ones, ignoring case. True means the name was recognised,
// even when a glyph kind's value was not and nothing was set. Ctl3D is the reverse of flat: "True"
// makes the edit not flat.
bool TVxCustomComboEdit::ReadObsoleteProperty(const QString &name, const QString &value)
{
    const bool on = value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    if (name.compare(QStringLiteral("GlyphKind"), Qt::CaseInsensitive) == 0) {
        TVxImageKind kind;
        if (ImageKindFromGlyphKindName(value, kind))
            SetImageKind(kind);
        return true;
    }
    if (name.compare(QStringLiteral("Ctl3D"), Qt::CaseInsensitive) == 0) {
        SetFlat(!on);
        return true;
    }
    if (name.compare(QStringLiteral("ParentCtl3D"), Qt::CaseInsensitive) == 0) {
        SetParentFlat(on);
        return true;
    }
    return false;
}

void TVxCustomComboEdit::Loaded()
{
    // Cleared first, as SetButtonWidth would otherwise put the width aside again and
    // AdjustEditRect would skip the layout.
    FLoading = false;
    if (FStreamedButtonWidth >= 0) {
        // SetButtonWidth may clear FFixedWidth, so the streamed flag is applied after it. -1 marks
        // that no streamed width is waiting.
        const bool fixed = FStreamedFixedWidth;
        SetButtonWidth(FStreamedButtonWidth);
        FFixedWidth = fixed;
        FStreamedButtonWidth = -1;
    }
    RefreshLayout();
}

void TVxCustomComboEdit::SetAutoCompleteOptions(TVxAutoCompleteOptions value)
{
    if (value == FAutoCompleteOptions)
        return;
    FAutoCompleteOptions = value;
    // No options at all removes the completer; any other set creates it when needed and applies
    // the options to it.
    if (!value) {
        StopAutoComplete();
        return;
    }
    StartAutoComplete();
    ApplyAutoCompleteOptions();
}

std::unique_ptr<TAutoCompleteSource> TVxCustomComboEdit::AutoCompleteSource() const
{
    return std::make_unique<TAutoCompleteSource>(this, 0);
}

void TVxCustomComboEdit::StartAutoComplete()
{
    // Keeps an existing completer, so changing options does not replace it.
    if (!FAutoCompleteOptions || FAutoCompleteIntf)
        return;
    // Not a child of the edit: a line edit deletes a child completer it lets go of, and this one
    // is let go of while no option shows completions.
    FAutoCompleteIntf = std::make_unique<TComboEditCompleter>();
    FAutoCompleteIntf->setCaseSensitivity(Qt::CaseInsensitive);
}

void TVxCustomComboEdit::StopAutoComplete()
{
    if (!FAutoCompleteIntf)
        return;
    // The line edit must let go of the completer before it is destroyed.
    setCompleter(nullptr);
    FAutoCompleteIntf.reset();
}

void TVxCustomComboEdit::ApplyAutoCompleteOptions()
{
    if (!FAutoCompleteIntf)
        return;
    // The completer reads the items anew, so items added since are offered too.
    QStringList items;
    AutoCompleteSource()->Next(static_cast<int>(FAutoCompleteItems.size()), items);
    SetCompletions(items);
    // A copy of what was offered; keyPressEvent compares it with the current items to see whether
    // the completer needs filling again.
    FOfferedItems = FAutoCompleteItems;
    ApplyAutoCompleteFlags();
}

bool TVxCustomComboEdit::HasAutoCompleteOption(TVxAutoCompleteOption option) const
{
    return (FAutoCompleteOptions & AutoCompleteOptionBit(option)) != 0;
}

void TVxCustomComboEdit::SetCompletions(const QStringList &items)
{
    auto *model =
        FAutoCompleteIntf ? qobject_cast<QStandardItemModel *>(FAutoCompleteIntf->model()) : nullptr;
    // Also covers a call made while there is no completer.
    if (!model)
        return;
    const bool filterPrefixes = HasAutoCompleteOption(acoFilterPrefixes);
    QList<QStandardItem *> rows;
    rows.reserve(items.size());
    for (const QString &text : items) {
        auto *item = new QStandardItem(text);
        // The key depends on the prefix option, so a change of that option needs the rows built
        // anew, which ApplyAutoCompleteOptions does.
        item->setData(AutoCompleteMatchKey(text, filterPrefixes), MatchKeyRole);
        rows.append(item);
    }
    // Clearing deletes the old items, and the model takes ownership of the new ones when they are
    // appended.
    model->clear();
    model->invisibleRootItem()->appendRows(rows); // one insertion, however many items
}

void TVxCustomComboEdit::ApplyAutoCompleteFlags()
{
    auto *completer = static_cast<TComboEditCompleter *>(FAutoCompleteIntf.get());
    if (!completer)
        return;
    completer->UseTab = HasAutoCompleteOption(acoUseTab);
    const bool suggest = HasAutoCompleteOption(acoAutoSuggest);
    // Suggesting has precedence: with both options set the completer shows its list, and
    // AppendCompletion does the appending.
    completer->setCompletionMode(suggest ? QCompleter::PopupCompletion
                                         : QCompleter::InlineCompletion);
    // An inline completer has no list (it drops the one it had); a list is made anew.
    if (QAbstractItemView *list = completer->popup())
        list->setLayoutDirection(HasAutoCompleteOption(acoRTLReading)
                                     ? Qt::RightToLeft
                                     : QGuiApplication::layoutDirection());
    completer->setFilterMode(HasAutoCompleteOption(acoSearch) ? Qt::MatchContains
                                                              : Qt::MatchStartsWith);
    // Neither a list nor an inline completion: the completer stays, but the edit completes
    // nothing.
    setCompleter(suggest || HasAutoCompleteOption(acoAutoAppend) ? completer : nullptr);
}

void TVxCustomComboEdit::SetAction(QAction *value)
{
    FActionLink.SetAction(value);
    // With checkDefaults false the action's values replace those of the edit; null leaves the edit
    // as it is.
    if (value)
        ActionChange(value, false);
}

// Copies the action's properties to the edit. With checkDefaults true a property is taken when the
// edit still has its default: no images, enabled, an empty tool tip, image index -1, no click key,
// visible, nothing connected to the button.
void TVxCustomComboEdit::ActionChange(QAction *sender, bool checkDefaults)
{
    auto *custom = dynamic_cast<TCustomAction *>(sender);
    // Images and image index exist on TCustomAction alone; a plain QAction leaves the cast null
    // and skips both.
    if (custom && custom->Images() && !(checkDefaults && FImages))
        SetImages(custom->Images());
    if (!checkDefaults || isEnabled())
        setEnabled(sender->isEnabled());
    if (!checkDefaults || toolTip().isEmpty())
        SetButtonHint(sender->toolTip());
    if (custom && (!checkDefaults || FImageIndex == -1))
        SetImageIndex(custom->ImageIndex());
    if (!checkDefaults || FClickKey == 0)
        SetClickKey(ShortCutOf(*sender));
    if (!checkDefaults || isHidden())
        setVisible(sender->isVisible());
    if (!checkDefaults || !isSignalConnected(QMetaMethod::fromSignal(&TVxCustomComboEdit::OnButtonClick)))
        FActionLink.SetOnExecute(sender);
}

void TVxCustomComboEdit::SelectAll()
{
    // Where typing does not go in, the text is not selected either.
    if (FDirectInput)
        selectAll();
}

void TVxCustomComboEdit::ValidateEdit()
{
    // During an exit, counted by FInCMExit, the input is checked when FCheckOnExit asks for it; a
    // direct call checks it in any case. Input that fails beeps and throws, so callers must expect
    // EComboEditError.
    if ((FInCMExit > 0 && !FCheckOnExit) || hasAcceptableInput())
        return;
    DoBeepOnError();
    throw EComboEditError(tr("Invalid input value"));
}

void TVxCustomComboEdit::ButtonClick()
{
    if (ButtonActs(ReadOnly(), FAlwaysEnableButton))
        RunButtonAction();
}

void TVxCustomComboEdit::RunButtonAction()
{
    // Handlers run first and FPopupVisible is read after them, so what they do to the popup
    // decides whether it is opened or closed here.
    emit OnButtonClick();
    if (FPopupVisible)
        ClosePopup(this, true);
    else
        OpenPopup(true);
}

void TVxCustomComboEdit::OpenPopup(bool disableEdit)
{
    if (!PopupMayOpen(ReadOnly(), FAlwaysShowPopup, FPopupVisible))
        return;
    // May create the popup, so FPopup is tested after it; an edit that ends up without one opens
    // nothing.
    PreparePopup();
    if (!FPopup)
        return;
    const QRect edit(mapToGlobal(QPoint(0, 0)), size());
    const QPoint origin =
        PopupOrigin(edit, FPopup->size(), GetMonitorWorkArea(screen()), FPopupAlign);
    // The popup gets its value before it is shown; an empty text goes over as Null.
    WritePopupValue(text().isEmpty() ? Variant::Null() : Variant(text()));
    // The popup reason tells focusInEvent that this is no entry into the edit, so the text is not
    // selected anew.
    setFocus(Qt::PopupFocusReason);
    PresentPopup(origin);
    // Set after the popup is presented, so a failure there leaves the edit in its closed state.
    FPopupVisible = true;
    FCancelModeWatch->SetActive(true);
    // Locks typing while the popup is open; ClosePopup lifts it through SetDirectInput.
    if (disableEdit)
        setReadOnly(true);
}

void TVxCustomComboEdit::PresentPopup(QPoint origin)
{
    // A window of its own that never takes the focus: the edit keeps the keyboard.
    if (!FPopup->isWindow() || !(FPopup->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
        // Changing parent and flags hides a widget and may move it, so this comes before move and
        // show. Once the flags are set, later openings skip it.
        FPopup->setParent(window(), Qt::Tool | Qt::FramelessWindowHint
                                        | Qt::WindowDoesNotAcceptFocus);
        FPopup->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    FPopup->move(origin);
    FPopup->show();
    emit OnPopupShown();
}

void TVxCustomComboEdit::ConcealPopup()
{
    FPopup->hide();
    emit OnPopupHidden();
}

// Reads the popup's USER property, the one Qt marks as the value a user edits. A popup without one
// and an empty value both give Null.
Variant TVxCustomComboEdit::ReadPopupValue()
{
    const QMetaProperty property = FPopup->metaObject()->userProperty();
    if (!property.isValid())
        return Variant::Null();
    const QString value = property.read(FPopup).toString();
    return value.isEmpty() ? Variant::Null() : Variant(value);
}

void TVxCustomComboEdit::WritePopupValue(const Variant &value)
{
    const QMetaProperty property = FPopup->metaObject()->userProperty();
    if (property.isValid())
        property.write(FPopup, VarToStr(value));
}

void TVxCustomComboEdit::TakePopupValue(const Variant &value)
{
    const QString text = VarToStr(value);
    // An unchanged text is no acceptance: no modified mark and no signal.
    if (text == this->text())
        return;
    setText(text);
    // setText clears the modified mark, so it has to be set afterwards.
    setModified(true);
    emit OnPopupValueAccepted();
}

// Closes the popup and either takes its value or resets the edit. A second call, or one without a
// popup, does nothing. Errors are passed on after the edit has been put back, so callers that must
// not throw have to catch them.
void TVxCustomComboEdit::ClosePopup(QObject *, bool accept)
{
    if (!FPopupVisible || !FPopup)
        return;
    // The text to go back to, kept apart: a popup value taken on the way moves the edit's own.
    const QString restoreText = OldValue();
    try {
        // A popup closed in the middle of a drag could still hold the mouse, which would keep it
        // from all other widgets.
        if (QWidget *grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        FCancelModeWatch->SetActive(false);
        // Read while the popup is still shown, before hiding it or its handlers can change the
        // value.
        Variant value = ReadPopupValue();
        ConcealPopup();
        // The focus comes back from the drop-down; a control that took it from the edit keeps it.
        const QWidget *focus = QApplication::focusWidget();
        const bool focusElsewhere =
            focus && focus != this && !isAncestorOf(focus) && !IsInPopup(*focus);
        if (window()->isVisible() && !focusElsewhere)
            setFocus(Qt::PopupFocusReason);
        // Cleared before the value is taken, so the change is reported as OnChange and not as
        // OnPopupChange.
        FPopupVisible = false;
        SetDirectInput(FDirectInput);
        update();
        if (accept && PopupValueAcceptable(value) && EditCanModify()) {
            TakePopupValue(value);
            // The focus came back with the popup reason, which does not select the text in
            // focusInEvent, so it is done here.
            if (hasFocus())
                SelectAll();
        } else {
            Reset();
        }
    } catch (...) {
        // Whatever failed on the way, the popup is closed and the edit is as it was before it.
        if (FPopupVisible) {
            FPopupVisible = false;
            if (FPopup)
                FPopup->hide();
            SetDirectInput(FDirectInput);
        }
        // Goes back when the failure left a changed or modified text; an untouched edit is not
        // written to, which spares it a change signal.
        if (isModified() || text() != restoreText) {
            setText(restoreText);
            setModified(false);
        }
        throw;
    }
}

// Closes once the current event is done, for callers such as focusOutEvent where closing at once
// would move the focus during a focus change. Qt drops the call if the edit is destroyed first.
void TVxCustomComboEdit::ClosePopupLater(bool accept)
{
    QMetaObject::invokeMethod(this, [this, accept] { ClosePopup(this, accept); },
                              Qt::QueuedConnection);
}

void TVxCustomComboEdit::CancelMode(QWidget *sender)
{
    // The button is left out because its own press handler closes the popup and then swallows the
    // click. Closing here first would let that click open the popup again.
    const bool button = sender == FBtnControl || FBtnControl->isAncestorOf(sender);
    if (FPopupVisible && !button && !IsInPopup(*sender))
        ClosePopup(sender, false);
}

bool TVxCustomComboEdit::IsInPopup(const QWidget &widget) const
{
    return FPopup && (&widget == FPopup || FPopup->isAncestorOf(&widget));
}

void TVxCustomComboEdit::Change()
{
    // The connector hears of the change before any handler does, so handlers find it already
    // marked.
    FDataConnector->Modify();
    if (FPopupVisible)
        FirePopupChange();
    else
        FireChange();
}

void TVxCustomComboEdit::FireChange()
{
    emit OnChange();
}

void TVxCustomComboEdit::FirePopupChange()
{
    emit OnPopupChange();
}

// First look at a key; true means it is dealt with and goes no further. Each key first empties the
// other edits of the group.
bool TVxCustomComboEdit::KeyDown(QKeyEvent &event)
{
    ClearGroup();
    emit OnKeyDown(&event);
    const Qt::KeyboardModifiers shift = event.modifiers() & ~Qt::KeypadModifier;
    const bool enterOrTab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Return
                            || event.key() == Qt::Key_Enter;
    // Ctrl+Enter is a line feed: it closes a shown popup as Enter does, else the window gets it.
    const bool closesPopup = FPopupVisible && event.key() != Qt::Key_Tab;
    // With no popup open, Ctrl+Enter is ignored yet reported as handled: the edit leaves it alone
    // and Qt offers it to the parent.
    if (enterOrTab && (shift & Qt::ControlModifier) && !closesPopup) {
        event.ignore(); // the window's key handling gets it
        return true;
    }
    // Compares key and modifiers as one number with the click key, as ShortCutOf builds it. The
    // keypad flag was masked out above, or keypad keys would not match.
    if (QKeyCombination(shift, Qt::Key(event.key())).toCombined() == FClickKey
        && ButtonWidth() > 0) {
        ButtonClick();
        event.accept();
        return true;
    }
    return DropCompletionList(event);
}

// Plain Up or Down drops the list when both the key option and suggesting are on; without
// suggesting there is no list to drop. The current text is the prefix.
bool TVxCustomComboEdit::DropCompletionList(const QKeyEvent &event)
{
    const bool upDown = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    if (!upDown || event.modifiers() != Qt::NoModifier || !FAutoCompleteIntf
        || !HasAutoCompleteOption(acoUpDownKeyDropsList) || !HasAutoCompleteOption(acoAutoSuggest))
        return false;
    FAutoCompleteIntf->setCompletionPrefix(text());
    FAutoCompleteIntf->complete();
    return true;
}

// Handles the keys that end the popup: Enter accepts its value, Escape does not. Tab is swallowed
// while it is open, so the focus stays.
bool TVxCustomComboEdit::KeyPress(QKeyEvent &event)
{
    const int key = event.key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (FPopupVisible && (enter || key == Qt::Key_Escape)) {
        ClosePopup(this, key != Qt::Key_Escape);
        // With Ctrl held (a line feed) the window's key handling gets it too.
        if (enter && (event.modifiers() & Qt::ControlModifier))
            event.ignore();
        else
            event.accept();
        return true;
    }
    if (FPopupVisible && key == Qt::Key_Tab) {
        event.accept();
        return true;
    }
    if (key == Qt::Key_Escape && FDataConnector->Active()) {
        // The window gets Escape first, as its dialog key (a dialog closes on it); an Escape
        // it leaves resets the connector.
        if (window() != this) {
            // The window gets a copy, so its answer can be told from the state of the real event.
            // A new key event starts out accepted, and a widget that does not use it ignores it.
            QKeyEvent dialogKey(event.type(), event.key(), event.modifiers());
            QCoreApplication::sendEvent(window(), &dialogKey);
            if (dialogKey.isAccepted()) {
                event.accept();
                return true;
            }
        }
        FDataConnector->Reset();
        SelectAll();
        event.accept();
        return true;
    }
    return false;
}

void TVxCustomComboEdit::keyPressEvent(QKeyEvent *event)
{
    // Items added since the options were set are offered too, as the list is read at each key
    // (Up or Down may drop it at once).
    if (FAutoCompleteIntf && FOfferedItems != FAutoCompleteItems)
        ApplyAutoCompleteOptions();
    // Tried in order, and the first that returns true ends the key. With a popup open PassToPopup
    // returns true, so typing reaches the popup and not the edit.
    if (KeyDown(*event) || KeyPress(*event) || PassToPopup(*event))
        return;
    // What a key replaces of a completion appended before is no text of the user's.
    const qsizetype typedBefore = text().size() - selectedText().size();
    TVxExCustomMaskEdit::keyPressEvent(event);
    AppendCompletion(typedBefore);
}

void TVxCustomComboEdit::AppendCompletion(qsizetype typedBefore)
{
    // The list shows the entries and the first that goes on from what was typed is appended,
    // selected, as appending alone does (the completer does only one of the two).
    if (!FAutoCompleteIntf || !HasAutoCompleteOption(acoAutoSuggest)
        || !HasAutoCompleteOption(acoAutoAppend))
        return;
    const QString typed = text();
    // Text must have grown, or deleting would bring the completion back. With "ap" typed and "ple"
    // appended, the count before is 2: typing "p" gives 3 and completes again, while Backspace
    // removes "ple", gives 2 and stops here.
    if (typed.size() <= typedBefore || hasSelectedText() || cursorPosition() != typed.size())
        return;
    for (const QString &entry : std::as_const(FOfferedItems)) {
        if (entry.size() > typed.size() && entry.startsWith(typed, Qt::CaseInsensitive)) {
            // Adds the missing rest and leaves the typed letters in their own case. The rest is
            // selected, so the next key replaces it.
            insert(entry.mid(typed.size()));
            setSelection(int(typed.size()), int(entry.size() - typed.size()));
            // The list keeps every entry of what was typed, not only the one appended.
            FAutoCompleteIntf->setCompletionPrefix(typed);
            FAutoCompleteIntf->complete();
            return;
        }
    }
}

void TVxCustomComboEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Releases go where the presses went, so the popup sees both halves of a key.
    if (!PassToPopup(*event))
        TVxExCustomMaskEdit::keyReleaseEvent(event);
}

// Sends the event to the popup's focus proxy, or to the popup itself. True means a popup was
// there, not that it used the event.
bool TVxCustomComboEdit::PassToPopup(QEvent &event)
{
    if (!FPopupVisible || !FPopup)
        return false;
    QWidget *inner = FPopup->focusProxy() ? FPopup->focusProxy() : FPopup.data();
    QCoreApplication::sendEvent(inner, &event);
    return true;
}

void TVxCustomComboEdit::HandleGetDlgCode(TVxDlgCodes &codes)
{
    if (FPopupVisible) {
        // Asks for Tab while the popup is open; otherwise it would move the focus before the key
        // handling sees it.
        codes |= TVxDlgCode::WantTab;
        codes &= ~TVxDlgCodes(TVxDlgCode::Unchanged);
    }
}

bool TVxCustomComboEdit::event(QEvent *event)
{
    if (event->type() == TVxClipboardEvent::EventType()) {
        const TVxClipboardCommand command = static_cast<TVxClipboardEvent *>(event)->Command;
        // The widget's flag, so this also refuses changes while a popup has locked typing, whereas
        // clearing below looks at ReadOnly.
        const bool writable = !isReadOnly();
        // Cut, paste and undo change the text: an edit typing does not go into takes none.
        if (!writable && (command == caCut || command == caPaste || command == caUndo))
            return true;
        // Clears the rest of the group and then goes on; the paste itself is done by the base
        // class.
        if (command == caPaste && writable && Allows(caPaste))
            ClearGroup();
        // Clearing is refused only by ReadOnly: an edit without direct input is emptied too.
        if (command == caClear) {
            if (!ReadOnly() && Allows(caClear))
                clear();
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu && PassToPopup(*event))
        return true;
    // Noted before the base class handles the event, while the images are passed on after it, when
    // the new style or palette is in force.
    const bool lookChanged =
        event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
    const bool handled = TVxExCustomMaskEdit::event(event);
    // The default glyph comes in a plain and a themed form: a new style or new system colours
    // read it again.
    if (lookChanged && FImageKind == TVxImageKind::ikDefault)
        PassImagesToButton();
    return handled;
}

void TVxCustomComboEdit::mousePressEvent(QMouseEvent *event)
{
    // A press into the text closes an open popup without its value, and the base class then places
    // the caret as usual.
    if (event->button() == Qt::LeftButton && FPopup && FPopupVisible) {
        setFocus(Qt::MouseFocusReason);
        ClosePopup(this, false);
    }
    TVxExCustomMaskEdit::mousePressEvent(event);
}

void TVxCustomComboEdit::focusInEvent(QFocusEvent *event)
{
    FFocused = true;
    // Remembered before the base class runs, so a selection that was there already survives and
    // one made by the base class is taken back.
    const bool selected = hasSelectedText();
    TVxExCustomMaskEdit::focusInEvent(event);
    // The line edit selects everything itself when tabbed into, even where typing is not
    // allowed; the selection on entering is DoEnter's alone.
    if (!selected)
        deselect();
    // Focus coming back with the window or from a popup menu is no entry into the edit.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        DoEnter();
}

void TVxCustomComboEdit::DoEnter()
{
    // With the left button down the focus comes from a click, which places the caret itself.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        SelectAll();
}

void TVxCustomComboEdit::focusOutEvent(QFocusEvent *event)
{
    FFocused = false;
    // Closes the popup when the focus went neither to the edit nor into the popup; having no focus
    // widget at all counts as gone too.
    QWidget *now = QApplication::focusWidget();
    if (FPopupVisible && now != this && !(now && IsInPopup(*now)))
        ClosePopupLater(false);
    if (event->reason() != Qt::PopupFocusReason)
        Guarded([this] { DoExit(); });
    TVxExCustomMaskEdit::focusOutEvent(event);
}

void TVxCustomComboEdit::DoExit()
{
    // The record is written before the check, so the text reaches the connector even when
    // ValidateEdit then throws.
    FDataConnector->UpdateRecord();
    ++FInCMExit;
    // Counts down on leaving by any path; a throw would otherwise leave the edit believing it is
    // still exiting.
    TScopeExit leave([this] { --FInCMExit; });
    ValidateEdit();
}

void TVxCustomComboEdit::paintEvent(QPaintEvent *event)
{
    if (!isEnabled()) {
        QPainter painter(this);
        TEditPaintInfo info;
        info.Alignment = FPopupVisible ? Qt::AlignLeft : FAlignment;
        // The text as displayed, so an edit that masks its input stays masked when disabled.
        info.Text = displayText();
        info.BackColor = FDisabledColor;
        info.TextColor = FDisabledTextColor;
        // False comes back for an edit that still has the focus; it is then painted like an
        // enabled one below.
        if (PaintDisabledEdit(*this, painter, info, FFlat))
            return;
    }
    TVxExCustomMaskEdit::paintEvent(event);
    if (FFlat && hasFrame()) {
        QPainter painter(this);
        PaintFlatFrame(*this, painter);
    }
    // A focused edit shows its caret also where typing does not go in (the line edit draws
    // none there); only a popup that took the typing hides it.
    if (hasFocus() && isReadOnly() && !FPopupVisible) {
        QPainter painter(this);
        const QRect at = cursorRect();
        // Asks the caret style, so the caret drawn here has the same width as the line edit's own,
        // two pixels for a bold font.
        const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
        painter.fillRect(QRect(at.center().x(), at.top(), width, at.height()),
                         palette().text());
    }
}

void TVxCustomComboEdit::HandleEnabledChanged()
{
    TVxExCustomMaskEdit::HandleEnabledChanged();
    emit OnEnabledChanged();
}

// Adds the button's width and a gap of 2 to the far side: a button of 21 takes 23. Left and right
// are meant for left-to-right text; AdjustEditRect swaps them when needed.
void TVxCustomComboEdit::ReserveButtonSpace(int &, int &right)
{
    if (ShowButton())
        right += FBtnControl->width() + 2;
}

void TVxCustomComboEdit::AdjustEditRect()
{
    // During loading the sizes are not final; Loaded runs the layout once they are.
    if (FLoading)
        return;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int frame = FrameWidth();
    const TComboEditLayout layout =
        ComboEditLayout(size(), frame, ShowButton() ? FBtnControl->width() : 0, rightToLeft);
    if (!layout.Button.isEmpty()) {
        FBtnControl->setGeometry(layout.Button);
        FButton->setGeometry(FBtnControl->rect());
    }
    int left = 0;
    int right = 0;
    ReserveButtonSpace(left, right);
    if (rightToLeft)
        std::swap(left, right);
    // The margins keep the text clear of the button: 23 reserved pixels go to the right, or to the
    // left in a right-to-left edit.
    setTextMargins(left, 0, right, 0);
}

void TVxCustomComboEdit::RefreshLayout()
{
    AdjustEditRect();
    PlaceControls();
}

void TVxCustomComboEdit::HandleBoundsChanged()
{
    const int minimum = ComboEditMinHeight(fontMetrics().height(), FrameWidth());
    if (height() < minimum) {
        // Raises the height to the minimum and returns, because the resize brings a second call
        // that finds the height sufficient and does the layout. Going on here would do the work
        // twice.
        resize(width(), minimum); // comes back here
        return;
    }
    RefreshLayout();
    TVxExCustomMaskEdit::HandleBoundsChanged();
}

void TVxCustomComboEdit::HandleFontChanged()
{
    TVxExCustomMaskEdit::HandleFontChanged();
    // Runs after the base class has taken in the new font, so the layout is worked out with it.
    RefreshLayout();
}

} // namespace tolvane
