#include "ui/workbench/logon/UDBLogonController.h"

#include "core/base/ULog.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/logon/UDBLogonOption.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UException.h"
#include "platform/UPrompter.h"

#include <algorithm>

namespace tolvane {

namespace {

// The side a logon is remembered for. Only a program with two different databases, one a
// side, tells its sides apart; this one has a single database, so its side has no name.
const QString LogonSide;

// Calls the busy hook around a connect, also when it fails.
class TBusyScope
{
public:
    explicit TBusyScope(const std::function<void(bool)> &hook) : FHook(hook)
    {
        if (FHook)
            FHook(true);
    }
    ~TBusyScope()
    {
        if (FHook)
            FHook(false);
    }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    const std::function<void(bool)> &FHook;
};

} // namespace

void TDBLogonController::SetConnection(TUniConnection *connection)
{
    FConnection = connection;
    UpdateControls();
}

void TDBLogonController::SetFormUseMode(TFormUseMode mode)
{
    FFormUseMode = mode;
    SetStatus({mode == fumConfig ? QString() : QStringLiteral("Not Connected."), lscWindowText});
}

QString TDBLogonController::Caption() const
{
    return FFormUseMode == fumSingleLogon ? QStringLiteral("Logon - Tolvane2") : QString();
}

QString TDBLogonController::ConnectCaption() const
{
    return FFormUseMode == fumConfig ? QStringLiteral("Test Connection") : QStringLiteral("Connect");
}

int TDBLogonController::ConnectWidthIncrease() const
{
    return FFormUseMode == fumConfig ? 16 : 0;
}

bool TDBLogonController::ConnectControlsVisible() const
{
    return FFormUseMode != fumSwitchLogon;
}

bool TDBLogonController::Connect()
{
    if (!ValidateInput())
        return false;
    SetStatus({QStringLiteral("Connecting ..."), lscWindowText});
    TBusyScope busy(OnBusy);
    BeforeConnect();
    try {
        DoConnect();
    } catch (const std::exception &error) {
        SetStatus({QStringLiteral("Cannot Connect."), lscRed});
        throw Exception(ErrorMessage(error) + GetConnectErrorHint());
    }
    const bool connected = FConnection->Connected();
    if (connected) {
        RememberLogon();
        SetStatus({FFormUseMode == fumConfig ? QStringLiteral("Successful!")
                                             : QStringLiteral("Connected."),
                   lscGreen});
    } else {
        SetStatus({QStringLiteral("Cannot Connect."), lscRed});
    }
    return connected;
}

void TDBLogonController::DoConnect()
{
    FormToOption(*FDBLogonOption);
    FDBLogonOption->ApplyToConnection(*FConnection, *FSSHConnection);
    ConnectDB();
}

void TDBLogonController::RememberLogon()
{
    const QString name = FDBLogonOption->GetConnectionName(*FConnection);
    // The logon has succeeded: a logon that cannot be remembered is told, never failed.
    try {
        FDBLogonOption->SaveToRegistry(name);
        FDBLogonOption->SetLastServer(name, LogonSide);
    } catch (const std::exception &error) {
        Prompter().MessageDlg(QStringLiteral("Connected, but the logon \"%1\" cannot be "
                                             "remembered: %2")
                                  .arg(name, ErrorMessage(error)),
                              mtWarning, mbOK);
    }
    TLog::GetGlobalLogger().Debug(FDBLogonOption->GetDescription());
}

void TDBLogonController::ConnectDB()
{
    if (!FDBLogonOption->UseSSH) {
        FConnection->Connect();
        return;
    }
    OpenTunnel(*FConnection, *FSSHConnection, FDBLogonOption->DefaultPort());
    ConnectThroughTunnel(*FConnection, *FSSHConnection);
}

void TDBLogonController::LoadRecentLogons()
{
    FRecentLogons = FDBLogonOption->GetSavedLogonNames();
    FRecentIndex = -1;
    if (FRecentLogons.isEmpty())
        return;
    // The settings keep a logon's name as first saved and find it whatever its case.
    const QString last = FDBLogonOption->GetLastServer(LogonSide);
    const auto found = std::ranges::find_if(FRecentLogons, [&](const QString &name) {
        return name.compare(last, Qt::CaseInsensitive) == 0;
    });
    TryShowRecentLogon(found == FRecentLogons.end() ? 0 : int(found - FRecentLogons.begin()));
}

void TDBLogonController::ChooseRecentLogon(int index)
{
    if (index < 0 || index >= FRecentLogons.size())
        return;
    TryShowRecentLogon(index);
    ValuesChanged();
}

void TDBLogonController::TryShowRecentLogon(int index)
{
    // A remembered logon that cannot be read must not lock the user out: it is skipped with a
    // word, and the form stays open for another one.
    try {
        ShowRecentLogon(index);
    } catch (const std::exception &error) {
        Prompter().MessageDlg(QStringLiteral("The remembered logon \"%1\" cannot be read and "
                                             "is skipped: %2")
                                  .arg(FRecentLogons[index], ErrorMessage(error)),
                              mtWarning, mbOK);
    }
}

void TDBLogonController::ShowRecentLogon(int index)
{
    // Read and shown from a scratch option first, so that one that cannot be leaves the
    // option and the form as they were.
    const QString &name = FRecentLogons[index];
    const std::unique_ptr<TDBLogonOption> loaded = NewLogonOption();
    loaded->LoadFromRegistry(name);
    OptionToForm(*loaded);
    FDBLogonOption->LoadFromRegistry(name);
    FRecentIndex = index;
}

QString TDBLogonController::HelpTopic() const
{
    QString provider = FConnection ? FConnection->ProviderName().toLower() : QString();
    if (provider == QStringLiteral("sql server"))
        provider = QStringLiteral("mssql");
    return QStringLiteral("logon/") + provider + QStringLiteral("_logon.html");
}

bool TDBLogonController::Refuse(const QString &message, const QString &control)
{
    Prompter().MessageDlg(message, mtWarning, mbOK);
    if (OnFocusControl)
        OnFocusControl(control);
    return false;
}

void TDBLogonController::ValuesChanged()
{
    if (OnValuesChanged)
        OnValuesChanged();
}

void TDBLogonController::SetStatus(const TLogonStatus &status)
{
    FStatus = status;
    if (OnStatusChanged)
        OnStatusChanged();
}

} // namespace tolvane
