#pragma once
// The column kinds: each decides its in-place editor, the display that draws its cells, the
// play object that reacts to clicks, its data kind, and how a value becomes text and back.
#include "platform/UStringList.h"
#include "ui/grid/GrColumnDisplays.h"
#include "ui/grid/GrColumnViews.h"
#include "ui/grid/GrComboBox.h"

#include <functional>

namespace tolvane {

class TGrTextColumn : public TGrViewColumn
{
public:
    TGrTextColumn();
    void Assign(const TGrCustomColumn &source) override;

    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value);
    // When not null, the display text and the editor show this character instead.
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar value);
    const QString &TextAfter() const { return FTextAfter; }
    void SetTextAfter(const QString &value);
    const QString &TextBefore() const { return FTextBefore; }
    void SetTextBefore(const QString &value);

    int BehaviourFlags() const override { return cbEditsValues | cbGripFit | cbTextLike; }
    bool TextStyle() const override { return FMultiLine; }
    QString CellDrawText(const TCellInfo &info) const override;
    // Any printable character but the space starts an edit.
    bool IsEditKey(char32_t key) const override { return key > 32; }
    void PrepareEditor() override;
    // A text's width in the column's display + 5.
    int ContentWidth(const QString &text) override;

protected:
    std::unique_ptr<TColumnDisplay> CreateDisplay() override;
    TGrCustomEdit *CreateInplaceEdit() override;

private:
    int FMaxLength = 0;
    bool FMultiLine = false;
    QChar FPasswordChar;
    QString FTextAfter;
    QString FTextBefore;
};

class TGrButtonColumn : public TGrTextColumn
{
public:
    TGrButtonColumn();

    const QString &ButtonCaption() const { return FButtonCaption; }
    void SetButtonCaption(const QString &value) { FButtonCaption = value; }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value) { FButtonWidth = value; }
    TGrEditOptions EditOptions() const { return FEditOptions; }
    void SetEditOptions(TGrEditOptions value) { FEditOptions = value; }
    const QImage &Glyph() const { return FGlyph; }
    // Takes the picture with the colour of its bottom-left pixel as transparent colour.
    void SetGlyph(const QImage &value);
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool value) { FShowButton = value; }

    void PrepareEditor() override;

    std::function<void(TGrButtonColumn &)> OnButtonClick;

protected:
    TGrCustomEdit *CreateInplaceEdit() override;

private:
    QString FButtonCaption;
    int FButtonWidth = 21;
    TGrEditOptions FEditOptions;
    QImage FGlyph;
    TColor FGlyphTransparentColor = clNone;
    bool FShowButton = true;
};

class TGrCheckBoxColumn : public TGrViewColumn
{
public:
    TGrCheckBoxColumn();

    int BehaviourFlags() const override { return cbPlayCells | cbEditsValues | cbGripFit; }

    // Fired when a check box of the column was toggled.
    std::function<void(TGrCheckBoxColumn &)> OnChange;

protected:
    std::unique_ptr<TColumnDisplay> CreateDisplay() override;
    std::unique_ptr<TColumnPlay> CreatePlay() override;
};

// Base of the columns edited with a drop-down editor; it makes the editor through
// CreatePopupEdit and relays the editor's close-up and select events.
class TGrPopupColumn : public TGrTextColumn
{
public:
    std::function<void(TGrPopupColumn &)> OnCloseUp;
    std::function<void(TGrPopupColumn &)> OnSelect;

protected:
    virtual TGrPopupEdit *CreatePopupEdit() = 0;
    TGrCustomEdit *CreateInplaceEdit() override;
};

// Base of the columns that choose from a list of items.
class TGrStringsColumn : public TGrPopupColumn
{
public:
    void Assign(const TGrCustomColumn &source) override;

    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value) { FAutoDropDown = value; }
    // Whether the editor shows an item picture: anything but dmTextOnly shows it.
    TDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TDisplayMode value) { FDisplayMode = value; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = value; }
    const TImageList *Images() const { return FImages; }
    void SetImages(const TImageList *value) { FImages = value; }
    TStringList &Items() { return FItems; }
    const TStringList &Items() const { return FItems; }
    void SetItems(const TStringList &value) { FItems.Assign(value); }
    int ListWidth() const { return FListWidth; }
    void SetListWidth(int value) { FListWidth = value; }

    void PrepareEditor() override;
    // The first non-empty item that begins with the key, ignoring case; -1 when none.
    int ItemByFirstChar(char32_t key) const;
    // The combo box the column edits with, when it is one.
    TGrComboBox *ComboEditor();

protected:
    std::unique_ptr<TColumnDisplay> CreateDisplay() override;

private:
    bool FAutoDropDown = false;
    TDisplayMode FDisplayMode = dmTextOnly;
    int FDropDownCount = 8;
    const TImageList *FImages = nullptr;
    TStringList FItems;
    int FListWidth = 0;
};

enum TCompoBoxStyle { cbsDropDown, cbsDropDownList };

class TGrComboBoxColumn : public TGrStringsColumn
{
public:
    void Assign(const TGrCustomColumn &source) override;

    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    TItemsDisplayMode DataMode() const { return FDataMode; }
    void SetDataMode(TItemsDisplayMode value) { FDataMode = value; }
    TCompoBoxStyle Style() const { return FStyle; }
    void SetStyle(TCompoBoxStyle value) { FStyle = value; }

    void PrepareEditor() override;
    bool IsEditKey(char32_t key) const override;
    // The column's own choice-only editor opened by a key starts on the cell's item: a key that
    // picks no item leaves the cell as it was instead of emptying it. An assigned editor is not
    // prepared by the column and starts empty.
    bool KeyEditKeepsCellText() const override
    {
        return FStyle == cbsDropDownList && !InplaceEdit();
    }
    void EditorTextLoaded() override;

protected:
    TGrPopupEdit *CreatePopupEdit() override;

private:
    bool FAutoComplete = false;
    TItemsDisplayMode FDataMode = dmDefault;
    TCompoBoxStyle FStyle = cbsDropDown;
};

// A choice from the items whose cells keep the index of the chosen item.
class TGrListColumn : public TGrStringsColumn
{
public:
    TGrListColumn();

    // Whether the editor's copy of the items is sorted; cells keep the index into Items all
    // the same. It hides the column's sort flag of the same name, which the grid reaches
    // through the column base.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value) { FSorted = value; }

    void PrepareEditor() override;
    QString CellDrawText(const TCellInfo &info) const override;
    bool IsEditKey(char32_t key) const override;
    void EditorTextLoaded() override;
    void EditorValueToText(QString &text) const override;
    QString GetInputDrawText() const override { return InputItem(); }
    QString GetInputText() const override { return InputItem(); }

protected:
    TGrPopupEdit *CreatePopupEdit() override;

private:
    // The item whose index InputValue holds; empty for anything else.
    QString InputItem() const;

    bool FSorted = false;
};

} // namespace tolvane
