/*
 * Gives tests a view whose inputs and outputs are public fields. A test makes one of the packages
 * and the code under test calls its NewView, which wires the package's named controls into a fresh
 * view and leaves a raw pointer to it in View. Through that pointer the test sets what a user
 * would have chosen and reads back what the code under test showed. The package owns the controls
 * and the caller owns the view, so the package has to outlive any use of those controls, and View
 * is good only while the caller keeps the view.
 */
#pragma once
// Stand-ins for the controls of the source page parts: plain fields behind the views'
// accessors, controls as named QObjects whose events the tests fire, packages that make them.
#include "ui/workbench/pages/source/data/UFolderChoiceUIPackage.h"
#include "ui/workbench/pages/source/data/UFolderChoiceView.h"
#include "ui/workbench/pages/source/data/UPreviewGrid.h"
#include "ui/workbench/pages/source/data/UXmlSourceUIPackage.h"
#include "ui/workbench/pages/source/data/UXmlSourceView.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include <map>
#include <memory>

namespace tolvane::test {

class TFakeGrid : public IPreviewGrid
{
public:
    // Changing the size leaves Cells alone: texts from an earlier, larger fill remain until
    // overwritten, so Cells has to be read together with Columns and Rows.
    void SetSize(int columnCount, int rowCount) override { Columns = columnCount, Rows = rowCount; }
    // The key is column first, then row, and no position is checked against the size.
    void SetCell(int column, int row, const QString &text) override { Cells[{column, row}] = text; }
    int ColumnWidth(int column) const override
    {
        // Looked up with find, so asking for a width adds no entry: Widths holds just the columns
        // that were given one, and the others report 16.
        const auto it = Widths.find(column);
        return it == Widths.end() ? 16 : it->second;
    }
    void SetColumnWidth(int column, int width) override { Widths[column] = width; }
    int FontSize() const override { return 8; }
    int TextWidth(const QString &text) const override
    {
        const auto it = TextWidths.find(text);
        return it == TextWidths.end() ? 0 : it->second;
    }
    int Columns = 0, Rows = 0;
    std::map<QString, int> TextWidths; // drawn widths; 0 for the others
    std::map<std::pair<int, int>, QString> Cells;
    std::map<int, int> Widths;
};

// The folder part over plain fields.
class TFakeFolderView : public TFolderChoiceView
{
public:
    explicit TFakeFolderView(const TFolderChoiceControls &controls) : TFolderChoiceView(controls) {}
    bool GetRecursive() const override { return Recursive; }
    void SetRecursive(bool value) override { Recursive = value; }
    bool GetFileNameAsColumn() const override { return FileNameAsColumn; }
    bool GetWithoutExt() const override { return WithoutExt; }
    void SetWithoutExt(bool value) override { WithoutExt = value; }
    bool GetMoveFiles() const override { return MoveFiles; }
    void SetFileCount(const QString &text) override { FileCount = text; }
    void SetFirstFile(const QString &text) override { FirstFile = text; }
    QString DataFolderText() const override { return Folder; }
    void SetDataFolderText(const QString &folder) override { Folder = folder; }
    QString FilterText() const override { return Filter; }
    void SetFilterText(const QString &filter) override { Filter = filter; }
    // Stores the value without firing the control's event, so a handler that should react has to
    // be triggered by the test on the named control.
    void SetFileNameAsColumnChecked(bool value) override { FileNameAsColumn = value; }
    // Kept apart from WithoutExt: disabling the box does not clear its check.
    void SetWithoutExtEnabled(bool enabled) override { WithoutExtEnabled = enabled; }
    void SetMoveFilesChecked(bool value) override { MoveFiles = value; }
    void SetMoveToFolderEnabled(bool enabled) override { MoveToEnabled = enabled; }
    QString MoveToFolderText() const override { return MoveTo; }
    void SetMoveToFolderText(const QString &folder) override { MoveTo = folder; }
    // The number is ignored and no timer runs, so a hint stays until it is cancelled or replaced.
    // An empty Hint means none is showing.
    void ShowPreviewHint(const QString &text, int) override { Hint = text; }
    void CancelPreviewHint() override { Hint.clear(); }

    QString Folder, Filter = "*.xml", MoveTo, FileCount, FirstFile, Hint;
    bool Recursive = false, FileNameAsColumn = false, WithoutExt = false, MoveFiles = false;
    bool WithoutExtEnabled = false, MoveToEnabled = false;
};

// Named controls, kept by the package that hands them to its view.
struct TNamedControls
{
    explicit TNamedControls(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            auto control = std::make_unique<QObject>();
            control->setObjectName(QLatin1String(name));
            Controls[name] = std::move(control);
        }
    }
    // A name that was not listed throws std::out_of_range here instead of handing the view a null
    // control.
    QObject *operator[](const std::string &name) const { return Controls.at(name).get(); }
    // The controls get no QObject parent, so these pointers are their sole owners.
    std::map<std::string, std::unique_ptr<QObject>> Controls;
};

class TFakeFolderPackage : public TFolderChoiceUIPackage
{
public:
    std::unique_ptr<TFolderChoiceView> NewView() override
    {
        // The controls are matched by position and all are QObject pointers, so two swapped names
        // would still compile.
        auto view = std::make_unique<TFakeFolderView>(TFolderChoiceControls{
            Named["edtDataFolder"], Named["cbbFilter"], Named["chkRecursive"], Named["btnPreview"],
            Named["chkFileNameAsColumn"], Named["chkMoveFiles"], Named["edtMoveToFolder"]});
        // Taken before the return, which moves ownership to the caller. A second call points View
        // at the newer view.
        View = view.get();
        return view;
    }
    TNamedControls Named{"edtDataFolder",       "cbbFilter",    "chkRecursive",   "btnPreview",
                         "chkFileNameAsColumn", "chkMoveFiles", "edtMoveToFolder"};
    TFakeFolderView *View = nullptr;
};

// The XML source part over plain fields. Entering a file name fires the edit's change and
// selecting a node the tree's, as the controls do; setting the name fires nothing.
class TFakeXmlSourceView : public TXmlSourceView
{
public:
    explicit TFakeXmlSourceView(const TXmlSourceControls &controls) : TXmlSourceView(controls) {}

    // As the user completes a name in the edit.
    void EnterDataFile(const QString &fileName)
    {
        // Stored before the event fires, so that a handler reading DataFileText gets the new name.
        DataFile = fileName;
        FireEvent(FControls.DataFile, QStringLiteral("OnChange"));
    }

    QString DataFileText() const override { return DataFile; }
    void SetDataFileText(const QString &fileName) override { DataFile = fileName; }
    bool CanFocusDataFile() const override { return DataFileEnabled; }
    QString ShowAsText() const override { return ShowAs; }
    void ShowFileView(bool fileView) override { FileViewShown = fileView; }
    void SetFileContent(const QString &text) override { FileContent = text; }
    QModelIndex SelectedNode() const override { return Selected; }
    void SelectNode(const QModelIndex &node) override
    {
        // Selecting the current node again fires nothing. As Selected is set before the event, a
        // handler that selects the same node once more ends here instead of recursing.
        if (node == Selected)
            return;
        Selected = node;
        FireEvent(FControls.Nodes, QStringLiteral("OnChange"));
    }
    void ShowExpanded(const QModelIndex &) override {}
    void ScrollTreeToTop() override {}
    QString SublevelText() const override { return Sublevel; }
    bool SelectSublevel(const QString &text) override
    {
        // Accepts exactly "1" to "10". Text that is no number converts to 0 and fails the range,
        // and "05" converts to 5 but fails the comparison with "5". A refused text leaves the
        // earlier sublevel in place.
        if (text.toInt() < 1 || text.toInt() > 10 || text != QString::number(text.toInt()))
            return false;
        Sublevel = text;
        return true;
    }
    QString RecordOnText() const override { return RecordOn; }
    void SetRecordOnItems(const QStringList &names) override
    {
        RecordOnItems = names;
        // A new list drops the choice even if it still holds that name, so the caller has to
        // select it again.
        RecordOn.clear();
    }
    bool SelectRecordOn(const QString &name) override
    {
        // Names must match exactly, case included, and a refused one keeps the earlier choice.
        if (!RecordOnItems.contains(name))
            return false;
        RecordOn = name;
        return true;
    }
    void SetValueNodeText(const QString &text) override { ValueNode = text; }
    void SetRowsText(const QString &text) override { Rows = text; }
    IPreviewGrid &PreviewGrid() override { return Grid; }
    int PreviewColumnCount() const override { return Grid.Columns; }
    void SetBusy(bool busy) override
    {
        // Counts nesting: true, true, false, false gives 1, 2, 1, 0, so anything but 0 at the end
        // shows an unbalanced call. WasBusy stays set afterwards, which tells finished work from
        // work that never began.
        BusyDepth += busy ? 1 : -1;
        WasBusy |= busy;
    }

    QString DataFile, ShowAs = QStringLiteral("Struct"), FileContent,
                      Sublevel = QStringLiteral("1");
    QString RecordOn, ValueNode, Rows;
    QStringList RecordOnItems;
    // Persistent, so it follows its node when rows move and turns invalid when the node is
    // removed, without an event.
    QPersistentModelIndex Selected;
    bool DataFileEnabled = true, FileViewShown = false, WasBusy = false;
    int BusyDepth = 0;
    TFakeGrid Grid;
};

class TFakeXmlPackage : public TXmlSourceUIPackage
{
public:
    std::unique_ptr<TXmlSourceView> NewView() override
    {
        auto view = std::make_unique<TFakeXmlSourceView>(
            TXmlSourceControls{Named["edtDataFile"], Named["cbbShowAs"], Named["tvNodes"],
                               Named["cbbSublevel"], Named["cbbRecordOn"]});
        View = view.get();
        return view;
    }
    // Each name NewView asks for has to be listed here too, or the lookup throws.
    TNamedControls Named{"edtDataFile", "cbbShowAs", "tvNodes", "cbbSublevel", "cbbRecordOn"};
    TFakeXmlSourceView *View = nullptr;
};

} // namespace tolvane::test
