#include "ui/workbench/pages/source/data/UXmlSourceView.h"

#include "core/read/UFilePreview.h"
#include "core/read/UTxtFileLineCounter.h"
#include "core/read/UXmlReader.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/source/data/UPreviewGrid.h"
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include <QFileInfo>

namespace tolvane {

namespace {

const QString ChangeEvent = QStringLiteral("OnChange");

// A message that points at no control.
void Inform(const QString &text)
{
    Prompter().MessageDlg(text, mtWarning, mbOK);
}

QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

TXmlSourceView::TXmlSourceView(const TXmlSourceControls &controls)
    : FControls(controls), FReader(std::make_unique<TXmlReader>())
{
    SetEvent(FControls.DataFile, ChangeEvent, [this](QObject *) { DataFileChanged(); });
    SetEvent(FControls.ShowAs, ChangeEvent, [this](QObject *) { ShowAsChanged(); });
    SetEvent(FControls.Nodes, ChangeEvent, [this](QObject *) { NodeSelected(); });
    SetEvent(FControls.Sublevel, ChangeEvent, [this](QObject *) { SublevelChanged(); });
    SetEvent(FControls.RecordOn, ChangeEvent, [this](QObject *) { RecordOnChanged(); });
    for (QObject *control :
         {FControls.DataFile, FControls.Nodes, FControls.Sublevel, FControls.RecordOn})
        RegisterEvent(control, ChangeEvent);
    FNodes.SetChildFetcher([this](const QString &path) { return ChildNamesOf(path); });
}

TXmlSourceView::~TXmlSourceView() = default;

template <class TAction> void TXmlSourceView::Busy(TAction action)
{
    SetBusy(true);
    const TScopeExit restore([this] { SetBusy(false); });
    action();
}

bool TXmlSourceView::HasDataFile() const
{
    return !DataFileText().trimmed().isEmpty();
}

void TXmlSourceView::DataFileChanged()
{
    if (!HasDataFile())
        return;
    LoadFile();
    DoChange(FControls.DataFile);
}

void TXmlSourceView::LoadFile()
{
    ++FLoads;
    const QString fileName = DataFileText();
    if (!QFileInfo(fileName).isFile()) {
        const QString text = QStringLiteral("Xml File: ") + Quoted(fileName)
                             + QStringLiteral(" not exists.");
        if (CanFocusDataFile())
            ShowProblem(FControls.DataFile, text);
        else
            Inform(text);
        return;
    }
    Busy([&] {
        // The parse of a large file runs beside the event loop; what follows finds it cached.
        WarmUpXmlFile(fileName);
        QString content;
        RunBesideEventLoop([&] {
            content = GetFilePreviewText(fileName, TFileLineCountCache::GetLineCount(fileName));
            FReader->SetFileName(fileName);
            FReader->PrepareRecordPath();
        });
        SetFileContent(content);
        FNodes.Clear();
        const QModelIndex root = FNodes.AddRoot(FReader->RootName());
        SelectNode(root);
        NodeExpanding(root);
        if (PreviewColumnCount() == 1 && FNodes.rowCount(root) == 1)
            SelectNode(FNodes.index(0, 0, root));
        ScrollTreeToTop();
    });
}

void TXmlSourceView::ShowAsChanged()
{
    ShowFileView(ShowAsText() != QLatin1String("Struct"));
}

void TXmlSourceView::NodeExpanding(const QModelIndex &node)
{
    ExpandNode(node);
    ShowExpanded(node);
    SelectNode(node);
}

QStringList TXmlSourceView::ChildNamesOf(const QString &path)
{
    QStringList names;
    Busy([&] {
        FReader->SetFileName(DataFileText());
        FReader->SetDataItem(path);
        // The walk over a large container's children runs beside the event loop, as the parse.
        RunBesideEventLoop([this] { FReader->CollectRecordNodes(); });
        names = FReader->ChildNames();
    });
    return names;
}

void TXmlSourceView::ExpandNode(const QModelIndex &node)
{
    FNodes.ExpandNode(node);
}

void TXmlSourceView::NodeSelected()
{
    const QModelIndex node = SelectedNode();
    if (!node.isValid())
        return;
    FDataItem = FNodes.PathOf(node);
    FillRecordOn();
    DoChange(FControls.Nodes);
}

void TXmlSourceView::FillRecordOn()
{
    FRefillingRecordOn = true;
    const TScopeExit done([this] { FRefillingRecordOn = false; });
    ShowPreview();
    SetRecordOnItems(FReader->RepeatedNames());
}

void TXmlSourceView::ShowPreview()
{
    Busy([&] {
        FReader->Close();
        const TScopeExit close([this] { FReader->Close(); });
        FReader->SetFileName(DataFileText());
        FReader->SetDataItem(FDataItem);
        FReader->SetSublevel(GetSublevel());
        FReader->SetRecordOn(FRefillingRecordOn ? QString() : RecordOnText());
        RunBesideEventLoop([this] { FReader->Open(); });
        SetValueNodeText(FReader->RecordLabel());
        SetRowsText(QString::number(FReader->GetRowCount()) + QStringLiteral(" Rows"));
        FillPreviewGrid(PreviewGrid(), *FReader, PreviewRows);
    });
}

void TXmlSourceView::SublevelChanged()
{
    if (!HasDataFile())
        return;
    FillRecordOn();
    DoChange(FControls.Sublevel);
}

void TXmlSourceView::RecordOnChanged()
{
    if (!HasDataFile())
        return;
    ShowPreview();
    DoChange(FControls.RecordOn);
}

void TXmlSourceView::SetDataFile(const QString &fileName)
{
    const int loads = FLoads;
    SetDataFileText(fileName);
    // A new name loads the file through the edit's change event already, unless events are off.
    if (FLoads == loads)
        LoadFile();
}

void TXmlSourceView::SetDataItem(const QString &path)
{
    FDataItem = path;
    SelectPath();
    ShowPreview();
}

void TXmlSourceView::SelectPath()
{
    QModelIndex node = FNodes.Root();
    if (!node.isValid())
        return;
    ExpandNode(node);
    ShowExpanded(node);
    const QStringList parts = FDataItem.split(u'|');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (!part.contains(u'<'))
            part = u'<' + part + u'>';
        const QModelIndex child = FNodes.ChildByText(node, part);
        if (!child.isValid()) {
            Inform(QStringLiteral("Node: ") + Quoted(part) + QStringLiteral(" not exists."));
            return;
        }
        ExpandNode(child);
        ShowExpanded(child);
        node = child;
    }
}

void TXmlSourceView::SetSublevel(int levels)
{
    const QString text = QString::number(levels);
    if (!SelectSublevel(text))
        Inform(QStringLiteral("Can not set SubLevel to ") + Quoted(text) + u'.');
    FillRecordOn();
}

void TXmlSourceView::SetRecordOn(const QString &name)
{
    if (!SelectRecordOn(name))
        Inform(QStringLiteral("Can not set Record On ") + Quoted(name) + u'.');
    ShowPreview();
}

int TXmlSourceView::GetSublevel() const
{
    return SublevelText().trimmed().toInt();
}

bool TXmlSourceView::Validate()
{
    if (!CanFocusDataFile())
        return true;
    if (!DataFileText().trimmed().isEmpty())
        return true;
    ShowProblem(FControls.DataFile, QStringLiteral("Please select data file."));
    return false;
}

} // namespace tolvane
