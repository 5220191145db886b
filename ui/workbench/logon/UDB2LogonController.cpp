#include "ui/workbench/logon/UDB2LogonController.h"

#include "core/db/logon/UDB2DBLogonOption.h"
#include "platform/UFormatSettings.h"

namespace tolvane {

const QStringList &TDB2LogonController::Protocols()
{
    static const QStringList protocols{QStringLiteral("TCPIP"), QStringLiteral("Standard")};
    return protocols;
}

QString TDB2LogonController::Protocol() const
{
    return Values.ProtocolIndex >= 0 && Values.ProtocolIndex < Protocols().size()
               ? Protocols()[Values.ProtocolIndex]
               : QString();
}

bool TDB2LogonController::HostFieldsVisible() const
{
    return Protocol().contains(QStringLiteral("TCP"));
}

bool TDB2LogonController::ValidateInput()
{
    const bool tcp = HostFieldsVisible();
    if (tcp && Values.Hostname.trimmed().isEmpty())
        return Refuse(QStringLiteral("Please input Hostname."), QStringLiteral("edtHostname"));
    if (tcp && Values.PortText.isEmpty())
        return Refuse(QStringLiteral("Please input Port."), QStringLiteral("edtPort"));
    if (Values.Database.trimmed().isEmpty())
        return Refuse(QStringLiteral("Please input Database."), QStringLiteral("edtServer"));
    if (Values.Username.trimmed().isEmpty())
        return Refuse(QStringLiteral("Please input Username."), QStringLiteral("edtUsername"));
    if (Values.Password.isEmpty())
        return Refuse(QStringLiteral("Please input edtPassword."), QStringLiteral("edtPassword"));
    return true;
}

void TDB2LogonController::OptionToForm(const TDBLogonOption &option)
{
    const auto &db2 = dynamic_cast<const TDB2DBLogonOption &>(option);
    TDB2LogonValues values = Values;
    values.Username = db2.Username;
    values.Password = db2.Password;
    values.SavePassword = db2.SavePassword;
    values.Database = db2.Database;
    values.ProtocolIndex = Protocols().indexOf(db2.Protocol);
    values.Hostname = db2.Hostname;
    // A logon without a port has the value 0, as the field has with no text; one that is not a
    // whole number raises. The field shows the value's digits.
    values.Port = db2.Port.trimmed().isEmpty() ? 0 : StrToInt64(db2.Port);
    values.PortText = QString::number(values.Port);
    values.PortValueText = values.PortText;
    values.UseUnicode = ReadTruthText(db2.UseUnicode);
    Values = values;
}

std::unique_ptr<TDBLogonOption> TDB2LogonController::NewLogonOption() const
{
    return std::make_unique<TDB2DBLogonOption>();
}

void TDB2LogonController::FormToOption(TDBLogonOption &option) const
{
    auto &db2 = dynamic_cast<TDB2DBLogonOption &>(option);
    db2.Username = Values.Username.trimmed();
    // Blanks at a password's edges belong to it.
    db2.Password = Values.Password;
    db2.Database = Values.Database.trimmed();
    db2.Hostname = Values.Hostname.trimmed();
    db2.SavePassword = Values.SavePassword;
    db2.Protocol = Protocol();
    // A port typed that the edit reads as no number (a lone sign, more digits than any number
    // holds) goes as it was typed, and the logon refuses it: its value, 0, would connect to
    // the default port. Without TCP the port is not used.
    const QString typed = Values.PortValueText.trimmed();
    int64_t number = 0;
    db2.Port = HostFieldsVisible() && !typed.isEmpty() && !TryStrToInt64(typed, number)
                   ? typed
                   : QString::number(Values.Port);
    db2.UseUnicode = TruthText(Values.UseUnicode);
}

void TDB2LogonController::UpdateControls()
{
    if (DBLogonOption())
        LoadRecentLogons();
    ValuesChanged();
}

} // namespace tolvane
