#pragma once
// The drop-down windows of the editors: TGrPopupControl opens under its edit, keeps the mouse
// while it is open and closes on a click outside, and TGrPopupList is the item list of a combo
// box with hot tracking, its own scroll bar and the item display modes.
#include "platform/UStringList.h"
#include "ui/grid/GrScrollControl.h"

#include <QList>
#include <QPixmap>

#include <functional>

namespace tolvane {

class TGrPopupControl : public TGrControl
{
    Q_OBJECT

public:
    using TCloseHandler = std::function<void()>;
    using TValueHandler = std::function<void(const QString &value)>;

    // The owner is the edit the popup drops down from; it stays the popup's owner (the
    // popup is a window of its own and lies over it).
    explicit TGrPopupControl(QWidget *owner);
    ~TGrPopupControl() override;

    bool Closed() const { return FClosed; }
    bool Armed() const { return FArmed; }
    void SetOnClose(TCloseHandler value) { FOnClose = std::move(value); }
    void SetOnValue(TValueHandler value) { FOnValue = std::move(value); }

    // Opens the popup at a point in screen coordinates (normally the edit's bottom-left
    // corner), kept inside the work area of the nearest screen and above the edit when there
    // is no room below it.
    virtual void Popup(int x, int y);
    // Closes the popup and tells the edit.
    virtual void Hide();
    // What a click inside the open popup chooses; nothing here.
    virtual void Choose(int x, int y);
    virtual void UpdateRange();

protected:
    void ChooseValue(const QString &value);
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ApplicationStateChanged(Qt::ApplicationState state);

    QWidget *FOwner;
    bool FClosed = true;
    bool FArmed = false;
    TCloseHandler FOnClose;
    TValueHandler FOnValue;
};

class TGrPopupList : public TGrPopupControl
{
    Q_OBJECT

public:
    using TDrawItemHandler =
        std::function<void(QPainter &painter, int index, const TRect &rect, TGrItemState state)>;

    explicit TGrPopupList(QWidget *owner);

    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = value; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    // The combo box's own lists; the popup never owns them.
    // The items of the edit that opens the list, shared while it is open.
    void SetItems(const TStringList *items) { FItems = items; }
    void SetImages(const QList<QPixmap> *images) { FImages = images; }
    void SetShowImages(bool value) { FShowImages = value; }
    void SetDisplayMode(TItemsDisplayMode value) { FDisplayMode = value; }
    void SetDrawingOptions(TDrawingOptions value) { FDrawingOptions = value; }
    void SetSelectionColor(TColor value) { FSelectionColor = value; }
    void SetHighlightTextColor(TColor value) { FHighlightTextColor = value; }
    void SetListColor(TColor value) { FListColor = value; }
    void SetOnDrawItem(TDrawItemHandler value) { FOnDrawItem = std::move(value); }

    int HotIndex() const { return FHotIndex; }
    int SelectedIndex() const { return FSelectedIndex; }
    int VisibleCount() const;
    virtual int ItemCount() const;
    virtual int MaxScroll() const;
    // Makes the row the hot one, repainting the old and the new row.
    void SetHot(int index);
    // Selects the row and scrolls it into view: it becomes the last visible row when it lies
    // below, the first when it lies above.
    void SelectIndex(int index);

    void Popup(int x, int y) override;
    void Choose(int x, int y) override;
    void UpdateRange() override;
    int VertScrollOffset(int oldPos, int newPos) override;

protected:
    virtual void DrawListItem(QPainter &painter, int index, const TRect &rect);
    void Paint(QPainter &painter) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TRect RowRect(int row) const;

    TItemsDisplayMode FDisplayMode = dmDefault;
    TColor FListColor = clWindow;
    int FDropDownCount = 8;
    TColor FHighlightTextColor = clHighlightText;
    int FHotIndex = -1;
    const QList<QPixmap> *FImages = nullptr;
    int FSelectedIndex = -1;
    int FItemHeight = 16;
    const TStringList *FItems = nullptr;
    TColor FSelectionColor = clHighlight;
    bool FShowImages = false;
    TDrawItemHandler FOnDrawItem;
    TDrawingOptions FDrawingOptions = doNormal;
};

} // namespace tolvane
