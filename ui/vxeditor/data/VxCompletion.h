#pragma once
// The completion drop-down's model: a list of identifiers or code templates offered for the word
// at the caret, its keys, its delay timer, and the replacement of the word by the chosen entry.
// The window that shows it follows through IVxCompletionListView.
#include "ui/vxeditor/data/VxKeyboard.h"

#include <QStringList>
#include <QTimer>

#include <functional>

namespace tolvane {

class TVxCustomEditorBaseState;
class TVxCustomEditorState;

enum class TCompletionList { cmIdentifiers, cmTemplates };

// The drop-down window: shown under (or above) the caret cell, hidden, told of a new current item.
class IVxCompletionListView
{
public:
    virtual ~IVxCompletionListView() = default;
    virtual void ShowList() = 0;
    virtual void HideList() = 0;
    virtual void CurrentChanged() = 0;
};

// How the list window draws its items: lbStandard draws them itself; the owner-drawn styles
// let the editor's OnCompletionDrawItem draw them, the variable one also OnCompletionMeasureItem
// size them.
enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// Runs the drop-down: its keys, its delay timer and when it shows and closes. What the list
// holds, how the word at the caret matches and how an entry replaces it come from a subclass.
class TVxCompletionBase
{
public:
    using TCancelEvent = std::function<void(bool &cancel)>;

    explicit TVxCompletionBase(TVxCustomEditorBaseState &editor);
    virtual ~TVxCompletionBase() = default;
    TVxCompletionBase(const TVxCompletionBase &) = delete;
    TVxCompletionBase &operator=(const TVxCompletionBase &) = delete;

    void SetListView(IVxCompletionListView *view) { FPopupList = view; }
    TCompletionList DefMode = TCompletionList::cmIdentifiers;
    int ItemHeight = 13;
    bool Enabled = false;
    int DropDownCount = 6;
    int DropDownWidth = 300;
    TListBoxStyle ListBoxStyle = TListBoxStyle::lbStandard;
    unsigned Interval() const { return static_cast<unsigned>(FTimer.interval()); }
    void SetInterval(unsigned value) { FTimer.setInterval(static_cast<int>(value)); }
    QTimer &Timer() { return FTimer; }
    TCompletionList Mode() const { return FMode; }
    bool Visible() const { return FVisible; }
    const QStringList &Items() const { return FItems; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);

    // The editor's hooks (asked only while the editor has the focus) and events.
    TCancelEvent CompletionIdentifierHook, CompletionTemplateHook;
    TCancelEvent OnCompletionIdentifier, OnCompletionTemplate;
    // Asks the editor before a drop-down of identifiers or of templates: without the focus the
    // answer is cancel, else the hook and then the event may cancel.
    void DoCompletionIdentifier(bool &cancel);
    void DoCompletionTemplate(bool &cancel);

    void DoCompletion(TCompletionList mode);
    void DropDown(TCompletionList mode, bool showAlways);
    void CloseUp(bool apply);
    void SelectItem();
    // A key went down while the list is shown: Enter, Escape and the moving keys are taken.
    bool HandleListKey(TKey key);
    // A typed character (8 for backspace).
    void HandleTypedChar(QChar key);
    void TimerTick() { DropDown(DefMode, false); }
    // Part index of an entry split at ItemSeparator.
    QString ItemPart(int index, int part) const;
    virtual int TemplateCount() const = 0;
    virtual int IdentifierCount() const = 0;
    virtual QString ItemSeparator() const = 0;

protected:
    virtual void FillList() = 0;
    virtual void LocateCurrentWord(bool &exact) = 0;
    virtual void ApplyItem(int partIndex) = 0;

    TVxCustomEditorBaseState &FVxEditor;
    QStringList FItems;
    int FItemIndex = -1;
    TCompletionList FMode = TCompletionList::cmIdentifiers;

private:
    void Ask(TCompletionList mode, bool &cancel);
    void AskEditor(const TCancelEvent &hook, const TCancelEvent &event, bool &cancel);

    IVxCompletionListView *FPopupList = nullptr;
    QTimer FTimer;
    bool FVisible = false;
};

// The memo editor's completion: identifiers (name=shown text) and templates
// (name=description=template text), matched case-insensitively against the word at the caret.
class TVxCompletion : public TVxCompletionBase
{
public:
    using TApplyEvent = std::function<void(const QString &oldString, QString &newString)>;

    explicit TVxCompletion(TVxCustomEditorState &editor);

    QStringList Identifiers, Templates;
    QChar CaretChar = u'|';
    QString CRLF = QStringLiteral("/n");
    QString Separator = QStringLiteral("=");
    TApplyEvent OnCompletionApply;

    int TemplateCount() const override { return static_cast<int>(Templates.size()); }
    int IdentifierCount() const override { return static_cast<int>(Identifiers.size()); }
    QString ItemSeparator() const override { return Separator; }

protected:
    void FillList() override;
    void LocateCurrentWord(bool &exact) override;
    void ApplyItem(int partIndex) override;

private:
    QString CaretLine() const;

    TVxCustomEditorState &FEditor;
};

} // namespace tolvane
