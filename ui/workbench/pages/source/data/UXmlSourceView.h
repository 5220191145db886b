#pragma once
#include "platform/UFileIO.h"
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/source/data/UXmlNodeTreeModel.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tolvane {

class ICancelPrompt;
class IPreviewGrid;
class TXmlReader;

// The controls of the part whose events the view handles.
struct TXmlSourceControls
{
    QObject *DataFile = nullptr;
    QObject *ShowAs = nullptr;
    QObject *Nodes = nullptr;
    QObject *Sublevel = nullptr;
    QObject *RecordOn = nullptr;
};

// The XML source page part: the data file, its element tree (read lazily), the record path
// chosen in it, the flattening depth, the sub-record path and a preview of the rows the
// engine's reader gives for them. The widget side implements the accessors over the controls
// and fires the registered events; everything the page decides is here.
class TXmlSourceView : public TDataConvertView
{
public:
    static constexpr int PreviewRows = 20;

    ~TXmlSourceView() override;

    // Checks and loads the file the edit names. A file that is missing or refused empties the
    // page (no tree, file view, record path or preview of the file before) and gives false: a
    // missing one is named in a message with the focus on the edit, the error of one that is
    // refused goes to the program's error handler. A load the user cancels leaves the page as
    // it was, and raises EAbort.
    bool LoadFile();
    void SetDataFile(const QString &fileName);
    void SetDataItem(const QString &path);
    void SetSublevel(int levels);
    void SetRecordOn(const QString &name);
    QString GetDataFile() const { return DataFileText(); }
    // The number in the sublevel box.
    int GetSublevel() const;
    // The chosen record name; without a file, the one a session gave, kept for its saving.
    QString GetRecordOn() const;
    // The chosen record path; without a file, the one a session gave, kept for its saving.
    QString DataItem() const;
    // The file the page shows: the edit's name once it was checked and loaded.
    const QString &LoadedFile() const { return FLoadedFile; }
    // Next is possible only with the file the edit names loaded.
    bool Validate() override;

    TXmlNodeTreeModel &Nodes() { return FNodes; }

    // Event handlers, run through the controls' events. The data file's event fires when the
    // edit's name is complete, not for each key.
    void DataFileChanged();
    void ShowAsChanged();
    // The tree expands a node: its children are read, then it is selected.
    void NodeExpanding(const QModelIndex &node);
    void NodeSelected();
    void SublevelChanged();
    void RecordOnChanged();

protected:
    // Sets and registers the events of the controls.
    explicit TXmlSourceView(const TXmlSourceControls &controls);

    virtual QString DataFileText() const = 0;
    virtual void SetDataFileText(const QString &fileName) = 0;
    virtual bool CanFocusDataFile() const = 0;
    virtual QString ShowAsText() const = 0;
    // The file view in place of the tree, or the tree in place of the file view.
    virtual void ShowFileView(bool fileView) = 0;
    virtual void SetFileContent(const QString &text) = 0;
    virtual QModelIndex SelectedNode() const = 0;
    virtual void SelectNode(const QModelIndex &node) = 0;
    // Marks the node expanded in the tree; its children are read already.
    virtual void ShowExpanded(const QModelIndex &node) = 0;
    virtual void ScrollTreeToTop() = 0;
    virtual QString SublevelText() const = 0;
    // False when the box has no such item.
    virtual bool SelectSublevel(const QString &text) = 0;
    virtual QString RecordOnText() const = 0;
    // The items, none of them selected.
    virtual void SetRecordOnItems(const QStringList &names) = 0;
    virtual bool SelectRecordOn(const QString &name) = 0;
    virtual void SetValueNodeText(const QString &text) = 0;
    virtual void SetRowsText(const QString &text) = 0;
    virtual IPreviewGrid &PreviewGrid() = 0;
    virtual int PreviewColumnCount() const = 0;
    // The busy cursor for long work, and back.
    virtual void SetBusy(bool busy) = 0;
    // What lets the user cancel the load of a file that lasts; none, and the load runs to its
    // end.
    virtual std::unique_ptr<ICancelPrompt> NewLoadPrompt(const QString &fileName);

    const TXmlSourceControls FControls;

private:
    QStringList ChildNamesOf(const QString &path);
    void ExpandNode(const QModelIndex &node);
    void SelectPath();
    void FillRecordOn();
    void ShowPreview();
    // No value node, row count or rows.
    void ClearPreview();
    bool HasDataFile() const { return !FLoadedFile.isEmpty(); }
    // The edit's file cannot be shown: nothing of the file shown before stays.
    void RefuseDataFile();
    // Reads what the page shows of the file, touching nothing of the page; raises when the file
    // is refused.
    struct TFileHead;
    TFileHead ReadFileHead(const QString &fileName);
    // Busy for the length of the action, whatever way it ends.
    template <class TAction> void Busy(TAction action);

    std::unique_ptr<TXmlReader> FReader;
    TXmlNodeTreeModel FNodes;
    QString FDataItem;
    QString FLoadedFile;
    // What a session chose in a file that could not be loaded: kept for its saving, and chosen
    // again once that file loads.
    struct TWaitingChoices
    {
        QString File;
        QString DataItem;
        QString RecordOn;
    };
    std::optional<TWaitingChoices> FWaiting;
    TWaitingChoices &Waiting();
    TFileStamp FLoadedStamp;
    bool FRefillingRecordOn = false;
};

} // namespace tolvane
