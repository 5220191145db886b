#pragma once
// The logon dialog of a connection component: the captions, visibility and order of its three
// inputs, the servers and logon values it remembers in the settings store, and the showing of
// the dialog through the prompter, which connects with the values given when the user confirms.
#include "platform/UObject.h"
#include "platform/UVariant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TCustomConnectDialog;
class TCustomDAConnection;
class TDlServerEnumerator;
class TSettingsStore;
struct TLogonValues;

enum TConnectDialogOptionKind { okServer, okUserName, okPassword };

// One input of the dialog: the server, the user name or the password.
class TConnectDialogOption : public TObject
{
public:
    TConnectDialogOption(TCustomConnectDialog &dialog, TConnectDialogOptionKind kind, int order);

    TCustomConnectDialog &Dialog() const { return FDialog; }
    TConnectDialogOptionKind Kind() const { return FKind; }
    const QString &Caption() const { return FCaption; }
    // A caption set by hand ends the dialog's label set.
    void SetCaption(const QString &value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    int Order() const { return FOrder; }
    // A negative order is ignored.
    void SetOrder(int value);
    // Copies the caption and the visibility; the order stays.
    void Assign(const TConnectDialogOption &source);

private:
    TCustomConnectDialog &FDialog;
    const TConnectDialogOptionKind FKind;
    QString FCaption;
    bool FVisible = true;
    int FOrder = 0;
};

// Makes a new server enumerator of one class.
using TDlServerEnumeratorClass = std::unique_ptr<TDlServerEnumerator> (*)();

class TCustomConnectDialog : public TObject
{
public:
    // loading: read from stored component data, so captions read before Loaded keep the label
    // set that was read with them.
    explicit TCustomConnectDialog(bool loading = false);
    // Leaves its connection: a connection that uses this dialog forgets it.
    ~TCustomConnectDialog() override;
    TCustomConnectDialog(const TCustomConnectDialog &) = delete;
    TCustomConnectDialog &operator=(const TCustomConnectDialog &) = delete;

    // The connection whose logon values the dialog edits; the dialog is one of its clients, so
    // a connection that goes away clears this.
    TCustomDAConnection *Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection *connection);

    virtual QString ClassName() const;
    bool Loading() const { return FLoading; }
    // The stored data is read: captions set from now on end the label set.
    void Loaded() { FLoading = false; }
    // Reads one of the properties that older stored data kept on the dialog: "ServerLabel",
    // "UsernameLabel" and "PasswordLabel" (the captions of the three options) and
    // "SavePassword" (ignored). Answers whether the name is one of them; never written back.
    bool ReadLegacyProperty(const QString &name, const Variant &value);

    TConnectDialogOption &ServerOption() { return *FServerOption; }
    TConnectDialogOption &UserNameOption() { return *FUserNameOption; }
    TConnectDialogOption &PasswordOption() { return *FPasswordOption; }

    // Logon attempts the dialog offers.
    int Retries = 3;
    // Whether servers and logon values are read from and written to the settings store.
    bool StoreLogon = true;
    // Whether the server list comes from the settings store rather than a server enumerator.
    bool UseServerHistory = true;
    // Whether the dialog connects before it closes.
    bool ConnectOnConfirm = true;
    // Whether the password is kept in the settings store.
    bool SavePassword = false;
    QString Caption;
    QString ConnectButton;
    QString CancelButton;

    // The language of the dialog's texts; 0 when they were set by hand.
    int LabelSet() const { return FLabelSet; }
    // A set other than 0 replaces the caption, the button texts and the three option captions
    // by those of its language (an unknown set by the English ones).
    virtual void ApplyLabelSet(int value);
    // Told by an option whose caption changed by hand.
    void OptionCaptionChanged();

    // The name of the form class that shows the dialog, for the hook that makes it; empty: the
    // hook's own form.
    virtual QString GetDialogClass() const { return QString(); }

    TDlServerEnumerator *ServerEnumerator() const { return FServerEnumerator.get(); }
    virtual void SetServerEnumerator(std::unique_ptr<TDlServerEnumerator> enumerator);
    // The enumerator class of the dialog's provider; a dialog without one must not ask.
    virtual TDlServerEnumeratorClass GetServerEnumeratorClass();

    // The settings store path below which the dialog keeps its values; a descendant supplies
    // it, ending in "\".
    virtual QString GetKeyPath() const { return QString(); }
    virtual QString GetServerStoreName() const { return QStringLiteral("Server"); }
    virtual QString GetServerListKeyPath() const;
    // Where the logon values of this program are kept.
    QString GetApplicationKeyPath() const;

    // The connection's server first, then the listed servers other than it.
    virtual void SaveServerListToRegistry();
    // Replaces the list by the remembered servers when they were ever stored.
    virtual void LoadServerListFromRegistry(QStringList &list);
    virtual void SaveInfoToRegistry(TSettingsStore &store, const QString &key);
    virtual void LoadInfoFromRegistry(const TSettingsStore &store, const QString &key);

    // Answers whether the user confirmed. A refused dialog, or a connect that fails after it,
    // leaves the connection's logon values as they were before the call.
    virtual bool Execute();
    // The servers to offer: the enumerator's without server history (when it finds any), else
    // the remembered ones.
    virtual void GetServerList(QStringList &list);
    // With sort, orders the options by Order.
    virtual void SortOptions(std::vector<TConnectDialogOption *> &options, bool sort) const;

    // Whether the program that shows the dialog is a design tool rather than an end-user
    // program; such a host keeps a user name it was given over a remembered one.
    static bool IsDesignHost(const QString &applicationName);

private:
    // Asks the user through the hook of the dialog's form library; false without one.
    bool ShowDialog(TLogonValues &values, bool designHost);

    TCustomDAConnection *FConnection = nullptr;
    std::unique_ptr<TConnectDialogOption> FServerOption;
    std::unique_ptr<TConnectDialogOption> FUserNameOption;
    std::unique_ptr<TConnectDialogOption> FPasswordOption;
    std::unique_ptr<TDlServerEnumerator> FServerEnumerator;
    int FLabelSet = 0;
    bool FApplyingLabelSet = false;
    bool FLoading;
};

// Shows a logon dialog of a form library other than the prompter's and lets the user edit the
// values; true when they confirmed.
using TConnectDialogHook = bool (*)(TCustomConnectDialog &dialog, TLogonValues &values);
// The hook of the second form library: a design host shows a dialog whose class name ends in
// "fmx" through it, never through the prompter. Nothing in this program installs one.
TConnectDialogHook &FmxConnectDialogHook();

// Makes a new dialog of a connection's dialog class.
using TConnectDialogClass = std::unique_ptr<TCustomConnectDialog> (*)();

} // namespace tolvane
