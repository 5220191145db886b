#pragma once
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/source/data/UXmlNodeTreeModel.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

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

    void LoadFile();
    void SetDataFile(const QString &fileName);
    void SetDataItem(const QString &path);
    void SetSublevel(int levels);
    void SetRecordOn(const QString &name);
    QString GetDataFile() const { return DataFileText(); }
    // The number in the sublevel box.
    int GetSublevel() const;
    QString GetRecordOn() const { return RecordOnText(); }
    const QString &DataItem() const { return FDataItem; }
    bool Validate() override;

    TXmlNodeTreeModel &Nodes() { return FNodes; }

    // Event handlers, run through the controls' events.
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

    const TXmlSourceControls FControls;

private:
    QStringList ChildNamesOf(const QString &path);
    void ExpandNode(const QModelIndex &node);
    void SelectPath();
    void FillRecordOn();
    void ShowPreview();
    bool HasDataFile() const;
    // Busy for the length of the action, whatever way it ends.
    template <class TAction> void Busy(TAction action);

    std::unique_ptr<TXmlReader> FReader;
    TXmlNodeTreeModel FNodes;
    QString FDataItem;
    bool FRefillingRecordOn = false;
    int FLoads = 0; // files loaded, so that a new name is loaded once
};

} // namespace tolvane
