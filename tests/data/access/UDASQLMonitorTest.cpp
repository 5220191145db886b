// The SQL monitor: the texts its OnSQL event gets from a connection, a statement and a
// transaction on the fake CLI library, the parameter texts, the trace flags, which monitor is
// the active one, and the bytes of the messages for the monitor program over a local socket.
#include "data/access/UDASQLMonitor.h"

#include "CliTestSupport.h"
#include "data/access/UDASQLMonitorClient.h"
#include "data/access/UDAParams.h"
#include "data/access/UUniConnection.h"
#include "data/access/UUniSQL.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <future>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

// A monitor that records what its OnSQL event gets; the TCP output is off.
class TRecordingMonitor : public TUniSQLMonitor
{
public:
    // Set up as loaded from a form, so the options are in place before it becomes active.
    explicit TRecordingMonitor(bool loading = false) : TUniSQLMonitor(true)
    {
        SetOptions(Options() & ~OptionBit(moDBMonitor));
        OnSQL = [this](const TObject *, const QString &text, TDATraceFlag flag) {
            Events << QStringLiteral("%1|%2").arg(int(flag)).arg(text);
        };
        if (!loading)
            Loaded();
    }
    QStringList Events;
};

// Collects the bytes written by messages.
class TBytePacker : public TMessagePacker
{
public:
    void WriteByte(std::uint8_t value) override { Bytes.append(char(value)); }
    void WriteInt(std::int32_t value) override
    {
        const auto bits = std::uint32_t(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            Bytes.append(char(bits >> shift));
    }
    void WriteText(const QString &text) override
    {
        WriteInt(std::int32_t(text.toUtf8().size()));
        Bytes += text.toUtf8();
    }
    QByteArray Bytes;
};

} // namespace

TEST(TCustomDASQLMonitor, AStatementPreparedExecutedAndCommittedShowsItsEventsInOrder)
{
    TRecordingMonitor monitor;
    TFakeCli fake;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    connection.Connect();
    TUniSQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(Q("INSERT INTO T VALUES (:ID)"));
    sql.ParamByName(Q("ID"))->SetAsInteger(5);
    connection.StartTransaction();
    sql.Prepare();
    sql.Execute();
    connection.Commit();
    connection.Disconnect();
    // The transaction is the connection's own: its texts name no user and server.
    const QString params = Q("\r\n:ID(Integer)=5");
    EXPECT_EQ(monitor.Events,
              (QStringList{Q("5|Connect: db2inst1@dbhost"), Q("6|Start: "),
                           Q("0|Prepare: INSERT INTO T VALUES (:ID)") + params,
                           Q("1|INSERT INTO T VALUES (:ID)") + params, Q("6|Commit: "),
                           Q("5|Disconnect: db2inst1@dbhost")}));
}

TEST(TCustomDASQLMonitor, TraceFlagsAndOptionsShapeTheTexts)
{
    const struct
    {
        const char *name;
        TDATraceFlags clear;
        TMonitorOptions add;
        QStringList events;
    } cases[] = {
        {"without parameters", TraceBit(tfParams), 0,
         {Q("0|Prepare: UPDATE T SET A = :A"), Q("6|Commit: ")}},
        {"without transactions", TraceBit(tfTransact), 0,
         {Q("0|Prepare: UPDATE T SET A = :A\r\n:A(WideString[2])='ab'")}},
        {"with handles", TraceBit(tfParams), OptionBit(moHandled), {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingMonitor monitor;
        monitor.TraceFlags &= TDATraceFlags(~c.clear);
        monitor.SetOptions(monitor.Options() | c.add);
        TFakeCli fake;
        TUniConnection connection;
        SetFakeUserLogon(connection);
        connection.Name = Q("Conn");
        connection.Connect();
        TUniSQL sql;
        sql.SetConnection(&connection);
        sql.SetSQL(Q("UPDATE T SET A = :A"));
        sql.ParamByName(Q("A"))->SetAsString(Q("ab"));
        monitor.Events.clear();
        connection.StartTransaction();
        sql.Prepare();
        connection.Commit();
        monitor.Events.removeIf([](const QString &e) { return e.startsWith(Q("6|Start: ")); });
        if (c.add & OptionBit(moHandled)) {
            // The connection's name and identity follow the text in square brackets.
            ASSERT_EQ(monitor.Events.size(), 2);
            EXPECT_EQ(monitor.Events[0], Q("0|Prepare: UPDATE T SET A = :A"));
            EXPECT_TRUE(monitor.Events[1].startsWith(Q("6|Commit:  [$")))
                << monitor.Events[1].toStdString();
            EXPECT_TRUE(monitor.Events[1].endsWith(Q("] ")));
            continue;
        }
        EXPECT_EQ(monitor.Events, c.events);
    }
}

TEST(TCustomDASQLMonitor, ParameterTexts)
{
    TDAParams params;
    const struct { const char *name; TFieldType type; TParamType dir; Variant value; const char *entry; } cases[] = {
        {"ID", ftInteger, ptInput, Variant(5), ":ID(Integer,IN)=5"},
        {"S", ftString, ptInput, Variant::Null(), ":S(String,IN)=<NULL>"},
        {"W", ftWideString, ptOutput, Variant(Q("xyz")), ":W(WideString[3],OUT)='xyz'"},
        {"B", ftBlob, ptInputOutput, Variant::FromBytes("1234"), ":B(Blob,IN/OUT)=<BLOB:4>"},
        {"R", ftUnknown, ptResult, Variant::Null(), ":R(Unknown,RESULT)=<NULL>"},
        {"U", ftFloat, ptUnknown, Variant(1.5), ":U(Float)=1.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDAParam param(nullptr, Q(c.name), c.dir);
        param.SetDataType(c.type);
        param.SetValue(c.value);
        const QString dir = TCustomDASQLMonitor::ParamDirText(param);
        const QString entry = u':' + param.Name + u'('
                              + TCustomDASQLMonitor::ParamTypeText(param)
                              + (dir.isEmpty() ? QString() : u',' + dir) + QStringLiteral(")=")
                              + TCustomDASQLMonitor::ParamValueText(param);
        EXPECT_EQ(entry, Q(c.entry));
    }
}

TEST(TCustomDASQLMonitor, TheFirstMonitorIsTheActiveOneUntilItIsGone)
{
    EXPECT_FALSE(TCustomDASQLMonitor::IsMonitorActive());
    auto first = std::make_unique<TRecordingMonitor>();
    TRecordingMonitor second;
    std::int32_t id = 0;
    TCustomDASQLMonitor::TraceCommit(nullptr, id, true);
    EXPECT_EQ(first->Events.size(), 1);
    EXPECT_TRUE(second.Events.isEmpty());
    first.reset();
    EXPECT_FALSE(TCustomDASQLMonitor::IsMonitorActive()); // the second does not take over

    // One read from a stored form becomes active at Loaded.
    TRecordingMonitor loaded(true);
    EXPECT_FALSE(TCustomDASQLMonitor::IsMonitorActive());
    loaded.Loaded();
    EXPECT_TRUE(TCustomDASQLMonitor::IsMonitorActive());
}

TEST(TDBMonitorMessages, WireFormat)
{
    TBytePacker packer;
    packer.WriteText(Q("SELECT 1"));
    packer.WriteText(QString());
    EXPECT_EQ(packer.Bytes.toHex(' '),
              QByteArray("00 00 00 08 53 45 4c 45 43 54 20 31 00 00 00 00"));

    TStartupMessage startup;
    startup.ProcessNo = 1234;
    startup.Summary = Q("Vessik monitoring is started");
    startup.ExeName = Q("/bin/x");
    TBytePacker message;
    message.WriteInt(startup.TypeCode());
    startup.Write(message);
    EXPECT_TRUE(message.Bytes.startsWith(QByteArray("\0\0\0\x02\0\0\x04\xD2\0\0\0\0", 12)));
    EXPECT_TRUE(message.Bytes.endsWith(QByteArray("\0\0\0\x06/bin/x", 10)));
}

TEST(TDBMonitor, TheFirstMessageFollowsTheStartupAndTheFinishCloses)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    std::promise<QByteArray> received;
    std::thread server([&] {
        const int peer = accept(listener, nullptr, nullptr);
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; (n = recv(peer, buffer, sizeof(buffer), 0)) > 0;)
            bytes.append(buffer, n);
        close(peer);
        received.set_value(bytes);
    });
    {
        TDBMonitor monitor;
        monitor.MonitorHost = Q("127.0.0.1");
        monitor.MonitorPort = ntohs(address.sin_port);
        monitor.ProductCaption = Q("Vessik");
        TMonitorEvent event;
        event.EventKind = 8;
        event.Summary = Q("SQL Prepare: SELECT 1");
        event.SQLText = Q("SELECT 1");
        monitor.QueueEventStart(event);
        EXPECT_EQ(event.EventNo, 1);
        monitor.SendFinish(); // the connection closes after it
    }
    const QByteArray bytes = received.get_future().get();
    server.join();
    close(listener);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\0\0\0\x02", 4)));
    const auto started = bytes.indexOf("Vessik monitoring is started");
    const auto statement = bytes.indexOf("SQL Prepare: SELECT 1");
    const auto check = bytes.indexOf(QByteArray("\0\0\0\x06\0\0\0\x01", 8)); // check, finish
    const auto finished = bytes.indexOf("Vessik monitoring is finished");
    EXPECT_GT(started, 0);
    EXPECT_GT(statement, started);
    EXPECT_GT(check, statement);
    EXPECT_GT(finished, check);
}

TEST(TDBMonitor, AFinishMessageIsNeverTheReasonForAConnection)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    {
        TDBMonitor monitor;
        monitor.MonitorHost = Q("127.0.0.1");
        monitor.MonitorPort = ntohs(address.sin_port);
        monitor.SendFinish();
    }
    // Nobody connected: the pending connection queue is empty.
    pollfd entry{listener, POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    close(listener);
}

namespace {

// A listening socket on the loopback address; port 0 takes a free one unless one is given.
int Listen(int &port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || listen(listener, 1) != 0) {
        close(listener);
        return -1;
    }
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace

TEST(TSocketMessagePacker, AFailedConnectWaitsBeforeTheNextAttempt)
{
    int port = 0;
    close(Listen(port)); // a port where nobody listens
    TSocketMessagePacker packer;
    packer.MonitorHost = Q("127.0.0.1");
    packer.MonitorPort = port;
    EXPECT_FALSE(packer.Connect());
    const int listener = Listen(port);
    ASSERT_NE(listener, -1);
    EXPECT_FALSE(packer.Connect()); // within the 5 s: no attempt
    pollfd entry{listener, POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    packer.ReconnectMs = 0;
    EXPECT_TRUE(packer.Connect());
    close(listener);
}

TEST(TSocketMessagePacker, AMessageLargerThanTheBufferGoesOutWhole)
{
    int port = 0;
    const int listener = Listen(port);
    std::promise<QByteArray> received;
    std::thread server([&] {
        const int peer = accept(listener, nullptr, nullptr);
        QByteArray bytes;
        char buffer[8192];
        for (ssize_t n; (n = recv(peer, buffer, sizeof(buffer), 0)) > 0;)
            bytes.append(buffer, n);
        close(peer);
        received.set_value(bytes);
    });
    {
        TSocketMessagePacker packer;
        packer.MonitorHost = Q("127.0.0.1");
        packer.MonitorPort = port;
        ASSERT_TRUE(packer.Connect());
        TEventMessage message;
        message.ProcessNo = 7;
        message.EventKind = 10;
        message.Summary = QString(40000, u'x');
        packer.SendMessage(message);
        packer.Disconnect();
    }
    const QByteArray bytes = received.get_future().get();
    server.join();
    close(listener);
    ASSERT_EQ(bytes.size(), 16 + 40000);
    EXPECT_EQ(bytes.left(16).toHex(' '),
              QByteArray("00 00 00 01 00 00 00 07 00 00 00 0a 00 00 9c 40"));
    EXPECT_EQ(bytes.mid(16), QByteArray(40000, 'x'));
}

TEST(TCustomDASQLMonitor, TheMonitorProgramGetsHandledTextsBetweenStartAndFinish)
{
    int port = 0;
    const int listener = Listen(port);
    std::promise<QByteArray> received;
    std::thread server([&] {
        const int peer = accept(listener, nullptr, nullptr);
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; (n = recv(peer, buffer, sizeof(buffer), 0)) > 0;)
            bytes.append(buffer, n);
        close(peer);
        received.set_value(bytes);
    });
    {
        TUniSQLMonitor monitor(true);
        monitor.SetOptions(monitor.Options() | OptionBit(moHandled));
        monitor.DBMonitorOptions.Host = Q("127.0.0.1");
        monitor.DBMonitorOptions.Port = port;
        monitor.Loaded();
        TFakeCli fake;
        TUniConnection connection;
        SetFakeUserLogon(connection);
        connection.Name = Q("Conn");
        connection.Connect();
        TUniSQL sql;
        sql.SetConnection(&connection);
        sql.SetSQL(Q("VALUES 1"));
        sql.Prepare();
        monitor.SetActive(false); // queues the finish, after which the channel closes
    }
    const QString bytes = QString::fromUtf8(received.get_future().get());
    server.join();
    close(listener);
    const QRegularExpression prepare(
        Q("SQL Prepare \\[\\$[0-9A-F]{8}; Conn\\$[0-9A-F]{8}\\] : VALUES 1"));
    EXPECT_TRUE(bytes.contains(prepare)) << bytes.toStdString();
    EXPECT_LT(bytes.indexOf(Q("Vessik monitoring is started")), bytes.indexOf(prepare));
    EXPECT_LT(bytes.indexOf(prepare), bytes.indexOf(Q("Vessik monitoring is finished")));
}
