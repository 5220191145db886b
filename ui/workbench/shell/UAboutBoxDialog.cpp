/*
 * Fills the about form from a set of texts and opens its link on a click. TAboutBoxDialog::Execute
 * makes the form as a local object, has Show copy the texts into the widgets and hands it to the
 * prompter, so a form lives for one showing. The click handler reads the type and the link back
 * from the widgets, so the form keeps no copy of the texts.
 */
#include "ui/workbench/shell/UAboutBoxDialog.h"

#include "platform/UFolders.h"
#include "platform/UGuard.h"
#include "ui/base/UPrompter.h"
#include "ui/workbench/report/UHyperLink.h"
#include "ui/workbench/shell/UIconPixmap.h"
#include "ui_UAboutBoxDialog.h"

#include <QApplication>
#include <QStyle>

namespace tolvane {

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), FUi(std::make_unique<Ui::TAboutBox>())
{
    FUi->setupUi(this);
    connect(FUi->HyperLink1, &THyperLink::OnClick, this,
            [this] { Guarded([this] { HyperLink1Click(); }); });
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::Show(const TAboutBoxController &texts)
{
    FUi->ProductName->setText(texts.ProductCaption());
    FUi->Copyright->setText(texts.Copyright);
    FUi->Comments->setText(texts.Comments);
    FUi->HyperType->setText(texts.HyperlinkType);
    FUi->HyperLink1->setText(texts.Hyperlink);
    // Without a link the accessible name falls back on the type's text.
    FUi->HyperLink1->setAccessibleName(texts.Hyperlink.isEmpty() ? FUi->HyperType->text()
                                                                 : texts.Hyperlink);
    // An empty link is inert: it leaves the tab order.
    FUi->HyperLink1->setFocusPolicy(texts.Hyperlink.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    FUi->VersionLabel1->SetFileName(ExecutablePath());
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // The minimum width set in the form decides the icon's size; the pixel ratio goes along for
    // scaled screens.
    const int size = FUi->ProgramIcon->minimumWidth();
    FUi->ProgramIcon->setPixmap(IconPixmap(icon, size, devicePixelRatioF()));
}

void TAboutBox::HyperLink1Click()
{
    const QString target =
        TAboutBoxController::HyperLinkTarget(FUi->HyperType->text(), FUi->HyperLink1->text());
    if (!target.isEmpty())
        THyperLink::OpenUrl(target);
}

bool TAboutBoxDialog::Execute()
{
    // Freed when this returns, whatever happens while it is shown.
    TAboutBox form(FOwner);
    // FForm is a QPointer, so Form() gives null again once the local form is destroyed.
    FForm = &form;
    form.Show(Texts);
    Prompter().ShowModal(form);
    return true;
}

} // namespace tolvane
