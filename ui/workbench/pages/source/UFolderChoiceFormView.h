/*
 * Declares the view that lets the folder part's shared logic work on a page form. The public
 * overrides serve outside callers, the protected ones are the steps the base class uses to read
 * and set single controls.
 */
#pragma once
#include "ui/workbench/pages/source/data/UFolderChoiceView.h"

namespace tolvane {

class TFolderChoiceFormPackage;

// The folder part over the controls of a page form.
class TFolderChoiceFormView : public TFolderChoiceView
{
public:
    // Connects the controls at once, so the package must already be bound.
    explicit TFolderChoiceFormView(TFolderChoiceFormPackage &package);

    bool GetRecursive() const override;
    void SetRecursive(bool value) override;
    bool GetFileNameAsColumn() const override;
    bool GetWithoutExt() const override;
    void SetWithoutExt(bool value) override;
    bool GetMoveFiles() const override;
    void SetFileCount(const QString &text) override;
    void SetFirstFile(const QString &text) override;

protected:
    // These pass values straight through, without checks; rules about folders and filters belong
    // in the base class or its callers.
    QString DataFolderText() const override;
    void SetDataFolderText(const QString &folder) override;
    QString FilterText() const override;
    void SetFilterText(const QString &filter) override;
    void SetFileNameAsColumnChecked(bool value) override;
    void SetWithoutExtEnabled(bool enabled) override;
    void SetMoveFilesChecked(bool value) override;
    void SetMoveToFolderEnabled(bool enabled) override;
    QString MoveToFolderText() const override;
    void SetMoveToFolderText(const QString &folder) override;
    void ShowPreviewHint(const QString &text, int milliseconds) override;
    void CancelPreviewHint() override;

private:
    // Not owned; it must stay valid for the view's whole life.
    TFolderChoiceFormPackage &FPackage;
};

} // namespace tolvane
