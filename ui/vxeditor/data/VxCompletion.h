#pragma once
// The completion drop-down's model: a list of identifiers or code templates offered for the word
// at the caret, its keys, its delay timer, and the replacement of the word by the chosen entry.
// The window that shows it follows through IVxCompletionListView.
#include "ui/vxeditor/data/VxKeyboard.h"

#include <QStringList>
#include <QTimer>

#include <functional>

namespace tolvane {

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

class TVxCompletion
{
public:
    using TCancelEvent = std::function<void(bool &cancel)>;
    using TApplyEvent = std::function<void(const QString &oldString, QString &newString)>;

    explicit TVxCompletion(TVxCustomEditorState &editor);

    void SetListView(IVxCompletionListView *view) { FListView = view; }
    QStringList Identifiers, Templates;
    QChar CaretChar = u'|';
    QString CRLF = QStringLiteral("/n");
    QString Separator = QStringLiteral("=");
    TCompletionList DefMode = TCompletionList::cmIdentifiers;
    int ItemHeight = 13;
    bool Enabled = false;
    int DropDownCount = 6;
    int DropDownWidth = 300;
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
    TApplyEvent OnCompletionApply;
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
    // Part index of the selected entry split at Separator.
    QString ItemPart(int index, int part) const;
    int TemplateCount() const { return static_cast<int>(Templates.size()); }
    int IdentifierCount() const { return static_cast<int>(Identifiers.size()); }

private:
    void Ask(TCompletionList mode, bool &cancel);
    void AskEditor(const TCancelEvent &hook, const TCancelEvent &event, bool &cancel);
    void FillList();
    void LocateCurrentWord(bool &exact);
    void ApplyItem(int partIndex);
    QString CaretLine() const;

    TVxCustomEditorState &FVxEditor;
    IVxCompletionListView *FListView = nullptr;
    QTimer FTimer;
    QStringList FItems;
    int FItemIndex = -1;
    TCompletionList FMode = TCompletionList::cmIdentifiers;
    bool FVisible = false;
};

} // namespace tolvane
