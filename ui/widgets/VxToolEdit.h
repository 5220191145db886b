#pragma once
// The parts shared by the edit boxes of the widget set: the painting of a disabled edit's text,
// which the edit with an embedded button and the plain edit box both use, and the edit with an
// embedded button itself. The button's action drops a window down below the edit (the file and
// folder edits open a dialog instead); the edit also brings the read-only and direct-input rules,
// the disabled colours, the button's glyph kinds, edit groups, an action link, a data connector
// and completion of the typed text.
#include "ui/base/data/UColors.h"
#include "ui/widgets/UVxExCustomMaskEdit.h"
#include "ui/widgets/VxSpeedButton.h"
#include "ui/widgets/data/UVxDataConnector.h"
#include "ui/widgets/data/UVxLibException.h"
#include "ui/widgets/data/VxToolEditRules.h"
#include "platform/UVariant.h"

#include <QPointer>
#include <QStyle>
#include <QString>
#include <QStringList>
#include <Qt>

#include <memory>

class QCompleter;
class QLineEdit;
class QPainter;
class QProxyStyle;

namespace tolvane {

// What the shared painter needs of an edit besides the line edit itself.
struct TEditPaintInfo
{
    // Left, right or centre; mirrored for a right-to-left edit.
    Qt::Alignment Alignment = Qt::AlignLeft;
    // The text as shown: the edit's text, or as many password characters as it has characters.
    QString Text;
    // The client area (EditClientRect) is filled with BackColor and the text written in
    // TextColor.
    TColor BackColor = clWindow;
    TColor TextColor = clGrayText;
    // A single border without a 3-D look is framed in clWindowFrame.
    bool FrameSingleBorder = false;
};

// Paints an edit's text in the shared way: the background filled, the text written transparently
// on the line a line edit gives its text, aligned within its text rectangle and clipped to it. Declines (false,
// nothing painted) for a focused edit that is not painting a copy of itself, whose own painting
// then runs.
bool PaintEdit(QLineEdit &edit, QPainter &painter, const TEditPaintInfo &info);
// Paints a disabled edit in its own colours with PaintEdit: a flat edit framed by a single line,
// any other edit keeping the style's frame. False, with nothing painted, where PaintEdit
// declines.
bool PaintDisabledEdit(QLineEdit &edit, QPainter &painter, TEditPaintInfo info, bool flat);
// Replaces the style's frame of a flat edit by a one-pixel line in clWindowFrame.
void PaintFlatFrame(QLineEdit &edit, QPainter &painter);
// The width of the style's frame around the edit; 0 for an edit without frame.
int EditFrameWidth(const QLineEdit &edit);
// The edit's client area: inside its border, a single line for a flat edit, the style's frame
// for any other.
QRect EditClientRect(const QLineEdit &edit, bool flat);

class EComboEditError : public EVxLibException
{
public:
    using EVxLibException::EVxLibException;
};

class TVxCustomComboEdit;
class TComboEditCancelModeWatch;

// The button inside the edit. It takes no focus unless its edit gives it a place in the tab
// order (then Space or Return clicks it and it shows a focus mark); pressing it while the edit's
// drop-down is shown closes the drop-down and swallows the click that follows.
class TVxEditButton : public TVxImageSpeedButton
{
    Q_OBJECT

public:
    explicit TVxEditButton(QWidget *parent = nullptr);
    ~TVxEditButton() override;

    void SetNumGlyphs(int value); // at most 5
    // No image list or no image in it: the glyph (or the kind's picture) is drawn.
    bool UseGlyph() const { return !Images() || ImageIndex() < 0; }
    bool DrawThemedDropDownBtn() const { return FDrawThemedDropDownBtn; }
    void SetDrawThemedDropDownBtn(bool value);
    // Closing a shown drop-down by a press accepts its value.
    bool Standard() const { return FStandard; }
    void SetStandard(bool value) { FStandard = value; }
    // The picture drawn instead of a glyph for the drop-down and ellipsis kinds.
    TVxImageKind ShownKind() const { return FShownKind; }
    void SetShownKind(TVxImageKind value);

    void Click() override;

protected:
    void DrawFace(QPainter &canvas, const QRect &rect, bool paintOnGlass, bool markDropDown,
                  TVxButtonState state, QPoint offset) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TVxCustomComboEdit *Owner() const;
    void PaintFocusMark();
    QStyle::State StyleState() const;
    void DrawArrow(QPainter &canvas, const QRect &rect);
    void DrawEllipsis(QPainter &canvas, const QRect &rect);

    bool FNoAction = false;
    bool FDrawThemedDropDownBtn = false;
    bool FStandard = true;
    TVxImageKind FShownKind = TVxImageKind::ikCustom;
};

// The connector a combo edit owns: the field's text in the edit, read-only unless the field can be
// modified (read-only without a field), and the text written back when the source asks.
class TVxCustomComboEditDataConnector : public TVxFieldDataConnector
{
public:
    explicit TVxCustomComboEditDataConnector(TVxCustomComboEdit *edit);

protected:
    void RecordChanged() override;
    void UpdateData() override;

private:
    TVxCustomComboEdit *FEdit;
};

// Ties a combo edit to an action: the action's hint, image, shortcut and execution become the
// button's hint, image, click key and click while the edit still shows the action's values.
class TVxCustomComboEditActionLink : public TCustomActionLink
{
public:
    explicit TVxCustomComboEditActionLink(TVxCustomComboEdit *client);
    ~TVxCustomComboEditActionLink() override;

    QAction *Action() const { return FAction; }
    void SetAction(QAction *action);

    bool IsCaptionLinked() const { return false; }
    bool IsHintLinked() const;
    bool IsImageIndexLinked() const;
    bool IsOnExecuteLinked() const;
    bool IsShortCutLinked() const;
    void SetHint(const QString &value);
    void SetImageIndex(int value) override;
    void SetGroupIndex(int) override {}
    void SetOnExecute(QAction *value);
    void SetShortCut(TShortCut value);

private:
    TCustomAction *CustomAction() const { return dynamic_cast<TCustomAction *>(FAction.data()); }

    // The action changed: linked settings follow it.
    void ActionChanged();

    TVxCustomComboEdit *FClient;
    QPointer<QAction> FAction;
    QMetaObject::Connection FChanged;
    QMetaObject::Connection FExecute;
    // The action's hint and shortcut as last seen, to tell whether the edit still shows them.
    QString FHint;
    TShortCut FShortCut = 0;
};

// Hands the edit's completion items out one after the other, as the completer asks for them.
class TAutoCompleteSource
{
public:
    TAutoCompleteSource(const TVxCustomComboEdit *comboEdit, int currentIndex = 0);

    // Up to count items from the current one; true when count were delivered.
    bool Next(int count, QStringList &strings, int *fetched = nullptr);
    // False when that passes the end (the source then stands at the end).
    bool Skip(int count);
    void Reset() { FCurrentIndex = 0; }
    std::unique_ptr<TAutoCompleteSource> Clone() const;

private:
    const TVxCustomComboEdit *FComboEdit;
    int FCurrentIndex;
};

class TVxCustomComboEdit : public TVxExCustomMaskEdit
{
    Q_OBJECT

public:
    explicit TVxCustomComboEdit(QWidget *parent = nullptr);
    ~TVxCustomComboEdit() override;

    TShortCut ClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut value) { FClickKey = value; }
    virtual bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool value);
    bool DirectInput() const { return FDirectInput; }
    void SetDirectInput(bool value);
    bool AlwaysEnableButton() const { return FAlwaysEnableButton; }
    void SetAlwaysEnableButton(bool value) { FAlwaysEnableButton = value; }
    bool AlwaysShowPopup() const { return FAlwaysShowPopup; }
    void SetAlwaysShowPopup(bool value) { FAlwaysShowPopup = value; }
    TPopupAlign PopupAlign() const { return FPopupAlign; }
    void SetPopupAlign(TPopupAlign value) { FPopupAlign = value; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor value);
    TColor DisabledTextColor() const { return FDisabledTextColor; }
    virtual void SetDisabledTextColor(TColor value);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    TVxImageKind ImageKind() const { return FImageKind; }
    void SetImageKind(TVxImageKind value);
    TVxImageKind GlyphKind() const { return FImageKind; }
    void SetGlyphKind(TVxImageKind value) { SetImageKind(value); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    const QImage &Glyph() const { return FButton->Glyph(); }
    void SetGlyph(const QImage &value);
    int ButtonWidth() const;
    void SetButtonWidth(int value);
    bool ShowButton() const { return FBtnControl->isVisibleTo(this); }
    void SetShowButton(bool value);
    bool ButtonFlat() const { return FButton->Flat(); }
    void SetButtonFlat(bool value);
    QString ButtonHint() const { return FButton->toolTip(); }
    // The hint also names the button for accessibility.
    void SetButtonHint(const QString &value);
    // The button's accessible name while it has no hint.
    void SetButtonName(const QString &value);
    // A flat edit with a frame has a single one-pixel line instead of the style's frame.
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool ParentFlat() const { return FParentFlat; }
    void SetParentFlat(bool value) { FParentFlat = value; }
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    void SetClipboardCommands(TVxClipboardCommands value) override;
    TVxAutoCompleteOptions AutoCompleteOptions() const { return FAutoCompleteOptions; }
    void SetAutoCompleteOptions(TVxAutoCompleteOptions value);
    // The completer, while completion is on. It completes in the edit only with a list
    // (acoAutoSuggest) or an inline completion (acoAutoAppend) to show.
    QCompleter *AutoCompleteIntf() const { return FAutoCompleteIntf.get(); }
    QStringList &AutoCompleteItems() { return FAutoCompleteItems; }
    const QStringList &AutoCompleteItems() const { return FAutoCompleteItems; }
    bool CheckOnExit() const { return FCheckOnExit; }
    void SetCheckOnExit(bool value) { FCheckOnExit = value; }
    // The window dropped down below the edit; its user property (a line edit's text, a list's
    // current item...) is the value the edit shows. Not owned.
    QWidget *Popup() const { return FPopup; }
    void SetPopup(QWidget *value) { FPopup = value; }
    bool PopupVisible() const { return FPopupVisible; }
    TVxCustomComboEditDataConnector &DataConnector() const { return *FDataConnector; }
    TVxEditButton *Button() const { return FButton; }
    QWidget *BtnControl() const { return FBtnControl; }
    QAction *Action() const { return FActionLink.Action(); }
    // Takes the action's hint, image, shortcut and execution; the button's click triggers it.
    void SetAction(QAction *value);

    // Reads a property of an old form that no longer exists (GlyphKind, Ctl3D, ParentCtl3D).
    bool ReadObsoleteProperty(const QString &name, const QString &value);
    // While loading a form, a button width is only recorded; Loaded applies it.
    void SetLoading(bool value) { FLoading = value; }
    void Loaded();
    // The button width a form stores: none while it is the kind's natural one.
    bool IsButtonWidthStored() const;

    void SelectAll();
    // Raises EComboEditError (after a beep) when the text does not fill the mask; on leaving the
    // edit checked only with CheckOnExit.
    void ValidateEdit();
    // Runs the button's action unless the edit is read-only and the button not always enabled.
    void ButtonClick();
    void ClosePopup(QObject *sender, bool accept);
    virtual void ClosePopupLater(bool accept);
    // Another control tells the edit to cancel its modes, as a control pressed in the edit's
    // window does: a shown drop-down closes without taking its value, unless the control is the
    // button or the drop-down or lies within the drop-down.
    void CancelMode(QWidget *sender);
    virtual void OpenPopup(bool disableEdit);
    virtual void RefreshLayout();
    // Takes what the action shows; with checkDefaults only into settings still at default.
    virtual void ActionChange(QAction *sender, bool checkDefaults);

    // The unit's image list of default glyphs, 14 x 12, made on first use.
    static TCustomImageList *SharedDefaultImages();

signals:
    void OnButtonClick();
    void OnPopupShown();
    void OnPopupHidden();
    void OnEnabledChanged();
    void OnPopupChange();
    void OnPopupValueAccepted();
    void OnChange();
    // Before the edit handles a key (after it cleared its group).
    void OnKeyDown(QKeyEvent *event);

protected:
    virtual std::unique_ptr<TVxCustomComboEditDataConnector> MakeDataConnector();
    // Places whatever a descendant puts beside the text; nothing here.
    virtual void PlaceControls() {}
    // Widens the margins the text keeps free; here the button's side by its width + 2.
    virtual void ReserveButtonSpace(int &left, int &right);
    virtual void PreparePopup() {}
    virtual void ConcealPopup();
    virtual void PresentPopup(QPoint origin);
    virtual bool PopupValueAcceptable(Variant &) { return true; }
    virtual Variant ReadPopupValue();
    virtual void TakePopupValue(const Variant &value);
    virtual void StartAutoComplete();
    virtual void StopAutoComplete();
    virtual void ApplyAutoCompleteOptions();
    virtual std::unique_ptr<TAutoCompleteSource> AutoCompleteSource() const;
    // The items the completer offers, matched as the options say (acoFilterPrefixes).
    void SetCompletions(const QStringList &items);
    // How the completer offers its items: list or inline, the match, Tab, right-to-left.
    void ApplyAutoCompleteFlags();
    virtual void FireChange();
    virtual void FirePopupChange();
    virtual void WritePopupValue(const Variant &value);
    virtual int DefaultImageIndex() const { return -1; }
    virtual TCustomImageList *DefaultImages() const { return SharedDefaultImages(); }
    virtual void RunButtonAction();
    // Keeps the text off the button and the edit tall enough for its font.
    virtual void AdjustEditRect();
    bool EditCanModify() const { return !ReadOnly(); }
    bool Focused() const { return FFocused; }

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void HandleBoundsChanged() override;
    void HandleFontChanged() override;
    void HandleEnabledChanged() override;
    void HandleGetDlgCode(TVxDlgCodes &codes) override;

private:
    // Clears the other edits of the window with the same group index.
    void ClearGroup();
    // True when the key was used up.
    bool KeyDown(QKeyEvent &event);
    bool KeyPress(QKeyEvent &event);
    // While a popup is shown, the keys and the context menu the edit does not use itself go to
    // the popup's inner control: its focus proxy (a popup's grid), else the popup. True when
    // passed on.
    bool PassToPopup(QEvent &event);
    // With both suggest and append: when typing made the text longer than typedBefore,
    // appends the rest of the first entry that goes on from it, selected.
    void AppendCompletion(qsizetype typedBefore);
    void Change();
    // Focus moved into the edit: unless it was clicked into, its text is selected by the rule
    // of SelectAll.
    void DoEnter();
    void DoExit();
    void RebuildGlyph();
    void PassImagesToButton();
    int FrameWidth() const { return EditFrameWidth(*this); }
    bool IsInPopup(const QWidget &widget) const;
    bool HasAutoCompleteOption(TVxAutoCompleteOption option) const;
    // Opens the completion list on the text as it stands.
    bool DropCompletionList(const QKeyEvent &event);

    TShortCut FClickKey = DefaultClickKey();
    bool FReadOnly = false;
    bool FDirectInput = true;
    bool FAlwaysEnableButton = false;
    bool FAlwaysShowPopup = false;
    TPopupAlign FPopupAlign = epaRight;
    int FGroupIndex = -1;
    TColor FDisabledColor = clWindow;
    TColor FDisabledTextColor = clGrayText;
    TCustomImageList *FImages = nullptr;
    int FImageIndex = -1;
    TVxImageKind FImageKind = TVxImageKind::ikCustom;
    int FNumGlyphs = 1;
    int FStreamedButtonWidth = -1;
    bool FStreamedFixedWidth = false;
    int FSavedButtonWidth = 21;
    std::unique_ptr<TVxCustomComboEditDataConnector> FDataConnector;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    std::unique_ptr<QCompleter> FAutoCompleteIntf;
    QStringList FAutoCompleteItems;
    // The items the completer holds.
    QStringList FOfferedItems;
    TVxAutoCompleteOptions FAutoCompleteOptions = 0;
    int FInCMExit = 0;
    bool FCheckOnExit = true;
    QWidget *FBtnControl;
    TVxEditButton *FButton;
    QString FButtonName;
    // Gives the caret its width.
    std::unique_ptr<QProxyStyle> FCaretStyle;
    bool FPopupVisible = false;
    bool FFocused = false;
    QPointer<QWidget> FPopup;
    std::unique_ptr<TComboEditCancelModeWatch> FCancelModeWatch;
    bool FLoading = false;
    bool FFlat = false;
    bool FParentFlat = true;
    bool FFixedWidth = false;
    TVxCustomComboEditActionLink FActionLink{this};
};

} // namespace tolvane
