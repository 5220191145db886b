// The provider registry, the ODBC and DB2 providers' option lists and the option lines of a
// component.
#include "data/access/universal/UOptionLines.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniProvider.h"
#include "data/access/providers/UDB2Classes.h"
#include "data/access/providers/UDB2UniProvider.h"
#include "data/access/providers/UODBCCall.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCDataTypes.h"
#include "data/access/providers/UODBCServices.h"
#include "data/access/provider/UDlProps.h"
#include "platform/UFieldTypes.h"
#include "platform/UFiler.h"
#include "StoredData.h"
#include "platform/dataset/UDatabaseError.h"
#include "data/memory/UBlob.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace tolvane;
using test::StoredOf;
using tolvane::test::MessageOf;

namespace {

// The provider must be registered before this is called: GetProvider answers null for a name
// without a provider, and the result is dereferenced at once.
TUniProvider &DB2()
{
    return *UniProviders().GetProvider(QStringLiteral("DB2"));
}

TUniProvider &ODBC()
{
    return *UniProviders().GetProvider(QStringLiteral("ODBC"));
}

// A DB2 connection that records what reaches it by property code.
class TRecordingDB2Connection : public TDB2Connection
{
public:
    // The value is noted and then passed on, so the connection behaves as its base does. A code
    // set twice keeps only the later text.
    bool SetProp(int prop, const Variant &value) override
    {
        Props[prop] = value.AsString();
        return TDB2Connection::SetProp(prop, value);
    }
    std::map<int, QString> Props;
};

} // namespace

TEST(TUniProviders, FindsProvidersByNameWithoutRegardToCase)
{
    // This is the registry the whole program shares, so what a test registers in it stays for
    // later tests unless it is taken out again.
    TUniProviders &registry = UniProviders();
    EXPECT_EQ(registry.Count(), 27);
    EXPECT_EQ(registry.GetProvider(QStringLiteral("db2")), &DB2());
    EXPECT_EQ(registry.GetProvider(QStringLiteral("Odbc")), &ODBC());
    // Only letter case is ignored. The trailing space counts as part of the name, so nothing is
    // found.
    EXPECT_EQ(registry.GetProvider(QStringLiteral("DB2 ")), nullptr);
    EXPECT_EQ(registry.GetProvider(QStringLiteral("Oracle")), nullptr); // listed, unregistered
    EXPECT_EQ(registry.GetProvider(QStringLiteral("Nonesuch")), nullptr);
    EXPECT_EQ(registry.GetProviderDesc(QStringLiteral("sql server")).ShortName,
              QStringLiteral("SQLServer"));
    // A name that is already listed, in whatever case, is left as it is: no row is added, and the
    // short name stays DB2 and does not become Other.
    registry.AddProviderDesc(QStringLiteral("db2"), QStringLiteral("Other"));
    EXPECT_EQ(registry.Count(), 27);
    EXPECT_EQ(registry.GetProviderDesc(QStringLiteral("DB2")).ShortName, QStringLiteral("DB2"));
}

TEST(TUniProviders, UnknownAndUnregisteredNamesHaveTheirMessages)
{
    // GetProviderDesc throws for an unknown name where GetProvider returns null, so callers of the
    // two need different handling.
    EXPECT_EQ(MessageOf([] { UniProviders().GetProviderDesc(QStringLiteral("Nonesuch")); }),
              QStringLiteral("Nonesuch is not a valid provider name"));
    EXPECT_EQ(MessageOf([] { RaiseProviderNotRegistered(QStringLiteral("Nonesuch")); }),
              QStringLiteral("Nonesuch is not a valid provider name"));
    // The name is listed but has no provider, which gives another message than a name in no row.
    // An empty name has a third message of its own.
    EXPECT_EQ(MessageOf([] { RaiseProviderNotRegistered(QStringLiteral("Oracle")); }),
              QStringLiteral("Oracle provider is not registered. You should add the "
                             "OracleUniProvider unit to the uses clause of any unit in your "
                             "project or place the TOracleUniProvider component on the form."));
    EXPECT_THROW(RaiseProviderNotRegistered(QString()), EDatabaseError);
    EXPECT_EQ(MessageOf([] { RaiseProviderNotRegistered(QString()); }),
              QStringLiteral("Provider is not defined"));
}

TEST(TUniProviders, RegisteringAgainReplacesTheInstance)
{
    // A registry of the test's own, so that replacing and removing DB2 does not touch the provider
    // other tests use.
    TUniProviders registry;
    // The row has to exist before the provider registers; the ODBC provider at the end is refused
    // for want of one. An empty short name is enough.
    registry.AddProviderDesc(QStringLiteral("DB2"), QString());
    registry.RegisterProvider(TUniProvider::Create<TDB2UniProvider>());
    TUniProvider *first = registry.GetProvider(QStringLiteral("DB2"));
    registry.RegisterProvider(TUniProvider::Create<TDB2UniProvider>());
    EXPECT_NE(registry.GetProvider(QStringLiteral("DB2")), nullptr);
    // The second instance was created before the registry could drop the first, so the addresses
    // must differ. The old pointer is only compared, never dereferenced, as its object may be
    // gone.
    EXPECT_NE(registry.GetProvider(QStringLiteral("DB2")), first);
    registry.UnRegisterProvider(QStringLiteral("db2"));
    EXPECT_EQ(registry.GetProvider(QStringLiteral("DB2")), nullptr);
    // A provider whose name is in no row does not register.
    EXPECT_THROW(registry.RegisterProvider(TUniProvider::Create<TODBCUniProvider>()), Exception);
}

TEST(TUniProvider, AnswersAndParameterObjects)
{
    EXPECT_TRUE(DB2().IsDatabaseSupported());
    EXPECT_TRUE(DB2().IsPortSupported());
    EXPECT_FALSE(ODBC().IsDatabaseSupported());
    EXPECT_FALSE(DB2().IsMultipleTransactionsSupported());
    // The field type decides whether the BLOB holds wide text: ftWideMemo does and ftMemo does
    // not.
    EXPECT_TRUE(DB2().IsParamBlobUnicode(ftWideMemo));
    EXPECT_FALSE(DB2().IsParamBlobUnicode(ftMemo));
    TSharedObject *blob = DB2().CreateParamObject(ftBlob, false);
    ASSERT_NE(blob, nullptr);
    // The caller receives the object with a reference of its own and has to release it.
    blob->Release();
    // A type that needs no object is refused with an exception, not answered with null.
    EXPECT_EQ(MessageOf([] { DB2().CreateParamObject(ftString, false); }),
              QStringLiteral("Unknown data type"));
    // The first call returns a factory and the second makes the connection. The temporary lives to
    // the end of the full expression, so the raw pointer is still valid during the cast.
    EXPECT_NE(dynamic_cast<TDB2Connection *>(DB2().GetConnectionClass()().get()), nullptr);
}

TEST(TUniProvider, ServiceClassesOfTheCliProviders)
{
    for (TUniProvider *provider : {&ODBC(), &DB2()}) {
        SCOPED_TRACE(provider->GetProviderName().toStdString());
        const std::unique_ptr<TDlAlerter> alerter = provider->GetAlerterClass()();
        // An alerter can be made for these providers; the refusal comes with its first use, and it
        // is the same for starting, stopping and sending.
        for (const auto &action : std::vector<std::function<void()>>{
                 [&] { alerter->Start(); }, [&] { alerter->Stop(); },
                 [&] { alerter->SendEvent(QStringLiteral("E"), QString()); }})
            EXPECT_EQ(MessageOf(action),
                      QStringLiteral("Event notification is not supported by DBMS or provider"));

        // Fixed-length texts bind as CHAR and WCHAR; the rest as the record store has them.
        const TDAFieldTypeMap &map = provider->GetFieldTypeMapClass();
        EXPECT_EQ(map.GetDataType(ftFixedChar, 0), 5);
        EXPECT_EQ(map.GetDataType(ftFixedWideChar, 0), 6);
        EXPECT_EQ(map.GetDataType(ftString, 0), dtString);
        EXPECT_EQ(map.GetDataType(ftLargeint, dtInt8), dtInt8);

        // The dialog's service takes no property: no connection option names its class.
        const std::unique_ptr<TConnectDialogService> service =
            provider->GetConnectDialogServiceClass()();
        TStringList lines;
        lines.Add(QStringLiteral("UseUnicode=True"));
        // SetObjectProps passes over the line without an error, while setting the same property
        // directly throws. The difference shows that the value never reached the service.
        provider->SetObjectProps(*service, lines);
        EXPECT_EQ(MessageOf([&] { service->SetProp(prUseUnicode, true); }),
                  QStringLiteral("90"));
    }
    EXPECT_EQ(ODBC().GetConverterManagerClass().GetDBProvider(), 2000);
    EXPECT_EQ(DB2().GetConverterManagerClass().GetDBProvider(), 2400);
}

TEST(TUniProvider, ServerEnumeratorsListTheDriverManagersDataSources)
{
    test::TFakeCli fake;
    // The driver manager's name holds for the whole process. The guard saves it before the next
    // line changes it and restores it on every way out, including the early return of a failed
    // ASSERT.
    const auto restore = qScopeGuard(
        [saved = GetODBCDriverManager()] { SetODBCDriverManager(saved); });
    SetODBCDriverManager(QStringLiteral(TOLVANE_FAKE_CLI));
    fake.DataSources("ORDERS\nSTOCK");
    // The entry has to disappear: the enumerator replaces the content of the list and does not
    // append to it.
    QStringList list{QStringLiteral("stale")};
    ODBC().GetServerEnumeratorClass()()->GetServerList(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("ORDERS"), QStringLiteral("STOCK")}));
    const QStringList calls = fake.Calls(QStringLiteral("SQLDataSourcesW"));
    // Two names take three calls, the last of which finds nothing more. The first call ends in 2
    // and the following one in 1, which tells starting the walk from continuing it.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral(", 2)"))) << calls[0].toStdString();
    EXPECT_TRUE(calls[1].endsWith(QStringLiteral(", 1)"))) << calls[1].toStdString();

    // Three calls have been made by now, so the scripted fourth is the first one of the next
    // enumeration. Its diagnostic text becomes the message of the exception.
    fake.Script("SQLDataSourcesW", 4, -1, "HY000", 7, "no list");
    EXPECT_EQ(MessageOf([&] { ODBC().GetServerEnumeratorClass()()->GetServerList(list); }),
              QStringLiteral("no list"));

    // DB2 servers are not enumerated.
    DB2().GetServerEnumeratorClass()()->GetServerList(list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(TOption, ValuesAreCheckedAndConvertedByKind)
{
    const TIntegerOption integer(QStringLiteral("CommandTimeout"), 0, {}, prCommandTimeout);
    const TBooleanOption boolean(QStringLiteral("UseUnicode"), false, {}, prUseUnicode);
    // Surrounding spaces and letter case do not matter, but an empty integer is invalid. Note the
    // pair at the lower end: -2147483647 is refused while -2147483648 passes, which a plain range
    // check would not reproduce.
    const struct
    {
        const TOption *Option;
        const char *Text;
        bool Valid;
    } cases[] = {{&integer, "abc", false},   {&integer, "-2147483647", false},
                 {&integer, " 15 ", true},   {&integer, "-2147483648", true},
                 {&integer, "", false},      {&boolean, "TRUE", true},
                 {&boolean, " false", true}, {&boolean, "yes", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Option->CheckValue(QString::fromUtf8(c.Text)), c.Valid);
    }
    EXPECT_EQ(integer.StringToValue(QStringLiteral(" 15 ")).AsInteger(), 15);
    EXPECT_TRUE(boolean.StringToValue(QStringLiteral("tRUE")).AsBoolean());
    // Validate throws where CheckValue only answers false, and its message names both the value
    // and the option.
    EXPECT_EQ(MessageOf([&] { boolean.Validate(QStringLiteral("yes")); }),
              QStringLiteral("Invalid value: yes for option UseUnicode"));

    // An option with named values: lookup and input ignore case, output uses the spelling of the
    // list, and a name outside the list is invalid.
    const TOption &sequenceMode = *DB2().GetDataSetOptions().FindByName(QStringLiteral("sequencemode"));
    EXPECT_EQ(sequenceMode.GetDefaultValue().AsInteger(), smPost);
    EXPECT_EQ(sequenceMode.ValueToString(sequenceMode.GetDefaultValue()), QStringLiteral("smPost"));
    EXPECT_EQ(sequenceMode.StringToValue(QStringLiteral("SMINSERT")).AsInteger(), smInsert);
    EXPECT_FALSE(sequenceMode.CheckValue(QStringLiteral("smNever")));
}

TEST(TUniProvider, OptionListsAreTheProvidersOwn)
{
    // The lookup result is dereferenced without a test, so each name passed in must exist in that
    // provider's list of that kind.
    const auto defaultOf = [](TUniProvider &provider, TOptionsKind kind, const char *name) {
        return provider.GetOptionsList(kind).FindByName(QString::fromLatin1(name))
            ->GetDefaultValue()
            .AsString();
    };
    // The same option name may carry different defaults: a DB2 data set does not fetch all rows at
    // once by default, a generic ODBC one does.
    EXPECT_EQ(defaultOf(DB2(), okDataSet, "FetchAll"), QStringLiteral("False"));
    EXPECT_EQ(defaultOf(ODBC(), okDataSet, "FetchAll"), QStringLiteral("True"));
    EXPECT_EQ(defaultOf(DB2(), okDataSet, "ExtendedFieldsInfo"), QStringLiteral("True"));
    EXPECT_EQ(defaultOf(ODBC(), okDataSet, "ExtendedFieldsInfo"), QStringLiteral("False"));
    EXPECT_EQ(defaultOf(DB2(), okConnection, "ConnectionTimeout"), QStringLiteral("15"));

    // The check returns the option's own spelling, so a caller can store "DSNType" for the typed
    // "dsntype".
    EXPECT_EQ(ODBC().CheckOptionName(okConnection, QStringLiteral("dsntype")),
              QStringLiteral("DSNType"));
    const struct
    {
        TOptionsKind Kind;
        const char *Name;
    } odbcOnly[] = {
        {okConnection, "DSNType"}, {okConnection, "DriverManager"}, {okDataSet, "FieldsAsString"}};
    for (const auto &option : odbcOnly) {
        SCOPED_TRACE(option.Name);
        const QString name = QString::fromLatin1(option.Name);
        EXPECT_EQ(MessageOf([&] { DB2().CheckOptionName(option.Kind, name); }),
                  QStringLiteral("\"%1\" is not a valid option name for DB2 UniProvider").arg(name));
    }
    // CheckOption looks at the value as well: the name is known here, and it is "maybe" that
    // fails.
    EXPECT_EQ(MessageOf([] {
                  DB2().CheckOption(okConnection, QStringLiteral("UseUnicode"),
                                    QStringLiteral("maybe"));
              }),
              QStringLiteral("Invalid value: maybe for option UseUnicode"));
    EXPECT_EQ(DB2().GetConnectionOptions().FindByCode(prUseUnicode)->OptName(),
              QStringLiteral("UseUnicode"));
}

// The generic provider's options apply to each of its connections with their defaults: the
// driver manager by default is the system's unixODBC, not a library of another platform.
TEST(TUniProvider, TheGenericProvidersDriverManagerIsTheSystemOne)
{
    const auto restore = qScopeGuard(
        [saved = GetODBCDriverManager()] { SetODBCDriverManager(saved); });
    // Another name is set first, so that the last check can pass only if applying the options has
    // really changed it.
    SetODBCDriverManager(QStringLiteral("libother.so"));
    EXPECT_EQ(ODBC().GetConnectionOptions().FindByName(QStringLiteral("DriverManager"))
                  ->GetDefaultValue()
                  .AsString(),
              QStringLiteral("libodbc.so.2"));
    TODBCConnection connection;
    // No line mentions the driver manager, so its default is applied. Although the call is given
    // one connection, the setting it changes holds for the process.
    ODBC().SetObjectProps(connection, TStringList());
    EXPECT_EQ(GetODBCDriverManager(), QStringLiteral("libodbc.so.2"));
}

TEST(TUniProvider, SetObjectPropsSetsEveryOptionOfTheClassFromItsLineOrDefault)
{
    TRecordingDB2Connection connection;
    TStringList lines;
    // The lines are empty, but defaults would still be set and recorded, so an empty map proves
    // that no option was applied at all.
    DB2().SetObjectProps(connection, lines);
    // Options apply to the exact class only; the recording subclass takes none.
    EXPECT_TRUE(connection.Props.empty());

    TDB2Connection db2;
    // Lines may carry the provider's prefix or none, and the space before 7 is ignored. The third
    // line stays without effect on the DB2 connection, so its property keeps the default.
    lines.Add(QStringLiteral("DB2.UseUnicode=True"));
    lines.Add(QStringLiteral("ConnectionTimeout= 7"));
    lines.Add(QStringLiteral("ODBC.ColumnWiseBinding=True")); // another provider's line
    DB2().SetObjectProps(db2, lines);
    Variant value;
    db2.GetProp(prUseUnicode, value);
    EXPECT_TRUE(value.AsBoolean());
    db2.GetProp(prConnectionTimeout, value);
    EXPECT_EQ(value.AsInteger(), 7);
    db2.GetProp(prColumnWiseBinding, value);
    EXPECT_FALSE(value.AsBoolean());

    // With no lines every option goes back to its default.
    DB2().SetObjectProps(db2, TStringList());
    db2.GetProp(prUseUnicode, value);
    EXPECT_FALSE(value.AsBoolean());
    db2.GetProp(prConnectionTimeout, value);
    EXPECT_EQ(value.AsInteger(), 15);

    // An ODBC connection option names the ODBC class: a DB2 connection does not take it.
    TDB2Connection other;
    TStringList odbcLines;
    odbcLines.Add(QStringLiteral("UseUnicode=True"));
    ODBC().SetObjectProps(other, odbcLines);
    other.GetProp(prUseUnicode, value);
    EXPECT_FALSE(value.AsBoolean());

    // Commands take their options by the same call; the provider finds the option that belongs to
    // this class of object.
    TDB2Command command;
    TStringList commandLines;
    commandLines.Add(QStringLiteral("CommandTimeout=5"));
    DB2().SetObjectProps(command, commandLines);
    command.GetProp(prCommandTimeout, value);
    EXPECT_EQ(value.AsInteger(), 5);

    // A value that cannot be converted raises an error and does not quietly fall back to the
    // default of 15.
    TStringList bad;
    bad.Add(QStringLiteral("ConnectionTimeout=soon"));
    EXPECT_EQ(MessageOf([&] { DB2().SetObjectProps(db2, bad); }),
              QStringLiteral("Invalid value: soon for option ConnectionTimeout"));
}

TEST(TSpecificOptionsList, LinesAreCheckedAndNormalised)
{
    // The written return type matters: without it the lambda would return the provider by value,
    // not by reference.
    TSpecificOptionsList lines(okConnection, []() -> TUniProvider & { return DB2(); });
    int changes = 0;
    lines.OnChange = [&] { ++changes; };
    EXPECT_EQ(lines.GetValue(QStringLiteral("UseUnicode")), QString());
    // The name gets the option's spelling and the provider's prefix, while the value stays as
    // typed: "useunicode" and "true" give DB2.UseUnicode=true.
    lines.SetValue(QStringLiteral("useunicode"), QStringLiteral("true"));
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("DB2.UseUnicode=true"));
    // With or without the prefix the name means the same option, so the existing line is replaced
    // and no second one appears.
    lines.SetValue(QStringLiteral("DB2.UseUnicode"), QStringLiteral("False"));
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("DB2.UseUnicode=False"));
    EXPECT_EQ(lines.GetValue(QStringLiteral("UseUnicode")), QStringLiteral("False"));
    lines.Add(QStringLiteral("schema=A.B"));
    EXPECT_EQ(lines[1], QStringLiteral("DB2.Schema=A.B"));
    // An empty value removes the line, which leaves only the schema line.
    lines.SetValue(QStringLiteral("UseUnicode"), QString());
    EXPECT_EQ(lines.Count(), 1);
    // Three calls of SetValue and one of Add make 4; reading a value does not count as a change.
    EXPECT_EQ(changes, 4);

    const struct
    {
        std::function<void()> Action;
        const char *Message;
    } failures[] = {
        {[&] { lines.GetValue(QStringLiteral("DSNType")); },
         "\"DSNType\" is not a valid option name for DB2 UniProvider"},
        {[&] { lines.SetValue(QStringLiteral("UseUnicode"), QStringLiteral("yes")); },
         "Invalid value: yes for option UseUnicode"},
        {[&] { lines.Add(QStringLiteral("Nonesuch.UseUnicode=True")); },
         "Nonesuch is not a valid provider name"},
        {[&] { lines.Add(QStringLiteral("Oracle.UseUnicode=True")); },
         "Oracle provider is not registered. You should add the OracleUniProvider unit to the "
         "uses clause of any unit in your project or place the TOracleUniProvider component "
         "on the form."}};
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.Message);
        EXPECT_EQ(MessageOf(failure.Action), QString::fromUtf8(failure.Message));
    }
    // Each line is checked before it is stored, so a failed call leaves the lines as they were and
    // does not report a change.
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(changes, 4);
}

TEST(TSpecificOptionsList, LinesSplitAtTheFirstPointBeforeTheEqualSign)
{
    // In "DB2.Schema=A.B" the point at position 3 comes before the equal sign at 10 and splits off
    // the prefix. In "Schema=A.B" the only point, at 8, follows the equal sign at 6 and belongs to
    // the value.
    const struct
    {
        const char *Line, *Prefix, *Name, *Value;
    } cases[] = {{"DB2.Schema=A.B", "DB2", "Schema", "A.B"},
                 {"Schema=A.B", "", "Schema", "A.B"},
                 {"DB2.UseUnicode", "DB2", "UseUnicode", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        const TOptionLine line = SplitOptionLine(QString::fromUtf8(c.Line));
        EXPECT_EQ(line.Prefix, QString::fromUtf8(c.Prefix));
        EXPECT_EQ(line.Name, QString::fromUtf8(c.Name));
        EXPECT_EQ(line.Value, QString::fromUtf8(c.Value));
    }
}

TEST(TSpecificOptionsList, WithoutProviderNothingIsStored)
{
    TUniConnection connection;
    // The name can only be checked against a provider's list, so without one the value is refused,
    // not kept for later.
    EXPECT_EQ(MessageOf([&] {
                  connection.SpecificOptions().SetValue(QStringLiteral("UseUnicode"),
                                                        QStringLiteral("True"));
              }),
              QStringLiteral("Provider is not defined"));
    // A line that names its provider needs none of the connection's.
    connection.SpecificOptions().Add(QStringLiteral("DB2.UseUnicode=True"));
    EXPECT_EQ(connection.SpecificOptions().Count(), 1);
}

namespace {

// DB2's options with an encryption key, registered under a listed name for the test's time.
class TKeyedProvider : public TDB2UniProvider
{
public:
    // The name has to be one the registry lists, or registration throws. It is also the prefix
    // that the lines of this provider carry.
    QString GetProviderName() const override { return QStringLiteral("Oracle"); }

protected:
    void CreateConnectionOptions() override
    {
        // The base goes first, so that AddKey has a list to add to and DB2's own options, such as
        // UseUnicode, remain usable beside the key.
        TDB2UniProvider::CreateConnectionOptions();
        AddKey(*FConnectionOptions);
    }
    void CreateSQLOptions() override
    {
        TDB2UniProvider::CreateSQLOptions();
        AddKey(*FSQLOptions);
    }

private:
    static void AddKey(TOptionsList &list)
    {
        // The target list is empty, so the option names no class of object; the tests use it as a
        // line to check, store and read.
        list.Add(std::make_unique<TStringOption>(QStringLiteral("EncryptionKey"), nullptr,
                                                 QString(), TOptionTargets{}, 0));
    }
};

QStringList StoredLines(const Variant &value)
{
    QStringList lines;
    // Both bounds are inclusive and are asked of the array, so the loop does not depend on where
    // counting starts.
    for (int i = value.ArrayLowBound(); i <= value.ArrayHighBound(); ++i)
        lines << value.GetElement(i).AsString();
    return lines;
}

} // namespace

TEST(TSpecificOptionsList, StoredLinesKeepAConnectionsEncryptionKeyInCipherText)
{
    UniProviders().RegisterProvider(TUniProvider::Create<TKeyedProvider>());
    // Other tests expect this name to be listed but unregistered, so the shared registry has to be
    // put back even when an ASSERT leaves the test early.
    auto unregister = qScopeGuard([] { UniProviders().UnRegisterProvider(QStringLiteral("Oracle")); });
    // The key contains an equal sign and a point on purpose: only the first equal sign may end the
    // name, and the point must not be taken for a prefix.
    const QString hex = TCustomDAConnection::EncryptPasswordToHex(QStringLiteral("k=1.x"));
    // The kind of list decides. A connection's key is stored as EncryptedKey with the hex text and
    // its other lines stay as they are; a command's key is stored unchanged under its own name.
    const struct
    {
        const char *Case;
        TOptionsKind Kind;
        QStringList Lines, Stored;
    } cases[] = {
        {"connection", okConnection,
         {"Oracle.EncryptionKey=k=1.x", "Oracle.UseUnicode=True"},
         {"Oracle.EncryptedKey=" + hex, "Oracle.UseUnicode=True"}},
        {"command", okSQL, {"Oracle.EncryptionKey=k=1.x"}, {"Oracle.EncryptionKey=k=1.x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const auto provider = []() -> TUniProvider & {
            return *UniProviders().GetProvider(QStringLiteral("Oracle"));
        };
        TSpecificOptionsList lines(c.Kind, provider);
        lines.SetText(c.Lines.join(u'\n'));
        const TStoredValues stored = StoredOf(lines);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].first, QStringLiteral("Strings"));
        EXPECT_EQ(StoredLines(stored[0].second), c.Stored);

        TSpecificOptionsList read(c.Kind, provider);
        TPropertyReader reader(stored[0].first, stored[0].second);
        read.DefineProperties(reader);
        EXPECT_TRUE(reader.Found());
        // Reading reverses the storing: the EncryptedKey line comes back as EncryptionKey with the
        // plain value, so both lists show the same text.
        EXPECT_EQ(read.Lines().Text(), lines.Lines().Text());
    }
}

TEST(TSpecificOptionsList, LinesAreStoredWhenTheyDifferFromTheAncestorsOrWithoutOneWhenAny)
{
    const auto db2 = []() -> TUniProvider & { return DB2(); };
    TSpecificOptionsList lines(okConnection, db2);
    EXPECT_TRUE(StoredOf(lines).empty());
    // The line is kept as DB2.UseUnicode=True, the full form that the ancestors' texts below are
    // compared with.
    lines.SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    EXPECT_EQ(StoredOf(lines).size(), 1u);

    const struct
    {
        const char *Case;
        QString AncestorText;
        bool Stored;
    } cases[] = {{"the same", QStringLiteral("DB2.UseUnicode=True"), false},
                 {"another value", QStringLiteral("DB2.UseUnicode=False"), true},
                 {"none", QString(), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TSpecificOptionsList ancestor(okConnection, db2);
        ancestor.SetText(c.AncestorText);
        // The lines are stored as one property or not at all, so the count is 1 or 0 however many
        // lines the list has.
        EXPECT_EQ(StoredOf(lines, &ancestor).size(), c.Stored ? 1u : 0u);
    }
    TSpecificOptionsList empty(okConnection, db2);
    // Storing nothing would mean that the list equals its ancestor's, and the removal of the lines
    // would be lost on reading.
    EXPECT_EQ(StoredOf(empty, &lines).size(), 1u); // all lines gone: an empty list is stored
}
