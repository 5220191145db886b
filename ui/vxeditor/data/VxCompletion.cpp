/*
 * Runs the completion list from a typed character to the replaced word. Typing starts a delay
 * timer, whose tick calls DropDown; that asks the editor, fills the items, locates the word at the
 * caret and shows the view. Keys and further typing then move the current item or end in CloseUp,
 * which may call ApplyItem to edit the text as one undo group. The base class holds the mode,
 * items, index and visibility that these steps share, and TVxCompletion supplies the matching and
 * the edit. FMode must be set before FillList and ApplyItem, since both branch on it.
 */
#include "ui/vxeditor/data/VxCompletion.h"

#include "ui/vxeditor/data/VxEditorCommonUndo.h"
#include "ui/vxeditor/data/VxEditorState.h"
#include "ui/widgets/data/UVxSupportStrings.h"

namespace tolvane {

TVxCompletionBase::TVxCompletionBase(TVxCustomEditorBaseState &editor) : FVxEditor(editor)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(800);
    // The timer is a member, so the connection ends with this object and the lambda can't outlive
    // the pointer it captures.
    QObject::connect(&FTimer, &QTimer::timeout, [this] { TimerTick(); });
}

TVxCompletion::TVxCompletion(TVxCustomEditorState &editor) : TVxCompletionBase(editor), FEditor(editor) {}

// The value isn't checked against the list; -1 means no current item. The view hears of it only
// while the list is shown.
void TVxCompletionBase::SetItemIndex(int value)
{
    FItemIndex = value;
    if (FVisible && FPopupList)
        FPopupList->CurrentChanged();
}

// A caret below the last line yields an empty string.
QString TVxCompletion::CaretLine() const
{
    const int y = FEditor.CaretY();
    return y < FEditor.Lines().Count() ? FEditor.Lines()[y] : QString();
}

// With = as separator, part 2 of for=loop=text is text. An index or part out of range gives an
// empty string.
QString TVxCompletionBase::ItemPart(int index, int part) const
{
    if (index < 0 || index >= FItems.size())
        return QString();
    // Without a separator an entry is one part: splitting at nothing would cut every character.
    const QString separator = ItemSeparator();
    const QStringList parts =
        separator.isEmpty() ? QStringList{FItems[index]} : FItems[index].split(separator);
    return part < parts.size() ? parts[part] : QString();
}

void TVxCompletionBase::Ask(TCompletionList mode, bool &cancel)
{
    if (mode == TCompletionList::cmIdentifiers)
        DoCompletionIdentifier(cancel);
    else
        DoCompletionTemplate(cancel);
}

void TVxCompletionBase::DoCompletionIdentifier(bool &cancel)
{
    AskEditor(CompletionIdentifierHook, OnCompletionIdentifier, cancel);
}

void TVxCompletionBase::DoCompletionTemplate(bool &cancel)
{
    AskEditor(CompletionTemplateHook, OnCompletionTemplate, cancel);
}

// The event runs after the hook and receives its answer, so it has the last word.
void TVxCompletionBase::AskEditor(const TCancelEvent &hook, const TCancelEvent &event, bool &cancel)
{
    if (!FVxEditor.ViewFocused()) {
        cancel = true;
        return;
    }
    if (hook)
        hook(cancel);
    if (event)
        event(cancel);
}

// Identifiers go straight to the list. For templates, a word that already equals the located
// entry's name is replaced at once without showing a list.
void TVxCompletionBase::DoCompletion(TCompletionList mode)
{
    if (FVxEditor.ReadOnly())
        return;
    CloseUp(false);
    if (mode == TCompletionList::cmIdentifiers) {
        DropDown(mode, true);
        return;
    }
    bool cancel = false;
    Ask(mode, cancel);
    if (cancel || TemplateCount() == 0)
        return;
    FMode = mode;
    // Follows Ask, so entries supplied by the handlers are taken in.
    FillList();
    bool exact = false;
    LocateCurrentWord(exact);
    if (exact)
        ApplyItem(2);
    else
        DropDown(mode, true);
}

void TVxCompletionBase::DropDown(TCompletionList mode, bool showAlways)
{
    CloseUp(false);
    FMode = mode;
    bool cancel = false;
    Ask(mode, cancel);
    FillList();
    bool exact = false;
    LocateCurrentWord(exact);
    // When the timer asks (showAlways false), the list needs a match that isn't complete: with the
    // entry begin, the word beg shows it and begin doesn't. On request it opens even with no
    // current item.
    if (cancel || FItems.isEmpty() || (!showAlways && (FItemIndex < 0 || exact)))
        return;
    FVisible = true;
    if (FPopupList)
        FPopupList->ShowList();
}

void TVxCompletionBase::CloseUp(bool apply)
{
    if (!FVisible)
        return;
    // Cleared before the view hides, so a CloseUp called back from there returns at once and can't
    // apply the item twice.
    FVisible = false;
    if (FPopupList)
        FPopupList->HideList();
    FTimer.stop();
    // Part 0 is an identifier's name, part 2 a template's text. Without a current item nothing is
    // inserted.
    if (apply && FItemIndex >= 0)
        ApplyItem(FMode == TCompletionList::cmIdentifiers ? 0 : 2);
}

// Locates the word again in the items already listed, without refilling them. A word with no match
// leaves the list open with no current item; a cancel or an empty source closes it.
void TVxCompletionBase::SelectItem()
{
    bool exact = false;
    LocateCurrentWord(exact);
    bool cancel = !FVisible && FItemIndex < 0;
    if (!cancel)
        Ask(FMode, cancel);
    const bool empty = (FMode == TCompletionList::cmIdentifiers ? IdentifierCount() : TemplateCount()) == 0;
    if (cancel || empty)
        CloseUp(false);
    else if (FPopupList)
        FPopupList->CurrentChanged();
}

bool TVxCompletionBase::HandleListKey(TKey key)
{
    const int count = static_cast<int>(FItems.size());
    // One row less than a page, so a row stays in view: 6 rows move by 5. At least 1 keeps the
    // paging keys working with a single row.
    const int page = std::max(DropDownCount - 1, 1);
    switch (key) {
    case VK_RETURN: CloseUp(true); return true;
    case VK_ESCAPE: CloseUp(false); return true;
    case VK_PRIOR: SetItemIndex(std::max(FItemIndex - page, 0)); return true;
    case VK_NEXT: SetItemIndex(std::min(FItemIndex + page, count - 1)); return true;
    case VK_HOME: SetItemIndex(0); return true;
    case VK_END: SetItemIndex(count - 1); return true;
    case VK_UP: SetItemIndex(std::max(FItemIndex - 1, 0)); return true;
    case VK_DOWN: SetItemIndex(std::min(FItemIndex + 1, count - 1)); return true;
    default: return false;
    }
}

// With the list shown, a letter, digit or backspace moves the selection, and another character
// closes the list and applies the current item. With it hidden, each character restarts the timer,
// so the list waits for a pause in typing.
void TVxCompletionBase::HandleTypedChar(QChar key)
{
    const ushort c = key.unicode();
    const bool ident = c == 8 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (FVisible) {
        if (ident)
            SelectItem();
        else
            CloseUp(true);
    } else if (Enabled && !FVxEditor.ReadOnly()) {
        // A read-only editor offers nothing to insert: its list would only be refused.
        FTimer.start();
    }
}

// Identifiers are listed unfiltered. Templates are narrowed to those beginning with the word, and
// if none do, all are offered.
void TVxCompletion::FillList()
{
    FItems.clear();
    if (FMode == TCompletionList::cmIdentifiers) {
        FItems = Identifiers;
        return;
    }
    const QString word = ExtractWordAt(CaretLine(), FEditor.CaretX());
    for (const QString &t : Templates)
        if (t.startsWith(word, Qt::CaseInsensitive))
            FItems << t;
    if (FItems.isEmpty())
        FItems = Templates;
}

// Takes the first entry beginning with the word. With for=loop, the word fo gives that entry and
// exact false, the word for gives exact true. A blank word gives -1.
void TVxCompletion::LocateCurrentWord(bool &exact)
{
    const QString word = ExtractWordAt(CaretLine(), FEditor.CaretX());
    int index = -1;
    if (!word.trimmed().isEmpty())
        for (int i = 0; i < FItems.size() && index < 0; ++i)
            if (FItems[i].startsWith(word, Qt::CaseInsensitive))
                index = i;
    SetItemIndex(index);
    exact = index >= 0 && ItemPart(index, 0).trimmed().compare(word, Qt::CaseInsensitive) == 0;
}

void TVxCompletion::ApplyItem(int partIndex)
{
    // The editor may have turned read-only while its list was shown.
    if (FEditor.ReadOnly())
        return;
    QString text = ItemPart(FItemIndex, partIndex);
    const QString s = CaretLine();
    const int x = FEditor.CaretX();
    const int y = FEditor.CaretY();
    // The range is one-based and inclusive, so x + 1 to x is empty and begX becomes the caret:
    // with no word, the text is inserted there.
    int first = x + 1;
    int last = x;
    QString word = ExtractNextWordAt(s, x, first, last);
    if (word.isEmpty()) {
        first = x + 1;
        last = x;
    }
    if (word == text)
        return;
    const int begX = first - 1;
    int caretOffset = -1;
    // New lines are indented to the word's start: a three-letter word with the caret at 7 just
    // after it gives 4 spaces.
    if (FMode == TCompletionList::cmTemplates) {
        // An empty line-break mark marks nothing; replacing it would break after every character.
        if (!CRLF.isEmpty())
            text.replace(CRLF, QStringLiteral("\r\n") +
                                   QString(std::max(x - static_cast<int>(word.size()), 0), u' '));
        // Measured after the line breaks are expanded and before the marks are removed, so it fits
        // the final text. It is -1 without a mark, and the caret then goes after the whole text.
        caretOffset = static_cast<int>(text.indexOf(CaretChar));
        text.remove(CaretChar);
    } else if (FMode == TCompletionList::cmIdentifiers) {
        if (OnCompletionApply)
            OnCompletionApply(word, text);
    } else {
        throw EVxEditorError(QStringLiteral("Invalid VxEditor Completion Mode"));
    }
    FEditor.BeginUpdate();
    FEditor.BeginCompound();
    // An edit that raises still closes the undo group and lets the editor paint again.
    try {
        FEditor.Deselect();
        FEditor.ReLine();
        // Recorded once text is final, after the template expansion or the apply event, so undo
        // holds what is really inserted.
        FEditor.UndoBuffer().Add(
            std::make_unique<TVxReplaceUndo>(FEditor, x, y, begX, y, word, text));
        if (!word.isEmpty())
            FEditor.Lines().DeleteText(begX, y, last - 1, y);
        FEditor.Lines().InsertText(begX, y, text);
        FEditor.NotifyTextChange(begX, y, text, TTextChangeKind::tckReplace);
        int endX = 0;
        int endY = 0;
        CaretAfterText(caretOffset < 0 ? text : text.left(caretOffset), begX, y, endX, endY);
        FEditor.MoveCaret(endX + 1, endY);
    } catch (...) {
        FEditor.EndCompound();
        FEditor.EndUpdate();
        throw;
    }
    FEditor.EndCompound();
    FEditor.EndUpdate();
    FEditor.Changed();
}

} // namespace tolvane
