/*
 * Runs the connection string builder against a fake owner of settings instead of a database.
 * SetConnectionString splits a text into pairs and hands recognised values to a setter callback by
 * integer code; GetConnectionString asks a getter callback for the values and writes those that
 * differ from their defaults. TFakeConnection serves both callbacks from one map and logs the
 * setter calls, so tests can check the order of application as well as the result. Setting the
 * provider code swaps the extension builder in the middle of applying a text, so the provider name
 * has to come before the provider's own keys.
 */
#include "data/memory/UConnectionStringBuilder.h"

#include "QStringPrinter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>

using namespace tolvane;

namespace {

// The builder's own keys log with negative codes (-1, -2 and -4 in the tests below), so these
// positive codes can share one map with them.
constexpr int cpServer = 10, cpPort = 11, cpProtocol = 12, cpPassword = 13, cpProvider = 14;

// The position is the stored ordinal, prTCPIP = 0 and prLocal = 1. The prefix "pr" given to
// AddParam below may be left out in a text and is left out when writing.
const TEnumTypeInfo ProtocolNames{{QStringLiteral("prTCPIP"), QStringLiteral("prLocal")}};

// The keys of a provider, as an extension builder adds them.
class TTestProviderBuilder : public TConnectionStringBuilder
{
public:
    using TConnectionStringBuilder::TConnectionStringBuilder;
    QStringList Extra;

protected:
    void InitParams() override
    {
        // The first argument is the priority. Server's 2 puts it before Protocol and Port when a
        // text is applied, even if it stands after them there; keys of equal priority keep the
        // text's order.
        AddParam(2, QStringLiteral("Server"), QString(), nullptr, QString(), varString, cpServer,
                 {QStringLiteral("Host"), QStringLiteral("Data Source")});
        AddParam(0, QStringLiteral("Port"), QString(), nullptr, 50000, varInteger, cpPort);
        AddParam(0, QStringLiteral("Protocol"), QStringLiteral("pr"), &ProtocolNames, 0,
                 varEnumeration, cpProtocol);
        AddParam(0, QStringLiteral("Password"), QString(), nullptr, Variant::Null(), varString,
                 cpPassword, {QStringLiteral("PWD")});
    }
    // Takes names beginning with "X-".
    bool ProcessExtParam(const QString &name, const QString &value) override
    {
        if (!name.startsWith(QStringLiteral("X-")))
            return false;
        Extra << name + u'=' + value;
        return true;
    }
};

// The connection component: its settings by key code and a log of every setting applied.
struct TFakeConnection
{
    // A code that was never set has no entry and reads as Null. Tests also write here directly,
    // which changes a setting without a log entry and without choosing an extension builder.
    std::map<int, Variant> Values;
    QStringList Applied;
    std::unique_ptr<TConnectionStringBuilder> Builder;

    // Both callbacks capture this, so the object has to stay where it was constructed: a moved one
    // would leave its builder calling the old address.
    TFakeConnection()
    {
        Builder = TConnectionStringBuilder::Create<TDlConnectionStringBuilder>(
            [this](int code, const Variant &value) { Set(code, value); },
            [this](int code) { return Get(code); });
    }
    // Naming the provider chooses the extension builder, as the connection component does.
    void Set(int code, const Variant &value)
    {
        // Value and log entry come first, then the switch of the extension builder. Any name but
        // exactly Test removes it with nullptr, after which Server, Port and the other provider
        // keys are unknown.
        Values[code] = value;
        Applied << QString::number(code) + u'=' + VarToStr(value);
        if (code == cpProvider)
            Builder->SetExtStringBuilderClass(
                value.AsString() == QLatin1String("Test")
                    ? &TConnectionStringBuilder::Create<TTestProviderBuilder>
                    : nullptr);
    }
    Variant Get(int code) const
    {
        const auto found = Values.find(code);
        return found == Values.end() ? Variant::Null() : found->second;
    }
    TTestProviderBuilder *Provider() const
    {
        // The cast is unchecked: it holds because Set installs no extension class but
        // TTestProviderBuilder. Without an extension builder the result is null.
        return static_cast<TTestProviderBuilder *>(Builder->ExtStringBuilder());
    }
};

// A builder whose own keys include the provider name, applied before everything else.
class TTestComponentBuilder : public TDlConnectionStringBuilder
{
public:
    using TDlConnectionStringBuilder::TDlConnectionStringBuilder;

protected:
    void InitParams() override
    {
        // The provider key is added after the base keys, but its priority 4 puts it at the front
        // both when applying and when writing.
        TDlConnectionStringBuilder::InitParams();
        AddParam(4, QStringLiteral("Provider Name"), QString(), nullptr, QString(), varString,
                 cpProvider, {QStringLiteral("Provider")});
    }
};

struct TFakeComponent : TFakeConnection
{
    TFakeComponent()
    {
        // The base constructor has already made a plain builder; this assignment destroys it and
        // installs one that also knows Provider Name.
        Builder = TConnectionStringBuilder::Create<TTestComponentBuilder>(
            [this](int code, const Variant &value) { Set(code, value); },
            [this](int code) { return Get(code); });
    }
};

// Turns the outcome into a text, so success and failure are compared alike. Only
// EConnectionStringError is caught; another exception type escapes and fails the test.
QString ErrorOf(TConnectionStringBuilder &builder, const QString &text)
{
    try {
        builder.SetConnectionString(text);
    } catch (const EConnectionStringError &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(ConnectionStringBuilder, SplitsNamesAndValues)
{
    // Blanks around names and values go, inner blanks stay, and empty items vanish, so the second
    // text gives three pairs, the last with an empty value. Only the first "=" splits: a=x=y has
    // the value x=y. A value wholly in double quotes loses them, and a doubled quote inside
    // becomes one.
    const struct
    {
        const char *text, *pairs;
    } cases[] = {
        {"", ""},
        {" a = 1 ;b=two words; ;;c=", "a=1|b=two words|c="},
        {"a=x=y;b=\"p;q=r\";c=\" kept \"", "a=x=y|b=p;q=r|c= kept "},
        {"a=\"say \"\"hi\"\"\";b='single;c=3", "a=say \"hi\"|b='single|c=3"},
        // A value in apostrophes is not cut at a ";" inside and keeps its apostrophes.
        {"a='x;y';b=1", "a='x;y'|b=1"},
        {"a= 'it''s;here' ;b='p;q'r;c=2", "a='it''s;here'|b='p;q'r|c=2"},
        // Text after the closing quote: the value stays as written.
        {"a=\"x\"y;b=1", "a=\"x\"y|b=1"},
        // Quotes further on in a value keep a ";" inside too; a quote that nothing closes is an
        // ordinary character.
        {"Password=ab\"c;d\"e;b=1", "Password=ab\"c;d\"e|b=1"},
        {"Server=x'a;b'", "Server=x'a;b'"},
        {"a=x\"p;q\"y'r;s'z;b=\"1\"2'3;4';c=3", "a=x\"p;q\"y'r;s'z|b=\"1\"2'3;4'|c=3"},
        {"a=p\"q\"\"r;s\"t;b=5\" disk;c=it's", "a=p\"q\"\"r;s\"t|b=5\" disk|c=it's"},
        {"a=it's /* no comment */ // either", "a=it's /* no comment */ // either"},
        // A name without "=" has an empty value.
        {"flag;b=1", "flag=|b=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TStrValueStringList pairs;
        SplitConnectionString(QString::fromUtf8(c.text), pairs);
        QStringList found;
        for (qsizetype i = 0; i < pairs.Count(); ++i)
            found << pairs.GetKey(i) + u'=' + pairs.GetValue(i);
        EXPECT_EQ(found.join(u'|'), QString::fromUtf8(c.pairs));
    }
}

TEST(ConnectionStringBuilder, BadTextRaisesAndKeepsThePreviousSettings)
{
    // In the first three texts a valid setting stands before the faulty one, so the checks after
    // the error show that it did not survive. A duplicate is reported in its second spelling.
    const struct
    {
        const char *text, *message;
    } cases[] = {
        {"Pooling=True;=1", "Connection parameter name missing"},
        {"Pooling=True;pooling=False", "Connection parameter cannot be added twice: pooling"},
        {"Min Pool Size=3;Foo=1", "Connection parameter name is unknown: Foo"},
        {"Max Pool Size=abc",
         "Invalid connection parameter value:\r\nMax Pool Size=abc\r\n"
         "'abc' is not a valid integer value"},
        {"Pooling=maybe",
         "Invalid connection parameter value:\r\nPooling=maybe\r\n"
         "'maybe' is not a valid boolean value"},
        {"Login Prompt=\"False", "Closing quote missing in connection parameter value: Login Prompt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TFakeConnection connection;
        connection.Builder->SetConnectionString(QStringLiteral("Max Pool Size=50"));
        EXPECT_EQ(ErrorOf(*connection.Builder, QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.message));
        EXPECT_EQ(connection.Builder->GetConnectionString(), QStringLiteral("Max Pool Size=50"));
        // 0 and False are the defaults; Min Pool Size=3 or Pooling=True from a rejected text would
        // show here.
        EXPECT_EQ(connection.Get(cpMinPoolSize).AsInteger(), 0);
        EXPECT_FALSE(connection.Get(cpPooling).AsBoolean());
    }
}

TEST(ConnectionStringBuilder, AppliesKeysByNameOrAliasInAnyCase)
{
    TFakeConnection connection;
    TConnectionStringBuilder &builder = *connection.Builder;
    // maxpoolsize and Max Pool Size are two names of one key and do not count as a duplicate: both
    // are applied in turn and the 7 wins. The same name twice, even in other case, raises instead.
    builder.SetConnectionString(
        QStringLiteral("maxpoolsize=50;LOGIN PROMPT=false;Max Pool Size=7;pooling=1"));
    EXPECT_EQ(connection.Get(cpMaxPoolSize).AsInteger(), 7);
    EXPECT_FALSE(connection.Get(cpLoginPrompt).AsBoolean());
    EXPECT_TRUE(connection.Get(cpPooling).AsBoolean());
    // The defaults first, then the text's keys in text order.
    EXPECT_EQ(connection.Applied.mid(6).join(u' '),
              QStringLiteral("-4=50 -1=False -4=7 -2=True"));
    EXPECT_EQ(builder.GetConnectionString(),
              QStringLiteral("Login Prompt=False;Pooling=True;Max Pool Size=7"));
}

TEST(ConnectionStringBuilder, DefaultsAreNotWrittenAndTheEmptyTextResets)
{
    TFakeConnection connection;
    TConnectionStringBuilder &builder = *connection.Builder;
    EXPECT_EQ(builder.GetConnectionString(), QString()); // nothing set: all Null
    builder.SetConnectionString(
        QStringLiteral("Connection LifeTime=30;Validate Connection=True;Persist Security Info=x"));
    // The key is accepted, but its value reaches no setter, and a value put straight into the map
    // is not written either.
    EXPECT_EQ(connection.Values.count(cpPersistSecurityInfo), 0u);
    connection.Values[cpPersistSecurityInfo] = QStringLiteral("True");
    EXPECT_EQ(builder.GetConnectionString(),
              QStringLiteral("Connection LifeTime=30;Validate Connection=True"));

    // The text the builder already produces changes nothing.
    connection.Applied.clear();
    // The log was emptied just before, so an empty one now means that not even the defaults were
    // applied again.
    builder.SetConnectionString(builder.GetConnectionString());
    EXPECT_TRUE(connection.Applied.isEmpty());

    builder.SetConnectionString(QString());
    EXPECT_EQ(builder.GetConnectionString(), QString());
    EXPECT_EQ(connection.Get(cpConnectionLifetime).AsInteger(), 0);
    EXPECT_EQ(connection.Get(cpMaxPoolSize).AsInteger(), 100);
    EXPECT_TRUE(connection.Get(cpLoginPrompt).AsBoolean());
}

TEST(ConnectionStringBuilder, ProviderKeysComeFromTheExtensionBuilderChosenWhileApplying)
{
    TFakeComponent component;
    TConnectionStringBuilder &builder = *component.Builder;
    // The provider name has the highest priority: it chooses the extension builder before the
    // provider's own keys are looked for.
    builder.SetConnectionString(QStringLiteral(
        "Protocol=Local;X-Trace=on;Port=1;Host=db1;Pooling=True;Provider=Test"));
    ASSERT_NE(component.Provider(), nullptr);
    EXPECT_EQ(component.Provider()->Extra, QStringList{QStringLiteral("X-Trace=on")});
    EXPECT_EQ(component.Get(cpServer).AsString(), QStringLiteral("db1"));
    EXPECT_EQ(component.Get(cpProtocol).AsInteger(), 1);
    // Six pairs make five log entries, as X-Trace goes to Extra. Provider comes first though it
    // stands last in the text, then Pooling of the main builder, then Server by its priority 2,
    // then Protocol before Port as in the text.
    EXPECT_EQ(component.Applied.mid(component.Applied.size() - 5).join(u' '),
              QStringLiteral("14=Test -2=True 10=db1 12=1 11=1"));
    // Written keys follow the builder's order, not the text's: Port was added before Protocol.
    // Aliases turn into main names, and X-Trace is left out.
    EXPECT_EQ(builder.GetConnectionString(),
              QStringLiteral("Provider Name=Test;Pooling=True;Server=db1;Port=1;Protocol=Local"));

    // Neither case nor the pr prefix matters. A name outside the table, serial, gives ordinal 0
    // and no error.
    const struct
    {
        const char *value;
        int ordinal;
    } protocols[] = {{"prLocal", 1}, {"local", 1}, {"TCPIP", 0}, {"serial", 0}};
    for (const auto &p : protocols) {
        SCOPED_TRACE(p.value);
        builder.SetConnectionString(QStringLiteral("Provider=Test;Protocol=") + p.value);
        EXPECT_EQ(component.Get(cpProtocol).AsInteger(), p.ordinal);
    }
    // Other removes the extension builder while the text is applied, so Port is unknown. The
    // failed call then has to bring back the provider too.
    EXPECT_EQ(ErrorOf(builder, QStringLiteral("Provider=Other;Port=1")),
              QStringLiteral("Connection parameter name is unknown: Port"));
    EXPECT_EQ(component.Get(cpProvider).AsString(), QStringLiteral("Test"));
}

TEST(ConnectionStringBuilder, WrittenTextReadsBackEqual)
{
    const QString values[] = {QStringLiteral("a;b"), QStringLiteral(" leading"),
                              QStringLiteral("trailing "), QStringLiteral("x=y"),
                              QStringLiteral("\"quoted\""), QStringLiteral("a\"b"),
                              QStringLiteral("it's"), QStringLiteral("/* c */ // d"),
                              QStringLiteral("\"; \""), QStringLiteral("x'a;b'"),
                              QStringLiteral("o'k"), QString::fromUtf8("\xC3\xA9t\xC3\xA9")};
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        TFakeComponent source;
        source.Builder->SetConnectionString(QStringLiteral("Provider=Test;Pooling=True"));
        // Going round the setter puts the raw value in the map, so the writer alone has to quote
        // it. The password's extra ";" makes sure that a separator has to be protected in each
        // round.
        source.Values[cpServer] = value;
        source.Values[cpPassword] = value + u';';
        const QString text = source.Builder->GetConnectionString();

        TFakeComponent target;
        target.Builder->SetConnectionString(text);
        EXPECT_EQ(target.Get(cpServer).AsString(), value) << text.toStdString();
        EXPECT_EQ(target.Get(cpPassword).AsString(), value + u';');
        EXPECT_TRUE(target.Get(cpPooling).AsBoolean());
        EXPECT_EQ(target.Builder->GetConnectionString(), text);
    }
}

TEST(ConnectionStringBuilder, ValuesOfTheWrongKindRaiseWhenWritten)
{
    // Reading is more lenient than writing: the text pooling=1 is taken as True, but an integer 1
    // in the map is no boolean. 7 lies outside the protocol ordinals 0 and 1.
    const struct
    {
        int code;
        Variant value;
        const char *message;
    } cases[] = {
        {cpMaxPoolSize, 2.5, "Could not convert into ordinal value"},
        {cpPooling, 1, "Could not convert into boolean value"},
        {cpProtocol, 7, "Could not convert into enumeration"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TFakeComponent component;
        component.Builder->SetConnectionString(QStringLiteral("Provider=Test"));
        component.Values[c.code] = c.value;
        try {
            component.Builder->GetConnectionString();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(ConnectionStringBuilder, AddParamReplacesAKeyOfTheSameCodeInPlace)
{
    TFakeConnection connection;
    TConnectionStringBuilder &builder = *connection.Builder;
    // Taken before the call, because replacing by code must neither append nor move an entry: an
    // index fetched earlier still has to fit.
    const qsizetype count = builder.ParamCount();
    const qsizetype index = builder.IndexOfCode(cpPooling);
    builder.AddParam(3, QStringLiteral("Use Pool"), QString(), nullptr, true, varBoolean,
                     cpPooling);
    EXPECT_EQ(builder.ParamCount(), count);
    EXPECT_EQ(builder.IndexOfCode(cpPooling), index);
    EXPECT_EQ(builder.FindParamIndex(3, QStringLiteral("use pool")), index);
    EXPECT_EQ(builder.FindParamIndex(1, QStringLiteral("Pooling")), -1);
    EXPECT_EQ(builder.FindParamIndex(1, QStringLiteral("minpoolsize")),
              builder.IndexOfCode(cpMinPoolSize));
}
