#pragma once
// The drop-down editors: a button edit whose button opens a popup, and the combo box whose
// popup is its item list, with keyboard and wheel selection, type-ahead and completion.
#include "platform/UStringList.h"
#include "ui/grid/GrButtonEdit.h"
#include "ui/grid/GrColumnDisplays.h"

#include <QElapsedTimer>

namespace tolvane {

class TGrPopupControl;
class TGrPopupList;

enum TDropDownStyle { dsDropDown, dsDropDownList };

class TGrPopupEdit : public TGrCustomButtonEdit
{
public:
    explicit TGrPopupEdit(QWidget *parent = nullptr);

    TDrawingOptions DrawingOptions() const { return FDrawingOptions; }
    void SetDrawingOptions(TDrawingOptions value) { FDrawingOptions = value; }
    bool HideFocus() const { return FHideFocus; }
    void SetHideFocus(bool value) { FHideFocus = value; }
    TDropDownStyle Style() const { return FStyle; }
    virtual void SetStyle(TDropDownStyle value);
    bool DroppedDown() const { return FDroppedDown; }
    bool KeepsEscape() const override { return FDroppedDown; }
    void SetDroppedDown(bool value);
    // clHighlight for a focused list-style edit outside the grid, else the edit's colour.
    TColor EditingColor() const;

    std::function<void(TGrPopupEdit &)> OnCloseUp;
    std::function<void(TGrPopupEdit &, QPainter &)> OnPaint;
    std::function<void(TGrPopupEdit &)> OnSelect;

    void EditInfoMouseDown(QMouseEvent *event) override;

    // The popup window, made on first use; the edit owns it.
    TGrPopupControl &Popup();

protected:
    bool HasPopup() const { return FPopup != nullptr; }
    virtual TGrPopupControl *CreatePopup();
    // Sets the popup up before it opens at the point (screen coordinates).
    virtual void PreparePopup(const QPoint &screenPoint) { (void)screenPoint; }
    virtual void PopupValueChosen(const QString &text);
    bool ShouldEraseBackground() const override { return FStyle != dsDropDownList; }
    void PaintListStyle(QPainter &painter) override;
    void ButtonDown() override;

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    Qt::CursorShape TextCursor() const override
    {
        return FStyle == dsDropDownList ? Qt::ArrowCursor : Qt::IBeamCursor;
    }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDrawingOptions FDrawingOptions = doNormal;
    bool FHideFocus = false;
    TDropDownStyle FStyle = dsDropDown;
    bool FDroppedDown = false;
    TGrPopupControl *FPopup = nullptr;
};

class TGrComboBox : public TGrPopupEdit
{
public:
    explicit TGrComboBox(QWidget *parent = nullptr);
    ~TGrComboBox() override;

    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    int AutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(int value) { FAutoCompleteDelay = value; }
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value) { FAutoDropDown = value; }
    TItemsDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TItemsDisplayMode value) { FDisplayMode = value; }
    TColor DropDownColor() const { return FDropDownColor; }
    void SetDropDownColor(TColor value) { FDropDownColor = value; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = value; }
    TColor HighlightTextColor() const { return FHighlightTextColor; }
    void SetHighlightTextColor(TColor value) { FHighlightTextColor = value; }
    const TImageList *Images() const { return FImages; }
    void SetImages(const TImageList *value) { FImages = value; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value) { FItemHeight = value; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    TStringList &Items() { return FItems; }
    const TStringList &Items() const { return FItems; }
    // The control's click: type-ahead that moves to another item counts as one.
    std::function<void(TGrComboBox &)> OnClick;
    void SetItems(const TStringList &value) { FItems.Assign(value); }
    int ListWidth() const { return FListWidth; }
    void SetListWidth(int value) { FListWidth = value; }
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor value) { FSelectionColor = value; }

    void SetStyle(TDropDownStyle value) override;
    // Each edit in the grid starts a fresh type-ahead: letters typed in the cell before do not
    // lead those typed in this one.
    void EditStarting() override;
    // The text follows ItemIndex: setting the text from outside does nothing.
    void SetEditText(const QString &text) override;
    void DrawPreview(QPainter &painter, const QRect &rect) override;
    // The first item that begins with the search text, ignoring case; false when none.
    bool FindAndSelect(const QString &search);
    // The size the item list gets when it opens: ListWidth or the edit's width, whichever is
    // wider, and the smaller of DropDownCount and the item count in lines, plus 4.
    QSize PopupSize() const;

    // Draws an item of the open list with the list's painter (DrawingOptions other than
    // doNormal); the state holds isSelected and isFocused.
    std::function<void(TGrComboBox &, QPainter &painter, int index, const QRect &rect,
                       TGrItemState state)>
        OnDrawItem;

    TGrPopupList &List();

protected:
    TGrPopupControl *CreatePopup() override;
    void PreparePopup(const QPoint &screenPoint) override;
    void PopupValueChosen(const QString &text) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void UpdateText();
    void TextChanged();
    // Moves ItemIndex by one within the items.
    void StepItem(int step);
    // Type-ahead and completion of a typed character; true when the key is used up.
    bool HandleAutoCompleteKey(QKeyEvent *event);
    // Every typed character: in list style the letters typed within AutoCompleteDelay of each
    // other search together, and the key's time is kept; in free-text style the text leads.
    void StartTypeAheadKey();
    bool AutoCompleteBackspace();
    void FireChange();

    bool FAutoComplete = false;
    int FAutoCompleteDelay = 750;
    bool FAutoDropDown = false;
    TItemsDisplayMode FDisplayMode = dmDefault;
    TColor FDropDownColor = clWindow;
    int FDropDownCount = 8;
    TColor FHighlightTextColor = clHighlightText;
    const TImageList *FImages = nullptr;
    int FItemHeight = 16;
    int FItemIndex = -1;
    TStringList FItems;
    // What the open list shows of the items.
    int FListWidth = 0;
    TColor FSelectionColor = clHighlight;
    QString FTypeAhead;
    QElapsedTimer FLastKey;
    bool FUpdatingText = false;
    // The wheel's turn not yet a whole notch.
    int FWheelDelta = 0;
};

} // namespace tolvane
