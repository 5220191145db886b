#include "ui/widgets/VxEdit.h"

#include "ui/base/UTimer.h"
#include "ui/widgets/UVxCustomEditDataConnector.h"
#include "ui/widgets/UVxFixedPopup.h"
#include "ui/widgets/VxToolEdit.h"
#include "ui/widgets/data/UVxLibException.h"
#include "ui/widgets/data/VxEditRules.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>

namespace tolvane {

namespace {

// What password protection refuses.
constexpr TVxClipboardCommands ProtectedCommands = ClipboardCommandBit(caCopy)
                                                   | ClipboardCommandBit(caCut);

// The edit's own style answers: no line caret when the edit paints its own, and the edit's
// password character.
class TEditStyle : public QProxyStyle
{
public:
    TEditStyle() : QProxyStyle(QApplication::style()->name()) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TextCursorWidth && HideCursor)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter && !PasswordChar.isNull())
            return PasswordChar.unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    bool HideCursor = false;
    QChar PasswordChar;
};

TEditStyle &StyleOf(QProxyStyle &style)
{
    return static_cast<TEditStyle &>(style);
}

} // namespace

// The caret.

TVxCaret::TVxCaret(QWidget *owner) : FCaretOwner(owner)
{
    if (!owner)
        throw EVxLibException(
            QStringLiteral("%1: cannot be created without a valid Owner").arg(u"TVxCaret"));
    FBlink = std::make_unique<TTimer>();
    FBlink->SetOnTimer([this] {
        FShown = !FShown;
        FCaretOwner->update();
    });
}

TVxCaret::~TVxCaret()
{
    DestroyCaret();
}

void TVxCaret::BeginUpdate()
{
    ++FUpdateCount;
}

void TVxCaret::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FModified)
        Changed();
}

void TVxCaret::Changed()
{
    if (FUpdateCount > 0) {
        FModified = true;
        return;
    }
    FModified = false;
    if (OnChanged)
        OnChanged();
}

void TVxCaret::SetBitmap(const QPixmap &value)
{
    FCaretBitmap = value;
    FCaretWidth = 0;
    FCaretHeight = 0;
    FGrayCaret = false;
    Changed();
}

void TVxCaret::SetWidth(int value)
{
    if (value == FCaretWidth)
        return;
    FCaretWidth = value;
    Changed();
}

void TVxCaret::SetHeight(int value)
{
    if (value == FCaretHeight)
        return;
    FCaretHeight = value;
    Changed();
}

void TVxCaret::SetGray(bool value)
{
    if (value == FGrayCaret)
        return;
    FGrayCaret = value;
    Changed();
}

void TVxCaret::Assign(const TVxCaret &source)
{
    BeginUpdate();
    SetBitmap(source.FCaretBitmap);
    SetWidth(source.FCaretWidth);
    SetHeight(source.FCaretHeight);
    SetGray(source.FGrayCaret);
    EndUpdate();
}

bool TVxCaret::IsDefault() const
{
    return CaretKindOf(FCaretWidth, FCaretHeight, FGrayCaret, FCaretBitmap.isNull())
           == TVxCaretKind::Default;
}

void TVxCaret::CreateCaret()
{
    if (!FCaretOwner->hasFocus() || IsDefault())
        return;
    FCaretCreated = true;
    ResetBlink();
}

void TVxCaret::DestroyCaret()
{
    // Called on focus loss too, when the owner has no focus any more.
    if (!FCaretCreated)
        return;
    FCaretCreated = false;
    FBlink->SetEnabled(false);
    FCaretOwner->update();
}

void TVxCaret::ResetBlink()
{
    if (!FCaretCreated)
        return;
    FShown = true;
    // The caret is shown for half the flash time and hidden for the other half.
    const int flashTime = QApplication::cursorFlashTime();
    if (flashTime > 0)
        FBlink->SetInterval(flashTime / 2);
    FBlink->SetEnabled(flashTime > 0);
    FCaretOwner->update();
}

QRect TVxCaret::CaretRect(const QRect &cursorRect) const
{
    const QPoint topLeft(cursorRect.center().x(), cursorRect.top());
    if (CaretKindOf(FCaretWidth, FCaretHeight, FGrayCaret, FCaretBitmap.isNull())
        == TVxCaretKind::Bitmap)
        return QRect(topLeft, FCaretBitmap.deviceIndependentSize().toSize());
    // A side of 0 takes the line caret's: one pixel wide, the line high.
    return QRect(topLeft, QSize(FCaretWidth > 0 ? FCaretWidth : 1,
                                FCaretHeight > 0 ? FCaretHeight : cursorRect.height()));
}

void TVxCaret::Paint(QPainter &painter, const QRect &cursorRect) const
{
    const TVxCaretKind kind =
        CaretKindOf(FCaretWidth, FCaretHeight, FGrayCaret, FCaretBitmap.isNull());
    if (!Shown() || kind == TVxCaretKind::Default)
        return;
    const QRect rect = CaretRect(cursorRect);
    painter.save();
    // The caret inverts what lies under it, so the text stays readable through it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (kind == TVxCaretKind::Bitmap)
        painter.drawPixmap(rect.topLeft(), FCaretBitmap);
    else
        painter.fillRect(rect, QBrush(Qt::white, kind == TVxCaretKind::Gray ? Qt::Dense4Pattern
                                                                             : Qt::SolidPattern));
    painter.restore();
}

// The pixel limit.

TVxMaxPixel::TVxMaxPixel(QWidget *owner) : FParent(owner) {}

void TVxMaxPixel::Changed()
{
    if (OnChanged)
        OnChanged();
}

void TVxMaxPixel::SetUseControlFont(bool value)
{
    if (value == FUseControlFont)
        return;
    FUseControlFont = value;
    Changed();
}

void TVxMaxPixel::SetLength(int value)
{
    if (value == FLength)
        return;
    FLength = value;
    Changed();
}

void TVxMaxPixel::SetFont(const QFont &value)
{
    FFont = value;
    Changed();
}

bool TVxMaxPixel::Test(QString &value, const QFont &parentFont) const
{
    if (FLength == 0)
        return true;
    return CutTextToPixels(value, QFontMetrics(FUseControlFont ? parentFont : FFont, FParent),
                           FLength);
}

// The edit.

TVxCustomEdit::TVxCustomEdit(QWidget *parent)
    : TVxExCustomEdit(parent),
      FMaxPixel(std::make_unique<TVxMaxPixel>(this)),
      FCaret(std::make_unique<TVxCaret>(this)),
      FStyle(std::make_unique<TEditStyle>())
{
    setStyle(FStyle.get());
    FCaret->OnChanged = [this] { CaretChanged(); };
    FMaxPixel->OnChanged = [this] { MaxPixelChanged(); };
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    UseFixedEditPopup(this);
    // A control is complete once made. Its text keeps the palette's own colour until the owner
    // gives one.
    FIsLoaded = true;
}

TVxCustomEdit::~TVxCustomEdit()
{
    setStyle(nullptr);
}

void TVxCustomEdit::SetAlignment(Qt::Alignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    setAlignment(value | Qt::AlignVCenter);
}

void TVxCustomEdit::SetDisabledColor(TColor value)
{
    if (value == FDisabledColor)
        return;
    FDisabledColor = value;
    if (!isEnabled())
        update();
}

void TVxCustomEdit::SetDisabledTextColor(TColor value)
{
    if (value == FDisabledTextColor)
        return;
    FDisabledTextColor = value;
    if (!isEnabled())
        update();
}

void TVxCustomEdit::SetFontColor(TColor value)
{
    FOldFontColor = value;
    ShowFontColor(FIsEmptyValue ? FEmptyFontColor : value);
}

namespace {

// The marks of a palette that holds a text colour of its own in the active and inactive groups.
QPalette::ResolveMask OwnTextColourMask()
{
    QPalette marked;
    marked.setResolveMask(0);
    marked.setColor(QPalette::Active, QPalette::Text, Qt::black);
    marked.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    return marked.resolveMask();
}

} // namespace

void TVxCustomEdit::ShowFontColor(TColor value)
{
    FFontColor = value;
    QPalette colours = palette();
    if (value == clWindowText) {
        // The palette's own text colour: the edit takes the one it inherits, and so goes on
        // following its parent's palette and the application's.
        colours.setResolveMask(colours.resolveMask() & ~OwnTextColourMask());
        FWrittenTextColor = QColor();
    } else {
        // A disabled edit draws its text in the palette's disabled colour, as any edit does.
        FWrittenTextColor = ToQColor(value, QApplication::palette());
        colours.setColor(QPalette::Active, QPalette::Text, FWrittenTextColor);
        colours.setColor(QPalette::Inactive, QPalette::Text, FWrittenTextColor);
    }
    // A text assignment that changes no colour leaves the palette alone.
    if (colours.resolveMask() == palette().resolveMask() && colours == palette())
        return;
    const QScopedValueRollback writing(FWritingPalette, true);
    setPalette(colours);
}

void TVxCustomEdit::HandleColorChanged()
{
    TVxExCustomEdit::HandleColorChanged();
    if (FWritingPalette)
        return;
    const QColor text = palette().color(QPalette::Active, QPalette::Text);
    if (palette().isBrushSet(QPalette::Active, QPalette::Text) && text != FWrittenTextColor)
        SetFontColor(FromQColor(text));
    else
        // A palette given without a text colour drops the one the edit draws in.
        ShowFontColor(FFontColor);
}

QChar TVxCustomEdit::PasswordChar() const
{
    return FShownPasswordChar;
}

void TVxCustomEdit::SetPasswordChar(QChar value)
{
    // The kept character first takes the one shown, which the themed password may have set: so
    // #0 shows a themed password's text again.
    FPasswordChar = FShownPasswordChar;
    if (value == FPasswordChar)
        return;
    FPasswordChar = value;
    ShowPasswordChar(value);
}

QChar TVxCustomEdit::ThemedPasswordChar() const
{
    return QChar(FStyle->baseStyle()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                this));
}

void TVxCustomEdit::SetThemedPassword(bool value)
{
    if (value == FThemedPassword)
        return;
    FThemedPassword = value;
    if (value) {
        FOwnFont = font();
        ApplyThemedFont();
    } else {
        setFont(FOwnFont);
    }
    // The box is made again: themed, it hides the text behind the system's character, unless
    // the edit keeps a character of its own.
    ShowPasswordChar(!FPasswordChar.isNull() ? FPasswordChar
                     : value                 ? ThemedPasswordChar()
                                             : QChar());
}

void TVxCustomEdit::ApplyThemedFont()
{
    // The system's font at the height of the edit's own, in the unit the own font is sized in.
    FThemedFont = QApplication::font();
    if (FOwnFont.pixelSize() > 0)
        FThemedFont.setPixelSize(FOwnFont.pixelSize());
    else
        FThemedFont.setPointSizeF(FOwnFont.pointSizeF());
    const QScopedValueRollback applying(FApplyingThemedFont, true);
    setFont(FThemedFont);
}

void TVxCustomEdit::HandleFontChanged()
{
    TVxExCustomEdit::HandleFontChanged();
    // A font assigned while themed becomes the own font and is shown themed.
    if (FThemedPassword && !FApplyingThemedFont) {
        FOwnFont = font();
        ApplyThemedFont();
    }
}

void TVxCustomEdit::ShowPasswordChar(QChar value)
{
    FShownPasswordChar = value;
    StyleOf(*FStyle).PasswordChar = value;
    setEchoMode(value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    RestyleLineEdit();
    update();
}

void TVxCustomEdit::SetUseFixedPopup(bool value)
{
    if (value == FUseFixedPopup)
        return;
    FUseFixedPopup = value;
    if (value)
        UseFixedEditPopup(this);
    else
        removeEventFilter(&THiddenPopupObject::Instance().RequestFilter());
}

void TVxCustomEdit::SetEmptyValue(const QString &value)
{
    // The placeholder shown goes first: it is no text of the edit's, and its colour is not the
    // text's.
    if (FIsEmptyValue) {
        clear();
        FIsEmptyValue = false;
        ShowFontColor(FOldFontColor);
    }
    FEmptyValue = value;
    if (!hasFocus())
        DoEmptyValueExit();
}

void TVxCustomEdit::SetFlat(bool value)
{
    FFlat = value;
    FParentFlat = false;
    update();
}

TVxFieldDataConnector &TVxCustomEdit::DataConnector()
{
    if (!FDataConnector)
        FDataConnector = CreateDataConnector();
    return *FDataConnector;
}

void TVxCustomEdit::SetDataConnector(const TVxFieldDataConnector &value)
{
    DataConnector().Assign(value);
}

std::unique_ptr<TVxFieldDataConnector> TVxCustomEdit::CreateDataConnector()
{
    return std::make_unique<TVxCustomEditDataConnector>(*this);
}

bool TVxCustomEdit::EmptyValueActive() const
{
    return !FEmptyValue.isEmpty() && FIsLoaded;
}

QString TVxCustomEdit::Text() const
{
    if (EmptyValueActive() && text() == FEmptyValue)
        return QString();
    return text();
}

void TVxCustomEdit::SetText(const QString &value)
{
    if (EmptyValueActive() && value.isEmpty() && !hasFocus()) {
        setText(FEmptyValue);
        FIsEmptyValue = true;
        ShowFontColor(FEmptyFontColor);
        return;
    }
    setText(value);
    if (FIsLoaded) {
        FIsEmptyValue = false;
        ShowFontColor(FOldFontColor);
    }
}

void TVxCustomEdit::DoEmptyValueEnter()
{
    if (!EmptyValueActive() || text() != FEmptyValue)
        return;
    clear();
    FIsEmptyValue = false;
    ShowFontColor(FOldFontColor);
}

void TVxCustomEdit::DoEmptyValueExit()
{
    if (!EmptyValueActive() || !Text().isEmpty())
        return;
    // The owner's colour is remembered as the owner gives it: the colour the text is drawn in
    // now may be one of the edit's own.
    setText(FEmptyValue);
    FIsEmptyValue = true;
    ShowFontColor(FEmptyFontColor);
}

void TVxCustomEdit::SetClipboardCommands(TVxClipboardCommands value)
{
    if (value == ClipboardCommands())
        return;
    TVxExCustomEdit::SetClipboardCommands(value);
    setReadOnly(value == 0 || value == ClipboardCommandBit(caCopy));
}

void TVxCustomEdit::UpdateGroup()
{
    if (FGroupIndex == -1)
        return;
    for (TVxCustomEdit *other : window()->findChildren<TVxCustomEdit *>())
        if (other != this && other->FGroupIndex == FGroupIndex)
            other->clear();
}

void TVxCustomEdit::CaretChanged()
{
    StyleOf(*FStyle).HideCursor = !FCaret->Bitmap().isNull() || FCaret->Width() != 0
                                  || FCaret->Height() != 0 || FCaret->Gray();
    RestyleLineEdit();
    FCaret->CreateCaret();
    update();
}

void TVxCustomEdit::RestyleLineEdit()
{
    // The line edit reads the caret's width and the password character from its style only
    // when the style changes.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(this, &styleChange);
}

void TVxCustomEdit::MaxPixelChanged()
{
    ApplyMaxPixel();
}

void TVxCustomEdit::ApplyMaxPixel()
{
    QString cut = text();
    FMaxPixel->Test(cut, font());
    if (cut == text())
        return;
    const int start = cursorPosition();
    setText(cut);
    setCursorPosition(std::min(start, int(cut.size())));
}

void TVxCustomEdit::Change()
{
    emit OnChange();
    if (!parentWidget())
        return;
    ApplyMaxPixel();
    DataConnector().Modify();
}

void TVxCustomEdit::AfterPaste()
{
    UpdateGroup();
}

void TVxCustomEdit::DoExit()
{
    try {
        DataConnector().UpdateRecord();
    } catch (...) {
        setFocus();
        throw;
    }
}

void TVxCustomEdit::HandleSetFocus(QWidget *previous)
{
    TVxExCustomEdit::HandleSetFocus(previous);
    DoEmptyValueEnter();
    FCaret->CreateCaret();
}

void TVxCustomEdit::HandleKillFocus(QWidget *next)
{
    FCaret->DestroyCaret();
    DoExit();
    TVxExCustomEdit::HandleKillFocus(next);
    DoEmptyValueExit();
}

void TVxCustomEdit::HandleEnabledChanged()
{
    TVxExCustomEdit::HandleEnabledChanged();
    update();
}

bool TVxCustomEdit::HandleEraseBackground(QPainter &painter, int)
{
    if (isEnabled())
        return false;
    painter.fillRect(EditClientRect(*this, FFlat), ToQColor(FDisabledColor, palette()));
    return true;
}

void TVxCustomEdit::HandleMouseEnter(QWidget *control)
{
    if (MouseOver())
        return;
    if (FHotTrack) {
        const int start = selectionStart();
        const int length = selectionLength();
        if (start >= 0)
            setSelection(start, length);
    }
    TVxExCustomEdit::HandleMouseEnter(control);
}

void TVxCustomEdit::HandleMouseLeave(QWidget *control)
{
    if (!MouseOver())
        return;
    if (FHotTrack) {
        const int start = selectionStart();
        const int length = selectionLength();
        if (start >= 0)
            setSelection(start, length);
    }
    TVxExCustomEdit::HandleMouseLeave(control);
}

bool TVxCustomEdit::HandleHintShow(TVxHintInfo &info)
{
    const QRect client = EditClientRect(*this, FFlat);
    if (FAutoHint && PasswordChar().isNull()
        && fontMetrics().horizontalAdvance(text()) >= client.width()) {
        info.HintStr = text();
        info.HintPos = mapToGlobal(client.topLeft() + QPoint(-2, height() - 2));
        return false;
    }
    return TVxExCustomEdit::HandleHintShow(info);
}

bool TVxCustomEdit::IsPaste(QEvent *event) const
{
    // A drag brings its text in with the drop, a middle click with the button's release.
    const QEvent::Type type = event->type();
    TVxClipboardCommand command;
    return ClipboardCommandOfEvent(*event, command) && command == caPaste
           && type != QEvent::DragEnter && type != QEvent::DragMove
           && type != QEvent::MouseButtonPress;
}

bool TVxCustomEdit::IsChangeOfReadOnlyText(QEvent *event) const
{
    // The line edit itself lets a cut or a paste through on a read-only box.
    if (!isReadOnly() || event->type() != TVxClipboardEvent::EventType())
        return false;
    const TVxClipboardCommand command = static_cast<TVxClipboardEvent *>(event)->Command;
    return command == caCut || command == caPaste || command == caClear || command == caUndo;
}

bool TVxCustomEdit::IsProtectedCopy(QEvent *event) const
{
    if (!FProtectPassword)
        return false;
    if (event->type() == TVxClipboardEvent::EventType()) {
        const TVxClipboardCommand command = static_cast<TVxClipboardEvent *>(event)->Command;
        return (ProtectedCommands & ClipboardCommandBit(command)) != 0;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut);
}

TVxClipboardCommands TVxCustomEdit::MenuClipboardCommands() const
{
    // The own menu's entries call the line edit directly, past the refusal in event().
    const TVxClipboardCommands commands = TVxExCustomEdit::MenuClipboardCommands();
    return FProtectPassword ? TVxClipboardCommands(commands & ~ProtectedCommands) : commands;
}

bool TVxCustomEdit::event(QEvent *event)
{
    if (IsProtectedCopy(event) || IsChangeOfReadOnlyText(event)) {
        event->accept();
        return true;
    }
    const bool paste = IsPaste(event) && !isReadOnly() && Allows(caPaste);
    const bool result = TVxExCustomEdit::event(event);
    if (paste)
        AfterPaste();
    return result;
}

void TVxCustomEdit::keyPressEvent(QKeyEvent *event)
{
    // Every key that goes down clears the group, also one the edit swallows.
    UpdateGroup();
    if (event->key() == Qt::Key_Escape && DataConnector().Active()
        && DataConnector().Field().CanModify()) {
        DataConnector().Reset();
        selectAll();
        event->accept();
        return;
    }
    TVxExCustomEdit::keyPressEvent(event);
    FCaret->ResetBlink();
}

void TVxCustomEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Dead keys, compose sequences and input methods type their text as a commit, and the keys
    // that made it never reach keyPressEvent: a commit is typing all the same.
    if (!event->commitString().isEmpty())
        UpdateGroup();
    TVxExCustomEdit::inputMethodEvent(event);
}

void TVxCustomEdit::mousePressEvent(QMouseEvent *event)
{
    TVxExCustomEdit::mousePressEvent(event);
    FCaret->ResetBlink();
}

void TVxCustomEdit::paintEvent(QPaintEvent *event)
{
    if (!isEnabled()
        && (ColorToRGB(FDisabledTextColor, palette()) != ColorToRGB(clGrayText, palette())
            || ColorToRGB(FDisabledColor, palette()) != ColorToRGB(clWindow, palette()))) {
        QPainter painter(this);
        TEditPaintInfo info;
        info.Alignment = FAlignment;
        info.Text = FShownPasswordChar.isNull() ? text()
                                                : QString(text().size(), FShownPasswordChar);
        info.BackColor = FDisabledColor;
        info.TextColor = FDisabledTextColor;
        if (PaintDisabledEdit(*this, painter, info, FFlat))
            return;
    }
    TVxExCustomEdit::paintEvent(event);
    if (FFlat && hasFrame()) {
        QPainter painter(this);
        PaintFlatFrame(*this, painter);
    }
    if (hasFocus()) {
        QPainter painter(this);
        FCaret->Paint(painter, cursorRect());
    }
}

} // namespace tolvane
