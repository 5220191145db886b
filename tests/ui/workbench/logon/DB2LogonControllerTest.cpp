// The logon forms' rules without widgets: what each mode shows, the checks of the DB2 fields,
// their exchange with the logon option, the recent logons and the CLI driver folder.
#include "LogonTestSupport.h"

#include "core/db/logon/UDB2DBLogonOption.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UException.h"
#include "ui/workbench/logon/UConfigCliController.h"
#include "ui/workbench/logon/UDB2LogonController.h"

#include <functional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Drives the DB2 logon controller and the CLI folder controller through their public values and
// callbacks, with no widget in play. The fixture wires one connection, one logon option and one
// controller together. Tests then hand the connection over, which loads the remembered logons, and
// set a mode or call an action. Results are read from the controller's values and status, from the
// option it fills, from the prompter's messages and from the last control name asked to take the
// focus. Most tests run a table of rows against the same controller, so a row that depends on
// clean values, messages or counters resets them itself before acting.
class TDB2LogonControllerTest : public TLogonFixture
{
protected:
    void SetUp() override
    {
        TLogonFixture::SetUp();
        FConnection.SetProviderName(QStringLiteral("DB2"));
        FController.SetDBLogonOption(&FOption);
        FController.OnFocusControl = [this](const QString &control) { FFocused = control; };
    }

    // Remembers a logon as a successful connect does.
    void Remember(const QString &user, const QString &host, const QString &protocol)
    {
        // A separate option is filled here, not FOption, so a later check of FOption sees just
        // what the controller loaded into it. The entry's name is built from these fields: TCPIP
        // gives alice@one:50000:SAMPLE, while Standard gives bob@SAMPLE with no host or port.
        TDB2DBLogonOption option;
        option.Username = user;
        option.Hostname = host;
        option.Port = QStringLiteral("50000");
        option.Database = QStringLiteral("SAMPLE");
        option.Protocol = protocol;
        option.UseUnicode = QStringLiteral("False");
        option.SaveToRegistry(option.GetConnectionName(FConnection));
    }

    TUniConnection FConnection;
    TDB2DBLogonOption FOption;
    // Declared after the connection and the option it is given pointers to, so it is destroyed
    // before either of them.
    TDB2LogonController FController;
    QString FFocused;
};

} // namespace

TEST_F(TDB2LogonControllerTest, EachModeShowsItsCaptionsAndStatus)
{
    const struct
    {
        TFormUseMode mode;
        const char *caption, *connect, *status;
        // Extra width for the connect button in pixels, 0 where the mode asks for none.
        int wider;
        bool visible;
    } cases[] = {
        {fumConfig, "", "Test Connection", "", 16, true},
        {fumSingleLogon, "Logon - Tolvane2", "Connect", "Not Connected.", 0, true},
        {fumMultiLogon, "", "Connect", "Not Connected.", 0, true},
        {fumSwitchLogon, "", "Connect", "Not Connected.", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        int shown = 0;
        // Assigned anew for each row because it captures that row's own counter by reference.
        FController.OnStatusChanged = [&] { ++shown; };
        FController.SetFormUseMode(c.mode);
        EXPECT_EQ(FController.Caption(), QLatin1String(c.caption));
        EXPECT_EQ(FController.ConnectCaption(), QLatin1String(c.connect));
        EXPECT_EQ(FController.ConnectWidthIncrease(), c.wider);
        EXPECT_EQ(FController.ConnectControlsVisible(), c.visible);
        EXPECT_EQ(FController.Status().Text, QLatin1String(c.status));
        EXPECT_EQ(FController.Status().Colour, lscWindowText);
        // Exactly one notice per mode change, even when the text stays the same: the third row
        // moves from "Not Connected." to "Not Connected." and is still announced.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(FController.ClosesOnConnect(), c.mode == fumSingleLogon);
    }
}

TEST_F(TDB2LogonControllerTest, ConnectStopsAtTheFirstMissingValue)
{
    using TChange = std::function<void(TDB2LogonValues &)>;
    // Only user and password are filled in. Host, port and database come from the defaults of
    // TDB2LogonValues, which have to pass the checks: the "user" row gets as far as the username
    // with them untouched.
    const auto filled = [](TDB2LogonValues &v) {
        v.Username = QStringLiteral("db2inst1");
        v.Password = QStringLiteral("secret");
    };
    const struct
    {
        const char *name;
        // Applied after the row has been filled. Several rows blank later fields as well, which
        // proves the order host, port, database, user, password: the "host" row lacks three
        // values, yet only the host is reported.
        TChange change;
        const char *message, *focus;
    } cases[] = {
        {"host", [](TDB2LogonValues &v) { v.Hostname = QStringLiteral("  "); v.PortText.clear(); v.Database.clear(); },
         "Please input Hostname.", "edtHostname"},
        {"port", [](TDB2LogonValues &v) { v.PortText.clear(); v.Database.clear(); }, "Please input Port.", "edtPort"},
        // A field that shows 0 holds a port: the logon takes its default one.
        {"port 0", [](TDB2LogonValues &v) { v.Port = 0; v.PortText = QStringLiteral("0"); v.Database.clear(); },
         "Please input Database.", "edtServer"},
        {"database", [](TDB2LogonValues &v) { v.Database = QStringLiteral(" "); v.Username.clear(); },
         "Please input Database.", "edtServer"},
        {"user", [](TDB2LogonValues &v) { v.Username.clear(); v.Password.clear(); }, "Please input Username.",
         "edtUsername"},
        {"password", [](TDB2LogonValues &v) { v.Password.clear(); }, "Please input edtPassword.", "edtPassword"},
        // A catalogued database needs neither host nor port.
        {"standard", [](TDB2LogonValues &v) { v.ProtocolIndex = 1; v.Hostname.clear(); v.PortText.clear(); v.Password.clear(); },
         "Please input edtPassword.", "edtPassword"},
        {"no protocol", [](TDB2LogonValues &v) { v.ProtocolIndex = -1; v.Hostname.clear(); v.Username.clear(); },
         "Please input Username.", "edtUsername"},
    };
    // Done once before the rows, since handing over a connection can load a remembered logon into
    // the values that each row sets up.
    FController.SetConnection(&FConnection);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FController.Values = TDB2LogonValues();
        filled(FController.Values);
        c.change(FController.Values);
        FPrompter->Messages.clear();
        // Puts the status back to "Not Connected." for this row, so the check after Connect shows
        // that the refused attempt did not touch it.
        FController.SetFormUseMode(fumSingleLogon);
        EXPECT_FALSE(FController.Connect());
        EXPECT_EQ(FPrompter->Messages, QStringList{QLatin1String(c.message)});
        EXPECT_EQ(FFocused, QLatin1String(c.focus));
        // Nothing was tried: the status and the option stay as they were.
        EXPECT_EQ(FController.Status().Text, QStringLiteral("Not Connected."));
        // The form's values reach the option only once all checks have passed; a username here
        // would mean they were copied too early.
        EXPECT_TRUE(FOption.Username.isEmpty());
    }
}

TEST_F(TDB2LogonControllerTest, HostFieldsOnlyForTcp)
{
    // Index -1 stands for no protocol chosen: the name is then empty and the host fields are
    // hidden, just as for Standard.
    const struct { int index; const char *protocol; bool visible; } cases[] = {
        {0, "TCPIP", true}, {1, "Standard", false}, {-1, "", false}};
    for (const auto &c : cases) {
        FController.Values.ProtocolIndex = c.index;
        EXPECT_EQ(FController.Protocol(), QLatin1String(c.protocol));
        EXPECT_EQ(FController.HostFieldsVisible(), c.visible);
    }
}

TEST_F(TDB2LogonControllerTest, OptionToFormAndBack)
{
    const struct
    {
        // What the option holds at the start. The middle columns are what the form shows for it,
        // and the last two are what goes back. For example, port " 007 " is shown as 7 and stored
        // as "7", and unicode "-1" is shown as true and stored as "True".
        const char *protocol, *port, *unicode;
        int index;
        int shownPort;
        const char *shownPortText;
        bool shownUnicode;
        const char *storedPort, *storedUnicode;
    } cases[] = {
        {"TCPIP", "50001", "True", 0, 50001, "50001", true, "50001", "True"},
        // A logon without a port shows 0, as the field does for no value.
        {"Standard", "", "False", 1, 0, "0", false, "0", "False"},
        {"Named pipe", " 007 ", "-1", -1, 7, "7", true, "7", "True"},
        {"TCPIP", "50000", "0", 0, 50000, "50000", false, "50000", "False"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.protocol);
        TDB2DBLogonOption option;
        option.Username = QStringLiteral("db2inst1");
        option.Password = QStringLiteral("pw");
        option.SavePassword = true;
        option.Database = QStringLiteral("SAMPLE");
        option.Hostname = QStringLiteral("db.example");
        option.Protocol = QLatin1String(c.protocol);
        option.Port = QLatin1String(c.port);
        option.UseUnicode = QLatin1String(c.unicode);
        FController.OptionToForm(option);
        // A reference, not a copy, so it follows the controller's values; the checks through it
        // must come before the edits below.
        const TDB2LogonValues &v = FController.Values;
        EXPECT_EQ(v.ProtocolIndex, c.index);
        EXPECT_EQ(v.Port, c.shownPort);
        EXPECT_EQ(v.PortText, QLatin1String(c.shownPortText));
        EXPECT_EQ(v.UseUnicode, c.shownUnicode);
        EXPECT_EQ(v.Username, option.Username);
        EXPECT_EQ(v.Password, option.Password);
        EXPECT_TRUE(v.SavePassword);
        EXPECT_EQ(v.Database, option.Database);
        EXPECT_EQ(v.Hostname, option.Hostname);

        // Blanks around the user and the host are put in on purpose: they are dropped on the way
        // to the option.
        FController.Values.Username = QStringLiteral("  user ");
        FController.Values.Hostname = QStringLiteral(" host ");
        TDB2DBLogonOption back;
        FController.FormToOption(back);
        EXPECT_EQ(back.Username, QStringLiteral("user"));
        EXPECT_EQ(back.Hostname, QStringLiteral("host"));
        // A protocol the form has no button for, such as "Named pipe", gives index -1 and is
        // written back empty; the original name does not survive the round trip.
        EXPECT_EQ(back.Protocol, c.index < 0 ? QString() : option.Protocol);
        EXPECT_EQ(back.Port, QLatin1String(c.storedPort));
        EXPECT_EQ(back.UseUnicode, QLatin1String(c.storedUnicode));
        EXPECT_TRUE(back.SavePassword);
    }
    // A port typed that is no number goes as typed, for the logon to refuse, never as 0; a
    // logon without TCP does not use its port.
    const struct
    {
        int protocol;
        const char *typed;
        const char *stored;
    } typedPorts[] = {{0, "-", "-"}, {0, "99999999999999999999", "99999999999999999999"},
                      {0, "", "0"}, {1, "-", "0"}};
    for (const auto &t : typedPorts) {
        SCOPED_TRACE(t.typed);
        FController.Values.ProtocolIndex = t.protocol;
        // Port and PortText are what the field shows after falling back to 0, while PortValueText
        // keeps what was typed. With TCP chosen, "-" has to win over the shown 0; with index 1 the
        // shown 0 is stored and "-" is ignored.
        FController.Values.Port = 0;
        FController.Values.PortText = QStringLiteral("0");
        FController.Values.PortValueText = QString::fromLatin1(t.typed);
        TDB2DBLogonOption typed;
        FController.FormToOption(typed);
        EXPECT_EQ(typed.Port, QLatin1String(t.stored));
    }
    // A remembered port that is not a whole number cannot be shown.
    TDB2DBLogonOption broken;
    // Differs from an empty port, which is accepted and shown as 0.
    broken.Port = QStringLiteral("50k");
    EXPECT_THROW(FController.OptionToForm(broken), Exception);
}

TEST_F(TDB2LogonControllerTest, RecentLogonsShowTheLastOneAndLoadTheChosen)
{
    // None remembered: the defaults stay.
    FController.SetConnection(&FConnection);
    EXPECT_TRUE(FController.RecentLogons().isEmpty());
    EXPECT_EQ(FController.RecentIndex(), -1);
    EXPECT_EQ(FController.Values, TDB2LogonValues());

    Remember(QStringLiteral("alice"), QStringLiteral("one"), QStringLiteral("TCPIP"));
    Remember(QStringLiteral("bob"), QStringLiteral("two"), QStringLiteral("Standard"));
    const QStringList names{QStringLiteral("alice@one:50000:SAMPLE"), QStringLiteral("bob@SAMPLE")};
    // The last logon is matched without regard to case, so "BOB@sample" finds entry 1. An empty
    // name or one no longer remembered falls back to entry 0.
    const struct { const char *last; int index; const char *user; } cases[] = {
        {"", 0, "alice"}, {"bob@SAMPLE", 1, "bob"}, {"BOB@sample", 1, "bob"},
        {"gone@x:1:y", 0, "alice"}};
    int shown = 0;
    FController.OnValuesChanged = [&] { ++shown; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last);
        // Has to come before the connection is set, because that is when the last logon is looked
        // up and loaded.
        FOption.SetLastServer(QLatin1String(c.last), QString());
        shown = 0;
        FController.SetConnection(&FConnection);
        EXPECT_EQ(FController.RecentLogons(), names);
        EXPECT_EQ(FController.RecentIndex(), c.index);
        EXPECT_EQ(FController.Values.Username, QLatin1String(c.user));
        EXPECT_EQ(shown, 1);
    }
    FController.ChooseRecentLogon(1);
    // The counter still holds 1 from the last row, so 2 means the choice raised one more notice.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(FController.Values.Username, QStringLiteral("bob"));
    EXPECT_EQ(FController.Values.ProtocolIndex, 1);
    EXPECT_FALSE(FController.Values.UseUnicode);
    EXPECT_EQ(FOption.Username, QStringLiteral("bob")); // the option holds the chosen logon
}

// A remembered logon that cannot be read (a password that is not hexadecimal, a port that is
// not a number) is skipped with a word: the form still opens, keeps what it showed, and
// another remembered logon can be chosen.
TEST_F(TDB2LogonControllerTest, ARememberedLogonThatCannotBeReadIsSkipped)
{
    const QString alice = QStringLiteral("alice@one:50000:SAMPLE");
    const QString bob = QStringLiteral("bob@SAMPLE");
    const struct { const char *value, *text; } cases[] = {{"Password", "zz"}, {"Port", "50k"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Remember(QStringLiteral("alice"), QStringLiteral("one"), QStringLiteral("TCPIP"));
        Remember(QStringLiteral("bob"), QStringLiteral("two"), QStringLiteral("Standard"));
        // Written straight into the entry's key, past the option, so that one value is unreadable
        // while the name stays in the list.
        TSettingsStore::Default().WriteString(FOption.GetLogonKey(bob), QLatin1String(c.value),
                                              QLatin1String(c.text));
        FOption.SetLastServer(bob, QString());
        // The row before leaves alice's values in the controller. Without this reset the
        // comparison with the defaults below would fail on the second row.
        FController.Values = TDB2LogonValues();
        FPrompter->Messages.clear();

        EXPECT_NO_THROW(FController.SetConnection(&FConnection));
        EXPECT_EQ(FController.RecentLogons(), QStringList({alice, bob}));
        // No fallback to the first entry here, unlike a last logon that is not in the list: both
        // names are offered, but none counts as chosen.
        EXPECT_EQ(FController.RecentIndex(), -1);
        EXPECT_EQ(FController.Values, TDB2LogonValues());
        ASSERT_EQ(FPrompter->Messages.size(), 1);
        EXPECT_TRUE(FPrompter->Messages[0].contains(u'"' + bob + u'"')) << FPrompter->Messages[0].toStdString();

        // Loads the readable logon first, so that the failed choice after it has something to
        // keep.
        FController.ChooseRecentLogon(0);
        EXPECT_EQ(FController.Values.Username, QStringLiteral("alice"));
        EXPECT_NO_THROW(FController.ChooseRecentLogon(1));
        // Messages are not cleared since the connection was set, so the second one belongs to the
        // failed choice.
        EXPECT_EQ(FPrompter->Messages.size(), 2);
        EXPECT_EQ(FController.RecentIndex(), 0);
        EXPECT_EQ(FController.Values.Username, QStringLiteral("alice"));
        EXPECT_EQ(FController.Values.Hostname, QStringLiteral("one"));
        EXPECT_EQ(FOption.Username, QStringLiteral("alice")); // the option keeps the shown logon
        EXPECT_EQ(FOption.Hostname, QStringLiteral("one"));
    }
}

TEST_F(TDB2LogonControllerTest, HelpTopicOfTheProvider)
{
    // The topic follows the connection's provider and is not fixed to DB2, so the same controller
    // answers for other databases too.
    const struct { const char *provider, *topic; } cases[] = {
        {"DB2", "logon/db2_logon.html"},
        {"SQL Server", "logon/mssql_logon.html"},
        {"PostgreSQL", "logon/postgresql_logon.html"},
    };
    for (const auto &c : cases) {
        FConnection.SetProviderName(QLatin1String(c.provider));
        FController.SetConnection(&FConnection);
        EXPECT_EQ(FController.HelpTopic(), QLatin1String(c.topic));
    }
}

TEST_F(TLogonFixture, ConfigCliFolderIsRequiredAndStored)
{
    const struct { const char *folder; bool saved; } cases[] = {
        {"", false}, {"   ", false}, {"/opt/ibm/clidriver", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        // Gives each row a known stored folder: a refused save must leave it in place, and Load
        // must bring it into the controller.
        SetCLIDriverFolder(QStringLiteral("/before"));
        TConfigCliController controller;
        QString focused;
        controller.OnFocusControl = [&](const QString &control) { focused = control; };
        controller.Load();
        EXPECT_EQ(controller.Folder, QStringLiteral("/before"));
        controller.Folder = QLatin1String(c.folder);
        FPrompter->Messages.clear();
        EXPECT_EQ(controller.Save(), c.saved);
        EXPECT_EQ(controller.OK, c.saved);
        // A folder of blanks counts as none, so "   " is refused like "" and "/before" stays
        // stored.
        EXPECT_EQ(GetCLIDriverFolder(), c.saved ? QLatin1String(c.folder) : QStringLiteral("/before"));
        EXPECT_EQ(FPrompter->Messages,
                  c.saved ? QStringList() : QStringList{QStringLiteral("Please enter DB2 CLI driver folder.")});
        EXPECT_EQ(focused, c.saved ? QString() : QStringLiteral("edtFolder"));
        // Cancel takes back the OK that a successful save has just set, so the result tells of the
        // last action.
        controller.Cancel();
        EXPECT_FALSE(controller.OK);
    }
    // Reading a folder never saved creates the value empty.
    TSettingsStore::Default().DeleteValue(QStringLiteral("Software\\Brenvoll\\DB2List"),
                                          QStringLiteral("CLIDriverFolder"));
    // The last row has left a folder stored, hence the delete first. This read must also precede
    // the ValueExists check, since the read itself is what puts the value back.
    EXPECT_EQ(GetCLIDriverFolder(), QString());
    EXPECT_TRUE(TSettingsStore::Default().ValueExists(QStringLiteral("Software\\Brenvoll\\DB2List"),
                                                      QStringLiteral("CLIDriverFolder")));
}
