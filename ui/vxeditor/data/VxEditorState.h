#pragma once
// The memo editor's model: the line store and every editing operation, each recording its undo
// entry. Lines hold no tabs and, unless trailing blanks are kept, no trailing blanks.
#include "ui/vxeditor/data/VxCompletion.h"
#include "ui/vxeditor/data/VxEditorCommonState.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TVxCustomEditorState;

class TVxEditorStrings
{
public:
    explicit TVxEditorStrings(TVxCustomEditorState &editor) : FVxEditor(editor) {}

    int Count() const { return static_cast<int>(FLines.size()); }
    const QString &Get(int index) const { return FLines.at(index); }
    const QString &operator[](int index) const { return FLines.at(index); }
    const QStringList &List() const { return FLines; }
    void Add(const QString &s);
    void Insert(int index, const QString &s);
    void Delete(int index);
    // Lines[Index] := S: tabs replaced, trailing blanks dropped (with an undo entry) unless kept.
    void Put(int index, const QString &s);
    // Every line followed by CR LF.
    QString Text() const;
    // Tabs replaced, split at CR LF, CR or LF; clears the undo buffer when not locked.
    void SetText(const QString &text);
    void Assign(const QStringList &source);
    void AddStrings(const QStringList &strings);
    void Clear() { SetText(QString()); }
    // Stores without undo entry or line events; trailing blanks go unless kept.
    void SetInternal(int index, const QString &s);
    void InsertText(int x, int y, const QString &text);
    void DeleteText(int begX, int begY, int endX, int endY);
    void InsertColumnText(int x, int y, const QString &text);
    void DeleteColumnText(int begX, int begY, int endX, int endY);
    // The caret line padded in place: no undo entry, no trimming, no events.
    void SetDirect(int index, const QString &s) { FLines[index] = s; }

    // Line events inside the bracket make one change notification at its end.
    void BeginStoreUpdate() { ++FUpdateCount; }
    void EndStoreUpdate();

private:
    // Raises EStringListError for an index outside 0..last.
    void CheckIndex(int index, int last) const;
    QString Trimmed(const QString &s) const;
    void Changed();
    TVxCustomEditorState &FVxEditor;
    QStringList FLines;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
};

class TVxCustomEditorState : public TVxCustomEditorBaseState
{
public:
    TVxCustomEditorState();
    ~TVxCustomEditorState() override;

    TVxEditorStrings &Lines() { return FLines; }
    const TVxEditorStrings &Lines() const { return FLines; }
    void SetLines(const QStringList &value);

    int GetLineCount() const override { return FLines.Count(); }
    int GetLineLength(int y) const override;
    int FirstNonBlankInLine(int y) const override;
    bool ReadLineText(int y, QString &text) const override;
    QString ReadWordOnCaret() const override;
    QString GetText() const override { return FLines.Text(); }
    void ReLine() override;
    int SmartTabStop(int x, int y, bool next) override;
    int BackspaceStop(int x, int y) override;
    int AutoIndentColumn(int y) const override;
    void InsertChar(QChar key) override;
    bool EditCommand(TEditCommand command, int &x, bool &caretUndo, int &y) override;
    void ClipboardCopy() override;
    void ClipboardPaste() override;
    void DeleteSelected() override;
    void SelectWordOnCaret() override;
    void IndentColumns(int x, int begY, int endY) override;
    void UnIndentColumns(int x, int begY, int endY) override;
    void ResetView(bool unselect) override;

    // Fills LineAttrs for row y over columns colBeg..colEnd: the font and control colours, then
    // the subclass's token colours, the owner's event (which may change the drawn text) and the
    // overlays.
    void GetLineAttr(QString &s, int y, int colBeg, int colEnd);
    std::function<void(QString &line, int index, TLineAttrs &attrs)> OnGetLineAttr;

    QString GetSelText() const;
    void SetSelText(const QString &text);
    void InsertText(const QString &text);
    void InsertColumnText(int x, int y, const QString &text);
    void IndentSelLines(bool unindent) override;
    // After every text change; the highlighting editor follows the text through it.
    virtual void NotifyTextChange(int x, int y, const QString &text, TTextChangeKind kind);
    QString ReplaceTabsWithBlanks(const QString &s) const;

    // The completion drop-down: sees keys first while shown (and otherwise stops its timer).
    TVxCompletion &Completion() { return static_cast<TVxCompletion &>(*FCompletion); }
    bool HandleListKey(TKey key, TShiftState shift) override;
    void CompletionKey(QChar key) override { FCompletion->HandleTypedChar(key); }
    void DoCompletion(bool templates) override;

private:
    void NewLine();
    void Backspace(int &x, int &y, bool &caretUndo);
    void DeleteChar(int &x, int &y, bool &caretUndo);
    void Tab(TEditCommand command, int &x, int &y, bool &caretUndo);
    bool DeleteLine(int &x);
    void WordLeft(TEditCommand command, int &x, int &y, bool &caretUndo);
    void WordRight(TEditCommand command, int &x, int &y, bool &caretUndo);
    void ChangeCase(TEditCommand command);
    void RepaintRow(int y);
    // Appends empty lines until row exists, each with a re-line undo entry; without lines the
    // first entry takes column x.
    void AppendLinesTo(int row, int x);

    TVxEditorStrings FLines;
};

// Splits at CR LF, a lone CR or a lone LF; a NUL ends the text.
QStringList SplitVxText(const QString &text);

} // namespace tolvane
