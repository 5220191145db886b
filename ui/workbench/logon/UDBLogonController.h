#pragma once
#include "core/db/logon/UDBLogonForm.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolvane {

class TDBLogonOption;
class TSSHConnection;
class TUniConnection;

enum TLogonStatusColour { lscWindowText, lscGreen, lscRed };

// The status line of a logon form.
struct TLogonStatus
{
    QString Text;
    TLogonStatusColour Colour = lscWindowText;
};

// What every logon form does, without widgets: what the mode shows, the status line, the
// connect that remembers a successful logon, the recent logons and the help page. A kind's
// controller adds its fields, their checks and their exchange with the logon option. The view
// shows the state and hears of changes through the On... members.
class TDBLogonController
{
public:
    virtual ~TDBLogonController() = default;

    TUniConnection *Connection() const { return FConnection; }
    // Refreshes the form for the connection (UpdateControls).
    void SetConnection(TUniConnection *connection);
    TSSHConnection *SSHConnection() const { return FSSHConnection; }
    void SetSSHConnection(TSSHConnection *tunnel) { FSSHConnection = tunnel; }
    TDBLogonOption *DBLogonOption() const { return FDBLogonOption; }
    void SetDBLogonOption(TDBLogonOption *option) { FDBLogonOption = option; }
    TFormUseMode FormUseMode() const { return FFormUseMode; }
    // Puts the status line back to the mode's text.
    void SetFormUseMode(TFormUseMode mode);

    // What the mode shows: the caption ("Logon - Tolvane2" for a single logon, else empty for
    // the form's own), the connect button's caption and how much wider it is, and whether the
    // connect button, help button and status line are shown.
    QString Caption() const;
    QString ConnectCaption() const;
    int ConnectWidthIncrease() const;
    bool ConnectControlsVisible() const;
    const TLogonStatus &Status() const { return FStatus; }

    // The connect button: checks the input, connects and remembers the logon under its
    // connection name as the last one. Answers whether the connection is open; a failed
    // connect raises its error again with GetConnectErrorHint appended. A logon that cannot
    // be remembered is told in a message box and still succeeds.
    bool Connect();
    // A successful connect ends a single logon's form.
    bool ClosesOnConnect() const { return FFormUseMode == fumSingleLogon; }

    // The logons remembered for the kind, and the one shown (-1 for none).
    const QStringList &RecentLogons() const { return FRecentLogons; }
    int RecentIndex() const { return FRecentIndex; }
    // Loads the chosen remembered logon and shows it. One that cannot be read is told in a
    // message box and the form keeps what it showed.
    void ChooseRecentLogon(int index);

    // The help page of the logon form of the connection's provider, relative to the help
    // folder: "logon/" + the provider in lower case ("sql server" as "mssql") + "_logon.html".
    QString HelpTopic() const;

    // The status line changed; the view shows it at once.
    std::function<void()> OnStatusChanged;
    // The values of the fields or the recent logons changed.
    std::function<void()> OnValuesChanged;
    // A check failed: the control of that name takes the focus.
    std::function<void(const QString &control)> OnFocusControl;
    // The form shows the busy cursor while a connect runs.
    std::function<void(bool busy)> OnBusy;

protected:
    virtual void UpdateControls() = 0;
    // Opens the connection, through the SSH tunnel when the option asks for one. Errors are
    // not wrapped.
    virtual void ConnectDB();
    // False, after telling the user and focusing the control, when the input cannot be tried.
    virtual bool ValidateInput() = 0;
    virtual void BeforeConnect() {}
    virtual QString GetConnectErrorHint() const { return QString(); }
    // Shows the option; raises, changing nothing, when a value cannot be shown.
    virtual void OptionToForm(const TDBLogonOption &option) = 0;
    virtual void FormToOption(TDBLogonOption &option) const = 0;
    // A logon option of the form's kind with its defaults.
    virtual std::unique_ptr<TDBLogonOption> NewLogonOption() const = 0;

    // Fills the recent logons and shows the side's last one (else the first).
    void LoadRecentLogons();
    // Tells the user why the input cannot be tried and focuses the control; answers false.
    bool Refuse(const QString &message, const QString &control);
    void ValuesChanged();

private:
    void SetStatus(const TLogonStatus &status);
    void DoConnect();
    // Remembers the logon that succeeded under its connection name as the last one.
    void RememberLogon();
    void TryShowRecentLogon(int index);
    void ShowRecentLogon(int index);

    TUniConnection *FConnection = nullptr;
    TSSHConnection *FSSHConnection = nullptr;
    TDBLogonOption *FDBLogonOption = nullptr;
    TFormUseMode FFormUseMode = fumSingleLogon;
    TLogonStatus FStatus;
    QStringList FRecentLogons;
    int FRecentIndex = -1;
};

} // namespace tolvane
