#pragma once
// A page form as the wizard drives it. Every page is application modal while shown, so the
// rest of the program stays blocked for the wizard's whole life, also while its first page is
// hidden behind a later one; the modal loop of ShowModal outlives hiding the page and ends
// only when the page closes.
#include "ui/workbench/pages/wizard/data/UWizardPage.h"

#include <memory>

namespace tolvane {

class IUrlPageRole;
class TConvertDlg;
class TSummaryDlg;
class TWizardDlg;

class TWizardDlgPage : public virtual IWizardPage
{
public:
    // The page owns the form.
    explicit TWizardDlgPage(std::unique_ptr<TWizardDlg> form);
    ~TWizardDlgPage() override;

    TWizardDlg &Dialog() const { return *FForm; }

    QObject *Form() override;
    void Show() override;
    void Hide() override;
    void BringToFront() override;
    bool Close() override;
    void ShowModal() override;
    void ShowSteps(const QStringList &steps, int index) override;
    void HideBackButton() override;

private:
    std::unique_ptr<TWizardDlg> FForm;
};

class TSummaryDlgPage : public TWizardDlgPage, public ISummaryPage
{
public:
    explicit TSummaryDlgPage(std::unique_ptr<TWizardDlg> form);
    void ShowSummary(TConvertSession &session) override;

private:
    TSummaryDlg &FSummary;
};

class TConvertDlgPage : public TWizardDlgPage, public IRunPage
{
public:
    explicit TConvertDlgPage(std::unique_ptr<TWizardDlg> form);
    void SetRunningState() override;
    void SetFinishedState() override;

private:
    TConvertDlg &FConvert;
};

class TUrlDlgPage : public TWizardDlgPage, public IUrlPage
{
public:
    explicit TUrlDlgPage(std::unique_ptr<TWizardDlg> form);
    bool CheckNext() override;
    QString Url() const override;
    QString SaveToFile() const override;
    void SetUrl(const QString &url) override;
    void SetSaveToFile(const QString &fileName) override;

private:
    IUrlPageRole &FUrl;
};

} // namespace tolvane
