#pragma once
// The about box: a form made for one showing with the product's name, version, icon, texts and
// a support or homepage link.
#include "ui/workbench/shell/UAboutBoxController.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace tolvane {

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    // Fills the form from the texts, with the program's version and icon.
    void Show(const TAboutBoxController &texts);
    void HyperLink1Click();

private:
    std::unique_ptr<Ui::TAboutBox> FUi;
};

// What the main window's "About" calls: set the texts, Execute.
class TAboutBoxDialog
{
public:
    explicit TAboutBoxDialog(QWidget *owner = nullptr) : FOwner(owner) {}

    TAboutBoxController Texts;

    // Shows the box modally through the prompter and frees it, also after a failure; true.
    bool Execute();
    // The form while it is shown.
    TAboutBox *Form() const { return FForm; }

private:
    QWidget *FOwner;
    QPointer<TAboutBox> FForm;
};

} // namespace tolvane
