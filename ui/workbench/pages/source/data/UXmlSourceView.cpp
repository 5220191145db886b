#include "ui/workbench/pages/source/data/UXmlSourceView.h"

#include "core/read/UDataReader.h"
#include "core/read/UFilePreview.h"
#include "core/read/UTxtFileLineCounter.h"
#include "core/read/UXmlReader.h"
#include "platform/UException.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/pages/source/data/UPreviewGrid.h"
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include <QFileInfo>

#include <utility>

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

void TXmlSourceView::DataFileChanged()
{
    // The file the page shows, entered again (a cut undone, the name pasted back), keeps
    // what the user chose in it; new content under its name (a new download) is loaded.
    if (DataFileText().trimmed().isEmpty()
        || (DataFileText() == FLoadedFile && FileStampOf(FLoadedFile) == FLoadedStamp))
        return;
    if (LoadFile())
        DoChange(FControls.DataFile);
}

void TXmlSourceView::RefuseDataFile()
{
    // Choices that waited for another file do not wait for this one.
    if (FWaiting && FWaiting->File != DataFileText())
        FWaiting.reset();
    FLoadedFile.clear();
    FDataItem.clear();
    SetFileContent(QString());
    FNodes.Clear();
    ClearPreview();
    SetRecordOnItems({});
}

void TXmlSourceView::ClearPreview()
{
    SetValueNodeText(QString());
    SetRowsText(QString());
    PreviewGrid().SetSize(1, 1);
}

struct TXmlSourceView::TFileHead
{
    QString Content;
    QString RootName;
};

TXmlSourceView::TFileHead TXmlSourceView::ReadFileHead(const QString &fileName)
{
    TFileHead head;
    // A reader of its own: the page's reader stays on the file the page shows.
    TXmlReader reader;
    const std::unique_ptr<ICancelPrompt> prompt = NewLoadPrompt(fileName);
    RunBesideEventLoop([&] {
        head.Content = GetFilePreviewText(fileName, TFileLineCountCache::GetLineCount(fileName));
        reader.SetFileName(fileName);
        reader.PrepareRecordPath();
        head.RootName = reader.RootName();
        // Lists the root's children, so parses the whole document: a broken one is refused
        // here, before the page changes.
        reader.SetDataItem(u'<' + head.RootName + u'>');
        reader.CollectRecordNodes();
    }, prompt.get());
    return head;
}

std::unique_ptr<ICancelPrompt> TXmlSourceView::NewLoadPrompt(const QString &)
{
    return nullptr;
}

bool TXmlSourceView::LoadFile()
{
    const QString fileName = DataFileText();
    if (!QFileInfo(fileName).isFile()) {
        RefuseDataFile();
        Inform(QStringLiteral("Xml File: ") + Quoted(fileName) + QStringLiteral(" not exists."));
        if (CanFocusDataFile())
            FocusControl(FControls.DataFile);
        return false;
    }
    // Taken before the read: content written meanwhile is loaded at the next change.
    const TFileStamp stamp = FileStampOf(fileName);
    TFileHead head;
    try {
        Busy([&] { head = ReadFileHead(fileName); });
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        RefuseDataFile();
        // Reported by the program's error handler, as an error that leaves an event handler;
        // the caller (a session being opened) goes on without the file.
        Guarded([] { throw; });
        return false;
    }
    FLoadedFile = fileName;
    FLoadedStamp = stamp;
    Busy([&] {
        SetFileContent(head.Content);
        FNodes.Clear();
        const QModelIndex root = FNodes.AddRoot(head.RootName);
        SelectNode(root);
        NodeExpanding(root);
        if (PreviewColumnCount() == 1 && FNodes.rowCount(root) == 1)
            SelectNode(FNodes.index(0, 0, root));
        ScrollTreeToTop();
    });
    // The session's choices that waited for this file are made now; another file has its own.
    const std::optional<TWaitingChoices> waiting = std::exchange(FWaiting, std::nullopt);
    if (waiting && waiting->File == fileName) {
        SetDataItem(waiting->DataItem);
        FillRecordOn();
        SetRecordOn(waiting->RecordOn);
    }
    return true;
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
        FReader->SetFileName(FLoadedFile);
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
    // A record path the file lacks has no candidates; the empty entry stays, so that a session
    // without a sub-record path opens without a message.
    const QStringList names = FReader->RepeatedNames();
    SetRecordOnItems(names.isEmpty() ? QStringList{QString()} : names);
}

void TXmlSourceView::ShowPreview()
{
    if (!HasDataFile())
        return;
    Busy([&] {
        FReader->Close();
        const TScopeExit close([this] { FReader->Close(); });
        FReader->SetFileName(FLoadedFile);
        FReader->SetDataItem(FDataItem);
        FReader->SetSublevel(GetSublevel());
        FReader->SetRecordOn(FRefillingRecordOn ? QString() : RecordOnText());
        try {
            RunBesideEventLoop([this] { FReader->Open(); });
        } catch (const ERecordPathError &) {
            // A session's record path the file lacks (named while it was looked up in the tree)
            // shows no rows, so that the user can choose the path again.
            ClearPreview();
            return;
        }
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
    SetDataFileText(fileName);
    // With events on, the edit's change handler loads the file and reports the change.
    if (GetEvent(FControls.DataFile, ChangeEvent))
        FireEvent(FControls.DataFile, ChangeEvent);
    else
        LoadFile();
}

TXmlSourceView::TWaitingChoices &TXmlSourceView::Waiting()
{
    if (!FWaiting)
        FWaiting = TWaitingChoices{DataFileText(), QString(), QString()};
    return *FWaiting;
}

void TXmlSourceView::SetDataItem(const QString &path)
{
    if (!HasDataFile())
        Waiting().DataItem = path;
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
    // Without a file there is nothing to choose from; the file's own problem is shown, and the
    // name stays the session's until a file is loaded.
    if (!HasDataFile()) {
        Waiting().RecordOn = name;
        return;
    }
    if (!SelectRecordOn(name))
        Inform(QStringLiteral("Can not set Record On ") + Quoted(name) + u'.');
    ShowPreview();
}

QString TXmlSourceView::DataItem() const
{
    return !HasDataFile() && FWaiting ? FWaiting->DataItem : FDataItem;
}

QString TXmlSourceView::GetRecordOn() const
{
    if (HasDataFile())
        return RecordOnText();
    return FWaiting ? FWaiting->RecordOn : QString();
}

int TXmlSourceView::GetSublevel() const
{
    return SublevelText().trimmed().toInt();
}

bool TXmlSourceView::Validate()
{
    if (!CanFocusDataFile())
        return true;
    if (DataFileText().trimmed().isEmpty()) {
        ShowProblem(FControls.DataFile, QStringLiteral("Please select data file."));
        return false;
    }
    // A name not loaded (typed but not yet entered, or refused before, its file maybe back
    // now) is checked again, and its problem shown.
    if (DataFileText() != FLoadedFile)
        DataFileChanged();
    return DataFileText() == FLoadedFile;
}

} // namespace tolvane
