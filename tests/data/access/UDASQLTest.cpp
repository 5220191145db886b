// The SQL command component on the recording fake: an execution that runs in the background
// holds the connection until its end is reported and keeps further executions out meanwhile;
// a parameter list edited by hand after it was armed is written to the command by name.
#include "data/access/components/UDASQL.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniSQL.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/components/UDAParamValue.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlStartup.h"
#include "platform/UFiler.h"
#include "StoredData.h"
#include "platform/UScopeGuard.h"

#include <array>
#include <functional>
#include <typeinfo>
#include <gtest/gtest.h>

using namespace tolvane;
using test::NamesOf;
using test::StoredOf;
using namespace tolvane::test;

namespace {

// Both command classes on a connection to the recording fake.
class TCustomDASQLBothClasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFakeLogon(FConnection);
        FConnection.Connect();
    }

    std::array<TCustomDASQL *, 2> Commands() { return {&FPlain, &FUniversal}; }

    TFakeCli FFake;
    TUniConnection FConnection;
    TCustomDASQL FPlain;
    TUniSQL FUniversal;
};

// A provider command whose executions run on in the background until the test ends them.
class TBackgroundCommand : public TDlCommand
{
public:
    int Executions = 0;

    bool GetPrepared() const override { return false; }
    void Execute() override
    {
        ++Executions;
        FExecuting = true;
    }
    std::uint8_t GetCursorState() const override { return FState; }
    void SetCursorState(std::uint8_t state) override { FState = state; }
    QString CreateProcCall(const QString &, bool) override { return {}; }
    TSQLParserClass GetParserClass() const override { return CreateSQLParser; }
    bool GetExecuting() const override { return FExecuting; }

    // The background work ends and reports it, as a provider does from its worker.
    void Finish(bool success)
    {
        FExecuting = false;
        NotifyAfterExecute(success);
    }

private:
    bool FExecuting = false;
    std::uint8_t FState = 0;
};

// A command component whose provider command is the test's own.
template<typename TProvider>
class TSQLOn : public TCustomDASQL
{
public:
    ~TSQLOn() override { SetCommand(nullptr); } // the command goes before the base
    TProvider &Provider() { return *FProvider; }

protected:
    void CreateCommand() override
    {
        // The base takes the connection's command class, so the command stays in use; the
        // test's command stands in for the one it made.
        TCustomDASQL::CreateCommand();
        FProvider = std::make_unique<TProvider>();
        SetCommand(FProvider.get());
    }

private:
    std::unique_ptr<TProvider> FProvider;
};

using TBackgroundSQL = TSQLOn<TBackgroundCommand>;

// A provider command that takes no large object in a DML array.
class TNoBlobArrayCommand : public TBackgroundCommand
{
public:
    bool IsAllowedArrayType(quint16 dataType) const override
    {
        return dataType != TDAFieldTypeMap::Instance().GetDataType(ftBlob, 0);
    }
};

using TNoBlobArraySQL = TSQLOn<TNoBlobArrayCommand>;

// A provider command whose executions change every value of the parameters' DML arrays as a
// procedure's in/out parameters do: numbers times ten, a new BLOB where none was sent.
class TInOutArrayCommand : public TBackgroundCommand
{
public:
    void ExecuteBatch(int, int) override
    {
        for (int p = 0; p < Params().Count(); ++p) {
            TParamDesc &desc = *Params().Items(p);
            for (int i = 0; i < desc.GetArraySize(); ++i) {
                if (!desc.IsObjectDataType()) {
                    desc.SetItemValue(i, Variant(desc.GetItemValue(i).AsInteger() * 10));
                } else if (!desc.GetItemObject(i)) {
                    auto *blob = new TBlob();
                    blob->SetAsBytes("returned");
                    desc.SetItemObject(i, blob);
                    blob->Release();
                }
            }
        }
        SetProp(prOutParamsPending, true);
        NotifyAfterExecute(true);
    }
};

using TInOutArraySQL = TSQLOn<TInOutArrayCommand>;

// A command component whose provider wants a procedure call built again before each
// execution.
class TRecreatingSQL : public TCustomDASQL
{
public:
    bool NeedRecreateProcCall() const override { return true; }
};

// What the hooks of a visual host were told, in order.
QStringList HostCalls;

} // namespace

TEST(TCustomDASQL, ABackgroundExecutionHoldsTheConnectionAndKeepsOthersOut)
{
    TFakeCli fake;
    InitializeDataLayer(); // its start-up clears the hooks
    ChangeCursorHook() = [](int cursor) { HostCalls << Q("cursor %1").arg(cursor); };
    StartWaitHook() = [] { HostCalls << Q("start wait"); };
    StopWaitHook() = [] { HostCalls << Q("stop wait"); };
    TScopeExit unhook([] {
        ChangeCursorHook() = nullptr;
        StartWaitHook() = nullptr;
        StopWaitHook() = nullptr;
    });
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    TBackgroundSQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(Q("UPDATE T SET C1 = 1"));
    sql.SetNonBlocking(true);
    QList<bool> results;
    sql.AfterExecute = [&](TCustomDASQL &, bool result) { results << result; };
    const int idle = connection.ConnectCount();
    HostCalls.clear();

    sql.Execute();
    EXPECT_TRUE(sql.Executing());
    EXPECT_EQ(connection.ConnectCount(), idle + 1); // held while the work runs
    sql.Execute(); // still running: nothing happens
    EXPECT_EQ(sql.Provider().Executions, 1);
    EXPECT_TRUE(results.isEmpty());

    sql.Provider().Finish(true);
    EXPECT_FALSE(sql.Executing());
    EXPECT_EQ(connection.ConnectCount(), idle);
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(HostCalls, (QStringList{Q("cursor -30"), Q("stop wait")}));

    // Once it ended the next one runs; a failed end lets the connection go as well.
    sql.Execute();
    EXPECT_EQ(sql.Provider().Executions, 2);
    sql.Provider().Finish(false);
    EXPECT_EQ(connection.ConnectCount(), idle);
    EXPECT_EQ(results, (QList<bool>{true, false}));

    // A blocking execution starts the host's wait instead of the background cursor.
    HostCalls.clear();
    sql.SetNonBlocking(false);
    sql.Execute();
    sql.Provider().Finish(true);
    EXPECT_EQ(HostCalls, QStringList{Q("start wait")});
}

TEST(TCustomDASQL, ADMLArrayHoldsOnlyTypesTheProviderCommandTakes)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    const QString refused = Q("Data type is not allowed for a DML array");
    const struct
    {
        TFieldType type;
        bool connected, allowed;
    } cases[] = {
        {ftInteger, true, true},
        {ftString, true, true},
        {ftBlob, true, false},
        {ftBlob, false, true}, // without a connection nothing is asked
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.connected ? " connected" : ""));
        TNoBlobArraySQL sql;
        if (c.connected)
            sql.SetConnection(&connection);
        TDAParam *param = sql.Params().CreateParam(c.type, Q("P"), ptInput);
        try {
            param->SetValueCount(3);
            EXPECT_TRUE(c.allowed);
        } catch (const Exception &error) {
            EXPECT_FALSE(c.allowed);
            EXPECT_EQ(error.Message(), refused);
        }
        EXPECT_EQ(param->GetValueCount(), c.allowed ? 3 : 1);
    }

    // A DML array keeps its type when the new one is refused.
    TNoBlobArraySQL sql;
    sql.SetConnection(&connection);
    TDAParam *param = sql.Params().CreateParam(ftInteger, Q("P"), ptInput);
    param->SetValueCount(2);
    param->GetParamValue(1)->SetAsInteger(7);
    try {
        param->SetDataType(ftBlob);
        ADD_FAILURE() << "a BLOB array was taken";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), refused);
    }
    EXPECT_EQ(param->GetDataType(), ftInteger);
    EXPECT_EQ(param->GetParamValue(1)->GetAsInteger(), 7);
}

// An in/out DML array comes back element by element: the rows the execution ran, each
// element keeping the parameter's type; BLOB elements take the objects they were not sent.
TEST(TCustomDASQL, AnInOutDMLArrayComesBackElementByElement)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    const struct
    {
        int iterations, offset;
        QList<int> expected;
    } cases[] = {{3, 0, {10, 20, 30}}, {1, 1, {1, 20, 3}}, {1, 0, {10, 2, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.iterations << " from " << c.offset);
        TInOutArraySQL sql;
        sql.SetConnection(&connection);
        sql.SetSQL(Q("CALL P(:N, :B)"));
        TDAParam &numbers = *sql.ParamByName(Q("N"));
        numbers.ParamType = ptInputOutput;
        numbers.SetDataType(ftInteger);
        numbers.SetValueCount(3);
        for (int i = 0; i < 3; ++i)
            numbers.GetParamValue(i)->SetAsInteger(i + 1);
        TDAParam &blobs = *sql.ParamByName(Q("B"));
        blobs.ParamType = ptInputOutput;
        blobs.SetDataType(ftBlob);
        blobs.SetValueCount(3);
        blobs.GetParamValue(0)->SetAsBlob(QByteArray("sent"));

        sql.ExecuteBatch(c.iterations, c.offset);
        ASSERT_EQ(numbers.GetValueCount(), 3);
        EXPECT_EQ(numbers.GetDataType(), ftInteger);
        QList<int> values;
        for (int i = 0; i < 3; ++i)
            values << numbers.GetParamValue(i)->GetAsInteger();
        EXPECT_EQ(values, c.expected);
        ASSERT_EQ(blobs.GetValueCount(), 3);
        EXPECT_EQ(blobs.GetDataType(), ftBlob);
        EXPECT_EQ(blobs.GetParamValue(0)->GetAsBlobRef()->GetAsBytes(), QByteArray("sent"));
        EXPECT_EQ(blobs.GetParamValue(2)->GetAsBlobRef()->GetAsBytes(), QByteArray("returned"));
    }
}

TEST_F(TCustomDASQLBothClasses, AListEditedAfterArmingIsWrittenByName)
{
    for (TCustomDASQL *sql : Commands()) {
        SCOPED_TRACE(sql == &FPlain ? "plain" : "universal");
        sql->SetConnection(&FConnection);
        sql->SetSQL(Q("UPDATE T SET C1 = :a WHERE C2 = :b"));
        sql->Params().ChangeMarker = pmArmed;
        // "a" goes and comes back behind "b".
        sql->Params().Remove(sql->ParamByName(Q("a")));
        EXPECT_EQ(sql->Params().ChangeMarker, pmChanged);
        sql->Params().CreateParam(ftInteger, Q("a"), ptInput)->SetAsInteger(1);
        sql->ParamByName(Q("b"))->SetAsInteger(2);
        sql->Execute();
        EXPECT_EQ(FFake.Sent(0, 1), Q("1"));
        EXPECT_EQ(FFake.Sent(0, 2), Q("2"));
        EXPECT_EQ(sql->Params().ChangeMarker, pmOff); // one write by name only
    }
}

// Parameters of unknown direction may be given a value by the execution: each comes back as
// the descriptor holds it, a date as whole days and an empty value as NULL, whether or not
// the value is read back.
TEST_F(TCustomDASQLBothClasses, ParametersOfUnknownDirectionComeBackAsTheDescriptorHoldsThem)
{
    for (TCustomDASQL *sql : Commands()) {
        SCOPED_TRACE(sql == &FPlain ? "plain" : "universal");
        sql->SetConnection(&FConnection);
        sql->SetSQL(Q("INSERT INTO T VALUES (:i, :d, :e)"));
        TDAParam &number = *sql->ParamByName(Q("i"));
        TDAParam &date = *sql->ParamByName(Q("d"));
        TDAParam &empty = *sql->ParamByName(Q("e"));
        ASSERT_EQ(number.ParamType, ptUnknown);
        for (int run = 0; run < 2; ++run) {
            number.SetAsInteger(7 + run);
            date.SetAsDate(45000.75 + run);
            empty.SetDataType(ftInteger); // never given a value
            sql->Execute();
            EXPECT_EQ(number.GetDataType(), ftInteger);
            EXPECT_EQ(number.Value().AsInteger(), 7 + run);
            EXPECT_EQ(date.Value().AsDouble(), 45000.0 + run);
            EXPECT_TRUE(empty.Value().IsNull());
        }
    }
}

// The connection's ConvertEOL sends a memo with LF line ends; a BLOB's bytes go as they are.
// The conversion is no edit of the memo: a memo kept for roll-back gets no roll-back copy.
TEST_F(TCustomDASQLBothClasses, ConvertEOLTurnsTheLineEndsOfMemosButNotOfBlobs)
{
    FConnection.SetConvertEOL(true);
    for (TCustomDASQL *sql : Commands()) {
        SCOPED_TRACE(sql == &FPlain ? "plain" : "universal");
        sql->SetConnection(&FConnection);
        sql->SetSQL(Q("INSERT INTO T VALUES (:m, :b)"));
        sql->ParamByName(Q("m"))->SetAsMemo(Q("a\r\nb"));
        sql->ParamByName(Q("b"))->SetAsBlob(QByteArray("a\r\nb"));
        // An input alone: an unknown direction would read the memo back afterwards.
        sql->ParamByName(Q("m"))->ParamType = ptInput;
        auto *memo = dynamic_cast<TBlob *>(sql->ParamByName(Q("m"))->GetNativeParamObject());
        ASSERT_NE(memo, nullptr);
        memo->EnableRollback();
        sql->Execute();
        EXPECT_FALSE(memo->CanRollback());
        EXPECT_EQ(FFake.Sent(0, 1), Q("a\nb"));
        EXPECT_EQ(FFake.Sent(0, 2), Q("610D0A62"));
    }
}

TEST(TUniSQL, AParameterReplacedByHandIsWrittenInItsPlace)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    TUniSQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(Q("INSERT INTO T VALUES (:a, :b, :a)"));
    sql.ParamByName(Q("b"))->SetAsInteger(2);
    sql.Params().Remove(sql.ParamByName(Q("a")));
    sql.Params().CreateParam(ftInteger, Q("a"), ptInput)->SetAsInteger(1);
    sql.Execute();
    EXPECT_EQ(fake.Sent(0, 1), Q("1"));
    EXPECT_EQ(fake.Sent(0, 2), Q("2"));
    EXPECT_EQ(fake.Sent(0, 3), Q("1"));
}

TEST_F(TCustomDASQLBothClasses, MarkersNeverKeepADescriptorDroppedFromAShorterList)
{
    for (TCustomDASQL *sql : Commands()) {
        SCOPED_TRACE(sql == &FPlain ? "plain" : "universal");
        // Parameters made by hand are written by position.
        sql->SetParamCheck(false);
        sql->SetConnection(&FConnection);
        sql->SetSQL(Q("UPDATE T SET C1 = :a WHERE C2 = :b"));
        sql->Params().CreateParam(ftInteger, Q("a"), ptInput)->SetAsInteger(1);
        sql->Params().CreateParam(ftInteger, Q("b"), ptInput)->SetAsInteger(2);
        sql->Execute();
        // The new text's marker is paired with the second descriptor by name, and the list
        // that follows is one shorter: that descriptor goes.
        sql->SetSQL(Q("UPDATE T SET C1 = :b"));
        sql->Params().Clear();
        sql->Params().CreateParam(ftInteger, Q("b"), ptInput)->SetAsInteger(3);
        sql->Execute();
        TDlCommand &command = *sql->Command();
        ASSERT_EQ(command.Params().Count(), 1);
        ASSERT_EQ(command.ParamsInfo().size(), 1u);
        EXPECT_EQ(command.ParamsInfo()[0].ParamRef, command.Params().Items(0));
        EXPECT_EQ(FFake.Sent(0, 1), Q("3"));
    }
}

// A string parameter without a size is described as long as its value, an empty one as one
// character.
TEST_F(TCustomDASQLBothClasses, AStringWithoutASizeIsDescribedAsLongAsItsValue)
{
    for (TCustomDASQL *sql : Commands()) {
        SCOPED_TRACE(sql == &FPlain ? "plain" : "universal");
        sql->SetConnection(&FConnection);
        sql->SetSQL(Q("INSERT INTO T VALUES (:s)"));
        TDAParam &param = *sql->ParamByName(Q("s"));
        param.ParamType = ptInput;
        for (const auto &[value, size] : {std::pair{"abc", 3}, std::pair{"", 1}}) {
            SCOPED_TRACE(value);
            param.SetAsString(Q(value));
            ASSERT_EQ(param.Size, 0);
            sql->Execute();
            EXPECT_EQ(sql->Command()->Params().Items(0)->GetSize(), size);
        }
    }
}

// A copy of a command runs with the original's parameters, also those made by hand.
TEST(TCustomDASQL, ACopyTakesTheParametersOfTheOriginal)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    for (const bool paramCheck : {true, false}) {
        SCOPED_TRACE(paramCheck ? "from the text" : "by hand");
        TCustomDASQL original;
        original.SetConnection(&connection);
        original.SetParamCheck(paramCheck);
        original.SetSQL(Q("INSERT INTO T VALUES (:a)"));
        if (!paramCheck)
            original.Params().CreateParam(ftInteger, Q("a"), ptInput);
        original.ParamByName(Q("a"))->SetAsInteger(5);
        TCustomDASQL copy;
        original.AssignTo(copy);
        ASSERT_EQ(copy.ParamCount(), 1);
        EXPECT_EQ(copy.ParamByName(Q("a"))->DataType, ftInteger);
        copy.Execute();
        EXPECT_EQ(fake.Sent(0, 1), Q("5"));
    }
}

// A command made for one provider gives way to one of the other's class when the connection
// names another provider.
TEST(TCustomDASQL, AnotherProviderOfTheConnectionBringsACommandOfItsClass)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TCustomDASQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(Q("UPDATE T SET C1 = 1"));
    const TDlCommand &first = *sql.Command();
    EXPECT_EQ(typeid(first), typeid(TDB2Command));

    connection.SetProviderName(Q("ODBC"));
    connection.SpecificOptions().SetValue(Q("DriverManager"), Q(TOLVANE_FAKE_CLI));
    sql.Execute();
    const TDlCommand &second = *sql.Command();
    EXPECT_EQ(typeid(second), typeid(TODBCCommand));
    EXPECT_EQ(second.GetConnection(), connection.GetIConnection());
    EXPECT_EQ(second.SQL(), Q("UPDATE T SET C1 = 1"));
}

TEST(TCustomDASQL, AProcedureCallIsBuiltAgainBeforeAnExecutionWhenTheProviderAsks)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    connection.Connect();
    TCustomDASQL plain;
    TRecreatingSQL recreating;
    const struct
    {
        TCustomDASQL *Sql;
        const char *Text;
        int Prepares; // while executing
    } cases[] = {{&plain, "{call P(:a)}", 0}, {&recreating, "{call P(:a, :b)}", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        TCustomDASQL &sql = *c.Sql;
        sql.SetConnection(&connection);
        sql.Params().CreateParam(ftInteger, Q("a"), ptInput)->SetAsInteger(1);
        sql.CreateProcCall(Q("P"), false, false);
        EXPECT_TRUE(sql.CallBuilt());
        sql.Prepare();
        // A parameter added after the call was built.
        sql.Params().CreateParam(ftInteger, Q("b"), ptInput)->SetAsInteger(2);
        fake.ClearLog();
        sql.Execute();
        EXPECT_EQ(sql.SQL().Text().trimmed(), Q(c.Text));
        EXPECT_EQ(sql.StoredProcName(), Q("P"));
        EXPECT_TRUE(sql.GetPrepared());
        const QStringList prepares = fake.Calls(Q("SQLPrepareW"));
        ASSERT_EQ(prepares.size(), c.Prepares);
        if (c.Prepares > 0) {
            EXPECT_TRUE(prepares.last().contains(Q("{call P(?, ?)}")))
                << qPrintable(prepares.last());
        }
        EXPECT_EQ(fake.Sent(0, 1), Q("1"));
        EXPECT_EQ(fake.Sent(0, 2), Q("2"));
        sql.UnPrepare();
    }
}

// A BLOB or memo without a value is sent as NULL: an input-output one (which keeps its object
// for the answer), and an input one whose field is encrypted.
TEST(TCustomDASQL, ALargeObjectWithoutAValueIsSentAsNull)
{
    const struct
    {
        const char *sql;
        TParamType direction;
        bool encrypted;
    } cases[] = {{"CALL P(:C)", ptInputOutput, false}, {"INSERT INTO T VALUES (:C)", ptInput, true}};
    for (const auto &c : cases) {
        for (const TFieldType type : {ftMemo, ftBlob}) {
            SCOPED_TRACE(testing::Message() << c.sql << ' ' << int(type));
            TFakeCli fake;
            TUniConnection connection;
            SetFakeLogon(connection);
            TCustomDASQL sql;
            sql.SetConnection(&connection);
            sql.SetSQL(Q(c.sql));
            TDAParam &param = *sql.ParamByName(Q("C"));
            param.SetDataType(type);
            param.ParamType = c.direction;
            if (c.encrypted)
                param.FieldEncryptor = [](const Variant &, std::uint16_t) {
                    return Variant::FromBytes(QByteArray("enc:"));
                };
            EXPECT_NO_THROW(sql.Execute());
            EXPECT_TRUE(param.GetIsNull());
            EXPECT_EQ(fake.Sent(0, 1), Q("<null>"));
        }
    }
}

TEST(TCustomDASQL, ABuiltCallGoesStaleWithANewTextOrADisconnectInDisconnectedMode)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TCustomDASQL sql;
    sql.SetConnection(&connection);
    sql.CreateProcCall(Q("P"), false, false);
    EXPECT_TRUE(sql.CallBuilt());
    sql.SetSQL(Q("UPDATE T SET C1 = 1"));
    EXPECT_FALSE(sql.CallBuilt());

    connection.Connect();
    sql.CreateProcCall(Q("P"), false, false);
    connection.Disconnect(); // outside disconnected mode the call stays as built
    EXPECT_TRUE(sql.CallBuilt());
    connection.Options().SetDisconnectedMode(true);
    connection.Connect();
    connection.Disconnect();
    EXPECT_FALSE(sql.CallBuilt());
    EXPECT_EQ(sql.StoredProcName(), Q("P"));
}

namespace {

void ReadStored(TCustomDASQL &sql, const TStoredValues &properties)
{
    for (const auto &[name, value] : properties) {
        TPropertyReader reader(name, value);
        sql.DefineProperties(reader);
        EXPECT_TRUE(reader.Found()) << qPrintable(name);
    }
}

} // namespace

TEST(TCustomDASQL, StoredDataBringsBackTheParametersMacrosAndProcedureCall)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TCustomDASQL statement;
    statement.SetConnection(&connection);
    statement.SetSQL(Q("UPDATE &tab SET C = :c WHERE K = :k"));
    statement.ParamByName(Q("c"))->SetAsInteger(5);
    statement.ParamByName(Q("k"))->SetAsString(Q("x"));
    statement.Macros().GetItem(0)->SetValue(Q("T1"));
    statement.Macros().GetItem(0)->SetActive(false);

    const TStoredValues stored = StoredOf(statement);
    EXPECT_EQ(NamesOf(stored), QStringList({"ParamData", "MacroData"}));
    TCustomDASQL read;
    ReadStored(read, stored);
    ASSERT_EQ(read.ParamCount(), 2);
    EXPECT_EQ(read.ParamByName(Q("c"))->GetAsInteger(), 5);
    EXPECT_EQ(read.ParamByName(Q("k"))->GetAsString(), Q("x"));
    EXPECT_EQ(read.ParamByName(Q("k"))->DataType, ftWideString);
    ASSERT_EQ(read.Macros().Count(), 1);
    EXPECT_TRUE(read.Macros().GetItem(0)->IsEqual(*statement.Macros().GetItem(0)));

    TCustomDASQL call;
    call.SetConnection(&connection);
    call.CreateProcCall(Q("P"), false, true);
    const TStoredValues callStored = StoredOf(call);
    EXPECT_EQ(NamesOf(callStored), QStringList({"CommandStoredProcName", "StoredProcIsQuery"}));
    TCustomDASQL readCall;
    ReadStored(readCall, callStored);
    EXPECT_EQ(readCall.StoredProcName(), Q("P"));
    EXPECT_TRUE(readCall.StoredProcIsQuery());
    EXPECT_FALSE(readCall.CallBuilt()); // as a name that is set: built again when it runs
}

TEST(TCustomDASQL, ParametersAndMacrosAreStoredWhereTheyDifferFromTheAncestors)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TCustomDASQL statement;
    statement.SetConnection(&connection);
    statement.SetSQL(Q("SELECT * FROM &tab WHERE K = :k"));
    statement.ParamByName(Q("k"))->SetAsInteger(1);
    statement.Macros().GetItem(0)->SetValue(Q("T1"));

    const struct
    {
        const char *Case;
        std::function<void(TCustomDASQL &)> ChangeAncestor;
        QStringList Stored;
    } cases[] = {
        {"the same", [](TCustomDASQL &) {}, {}},
        {"another value", [](TCustomDASQL &a) { a.ParamByName(Q("k"))->SetAsInteger(2); },
         {"ParamData"}},
        {"another direction", [](TCustomDASQL &a) { a.ParamByName(Q("k"))->ParamType = ptOutput; },
         {"ParamData"}},
        {"another macro value", [](TCustomDASQL &a) { a.Macros().GetItem(0)->SetValue(Q("T2")); },
         {"MacroData"}},
        {"an inactive macro", [](TCustomDASQL &a) { a.Macros().GetItem(0)->SetActive(false); },
         {"MacroData"}},
        {"no statement",
         [](TCustomDASQL &a) {
             a.SetSQL(QString());
             a.Params().Clear();
         },
         {"ParamData", "MacroData"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TCustomDASQL ancestor;
        statement.AssignTo(ancestor);
        c.ChangeAncestor(ancestor);
        EXPECT_EQ(NamesOf(StoredOf(statement, &ancestor)), c.Stored);
    }
    // An empty text is a value: it differs from the ancestor's value that is not there.
    TCustomDASQL withText, fresh;
    withText.Params().CreateParam(ftString, Q("P"), ptInput)->SetAsString(QString());
    fresh.Params().CreateParam(ftString, Q("P"), ptInput);
    EXPECT_EQ(NamesOf(StoredOf(withText, &fresh)), QStringList({"ParamData"}));
    // Without an ancestor an empty command stores nothing.
    TCustomDASQL empty;
    EXPECT_TRUE(StoredOf(empty).empty());
}
