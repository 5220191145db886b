/*
 * Implements a line edit with a drop-down popup, and on it a combo box whose text follows an index
 * into its item list. Mouse, keyboard, focus and hide events lead to SetDroppedDown, which keeps
 * the open state, fills and shows the popup through PreparePopup, or closes it. In the combo,
 * arrow keys, wheel, type-ahead and a choice in the popup meet in SetItemIndex, which updates the
 * text and the highlighted row. FUpdatingText marks text the combo sets itself, so that
 * TextChanged does not take it for typing and drop the index.
 */
#include "ui/grid/GrComboBox.h"

#include "platform/UGuard.h"
#include "ui/grid/GrPopupControl.h"
#include "ui/grid/GrSharedCommon.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cstdlib>

namespace tolvane {

// ---- popup edit ----

TGrPopupEdit::TGrPopupEdit(QWidget *parent) : TGrCustomButtonEdit(parent)
{
    SetButton(new TDropDownButton(*this));
}

void TGrPopupEdit::SetStyle(TDropDownStyle value)
{
    FStyle = value;
    // Read-only stops the user's typing, while setText from code still works, which is how a
    // choice-only edit gets its text.
    setReadOnly(value == dsDropDownList);
    setCursor(TextCursor());
    UpdateMargins();
    update();
}

// The highlight colour applies only to a focused choice-only edit outside a grid. PaintListStyle
// picks the text colour by the same grid test, so the two must change together.
TColor TGrPopupEdit::EditingColor() const
{
    if (!InGrid() && FStyle == dsDropDownList && hasFocus())
        return clHighlight;
    return Color();
}

void TGrPopupEdit::SetDroppedDown(bool value)
{
    // Focus loss and hiding ask for a close whether or not the list is open. This early return
    // keeps such calls from creating a popup that was never used and from firing OnCloseUp again.
    if (FDroppedDown == value)
        return;
    // Stored before the popup is touched: if hiding it reports back through the close callback,
    // the nested call finds the state already false and returns.
    FDroppedDown = value;
    TGrPopupControl &popup = Popup();
    if (value) {
        // One pixel left of the edit and just below its last row, in screen coordinates.
        const QPoint point = mapToGlobal(QPoint(-1, height()));
        popup.setFont(font());
        popup.resize(width(), popup.height());
        popup.setCursor(cursor());
        // Runs after the default resize so that an override can replace the size, as the combo
        // does with PopupSize.
        PreparePopup(point);
        popup.Popup(point.x(), point.y());
        if (FStyle == dsDropDownList)
            update();
        return;
    }
    Button().SetPressed(false);
    if (!popup.Closed())
        popup.Hide();
    if (OnCloseUp)
        OnCloseUp(*this);
}

TGrPopupControl *TGrPopupEdit::CreatePopup()
{
    return new TGrPopupControl(this);
}

// Creates the popup on first use and keeps it for later openings. Callers that only want to update
// an existing popup check HasPopup first, as SetItemIndex does.
TGrPopupControl &TGrPopupEdit::Popup()
{
    if (!FPopup) {
        FPopup = CreatePopup();
        // A popup that closes by itself must also reset FDroppedDown here, or the next button
        // press would try to close it instead of opening it.
        FPopup->SetOnClose([this] {
            Button().SetPressed(false);
            SetDroppedDown(false);
        });
        FPopup->SetOnValue([this](const QString &value) { PopupValueChosen(value); });
    }
    return *FPopup;
}

void TGrPopupEdit::PopupValueChosen(const QString &text)
{
    SetEditText(text);
    SetDroppedDown(false);
    Button().SetHot(false);
    Button().SetPressed(false);
}

void TGrPopupEdit::ButtonDown()
{
    TGrCustomButtonEdit::ButtonDown();
    // Toggles, so a second press on the button closes the list.
    SetDroppedDown(!FDroppedDown);
}

void TGrPopupEdit::EditInfoMouseDown(QMouseEvent *event)
{
    mousePressEvent(event);
}

void TGrPopupEdit::mousePressEvent(QMouseEvent *event)
{
    Guarded([&] {
        // A choice-only edit has no caret to place, so a left press anywhere in it works as a
        // press on the button.
        if (FStyle == dsDropDownList && event->button() == Qt::LeftButton) {
            setFocus();
            Button().SetPressed(true);
            ButtonDown();
            return;
        }
        TGrCustomButtonEdit::mousePressEvent(event);
    });
}


void TGrPopupEdit::keyPressEvent(QKeyEvent *event)
{
    Guarded([&] {
        const bool alt = event->modifiers().testFlag(Qt::AltModifier);
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (alt) {
                SetDroppedDown(!FDroppedDown);
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // These keys are used up only while the list is open; otherwise they go on to the base
            // class.
            if (FDroppedDown) {
                SetDroppedDown(false);
                return;
            }
            break;
        default:
            break;
        }
        TGrCustomButtonEdit::keyPressEvent(event);
    });
}

void TGrPopupEdit::focusInEvent(QFocusEvent *event)
{
    TGrCustomButtonEdit::focusInEvent(event);
    if (FStyle == dsDropDownList)
        update();
}

void TGrPopupEdit::focusOutEvent(QFocusEvent *event)
{
    Guarded([&] {
        TGrCustomButtonEdit::focusOutEvent(event);
        SetDroppedDown(false);
        update();
        Button().update();
    });
}

void TGrPopupEdit::hideEvent(QHideEvent *event)
{
    Guarded([&] {
        TGrCustomButtonEdit::hideEvent(event);
        // Besides closing the list this resets the open state, so the edit does not come back
        // believing its list is still shown.
        SetDroppedDown(false);
    });
}

void TGrPopupEdit::PaintListStyle(QPainter &painter)
{
    QRect face = rect();
    if (ShowButton())
        face.setRight(face.right() - Button().width());
    painter.setFont(font());
    QColor textColor = palette().color(QPalette::Text);
    const bool focused = hasFocus();
    // With doCustomOnly neither background nor text is painted here, leaving the face to OnPaint;
    // doBackgroundOnly skips just the text.
    if (FDrawingOptions != doCustomOnly)
        painter.fillRect(face, SysQColor(focused ? EditingColor() : Color()));
    if (focused) {
        if (!InGrid())
            textColor = SysQColor(clHighlightText);
        if (!FHideFocus && !InGrid())
            TGraphicsProvider::DrawFocus(painter, TRect::FromQRect(face), false);
    }
    // The edit's own margins, not its text margins: those already make room for the strip
    // and the button, which the face and the strip's width account for here.
    TGrEditMargins &margins = EditMargins();
    QRect textRect = face.adjusted(margins.Left() + (EditInfo().isVisible() ? EditInfo().width() : 0),
                                   0, -margins.Right(), 0);
    // With a border width of 1, a framed edit moves the text rectangle in by 3 pixels on each
    // side.
    if (hasFrame())
        textRect.adjust(BorderWidth() + 2, BorderWidth() + 2, -BorderWidth() - 2,
                        -BorderWidth() - 2);
    // Tested after the focus colour so that grey wins for a disabled edit.
    if (!isEnabled())
        textColor = SysQColor(clGrayText);
    if (FDrawingOptions != doBackgroundOnly && FDrawingOptions != doCustomOnly) {
        painter.setPen(textColor);
        const Qt::LayoutDirection direction = painter.layoutDirection();
        painter.setLayoutDirection(layoutDirection());
        painter.drawText(textRect, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop
                                       | Qt::TextSingleLine,
                         text());
        // The painter goes on to the OnPaint handler, which should find the direction it had
        // before.
        painter.setLayoutDirection(direction);
    }
    if (OnPaint)
        OnPaint(*this, painter);
}

// ---- combo box ----

TGrComboBox::TGrComboBox(QWidget *parent) : TGrPopupEdit(parent)
{
    OnTextChanged = [this] { TextChanged(); };
    // A preview drawn by a handler may show the items.
    FItems.OnChange = [this] { RefreshPreview(); };
    // The clock has to run before the first key, because StartTypeAheadKey reads its elapsed time.
    FLastKey.start();
}

TGrComboBox::~TGrComboBox() = default;

namespace {

// The part of an item that the display mode shows in the edit.
QString ItemText(const TStringList &items, int index, TItemsDisplayMode mode)
{
    switch (mode) {
    case dmNameList:
        return items.Names(index);
    case dmValueList:
    case dmIndentList:
        return items.ValueFromIndex(index);
    default:
        return items[index];
    }
}

// Removes the last character of the text, both units of a surrogate pair.
void ChopCharacter(QString &text)
{
    const qsizetype size = text.size();
    const bool pair = size >= 2 && text.at(size - 1).isLowSurrogate()
                      && text.at(size - 2).isHighSurrogate();
    // An empty text stays empty here, so Backspace with no search typed does nothing to it.
    text.chop(pair ? 2 : 1);
}

// The keys whose control character restarts the type-ahead clock but searches nothing.
bool IsControlCharacterKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

TGrPopupControl *TGrComboBox::CreatePopup()
{
    return new TGrPopupList(this);
}

// The cast relies on CreatePopup above making a TGrPopupList; an override that returns another
// type would break it.
TGrPopupList &TGrComboBox::List()
{
    return static_cast<TGrPopupList &>(Popup());
}

// The popup outlives one opening, so the settings are handed over anew each time. That includes
// clearing the draw handler when OnDrawItem is no longer set.
void TGrComboBox::PreparePopup(const QPoint &)
{
    TGrPopupList &list = List();
    list.SetListColor(FDropDownColor);
    list.SetDropDownCount(FDropDownCount);
    list.SetHighlightTextColor(FHighlightTextColor);
    list.SetDisplayMode(FDisplayMode);
    list.SetDrawingOptions(DrawingOptions());
    list.SetItems(&FItems);
    list.SetImages(FImages);
    list.SetShowImages(FImages != nullptr);
    list.SetItemHeight(std::max(FItemHeight, 1));
    list.SetSelectionColor(FSelectionColor);
    if (OnDrawItem)
        list.SetOnDrawItem([this](QPainter &painter, int index, const TRect &rect,
                                  TGrItemState state) {
            OnDrawItem(*this, painter, index, rect.ToQRect(), state);
        });
    else
        list.SetOnDrawItem(nullptr);
    list.resize(PopupSize());
    list.UpdateRange();
    // Comes after the items are in place, so that the list opens on the current choice.
    list.SelectIndex(FItemIndex);
}

// Takes an index outside the list as well, such as -1 for no choice; UpdateText then leaves the
// shown text as it is.
void TGrComboBox::SetItemIndex(int value)
{
    FItemIndex = value;
    UpdateText();
    if (HasPopup())
        List().SelectIndex(value);
    if (ShowPreview())
        RefreshPreview();
}

void TGrComboBox::UpdateText()
{
    if (FItemIndex < 0 || FItemIndex >= FItems.Count())
        return;
    FUpdatingText = true;
    setText(ItemText(FItems, FItemIndex, FDisplayMode));
    FUpdatingText = false;
}

void TGrComboBox::TextChanged()
{
    // In the other display modes the edit may show just a part of an item, so looking the text up
    // among whole items would wrongly clear the index.
    if (FUpdatingText || FDisplayMode != dmDefault)
        return;
    // Text that matches no item clears the choice, but text that does match one does not select
    // it.
    if (FItems.IndexOf(text()) < 0)
        FItemIndex = -1;
}

void TGrComboBox::SetStyle(TDropDownStyle value)
{
    TGrPopupEdit::SetStyle(value);
    // Text typed under the former style may differ from the chosen item; setting the index again
    // restores the item's text if the index is valid.
    if (value == dsDropDownList)
        SetItemIndex(FItemIndex);
}

void TGrComboBox::EditStarting()
{
    TGrPopupEdit::EditStarting();
    FTypeAhead.clear();
}

void TGrComboBox::SetEditText(const QString &) {}

void TGrComboBox::PopupValueChosen(const QString &)
{
    // The index is read from the list rather than found by text, so two items with equal text stay
    // distinct.
    SetItemIndex(List().SelectedIndex());
    // The handler already sees the new index and text, while the list still counts as open.
    if (OnSelect)
        OnSelect(*this);
    SetDroppedDown(false);
    Button().SetHot(false);
    Button().SetPressed(false);
}

void TGrComboBox::DrawPreview(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, SysQColor(EditingColor()));
    if (FImages && FItemIndex >= 0 && FItemIndex < FImages->size()) {
        const QPixmap &image = FImages->at(FItemIndex);
        // Centred on the height of the edit: a 16-pixel image in a 24-pixel edit starts at 4.
        painter.drawPixmap(rect.left() + 1, (height() - image.height()) / 2, image);
    }
    TGrPopupEdit::DrawPreview(painter, rect);
}

QSize TGrComboBox::PopupSize() const
{
    // With a drop-down count of 8, three items and an item height of 16, the list is 3 * 16 + 4 =
    // 52 pixels high. It is never narrower than the edit.
    const int lines = std::min(FDropDownCount, FItems.Count());
    return QSize(std::max(FListWidth > 0 ? FListWidth : width(), width()),
                 lines * std::max(FItemHeight, 1) + 4);
}

void TGrComboBox::StepItem(int step)
{
    // With the list open the step starts from the row it highlights, which the mouse moves.
    const int index = (DroppedDown() ? List().HotIndex() : FItemIndex) + step;
    // Steps stop at the ends without wrapping. From no choice (-1) a step down selects item 0, and
    // a step up gives -2 and is ignored.
    if (index >= 0 && index < FItems.Count())
        SetItemIndex(index);
}

void TGrComboBox::FireChange()
{
    // Sent even when the text is unchanged, as after Backspace in a choice-only combo, where only
    // the search gets shorter.
    emit textChanged(text());
}

// Selects the first item that starts with the search, ignoring case. False means the key was not
// used up, so keyPressEvent passes it to the base class; without a match the choice and text stay
// unchanged.
bool TGrComboBox::FindAndSelect(const QString &search)
{
    if (search.isEmpty()) {
        FItemIndex = -1;
        FireChange();
        return false;
    }
    int found = -1;
    QString compared;
    for (int i = 0; i < FItems.Count() && found < 0; ++i) {
        compared = FDisplayMode == dmValueList ? FItems.ValueFromIndex(i) : FItems[i];
        if (compared.startsWith(search, Qt::CaseInsensitive))
            found = i;
    }
    if (found < 0)
        return false;
    const int old = FItemIndex;
    SetItemIndex(found);
    if (FDisplayMode == dmDefault || FDisplayMode == dmValueList) {
        const QString typed = compared.left(search.size());
        if (Style() == dsDropDownList) {
            FTypeAhead = typed;
        } else {
            FUpdatingText = true;
            setText(compared);
            FUpdatingText = false;
            // Selects the completed part so that the next key replaces it: "ap" finding "Apple"
            // sets the whole word and selects 3 characters from position 2.
            setSelection(int(typed.size()), int(compared.size() - typed.size()));
        }
    }
    // Finding the item already chosen reports nothing. For a new one, OnSelect takes the place of
    // the change signal.
    if (found != old) {
        if (OnClick)
            OnClick(*this);
        if (OnSelect)
            OnSelect(*this);
        else
            FireChange();
    }
    return true;
}

void TGrComboBox::StartTypeAheadKey()
{
    if (Style() == dsDropDownList) {
        // In a choice-only combo, letters typed in quick succession build one search, and a pause
        // of at least the delay starts a new one. An editable combo searches from its text
        // instead.
        if (FLastKey.elapsed() >= FAutoCompleteDelay)
            FTypeAhead.clear();
        FLastKey.restart();
    } else {
        FTypeAhead = text();
    }
}

bool TGrComboBox::AutoCompleteBackspace()
{
    // The text of a choice-only combo is always an item: Backspace shortens the search instead.
    if (Style() == dsDropDownList) {
        ChopCharacter(FTypeAhead);
        FireChange();
        return true;
    }
    // The selection is usually the completed tail, so the first Backspace removes that and leaves
    // what was typed.
    if (hasSelectedText()) {
        del();
        return true;
    }
    if (text().isEmpty())
        return false;
    backspace();
    FTypeAhead = text();
    FireChange();
    return true;
}

bool TGrComboBox::HandleAutoCompleteKey(QKeyEvent *event)
{
    const bool typed = TypesCharacters(*event);
    if (!typed && !IsControlCharacterKey(event->key()))
        return false;
    StartTypeAheadKey();
    if (event->key() == Qt::Key_Backspace)
        return AutoCompleteBackspace();
    if (!typed)
        return false;
    // Drops the completed tail before adding the key: with "Apple" shown and "ple" selected,
    // typing "r" searches for "Apr" and can move on to "Apricot".
    const QString start = Style() == dsDropDown && hasSelectedText()
                              ? FTypeAhead.left(selectionStart())
                              : FTypeAhead;
    return FindAndSelect(start + event->text());
}

void TGrComboBox::keyPressEvent(QKeyEvent *event)
{
    Guarded([&] {
        // Typing disabled drops a character before it can search or open the list.
        if (RefusesKey(*event)) {
            event->accept();
            return;
        }
        const bool alt = event->modifiers().testFlag(Qt::AltModifier);
        const int key = event->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !alt) {
            // With the list open the highlight moves and becomes the choice.
            if (DroppedDown() || !InGrid())
                StepItem(key == Qt::Key_Up ? -1 : 1);
            event->accept();
            return;
        }
        if (key == Qt::Key_Tab && FAutoDropDown && DroppedDown()) {
            // Tab is not used up here: it still reaches the base class after the list closes.
            SetDroppedDown(false);
        } else if (FAutoDropDown && TypesCharacters(*event)) {
            // Opens before the search runs, so the match found below is also highlighted in the
            // open list.
            SetDroppedDown(true);
        }
        if (FAutoComplete && HandleAutoCompleteKey(event)) {
            event->accept();
            return;
        }
        TGrPopupEdit::keyPressEvent(event);
    });
}

void TGrComboBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Accepted but unused in a grid, so turning the wheel over the editor does not change the
    // cell's value.
    if (InGrid())
        return;
    // One step a notch: a touchpad's small deltas add up to one, a sideways wheel moves nothing.
    FWheelDelta += event->angleDelta().y();
    // At 120 units a notch, three deltas of 50 make 150: one step, with 30 carried over. Division
    // and remainder keep the sign, so turning back works the same way.
    const int notches = FWheelDelta / QWheelEvent::DefaultDeltasPerStep;
    FWheelDelta %= QWheelEvent::DefaultDeltasPerStep;
    for (int i = 0; i < std::abs(notches); ++i) {
        if (DroppedDown())
            List().VertBar().MoveBy(notches > 0 ? -1 : 1);
        else
            StepItem(notches > 0 ? -1 : 1);
    }
}

} // namespace tolvane
