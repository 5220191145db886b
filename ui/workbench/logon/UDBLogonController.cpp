#include "ui/workbench/logon/UDBLogonController.h"

#include "core/base/ULog.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/logon/UDBLogonOption.h"
#include "core/db/logon/USSHConnection.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UException.h"
#include "platform/UPrompter.h"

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
    if (connected)
        SetStatus({FFormUseMode == fumConfig ? QStringLiteral("Successful!")
                                             : QStringLiteral("Connected."),
                   lscGreen});
    else
        SetStatus({QStringLiteral("Cannot Connect."), lscRed});
    return connected;
}

void TDBLogonController::DoConnect()
{
    FormToOption(*FDBLogonOption);
    FDBLogonOption->ApplyToConnection(*FConnection, *FSSHConnection);
    ConnectDB();
    if (!FConnection->Connected())
        return;
    const QString name = FDBLogonOption->GetConnectionName(*FConnection);
    FDBLogonOption->SaveToRegistry(name);
    FDBLogonOption->SetLastServer(name, LogonSide);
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
    FRecentIndex = std::max<int>(0, FRecentLogons.indexOf(FDBLogonOption->GetLastServer(LogonSide)));
    ShowRecentLogon();
}

void TDBLogonController::ChooseRecentLogon(int index)
{
    if (index < 0 || index >= FRecentLogons.size())
        return;
    FRecentIndex = index;
    ShowRecentLogon();
    ValuesChanged();
}

void TDBLogonController::ShowRecentLogon()
{
    FDBLogonOption->LoadFromRegistry(FRecentLogons[FRecentIndex]);
    OptionToForm(*FDBLogonOption);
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
