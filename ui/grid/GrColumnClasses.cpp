/*
 * Sets up the in-place editor of each column kind and turns cell values into display text and
 * back. PrepareEditor runs from the base class down: every override calls its parent first, then
 * fetches the editor, and stops if there is none or it is of another class. Events of the created
 * editors are passed on to handlers held by the column. The columns with items share one item list
 * for drawing, key lookup and editing; the list column stores an index into it and translates that
 * index when its editor loads and when it hands its value back.
 */
#include "ui/grid/GrColumnClasses.h"

#include "platform/UFormatSettings.h"

#include <limits>

namespace tolvane {

// ---- text ----

TGrTextColumn::TGrTextColumn()
{
    SetOptions(Options() | coShowTextFitHint);
}

void TGrTextColumn::Assign(const TGrCustomColumn &source)
{
    TGrCustomColumn::Assign(source);
    // A source of another kind has no text settings to give, so this column then keeps its own.
    // The setters are used instead of plain assignment so that the change of appearance is
    // reported.
    const auto *text = dynamic_cast<const TGrTextColumn *>(&source);
    if (!text)
        return;
    SetMaxLength(text->FMaxLength);
    SetMultiLine(text->FMultiLine);
    SetPasswordChar(text->FPasswordChar);
    SetTextAfter(text->FTextAfter);
    SetTextBefore(text->FTextBefore);
}

void TGrTextColumn::SetMaxLength(int value)
{
    FMaxLength = value;
    Changed(gcAppearance);
}

void TGrTextColumn::SetMultiLine(bool value)
{
    FMultiLine = value;
    Changed(gcAppearance);
}

void TGrTextColumn::SetPasswordChar(QChar value)
{
    FPasswordChar = value;
    Changed(gcAppearance);
}

void TGrTextColumn::SetTextAfter(const QString &value)
{
    FTextAfter = value;
    Changed(gcAppearance);
}

void TGrTextColumn::SetTextBefore(const QString &value)
{
    FTextBefore = value;
    Changed(gcAppearance);
}

QString TGrTextColumn::CellDrawText(const TCellInfo &info) const
{
    const QString text = FTextBefore + TGrCustomColumn::CellDrawText(info) + FTextAfter;
    if (FPasswordChar.isNull())
        return text;
    // The mask also covers the texts put before and after: "$" and "12" with the mask '*' give
    // "***". Its length is counted in UTF-16 units, and an empty text stays empty.
    return QString(text.size(), FPasswordChar);
}

int TGrTextColumn::ContentWidth(const QString &text)
{
    return Display().TextWidth(text, Font()) + 5;
}

void TGrTextColumn::PrepareEditor()
{
    TGrViewColumn::PrepareEditor();
    TGrCustomEdit *editor = DefaultEditor();
    if (!editor)
        return;
    editor->SetInGrid(true);
    // 0 is no limit: the line edit's own default would cut a longer cell text.
    editor->setMaxLength(FMaxLength > 0 ? FMaxLength : std::numeric_limits<int>::max());
    // Both branches set the echo mode and the style sheet, because the same editor may be prepared
    // again after the password character was set or cleared.
    if (FPasswordChar.isNull()) {
        editor->setEchoMode(QLineEdit::Normal);
        editor->setStyleSheet(QString());
    } else {
        // The style gives a line edit its masking character.
        editor->setEchoMode(QLineEdit::Password);
        editor->setStyleSheet(QStringLiteral("lineedit-password-character: %1")
                                  .arg(FPasswordChar.unicode()));
    }
}

std::unique_ptr<TColumnDisplay> TGrTextColumn::CreateDisplay()
{
    return std::make_unique<TTextColumnDisplay>(*this);
}

TGrCustomEdit *TGrTextColumn::CreateInplaceEdit()
{
    return new TGrEdit;
}

// ---- button ----

TGrButtonColumn::TGrButtonColumn()
{
    SetSortType(stAlphabetic);
}

void TGrButtonColumn::SetGlyph(const QImage &value)
{
    FGlyph = value;
    // A null picture has no pixel to read, so it is tested first and leaves no transparent colour.
    FGlyphTransparentColor =
        value.isNull() ? clNone : FromQColor(value.pixelColor(0, value.height() - 1));
}

TGrCustomEdit *TGrButtonColumn::CreateInplaceEdit()
{
    auto *editor = new TGrButtonEdit;
    // The handler is looked up at the click, not when the editor is made, so OnButtonClick can be
    // set or replaced later. The lambda holds the column by plain pointer, so the column must be
    // alive whenever the editor can still fire.
    editor->OnButtonClick = [this](TGrCustomButtonEdit &) {
        if (OnButtonClick)
            OnButtonClick(*this);
    };
    return editor;
}

void TGrButtonColumn::PrepareEditor()
{
    // The text column's settings come first. The cast then skips the button settings when the
    // default editor is of another class.
    TGrTextColumn::PrepareEditor();
    auto *editor = dynamic_cast<TGrButtonEdit *>(DefaultEditor());
    if (!editor)
        return;
    editor->SetButtonCaption(FButtonCaption);
    editor->SetButtonWidth(FButtonWidth);
    editor->SetTransparentColor(FGlyphTransparentColor);
    editor->SetButtonGlyph(FGlyph);
    editor->SetOptions(FEditOptions);
    editor->SetShowButton(FShowButton);
}

// ---- check box ----

TGrCheckBoxColumn::TGrCheckBoxColumn()
{
    SetSortType(stBoolean);
    SetDataKind(dkBoolean);
}

std::unique_ptr<TColumnDisplay> TGrCheckBoxColumn::CreateDisplay()
{
    return std::make_unique<TCheckBoxColumnDisplay>(*this);
}

std::unique_ptr<TColumnPlay> TGrCheckBoxColumn::CreatePlay()
{
    return std::make_unique<TCheckBoxColumnPlay>(*this);
}

// ---- popup ----

TGrCustomEdit *TGrPopupColumn::CreateInplaceEdit()
{
    TGrPopupEdit *editor = CreatePopupEdit();
    // As with the button column, both handlers are read when the event fires and the column is
    // captured by pointer. A subclass only has to choose the editor's class in CreatePopupEdit;
    // the wiring is done here for every one.
    editor->OnCloseUp = [this](TGrPopupEdit &) {
        if (OnCloseUp)
            OnCloseUp(*this);
    };
    editor->OnSelect = [this](TGrPopupEdit &) {
        if (OnSelect)
            OnSelect(*this);
    };
    return editor;
}

// ---- strings ----

void TGrStringsColumn::Assign(const TGrCustomColumn &source)
{
    TGrTextColumn::Assign(source);
    const auto *strings = dynamic_cast<const TGrStringsColumn *>(&source);
    if (!strings)
        return;
    FDropDownCount = strings->FDropDownCount;
    FItems.Assign(strings->FItems);
}

std::unique_ptr<TColumnDisplay> TGrStringsColumn::CreateDisplay()
{
    return std::make_unique<TStringsColumnDisplay>(*this);
}

TGrComboBox *TGrStringsColumn::ComboEditor()
{
    // Null both when there is no default editor and when it is not a combo box, so callers need
    // just one test.
    return dynamic_cast<TGrComboBox *>(DefaultEditor());
}

void TGrStringsColumn::PrepareEditor()
{
    TGrTextColumn::PrepareEditor();
    TGrComboBox *editor = ComboEditor();
    if (!editor)
        return;
    editor->SetAutoDropDown(FAutoDropDown);
    editor->SetDropDownCount(FDropDownCount);
    editor->SetImages(FImages);
    editor->SetItems(FItems);
    editor->SetListWidth(FListWidth);
    editor->SetPreviewBorder(false);
    editor->SetShowPreview(FDisplayMode != dmTextOnly);
}

namespace {

// The text's first character, both units of a surrogate pair taken as one.
char32_t FirstCharacter(const QString &text)
{
    // The text must not be empty, which ItemByFirstChar checks before calling. The size test comes
    // first because a lone high surrogate has no second unit to read; it is then returned as it
    // is.
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

} // namespace

int TGrStringsColumn::ItemByFirstChar(char32_t key) const
{
    // Both sides are lowered, so with the items "Red", "green" and "Grey" the key 'G' gives 1, the
    // first match in list order.
    const char32_t wanted = QChar::toLower(key);
    for (int i = 0; i < FItems.Count(); ++i) {
        const QString &item = FItems[i];
        if (!item.isEmpty() && QChar::toLower(FirstCharacter(item)) == wanted)
            return i;
    }
    return -1;
}

// ---- combo box ----

void TGrComboBoxColumn::Assign(const TGrCustomColumn &source)
{
    TGrStringsColumn::Assign(source);
    const auto *combo = dynamic_cast<const TGrComboBoxColumn *>(&source);
    if (!combo)
        return;
    FDataMode = combo->FDataMode;
    FStyle = combo->FStyle;
}

TGrPopupEdit *TGrComboBoxColumn::CreatePopupEdit()
{
    return new TGrComboBox;
}

void TGrComboBoxColumn::PrepareEditor()
{
    // The base call fills the editor's items and must come before the style and completion
    // settings that work on them.
    TGrStringsColumn::PrepareEditor();
    TGrComboBox *editor = ComboEditor();
    if (!editor)
        return;
    editor->SetStyle(FStyle == cbsDropDownList ? dsDropDownList : dsDropDown);
    // A choice-only editor drops a letter it does not complete: the letter that opened it, and
    // those typed after it, pick the first item that begins with them.
    editor->SetAutoComplete(FAutoComplete || FStyle == cbsDropDownList);
    editor->SetDisplayMode(FDataMode);
}

bool TGrComboBoxColumn::IsEditKey(char32_t key) const
{
    if (FStyle != cbsDropDownList)
        return TGrStringsColumn::IsEditKey(key);
    // In a choice-only column a key opens the editor if some item begins with it, or in any case
    // if the list drops down by itself. The free-text style keeps the text column's rule.
    return ItemByFirstChar(key) >= 0 || AutoDropDown();
}

void TGrComboBoxColumn::EditorTextLoaded()
{
    TGrComboBox *editor = ComboEditor();
    if (FStyle != cbsDropDownList || !editor)
        return;
    // Selects the item whose text the cell holds, so that the editor has a current item and not
    // just a text. A text that is not among the items leaves the editor as it was loaded.
    const int index = editor->Items().IndexOf(editor->text());
    if (index >= 0)
        editor->SetItemIndex(index);
}

// ---- list ----

namespace {

// The index in `to` of the item at `index` in `from`: the same occurrence of its text, so that
// equal items keep their order. -1 when there is no such item.
int SameItemIndex(const TStringList &from, int index, const TStringList &to)
{
    if (index < 0 || index >= from.Count())
        return -1;
    const QString &text = from[index];
    // Counts the equal texts ahead of the item, then skips as many in `to`. With from = {b, a, b},
    // index 2 and to = {a, b, b}, before is 1: the match at 1 uses it up and 2 is returned. The
    // decrement happens only on a match, because && stops at a different text.
    int before = 0;
    for (int i = 0; i < index; ++i)
        before += from[i] == text ? 1 : 0;
    for (int i = 0; i < to.Count(); ++i)
        if (to[i] == text && before-- == 0)
            return i;
    return -1;
}

} // namespace

TGrListColumn::TGrListColumn()
{
    // Cells hold an index, so the column sorts and stores numbers, and a new cell starts on the
    // first item.
    SetDefaultValue(QStringLiteral("0"));
    SetSortType(stNumeric);
    SetDataKind(dkInteger);
}

TGrPopupEdit *TGrListColumn::CreatePopupEdit()
{
    return new TGrComboBox;
}

void TGrListColumn::PrepareEditor()
{
    TGrStringsColumn::PrepareEditor();
    TGrComboBox *editor = ComboEditor();
    if (!editor)
        return;
    editor->SetStyle(dsDropDownList);
    // Sorting must follow the base call, which fills the editor's list in the column's order. From
    // here on the two orders can differ, and the index is translated in EditorTextLoaded and
    // EditorValueToText.
    editor->Items().SetSorted(FSorted);
    // The letter that opened the editor, and those typed after it, pick the first item that
    // begins with them; a choice-only list would otherwise drop them.
    editor->SetAutoComplete(true);
}

QString TGrListColumn::CellDrawText(const TCellInfo &info) const
{
    // With three items only 0 to 2 draw anything. Any other index gives an empty cell, without the
    // texts before and after.
    if (info.AsInteger < 0 || info.AsInteger >= Items().Count())
        return QString();
    return TextBefore() + Items()[info.AsInteger] + TextAfter();
}

bool TGrListColumn::IsEditKey(char32_t key) const
{
    return ItemByFirstChar(key) >= 0;
}

void TGrListColumn::EditorTextLoaded()
{
    TGrComboBox *editor = ComboEditor();
    if (!editor)
        return;
    // The cell holds an index into the column's items; the editor's copy may be sorted.
    const int stored = editor->text().isEmpty() ? 0 : StrToInt(editor->text());
    // With the items {b, a} and a sorted editor showing {a, b}, a stored 0 becomes 1. An index
    // that names no item is passed to the editor unchanged.
    const int shown = SameItemIndex(Items(), stored, editor->Items());
    editor->SetItemIndex(shown >= 0 ? shown : stored);
}

void TGrListColumn::EditorValueToText(QString &text) const
{
    // An editor assigned to the column goes before the default one. The cast is needed because
    // DefaultEditor is not const. If the editor is no combo box, the text is left untouched.
    TGrCustomEdit *editor = InplaceEdit();
    if (!editor)
        editor = const_cast<TGrListColumn *>(this)->DefaultEditor();
    if (const auto *combo = dynamic_cast<const TGrComboBox *>(editor)) {
        // Back from the editor's order to the column's: a number that names no item stays.
        const int chosen = combo->ItemIndex();
        // The reverse of EditorTextLoaded: in its example the chosen 1 goes back to 0. With
        // nothing chosen, the combo box's own index is written.
        const int stored = SameItemIndex(combo->Items(), chosen, Items());
        text = QString::number(stored >= 0 ? stored : chosen);
    }
}

QString TGrListColumn::InputItem() const
{
    int index = -1;
    // The number is parsed before its range is tested, so text that is not a number, a negative
    // index and one past the end all give an empty string.
    if (!TryStrToInt(InputValue(), index) || index < 0 || index >= Items().Count())
        return QString();
    return Items()[index];
}

} // namespace tolvane
