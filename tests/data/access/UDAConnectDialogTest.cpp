// The logon dialog's options: label sets, the order of its inputs, the servers and logon values
// it keeps in the settings store, and the showing through the prompter.
#include "data/access/components/UDAConnectDialog.h"

#include "ScriptedLogonPrompter.h"
#include "Utf8Text.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlServerEnumerator.h"
#include "platform/UPrompter.h"
#include "platform/USettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Enumerators that find a fixed list of servers.
class TTwoServers : public TDlServerEnumerator
{
public:
    // Appends to the list it is given and clears nothing, so a caller that wants just these two
    // servers has to pass an empty list.
    void GetServerList(QStringList &list) override { list << Q("alpha") << Q("beta"); }
};

// Overrides nothing and so adds no server, which is how a test below reaches the fallback to the
// remembered servers.
class TNoServer : public TDlServerEnumerator
{
};

// A dialog of a provider: its own place in the settings store and its server enumerator.
class TProviderDialog : public TCustomConnectDialog
{
public:
    QString GetKeyPath() const override { return KeyPath; }
    TDlServerEnumeratorClass GetServerEnumeratorClass() override { return EnumeratorClass; }

    // A public field, so that a test can move the dialog to another place in the store between two
    // calls. It ends in a backslash because the keys below are this path with "Connect" put
    // straight after it.
    QString KeyPath = Q("Software\\Varnock\\Tolvane\\");
    // A factory and not an object: the dialog makes the enumerator when it needs one and keeps it,
    // and a test can swap the factory to see it replaced.
    TDlServerEnumeratorClass EnumeratorClass = [] {
        return std::unique_ptr<TDlServerEnumerator>(std::make_unique<TTwoServers>());
    };
};

// Gives each test an empty settings store, a fixed application name and a scripted prompter. All
// three are installed for the whole process, so TearDown has to take them out again, or later
// tests would go on using them.
class TConnectDialogOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // The store is a file in the temporary folder, so the tests neither read nor change the
        // settings of the user who runs them.
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(FFolder.filePath(Q("registry.ini"))));
        // Installs the fixed name and keeps the hook that was there, in one step. The name is the
        // last part of AppKey, so the keys do not depend on what the test executable is called.
        FPreviousAppName = std::exchange(AppNameHook(), [] { return Q("importer"); });
        // The plain pointer is taken before the prompter is moved away, since the unique_ptr is
        // empty afterwards. FPrompter owns nothing and is valid as long as this prompter stays
        // installed.
        auto prompter = std::make_unique<TScriptedLogonPrompter>();
        FPrompter = prompter.get();
        FPreviousPrompter = SetPrompter(std::move(prompter));
        // A confirmed dialog then just hands its values to the connection. The connection has no
        // provider here, so a real connect could not follow.
        FDialog.ConnectOnConfirm = false;
        FDialog.SetConnection(&FConnection);
    }

    void TearDown() override
    {
        // The call returns the prompter installed until now, and the dropped result destroys it,
        // so FPrompter must not be used from here on.
        SetPrompter(std::move(FPreviousPrompter));
        AppNameHook() = FPreviousAppName;
        TSettingsStore::SetDefault(nullptr);
    }

    TSettingsStore &Store() { return TSettingsStore::Default(); }
    // Logon values are kept for each application, the server list for all of them together: this
    // key ends in the application name, ListKey does not.
    QString AppKey() const { return Q("Software\\Varnock\\Tolvane\\Connect\\importer"); }
    QString ListKey() const { return Q("Software\\Varnock\\Tolvane\\Connect"); }

    void SetLogon(const char *server, const char *user, const char *password)
    {
        FConnection.SetServer(Q(server));
        FConnection.SetUsername(Q(user));
        FConnection.SetPassword(Q(password));
    }

    QStringList Logon() const
    {
        return {FConnection.Server(), FConnection.Username(), FConnection.Password()};
    }

    QTemporaryDir FFolder;
    TAppNameHook FPreviousAppName = nullptr;
    TScriptedLogonPrompter *FPrompter = nullptr;
    std::unique_ptr<IPrompter> FPreviousPrompter;
    TUniConnection FConnection;
    // Declared after FConnection and so destroyed before it, while the connection it points to
    // still exists.
    TProviderDialog FDialog;
};

} // namespace

// Each case takes a fresh dialog, applies one set over a caption given by hand, and then ends the
// set with another caption. The number 42 belongs to no set of its own: it gives the same texts as
// set 1, yet LabelSet still reports 42.
TEST(TConnectDialogOption, LabelSetsGiveTheirLanguageAndACaptionByHandEndsTheSet)
{
    const struct
    {
        int set;
        const char *caption, *user, *password, *server, *connect, *cancel;
    } cases[] = {
        {1, "Connect", "User Name", "Password", "Server", "Connect", "Cancel"},
        {3, "Anmeldung", "Benutzername", "Kennwort", "Host-Zeichenfolge", "Ok", "Abbrechen"},
        {5, "Rejestracja", "Użytkownik", "Hasło", "Opis hosta", "Ok", "Anuluj"},
        {7, "Соединение", "Имя", "Пароль", "Сервер", "Соединить", "Отмена"},
        {8, "Conectar", "Usuario", "Clave", "Cadena Conexiyn", "Ok", "Cancelar"},
        {42, "Connect", "User Name", "Password", "Server", "Connect", "Cancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        TCustomConnectDialog dialog;
        // Written before the set so that the set has something to replace: with set 3 "Login" has
        // to become "Benutzername".
        dialog.UserNameOption().SetCaption(Q("Login"));
        EXPECT_EQ(dialog.LabelSet(), 0);
        dialog.ApplyLabelSet(c.set);
        EXPECT_EQ(dialog.LabelSet(), c.set); // the captions it set do not end it
        EXPECT_EQ(dialog.Caption, Q(c.caption));
        EXPECT_EQ(dialog.UserNameOption().Caption(), Q(c.user));
        EXPECT_EQ(dialog.PasswordOption().Caption(), Q(c.password));
        EXPECT_EQ(dialog.ServerOption().Caption(), Q(c.server));
        EXPECT_EQ(dialog.ConnectButton, Q(c.connect));
        EXPECT_EQ(dialog.CancelButton, Q(c.cancel));

        dialog.ServerOption().SetCaption(dialog.ServerOption().Caption()); // no change
        EXPECT_EQ(dialog.LabelSet(), c.set);
        // A text that none of the sets above uses for the server, so it is a real change in each
        // case and LabelSet falls back to 0.
        dialog.ServerOption().SetCaption(Q("Database"));
        EXPECT_EQ(dialog.LabelSet(), 0);
        dialog.ApplyLabelSet(0); // texts stay as they are
        EXPECT_EQ(dialog.ServerOption().Caption(), Q("Database"));
    }
}

TEST(TConnectDialogOption, OrdersSortTheInputsAndANegativeOrderIsIgnored)
{
    TCustomConnectDialog dialog;
    TConnectDialogOption &server = dialog.ServerOption();
    TConnectDialogOption &user = dialog.UserNameOption();
    TConnectDialogOption &password = dialog.PasswordOption();
    EXPECT_EQ(server.Order(), 0);
    EXPECT_EQ(user.Order(), 1);
    EXPECT_EQ(password.Order(), 2);
    server.SetOrder(5);
    // A negative order is dropped, not clamped: the 5 stays, where clamping would give 0.
    server.SetOrder(-1);
    EXPECT_EQ(server.Order(), 5);

    std::vector<TConnectDialogOption *> options{&server, &user, &password};
    // With false the orders play no part, and the server stays in front although its order is 5.
    // With true the orders 1, 2 and 5 decide, and the server moves to the end.
    dialog.SortOptions(options, false);
    EXPECT_EQ(options, (std::vector<TConnectDialogOption *>{&server, &user, &password}));
    dialog.SortOptions(options, true);
    EXPECT_EQ(options, (std::vector<TConnectDialogOption *>{&user, &password, &server}));

    // Assignment takes caption and visibility, never the place.
    password.SetCaption(Q("PIN"));
    password.SetVisible(false);
    // The password input has order 2 and the user name 1. Had the assignment copied the order too,
    // both inputs would claim place 2.
    user.Assign(password);
    EXPECT_EQ(user.Caption(), Q("PIN"));
    EXPECT_FALSE(user.Visible());
    EXPECT_EQ(user.Order(), 1);
}

// Each case writes a remembered list, saves the current server and loads the list again. An entry
// equal but for its case is taken out before the current one goes to the front: gamma over alpha,
// GAMMA, beta gives gamma, alpha, beta, so the latest spelling wins.
TEST_F(TConnectDialogOptionsTest, TheCurrentServerIsSavedOnceAheadOfTheRemembered)
{
    const struct
    {
        const char *server;
        QStringList before, after;
    } cases[] = {
        {"gamma", {Q("alpha"), Q("GAMMA"), Q("beta")}, {Q("gamma"), Q("alpha"), Q("beta")}},
        {"delta", {Q("alpha")}, {Q("delta"), Q("alpha")}},
        {"delta", {}, {Q("delta")}},
        {"", {Q("alpha")}, {Q("alpha")}}, // no server: nothing is written
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        // Without this, entries of the case before would be read too: the first case leaves Server
        // 1 to Server 3, the second writes Server 1 alone, and the old 2 and 3 would follow it.
        Store().DeleteKey(ListKey());
        for (int i = 0; i < c.before.size(); ++i)
            Store().WriteString(ListKey(), Q("Server %1").arg(i + 1), c.before[i]);
        FConnection.SetServer(Q(c.server));
        FDialog.SaveServerListToRegistry();
        // The stale entry shows that loading replaces the list and does not append to it.
        QStringList loaded{Q("stale")};
        FDialog.LoadServerListFromRegistry(loaded);
        EXPECT_EQ(loaded, c.after);
    }
}

// The former key is a fallback of the standard key path alone. A dialog whose path lies elsewhere
// does not look there, and when nothing is found the caller's list stays as it was.
TEST_F(TConnectDialogOptionsTest, ValuesUnderThePublishersFormerNameAreRead)
{
    const QString former = Q("Software\\quelmar\\Tolvane\\Connect");
    Store().WriteString(former, Q("Server 1"), Q("old-host"));
    Store().WriteString(former, Q("Server 3"), Q("after-a-gap"));
    QStringList servers{Q("kept when nothing is stored")};
    FDialog.KeyPath = Q("Software\\Elsewhere\\");
    FDialog.LoadServerListFromRegistry(servers);
    EXPECT_EQ(servers, QStringList{Q("kept when nothing is stored")});

    FDialog.KeyPath = Q("Software\\Varnock\\Tolvane\\");
    FDialog.LoadServerListFromRegistry(servers);
    EXPECT_EQ(servers, QStringList{Q("old-host")}); // counting stops at the first gap

    // One entry under the present key is enough to hide the former key; the two lists are not
    // merged.
    Store().WriteString(ListKey(), Q("Server 1"), Q("new-host"));
    FDialog.LoadServerListFromRegistry(servers);
    EXPECT_EQ(servers, QStringList{Q("new-host")});
}

TEST_F(TConnectDialogOptionsTest, TheServerListComesFromTheEnumeratorWithoutHistory)
{
    Store().WriteString(ListKey(), Q("Server 1"), Q("remembered"));
    QStringList servers;
    // The history is on by default, and while it is used no enumerator is made at all, as the null
    // pointer after the call shows.
    FDialog.GetServerList(servers);
    EXPECT_EQ(servers, QStringList{Q("remembered")});
    EXPECT_EQ(FDialog.ServerEnumerator(), nullptr);

    FDialog.UseServerHistory = false;
    servers.clear();
    FDialog.GetServerList(servers);
    EXPECT_EQ(servers, (QStringList{Q("alpha"), Q("beta")}));
    // Kept for comparing addresses: if the second call made a new enumerator, the pointers would
    // differ.
    TDlServerEnumerator *first = FDialog.ServerEnumerator();
    servers.clear();
    FDialog.GetServerList(servers);
    EXPECT_EQ(FDialog.ServerEnumerator(), first); // same class: kept

    // An enumerator that finds nothing falls back to the history.
    FDialog.EnumeratorClass = [] {
        return std::unique_ptr<TDlServerEnumerator>(std::make_unique<TNoServer>());
    };
    servers.clear();
    // The changed factory makes the dialog give up the enumerator it kept, so the pointer taken
    // above is no longer good for use. The history answers here although UseServerHistory is
    // false.
    FDialog.GetServerList(servers);
    EXPECT_NE(dynamic_cast<TNoServer *>(FDialog.ServerEnumerator()), nullptr);
    EXPECT_EQ(servers, QStringList{Q("remembered")});

    TCustomConnectDialog base;
    base.UseServerHistory = false;
    // A try block and not EXPECT_THROW, because the message is compared as well; ADD_FAILURE
    // covers the case that nothing is raised.
    try {
        base.GetServerList(servers);
        ADD_FAILURE() << "the base dialog has no enumerator class";
    } catch (const EAssertionFailed &error) {
        EXPECT_EQ(error.Message(), Q("Must be overrided"));
    }
}

TEST_F(TConnectDialogOptionsTest, WithoutALogonDialogTheConnectionKeepsItsValues)
{
    // The dropped result destroys the scripted prompter, so the pointer to it is cleared right
    // after.
    SetPrompter(nullptr); // the terminal prompter has no logon dialog
    FPrompter = nullptr;
    Store().WriteString(AppKey(), Q("Server"), Q("stored-host"));
    Store().WriteString(AppKey(), Q("Username"), Q("stored-user"));
    SetLogon("host", "user", "secret");
    // The stored values differ from the connection's on purpose: had they been loaded and left
    // there, Logon would give stored-host and stored-user. Nothing was confirmed, so no server is
    // remembered either.
    EXPECT_FALSE(FDialog.Execute());
    EXPECT_EQ(Logon(), (QStringList{Q("host"), Q("user"), Q("secret")}));
    EXPECT_FALSE(Store().ValueExists(ListKey(), Q("Server 1")));
}

// Each case runs a full round: stored values are offered to the prompter, its answer goes to the
// connection, and the confirmed values go back to the store.
TEST_F(TConnectDialogOptionsTest, StoredValuesAreShownAndConfirmedValuesStored)
{
    const struct
    {
        const char *name;
        bool savePassword, serverVisible, userVisible, passwordVisible;
        const char *shownPassword;
        // All three values are in the store before the dialog runs, so false means that confirming
        // removed the value, not just that it was left unwritten. A hidden password is removed
        // even with SavePassword on.
        bool serverStored, userStored, passwordStored;
    } cases[] = {
        {"all visible", false, true, true, true, "", true, true, false},
        {"password saved", true, true, true, true, "stored-secret", true, true, true},
        {"hidden inputs", true, false, false, false, "secret", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes out the logon values and the server list together, so that nothing written in the
        // case before can satisfy the checks.
        Store().DeleteKey(Q("Software"));
        Store().WriteString(AppKey(), Q("Server"), Q("stored-host"));
        Store().WriteString(AppKey(), Q("Username"), Q("stored-user"));
        Store().WriteString(AppKey(), Q("Password"),
                            TCustomDAConnection::EncryptPasswordToHex(Q("stored-secret")));
        FDialog.SavePassword = c.savePassword;
        FDialog.ServerOption().SetVisible(c.serverVisible);
        FDialog.UserNameOption().SetVisible(c.userVisible);
        FDialog.PasswordOption().SetVisible(c.passwordVisible);
        SetLogon("host", "user", "secret");
        FPrompter->Answer = TLogonValues{Q("new-host"), Q("new-user"), Q("new-secret")};

        EXPECT_TRUE(FDialog.Execute());
        // A stored value takes the place of the connection's own just where its input is visible;
        // behind a hidden input the connection's value stays.
        EXPECT_EQ(FPrompter->Shown.Server, Q(c.serverVisible ? "stored-host" : "host"));
        EXPECT_EQ(FPrompter->Shown.Username, Q(c.userVisible ? "stored-user" : "user"));
        EXPECT_EQ(FPrompter->Shown.Password, Q(c.shownPassword));
        EXPECT_EQ(Logon(), (QStringList{Q("new-host"), Q("new-user"), Q("new-secret")}));
        EXPECT_EQ(Store().ValueExists(AppKey(), Q("Server")), c.serverStored);
        EXPECT_EQ(Store().ValueExists(AppKey(), Q("Username")), c.userStored);
        EXPECT_EQ(Store().ValueExists(AppKey(), Q("Password")), c.passwordStored);
        if (c.passwordStored) {
            EXPECT_EQ(Store().ReadString(AppKey(), Q("Password")),
                      TCustomDAConnection::EncryptPasswordToHex(Q("new-secret")));
        }
        // The server is remembered in the list even in the case with hidden inputs, where it is
        // not kept among the logon values.
        EXPECT_EQ(Store().ReadString(ListKey(), Q("Server 1")), Q("new-host"));
    }
}

TEST_F(TConnectDialogOptionsTest, ARefusedDialogPutsBackTheValuesFromBeforeTheStoredOnes)
{
    Store().WriteString(AppKey(), Q("Username"), Q("stored-user"));
    SetLogon("host", "user", "secret");
    // No answer is set, which the scripted prompter takes as a refusal. By then stored-user has
    // been offered in place of user, and the password has been emptied, so both have to be put
    // back.
    EXPECT_FALSE(FDialog.Execute());
    EXPECT_EQ(FPrompter->Shown.Username, Q("stored-user"));
    EXPECT_EQ(FPrompter->Shown.Password, QString()); // not saved, so not offered
    EXPECT_EQ(Logon(), (QStringList{Q("host"), Q("user"), Q("secret")}));

    // Without the store nothing is read or written.
    FDialog.StoreLogon = false;
    FPrompter->Answer = TLogonValues{Q("h2"), Q("u2"), Q("p2")};
    EXPECT_TRUE(FDialog.Execute());
    EXPECT_EQ(FPrompter->Shown.Username, Q("user"));
    EXPECT_FALSE(Store().ValueExists(ListKey(), Q("Server 1")));
    EXPECT_EQ(Store().ReadString(AppKey(), Q("Username")), Q("stored-user"));
}

TEST_F(TConnectDialogOptionsTest, ADesignHostKeepsTheUserNameItWasGiven)
{
    // The match is more than a search for "designer" in the name: "redesigner" contains it and is
    // no design host. Upper case, a version suffix or words around the name do not prevent a
    // match.
    const struct
    {
        const char *application;
        bool design;
    } hosts[] = {
        {"importer", false}, {"designer", true}, {"qtcreator-14", true},
        {"My Qt Creator plugin host", true}, {"Qt Designer", true}, {"redesigner", false},
    };
    for (const auto &h : hosts) {
        SCOPED_TRACE(h.application);
        EXPECT_EQ(TCustomConnectDialog::IsDesignHost(Q(h.application)), h.design);
    }

    // No restore is needed in the test, since TearDown puts back the hook from before SetUp. The
    // key is spelled out below because AppKey stands for importer.
    AppNameHook() = [] { return Q("designer"); };
    const QString key = Q("Software\\Varnock\\Tolvane\\Connect\\designer");
    Store().WriteString(key, Q("Username"), Q("stored-user"));
    Store().WriteString(key, Q("Server"), Q("stored-host"));
    SetLogon("host", "user", "secret");
    EXPECT_FALSE(FDialog.Execute());
    EXPECT_EQ(FPrompter->Shown.Username, Q("user"));
    EXPECT_EQ(FPrompter->Shown.Server, Q("host"));
    EXPECT_EQ(FPrompter->Shown.Password, Q("secret")); // a design host keeps the password

    // The user name decides for the other values too: once it is empty the server also comes from
    // the store, although the connection still has host.
    FConnection.SetUsername(QString()); // without a user name the stored values are taken
    EXPECT_FALSE(FDialog.Execute());
    EXPECT_EQ(FPrompter->Shown.Username, Q("stored-user"));
    EXPECT_EQ(FPrompter->Shown.Server, Q("stored-host"));
}

TEST(TConnectDialogOption, OlderStoredPropertiesGiveTheCaptionsAndKeepTheSetWhileLoading)
{
    const struct
    {
        const char *name;
        // Whether the name is taken as an older property. The comparison minds the case, so
        // "serverlabel" is refused, and a refused name changes no caption.
        bool read;
        const char *server, *user, *password;
    } cases[] = {
        {"ServerLabel", true, "Rechner", "Benutzername", "Kennwort"},
        {"UsernameLabel", true, "Host-Zeichenfolge", "Rechner", "Kennwort"},
        {"PasswordLabel", true, "Host-Zeichenfolge", "Benutzername", "Rechner"},
        {"SavePassword", true, "Host-Zeichenfolge", "Benutzername", "Kennwort"},
        {"Caption", false, "Host-Zeichenfolge", "Benutzername", "Kennwort"},
        {"serverlabel", false, "Host-Zeichenfolge", "Benutzername", "Kennwort"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The argument starts the dialog in its loading state, which lasts until Loaded is called.
        TCustomConnectDialog dialog(true);
        dialog.ApplyLabelSet(3);
        // One side is a std::string so that the texts are compared; two plain character pointers
        // would compare addresses.
        const Variant value = c.name == std::string("SavePassword") ? Variant(true)
                                                                    : Variant(Q("Rechner"));
        EXPECT_EQ(dialog.ReadLegacyProperty(Q(c.name), value), c.read);
        EXPECT_EQ(dialog.ServerOption().Caption(), Q(c.server));
        EXPECT_EQ(dialog.UserNameOption().Caption(), Q(c.user));
        EXPECT_EQ(dialog.PasswordOption().Caption(), Q(c.password));
        EXPECT_FALSE(dialog.SavePassword); // the older flag is not the dialog's own
        // Captions stored beside the label set do not end it while the dialog is loaded.
        EXPECT_EQ(dialog.LabelSet(), 3);

        // Loading is over, so the same property now counts as a caption given by hand. "Datenbank"
        // differs from each server caption in the table; an equal text would be no change and
        // would leave set 3 in place.
        dialog.Loaded();
        dialog.ReadLegacyProperty(Q("ServerLabel"), Variant(Q("Datenbank")));
        EXPECT_EQ(dialog.LabelSet(), 0);
    }
}

namespace {

// A dialog of the second form library, as a design tool would show it.
class TFmxDialog : public TProviderDialog
{
public:
    // These two names are all that sets the dialog apart from TProviderDialog, so the way it is
    // shown has to depend on them.
    QString ClassName() const override { return Q("TUniConnectDialogFMX"); }
    QString GetDialogClass() const override { return Q("TUniConnectFormFmx"); }
};

// The hook is a free function without an object to write to, so what it was given is kept here for
// the test to read.
struct TFmxHookRecord
{
    int Asked = 0;
    QString FormClass;
    TLogonValues Shown;
};

TFmxHookRecord &FmxHookRecord()
{
    static TFmxHookRecord record;
    return record;
}

// Plays the form of the second library: it notes the values before changing them, replaces the
// user name and confirms. Finding from-fmx in the connection then proves that the values came back
// this way.
bool RecordingFmxHook(TCustomConnectDialog &dialog, TLogonValues &values)
{
    TFmxHookRecord &record = FmxHookRecord();
    ++record.Asked;
    record.FormClass = dialog.GetDialogClass();
    record.Shown = values;
    values.Username = Q("from-fmx");
    return true;
}

} // namespace

TEST_F(TConnectDialogOptionsTest, ADesignHostShowsAnFmxDialogOnlyThroughItsOwnHook)
{
    const struct
    {
        const char *name, *application;
        bool fmxDialog, hookInstalled;
        // False has two causes here: with prompterAsked 1 the scripted prompter was asked and had
        // no answer, with both counts 0 no dialog was shown at all.
        bool answer;
        int hookAsked, prompterAsked;
    } cases[] = {
        {"fmx dialog in a design host", "designer", true, true, true, 1, 0},
        {"no fmx hook", "designer", true, false, false, 0, 0},
        {"fmx dialog in a program", "importer", true, true, false, 0, 1},
        {"other dialog in a design host", "designer", false, true, false, 0, 1},
    };
    // TearDown knows nothing of this hook, so the test keeps the previous one and puts it back
    // after the loop.
    const TConnectDialogHook previousHook = FmxConnectDialogHook();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FmxHookRecord() = {};
        FPrompter->Asked = 0;
        // Static because a lambda without captures can reach no other local variable. The value is
        // assigned on a line of its own, since a static initialiser would run for the first case
        // and then no more.
        static QString application;
        application = Q(c.application);
        AppNameHook() = [] { return application; };
        FmxConnectDialogHook() = c.hookInstalled ? RecordingFmxHook : nullptr;
        TFmxDialog fmx;
        // The reference lets both kinds of dialog run through the same code. The second library's
        // dialog ends with its iteration, so connection and options are set afresh in each case.
        TCustomConnectDialog &dialog = c.fmxDialog ? fmx : FDialog;
        dialog.ConnectOnConfirm = false;
        dialog.SetConnection(&FConnection);
        SetLogon("host", "user", "secret");

        EXPECT_EQ(dialog.Execute(), c.answer);
        EXPECT_EQ(FmxHookRecord().Asked, c.hookAsked);
        EXPECT_EQ(FPrompter->Asked, c.prompterAsked);
        if (c.hookAsked) {
            EXPECT_EQ(FmxHookRecord().FormClass, Q("TUniConnectFormFmx"));
            EXPECT_EQ(FmxHookRecord().Shown.Username, Q("user"));
            EXPECT_EQ(FConnection.Username(), Q("from-fmx"));
        } else {
            EXPECT_EQ(FConnection.Username(), Q("user"));
        }
    }
    FmxConnectDialogHook() = previousHook;
}
