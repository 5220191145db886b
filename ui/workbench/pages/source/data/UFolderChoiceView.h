#pragma once
#include "ui/workbench/pages/data/UDataConvertView.h"

#include <QString>

namespace tolvane {

class TFolderScanner;

// The controls of the folder part whose events the view handles.
struct TFolderChoiceControls
{
    QObject *DataFolder = nullptr;
    QObject *Filter = nullptr;
    QObject *Recursive = nullptr;
    QObject *Preview = nullptr;
    QObject *FileNameAsColumn = nullptr;
    QObject *MoveFiles = nullptr;
    QObject *MoveToFolder = nullptr;
};

// The folder part of the N-to-1 source page: the folder, the file mask, the recursive flag,
// the file-name column and what happens to imported files. Preview scans the folder and shows
// the count and the first file; any change of folder, mask or flag clears them again. The
// widget side implements the accessors over the controls and fires the events.
class TFolderChoiceView : public TDataConvertView
{
public:
    static constexpr int PreviewHintTime = 5000;

    ~TFolderChoiceView() override;

    QString GetDataFolder() const { return DataFolderText(); }
    // An empty folder is refused with a message.
    void SetDataFolder(const QString &folder);
    QString GetFilter() const { return FilterText(); }
    void SetFilter(const QString &filter) { SetFilterText(filter); }
    virtual bool GetRecursive() const = 0;
    virtual void SetRecursive(bool value) = 0;
    virtual bool GetFileNameAsColumn() const = 0;
    // The without-extension box is enabled with it.
    void SetFileNameAsColumn(bool value);
    virtual bool GetWithoutExt() const = 0;
    virtual void SetWithoutExt(bool value) = 0;
    virtual bool GetMoveFiles() const = 0;
    // The move-to folder is enabled with it.
    void SetMoveFiles(bool value);
    QString GetMoveToFolder() const { return MoveToFolderText(); }
    void SetMoveToFolder(const QString &folder) { SetMoveToFolderText(folder); }
    virtual void SetFileCount(const QString &text) = 0;
    // Nothing when the page has no first-file label.
    virtual void SetFirstFile(const QString &text) = 0;
    void Scan();
    bool Validate() override;

    const TFolderScanner &Scanner() const { return *FScanner; }

    // Event handlers, run through the controls' events.
    void FolderSettingChanged();
    void PreviewClick(QObject *sender);

protected:
    // Sets and registers the events of the controls.
    explicit TFolderChoiceView(const TFolderChoiceControls &controls);

    virtual QString DataFolderText() const = 0;
    virtual void SetDataFolderText(const QString &folder) = 0;
    virtual QString FilterText() const = 0;
    virtual void SetFilterText(const QString &filter) = 0;
    virtual void SetFileNameAsColumnChecked(bool value) = 0;
    virtual void SetWithoutExtEnabled(bool enabled) = 0;
    virtual void SetMoveFilesChecked(bool value) = 0;
    virtual void SetMoveToFolderEnabled(bool enabled) = 0;
    virtual QString MoveToFolderText() const = 0;
    virtual void SetMoveToFolderText(const QString &folder) = 0;
    virtual void ShowPreviewHint(const QString &text, int milliseconds) = 0;
    virtual void CancelPreviewHint() = 0;

    const TFolderChoiceControls FControls;

private:
    std::unique_ptr<TFolderScanner> FScanner;
};

} // namespace tolvane
