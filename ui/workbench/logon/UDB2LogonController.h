#pragma once
#include "ui/workbench/logon/UDBLogonController.h"

namespace tolvane {

// What the DB2 logon form holds, as its controls show it.
struct TDB2LogonValues
{
    QString Username;
    QString Password;
    // The database (edtServer).
    QString Database = QStringLiteral("sample");
    // The item of the protocol chosen (TDB2LogonController::Protocols), -1 for none.
    int ProtocolIndex = 0;
    QString Hostname = QStringLiteral("127.0.0.1");
    // The port edit's value, the text its field holds (the value as shown, or what is being
    // typed) and the value text the edit keeps (what was typed, also once the field shows the
    // value it reads from it).
    qint64 Port = 50000;
    QString PortText = QStringLiteral("50000");
    QString PortValueText = QStringLiteral("50000");
    bool SavePassword = false;
    bool UseUnicode = true;

    friend bool operator==(const TDB2LogonValues &, const TDB2LogonValues &) = default;
};

// The DB2 logon form's rules: its fields and their checks, the protocol that decides whether
// host name and port are asked for, and the exchange of the fields with the DB2 logon option.
class TDB2LogonController : public TDBLogonController
{
public:
    // The protocol choices: a server reached by TCP/IP, or a database catalogued here.
    static const QStringList &Protocols();

    TDB2LogonValues Values;

    // The text of the protocol chosen; empty for none.
    QString Protocol() const;
    // Host name and port (with their labels) are shown for a TCP protocol only.
    bool HostFieldsVisible() const;

    bool ValidateInput() override;
    void OptionToForm(const TDBLogonOption &option) override;
    void FormToOption(TDBLogonOption &option) const override;

protected:
    void UpdateControls() override;
    std::unique_ptr<TDBLogonOption> NewLogonOption() const override;
};

} // namespace tolvane
