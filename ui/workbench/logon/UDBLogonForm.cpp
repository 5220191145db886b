/*
 * Joins a logon dialog's widgets to its TDBLogonController: clicks go to the controller, and its
 * hooks bring back status, values, focus and the busy cursor. A derived form sets up its widgets
 * and then calls BindControls, which finds the shared ones by name. SetFormUseMode uses those
 * pointers unchecked, so it must come later.
 */
#include "ui/workbench/logon/UDBLogonForm.h"

#include "core/base/UDBUtils.h"
#include "platform/UGuard.h"
#include "ui/base/UPrompter.h"
#include "ui/base/data/UColors.h"
#include "ui/workbench/logon/UDBLogonController.h"
#include "ui/workbench/shell/UHelpPages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace tolvane {

namespace {

// T must match the class of the widget found, since the cast gives null for another class.
template <class T> T *Bound(const QObject *owner, const char *name)
{
    return qobject_cast<T *>(FindRequiredComponent(owner, QLatin1String(name)));
}

} // namespace

TDBLogonForm::TDBLogonForm(std::unique_ptr<TDBLogonController> controller, QWidget *parent)
    : QDialog(parent), FController(std::move(controller))
{
    FController->OnStatusChanged = [this] { ShowStatus(); };
    FController->OnValuesChanged = [this] {
        ShowRecentLogons();
        ShowValues();
    };
    FController->OnFocusControl = [this](const QString &name) {
        if (auto *control = findChild<QWidget *>(name))
            control->setFocus();
    };
    FController->OnBusy = [this](bool busy) {
        if (busy)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    };
}

TDBLogonForm::~TDBLogonForm() = default;

void TDBLogonForm::BindControls()
{
    FStatusLabel = Bound<QLabel>(this, "lblConnect");
    FConnectButton = Bound<QPushButton>(this, "btnConnect");
    FHelpButton = Bound<QPushButton>(this, "btnHelp");
    FRecentLogons = Bound<QComboBox>(this, "cbbRecentDatabases");
    // Taken once, before a mode changes the caption, so repeated mode changes don't add up: a hint
    // of 75 gives 91 in fumConfig and 75 again afterwards.
    FConnectBaseWidth = FConnectButton->sizeHint().width();
    connect(FConnectButton, &QPushButton::clicked, this, [this] { Guarded([this] { ConnectClick(); }); });
    connect(FHelpButton, &QPushButton::clicked, this, [this] { Guarded([this] { HelpClick(); }); });
    // Qt emits activated only for a user's choice, so filling the box in ShowRecentLogons loads no
    // logon.
    connect(FRecentLogons, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] { FController->ChooseRecentLogon(index); });
    });
}

// With the DB2 controller the option must be set first, because this call loads the recent logons
// only when there is one.
void TDBLogonForm::SetConnection(TUniConnection *connection)
{
    FController->SetConnection(connection);
}

void TDBLogonForm::SetSSHConnection(TSSHConnection *tunnel)
{
    FController->SetSSHConnection(tunnel);
}

void TDBLogonForm::SetDBLogonOption(TDBLogonOption *option)
{
    FController->SetDBLogonOption(option);
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode)
{
    FController->SetFormUseMode(mode);
    if (!FController->Caption().isEmpty())
        setWindowTitle(FController->Caption());
    FConnectButton->setText(FController->ConnectCaption());
    // The wider button of the configuration mode holds its longer caption.
    FConnectButton->setMinimumWidth(FConnectBaseWidth + FController->ConnectWidthIncrease());
    const bool visible = FController->ConnectControlsVisible();
    FConnectButton->setVisible(visible);
    FHelpButton->setVisible(visible);
    FStatusLabel->setVisible(visible);
}

int TDBLogonForm::ShowModal()
{
    return Prompter().ShowModal(*this);
}

void TDBLogonForm::ShowStatus()
{
    if (!FStatusLabel)
        return;
    const TLogonStatus &status = FController->Status();
    // Indexed by TLogonStatusColour, so the order must follow that enum.
    static constexpr TColor Colours[] = {clWindowText, clGreen, clRed};
    QPalette palette = FStatusLabel->palette();
    palette.setColor(QPalette::WindowText, ToQColor(Colours[status.Colour], this->palette()));
    FStatusLabel->setPalette(palette);
    FStatusLabel->setText(status.Text);
    // Painted at once, because Connect blocks the event loop after setting "Connecting ..." and a
    // queued update would show too late.
    FStatusLabel->repaint();
}

void TDBLogonForm::ShowRecentLogons()
{
    if (!FRecentLogons)
        return;
    FRecentLogons->clear();
    FRecentLogons->addItems(FController->RecentLogons());
    // An index of -1 leaves the box with no selection.
    FRecentLogons->setCurrentIndex(FController->RecentIndex());
}

void TDBLogonForm::ConnectClick()
{
    // A connect that fails returns false or raises, so accept is not reached and the dialog isn't
    // closed here.
    if (FController->Connect() && FController->ClosesOnConnect())
        accept();
}

void TDBLogonForm::HelpClick()
{
    OpenHelpPage(FController->HelpTopic());
}

} // namespace tolvane
