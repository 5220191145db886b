/*
 * Handles the events of the folder part and decides whether its page may be left. A change of
 * folder, filter or recursive flag drops the last scan, and Preview makes a new one from what the
 * controls show. Found files are announced through DoChange; an empty result only brings up a
 * message. Validate relies on the last scan and triggers Preview itself when that holds no files.
 */
#include "ui/workbench/pages/source/data/UFolderChoiceView.h"

#include "core/model/UFolderScanner.h"

#include "platform/UPrompter.h"

#include <QDir>

namespace tolvane {

namespace {

// A message that points at no control.
void Inform(const QString &text)
{
    Prompter().MessageDlg(text, mtWarning, mbOK);
}

} // namespace

TFolderChoiceView::TFolderChoiceView(const TFolderChoiceControls &controls)
    : FControls(controls), FScanner(std::make_unique<TFolderScanner>())
{
    const QString onChange = QStringLiteral("OnChange");
    const QString onClick = QStringLiteral("OnClick");
    // One handler serves all three settings, because each of them decides which files a scan
    // finds.
    const auto settingChanged = [this](QObject *) { FolderSettingChanged(); };
    SetEvent(FControls.DataFolder, onChange, settingChanged);
    SetEvent(FControls.Filter, onChange, settingChanged);
    SetEvent(FControls.Recursive, onClick, settingChanged);
    SetEvent(FControls.Preview, onClick, [this](QObject *sender) { PreviewClick(sender); });
    SetEvent(FControls.FileNameAsColumn, onClick,
             [this](QObject *) { SetWithoutExtEnabled(GetFileNameAsColumn()); });
    SetEvent(FControls.MoveFiles, onClick,
             [this](QObject *) { SetMoveToFolderEnabled(GetMoveFiles()); });
    RegisterEvent(FControls.DataFolder, onChange);
    RegisterEvent(FControls.Filter, onChange);
    RegisterEvent(FControls.Recursive, onClick);
}

TFolderChoiceView::~TFolderChoiceView() = default;

void TFolderChoiceView::SetDataFolder(const QString &folder)
{
    // A blank folder leaves the text in the edit as it was.
    if (folder.trimmed().isEmpty())
        ShowProblem(FControls.DataFolder, QStringLiteral("Please select a data folder."));
    else
        SetDataFolderText(folder);
}

void TFolderChoiceView::SetFileNameAsColumn(bool value)
{
    SetFileNameAsColumnChecked(value);
    // The dependent box is switched here too, so that a value set by code does not depend on a
    // click event to enable or disable it.
    SetWithoutExtEnabled(value);
}

void TFolderChoiceView::SetMoveFiles(bool value)
{
    SetMoveFilesChecked(value);
    SetMoveToFolderEnabled(value);
}

void TFolderChoiceView::FolderSettingChanged()
{
    // The page's model changes only through Preview or Next.
    FScanner->Reset();
    SetFileCount(QStringLiteral("Files :"));
    SetFirstFile(QStringLiteral("First File :"));
    ShowPreviewHint(QStringLiteral("Click \"Preview\" button to see the chanage"), PreviewHintTime);
}

// Takes its input from the controls at the moment of the call, so the result fits what the page
// shows, even if the options hold other values.
void TFolderChoiceView::Scan()
{
    FScanner->Reset();
    FScanner->SetFolder(DataFolderText());
    FScanner->SetFilter(FilterText());
    FScanner->SetRecursive(GetRecursive());
    FScanner->Scan();
}

void TFolderChoiceView::PreviewClick(QObject *sender)
{
    // The hint asks for the very click that has just come.
    CancelPreviewHint();
    Scan();
    SetFileCount(QStringLiteral("Files : ") + QString::number(FScanner->FileCount()));
    SetFirstFile(QStringLiteral("First File : ") + FScanner->FirstFile());
    if (FScanner->FileCount() > 0)
        DoChange(sender);
    else
        Inform(QStringLiteral("No ") + FilterText() + QStringLiteral(" file in this folder."));
}

// The checks on the text come first and the scan last, so a missing folder or a bad move-to folder
// is reported without searching for files. The move-to folder matters only while moving is
// switched on.
bool TFolderChoiceView::Validate()
{
    if (DataFolderText().trimmed().isEmpty()) {
        ShowProblem(FControls.DataFolder, QStringLiteral("Please select data folder."));
        return false;
    }
    if (GetMoveFiles()) {
        const QString moveTo = MoveToFolderText();
        QString problem;
        if (moveTo.trimmed().isEmpty())
            problem = QStringLiteral("Please select Move To Folder.");
        else if (!QDir(moveTo).exists())
            problem = QStringLiteral("The Move To Folder \"") + moveTo
                      + QStringLiteral("\" not exists.");
        else if (moveTo == DataFolderText())
            problem = QStringLiteral("The Move To Folder can not same to Data Folder.");
        // The tests stop at the first problem. Blank text has to be tested before existence, since
        // QDir takes an empty path for the current directory and would find it.
        if (!problem.isEmpty()) {
            ShowProblem(FControls.MoveToFolder, problem);
            return false;
        }
    }
    // Firing the button's event instead of calling Scan also updates the labels, announces the
    // files or shows the message, as a real click would.
    if (FScanner->FileCount() == 0)
        FireEvent(FControls.Preview, QStringLiteral("OnClick"));
    // The count is read again because the event above may have filled the scanner.
    if (FScanner->FileCount() > 0)
        return true;
    FocusControl(FControls.DataFolder);
    return false;
}

} // namespace tolvane
