// The SQL monitor: the texts its OnSQL event gets from a connection, a statement and a
// transaction on the fake CLI library, the parameter texts, the trace flags, which monitor is
// the active one, and the bytes of the messages for the monitor program over a local socket.
#include "data/access/components/UDASQLMonitor.h"

#include "CliTestSupport.h"
#include "data/access/components/UDASQLMonitorClient.h"
#include "data/access/provider/UDlConnectionPool.h"
#include "data/access/components/UDAParams.h"
#include "data/access/provider/UDlAccess.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniSQL.h"
#include "platform/UException.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <future>
#include <set>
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
        // Has to happen before Loaded, since becoming active with this option on would bring the
        // TCP channel into play.
        SetOptions(Options() & ~OptionBit(moDBMonitor));
        // The handler captures this object's address, so the monitor has to stay where it was
        // created.
        OnSQL = [this](const TObject *, const QString &text, TDATraceFlag flag) {
            // Gives entries such as "6|Commit: ", with the numeric trace flag before the bar.
            Events << QStringLiteral("%1|%2").arg(int(flag)).arg(text);
        };
        // Loaded is what makes the monitor active, provided no other one is. With loading set, the
        // caller changes what it needs and calls it later.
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
        // Shifts are done on the unsigned value and the highest byte goes first: 1234 becomes 00
        // 00 04 D2, and a negative number keeps its bit pattern.
        const auto bits = std::uint32_t(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            Bytes.append(char(bits >> shift));
    }
    void WriteText(const QString &text) override
    {
        // The length counts UTF-8 bytes, not characters, so "ö" adds 2. An empty text is four zero
        // bytes and nothing more.
        WriteInt(std::int32_t(text.toUtf8().size()));
        Bytes += text.toUtf8();
    }
    QByteArray Bytes;
};

} // namespace

TEST(TCustomDASQLMonitor, AStatementPreparedExecutedAndCommittedShowsItsEventsInOrder)
{
    // Created before the connection connects, as the Connect line is part of what is expected.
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
    // The flags in front are 5 for the connection, 6 for the transaction, 0 for preparing and 1
    // for executing. The parameters follow both statement texts on a line of their own.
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
        // These bits are taken out of the default trace flags, while add is put on top of the
        // default options.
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
        // Drops the Connect line, so the comparison starts with the transaction.
        monitor.Events.clear();
        connection.StartTransaction();
        sql.Prepare();
        connection.Commit();
        // The Start line is removed in all cases, which is why none of them lists it.
        monitor.Events.removeIf([](const QString &e) { return e.startsWith(Q("6|Start: ")); });
        // Identities differ from run to run, so this case cannot list its events; it checks the
        // beginning and the end of the text and skips the comparison below.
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
    // Covers the three parts of an entry. Text types show the length of the value, so "xyz" gives
    // WideString[3]; blob-like types show the size instead of the content, even for the memo
    // holding the text "memo"; a null value gives <NULL> whatever the type.
    const struct { const char *name; TFieldType type; TParamType dir; Variant value; const char *entry; } cases[] = {
        {"ID", ftInteger, ptInput, Variant(5), ":ID(Integer,IN)=5"},
        {"S", ftString, ptInput, Variant::Null(), ":S(String,IN)=<NULL>"},
        {"W", ftWideString, ptOutput, Variant(Q("xyz")), ":W(WideString[3],OUT)='xyz'"},
        {"B", ftBlob, ptInputOutput, Variant::FromBytes("1234"), ":B(Blob,IN/OUT)=<BLOB:4>"},
        {"G", ftGraphic, ptInput, Variant::FromBytes("1234"), ":G(Graphic,IN)=<BLOB:4>"},
        {"F", ftFmtMemo, ptInput, Variant(Q("memo")), ":F(FmtMemo,IN)=<BLOB:4>"},
        {"T", ftTypedBinary, ptInput, Variant::FromBytes("12345"), ":T(TypedBinary,IN)=<BLOB:5>"},
        {"V", ftVariant, ptInput, Variant::FromBytes("12"), ":V(Variant,IN)=<BLOB:2>"},
        {"R", ftUnknown, ptResult, Variant::Null(), ":R(Unknown,RESULT)=<NULL>"},
        {"U", ftFloat, ptUnknown, Variant(1.5), ":U(Float)=1.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDAParam param(nullptr, Q(c.name), c.dir);
        param.SetDataType(c.type);
        param.SetValue(c.value);
        const QString dir = TCustomDASQLMonitor::ParamDirText(param);
        // Puts the entry together from the three static functions. An unknown direction gives an
        // empty text, and then the comma is left out as well, as in ":U(Float)=1.5".
        const QString entry = u':' + param.Name + u'('
                              + TCustomDASQLMonitor::ParamTypeText(param)
                              + (dir.isEmpty() ? QString() : u',' + dir) + QStringLiteral(")=")
                              + TCustomDASQLMonitor::ParamValueText(param);
        EXPECT_EQ(entry, Q(c.entry));
    }
}

TEST(TCustomDASQLMonitor, TheFirstMonitorIsTheActiveOneUntilItIsGone)
{
    // Which monitor is active is shared by the whole process, so this also requires that earlier
    // tests left none behind.
    EXPECT_FALSE(TCustomDASQLMonitor::IsMonitorActive());
    auto first = std::make_unique<TRecordingMonitor>();
    TRecordingMonitor second;
    std::int32_t id = 0;
    TCustomDASQLMonitor::TraceCommit(nullptr, id, true);
    EXPECT_EQ(first->Events.size(), 1);
    EXPECT_TRUE(second.Events.isEmpty());
    // Destroying the active monitor clears the place without looking for a successor.
    first.reset();
    EXPECT_FALSE(TCustomDASQLMonitor::IsMonitorActive()); // the second does not take over

    // One read from a stored form becomes active at Loaded.
    TRecordingMonitor loaded(true);
    EXPECT_FALSE(TCustomDASQLMonitor::IsMonitorActive());
    loaded.Loaded();
    EXPECT_TRUE(TCustomDASQLMonitor::IsMonitorActive());
}

// The SQL Monitor program's client is connected as the monitor becomes active with the option,
// and as the option comes on while it is active; it is let go the other way round.
TEST(TCustomDASQLMonitor, TheSQLMonitorClientFollowsActiveAndItsOption)
{
    class TClientCounting : public TRecordingMonitor
    {
    public:
        // Must pass true: a Loaded call from the base constructor would run before this class
        // exists, and its virtual calls would go to the base versions instead of the counting
        // ones.
        TClientCounting() : TRecordingMonitor(true) {}
        QStringList Calls;

    protected:
        // Replaces the real connection, so no client program is needed and the order of the calls
        // is what remains to check.
        void ConnectSMClient() override { Calls << QStringLiteral("connect"); }
        void DisconnectSMClient() override { Calls << QStringLiteral("disconnect"); }
    };
    TClientCounting monitor;
    monitor.Loaded();
    // The option was not set here, so this also shows that it is on by default.
    EXPECT_EQ(monitor.Calls, QStringList{QStringLiteral("connect")});
    monitor.SetOptions(monitor.Options() | OptionBit(moHandled)); // another bit: no change
    monitor.SetOptions(monitor.Options() & ~OptionBit(moSQLMonitor));
    monitor.SetOptions(monitor.Options() | OptionBit(moSQLMonitor));
    monitor.SetActive(false);
    // The second pair comes from switching the option off and on, except that its last disconnect
    // is caused by SetActive(false).
    EXPECT_EQ(monitor.Calls, (QStringList{QStringLiteral("connect"), QStringLiteral("disconnect"),
                                          QStringLiteral("connect"), QStringLiteral("disconnect")}));
    monitor.SetOptions(monitor.Options() & ~OptionBit(moSQLMonitor)); // inactive: nothing
    EXPECT_EQ(monitor.Calls.size(), 4);
}

TEST(TDBMonitorMessages, WireFormat)
{
    TBytePacker packer;
    packer.WriteText(Q("SELECT 1"));
    packer.WriteText(QString());
    // The first four bytes are the length 8, then come the eight characters; the last four are the
    // length of the empty text.
    EXPECT_EQ(packer.Bytes.toHex(' '),
              QByteArray("00 00 00 08 53 45 4c 45 43 54 20 31 00 00 00 00"));

    TStartupMessage startup;
    startup.ProcessNo = 1234;
    startup.Summary = Q("Vessik monitoring is started");
    startup.ExeName = Q("/bin/x");
    TBytePacker message;
    // Write does not put out the type code; whoever sends the message writes it first.
    message.WriteInt(startup.TypeCode());
    startup.Write(message);
    // Type 2, process number 1234 as 04 D2, then a zero integer. The length 12 has to be given,
    // since the literal contains zero bytes that would otherwise end it.
    EXPECT_TRUE(message.Bytes.startsWith(QByteArray("\0\0\0\x02\0\0\x04\xD2\0\0\0\0", 12)));
    // The program name closes the message: four bytes of length and the six characters of
    // "/bin/x".
    EXPECT_TRUE(message.Bytes.endsWith(QByteArray("\0\0\0\x06/bin/x", 10)));
}

TEST(TDBMonitor, TheFirstMessageFollowsTheStartupAndTheFinishCloses)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one; getsockname below reads back which.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    // Listening starts before the thread and the monitor do, so a connection made before accept
    // runs simply waits in the queue.
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    std::promise<QByteArray> received;
    std::thread server([&] {
        const int peer = accept(listener, nullptr, nullptr);
        QByteArray bytes;
        char buffer[4096];
        // recv gives 0 once the sender has closed its end, so the loop collects everything up to
        // that point.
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
        // No startup message is asked for here; the check further down shows that one goes out
        // ahead of the event all the same.
        monitor.QueueEventStart(event);
        // Takes the number as it comes, so no event may have been numbered earlier in the process.
        // ReadMessages avoids this by counting from the first number it meets.
        EXPECT_EQ(event.EventNo, 1);
        monitor.SendFinish(); // the connection closes after it
    }
    // Blocks until the server thread has seen the connection close, which happens only if the
    // finish really ends it.
    const QByteArray bytes = received.get_future().get();
    server.join();
    close(listener);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\0\0\0\x02", 4)));
    const auto started = bytes.indexOf("Vessik monitoring is started");
    const auto statement = bytes.indexOf("SQL Prepare: SELECT 1");
    // A connection check, code 6, goes out directly before the finish message, whose type code is
    // 1.
    const auto check = bytes.indexOf(QByteArray("\0\0\0\x06\0\0\0\x01", 8)); // check, finish
    const auto finished = bytes.indexOf("Vessik monitoring is finished");
    EXPECT_GT(started, 0);
    // A text that is not found has index -1 and fails here too, as every position has to exceed
    // the one before it.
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
        // The inner block destroys the monitor before the queue is examined, so anything it still
        // did while ending would be noticed.
        TDBMonitor monitor;
        monitor.MonitorHost = Q("127.0.0.1");
        monitor.MonitorPort = ntohs(address.sin_port);
        monitor.SendFinish();
    }
    // Nobody connected: the pending connection queue is empty.
    pollfd entry{listener, POLLIN, 0};
    // The system completes a local connection without accept being called, so an attempt would
    // make the listener readable. A timeout of 0 looks once and does not wait.
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    close(listener);
}

namespace {

// A listening socket on the loopback address; port 0 takes a free one unless one is given.
int Listen(int &port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Lets a port that was just closed be bound again, which the test of the failed connect does
    // with the same number.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || listen(listener, 1) != 0) {
        // Closes the socket before giving up, so a failed call leaves no descriptor open.
        close(listener);
        return -1;
    }
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    port = ntohs(address.sin_port);
    return listener;
}

// A monitor program on a free local port: takes one connection and keeps what arrives until
// the sender closes it.
class TMonitorProgram
{
public:
    // Listen writes the chosen number into Port, so the port is known as soon as the object exists
    // and before the thread begins.
    TMonitorProgram() : FListener(Listen(Port))
    {
        // Started in the body, when the promise and the listener it uses have been constructed.
        FServer = std::thread([this] {
            const int peer = accept(FListener, nullptr, nullptr);
            QByteArray bytes;
            char buffer[8192];
            for (ssize_t n; (n = recv(peer, buffer, sizeof(buffer), 0)) > 0;)
                bytes.append(buffer, n);
            close(peer);
            FReceived.set_value(bytes);
        });
    }
    ~TMonitorProgram()
    {
        // Received has already joined the thread in the usual case. If it was never called, this
        // waits until a sender has connected and closed.
        if (FServer.joinable())
            FServer.join();
        close(FListener);
    }
    // Waits for the sender to close the connection.
    QByteArray Received()
    {
        // A promise gives out its future once, so this may be called a single time for each
        // object.
        const QByteArray bytes = FReceived.get_future().get();
        FServer.join();
        return bytes;
    }

    // Has to stay declared before FListener: members are initialised in this order, and a later
    // Port would be reset to 0 after Listen had filled it in.
    int Port = 0;

private:
    int FListener;
    std::promise<QByteArray> FReceived;
    std::thread FServer;
};

// The messages in received bytes, one line each: "startup", "finish", or "start" / "end"
// with the event number, kind and summary; describeStart, when given, writes the start lines.
QStringList ReadMessages(
    const QByteArray &bytes,
    const std::function<QString(const TEventStartMessage &)> &describeStart = {})
{
    QStringList lines;
    // 0 stands for no event seen so far.
    std::int32_t firstEventNo = 0;
    // Event numbers go on counting over the process: shown from 1 at the first start here.
    const auto number = [&firstEventNo](std::int32_t eventNo) {
        if (!firstEventNo)
            firstEventNo = eventNo;
        // If the first event met carries number 41, it is shown as 1 and number 42 as 2, so
        // expectations do not depend on which tests ran before.
        return eventNo - firstEventNo + 1;
    };
    TMessageReader reader(bytes);
    while (reader.Remaining() > 0) {
        // Messages carry no overall length, so the next type code is found only by reading the
        // current message to its end. Skipping a body would throw off everything behind it.
        const std::int32_t type = reader.ReadInt();
        // The check consists of its code alone; there is no body to read.
        if (type == ConnectionCheckCode)
            continue;
        if (type == TStartupMessage().TypeCode()) {
            TStartupMessage startup;
            startup.Read(reader);
            lines << Q("startup");
        } else if (type == TEventMessage().TypeCode()) {
            TEventMessage finish;
            finish.Read(reader);
            lines << Q("finish");
        } else if (type == TEventStartMessage().TypeCode()) {
            TEventStartMessage start;
            start.Read(reader);
            // The caller's text replaces the standard line, and the event number is then not
            // looked at.
            if (describeStart) {
                lines << describeStart(start);
                continue;
            }
            // The call stack, if there is one, follows the summary after an @, with its entries
            // separated by commas: "start 1 4|Start: @Run,Commit".
            lines << QStringLiteral("start %1 %2|%3").arg(number(start.EventNo))
                         .arg(start.EventKind).arg(start.Summary)
                         + (start.Stack.empty() ? QString()
                                                : u'@' + QStringList(start.Stack.begin(),
                                                                     start.Stack.end())
                                                             .join(u','));
        } else if (type == TEventEndMessage().TypeCode()) {
            TEventEndMessage end;
            end.Read(reader);
            lines << QStringLiteral("end %1 %2|%3").arg(number(end.EventNo))
                         .arg(end.EventKind).arg(end.Summary);
        } else {
            // The length of an unknown message cannot be told, so reading stops after noting the
            // failure.
            ADD_FAILURE() << "message type " << type;
            break;
        }
    }
    return lines;
}

} // namespace

TEST(TSocketMessagePacker, AFailedConnectWaitsBeforeTheNextAttempt)
{
    int port = 0;
    // Binding a free port and closing it at once leaves a number that can be used again below,
    // while a connection to it is refused for now.
    close(Listen(port)); // a port where nobody listens
    TSocketMessagePacker packer;
    packer.MonitorHost = Q("127.0.0.1");
    packer.MonitorPort = port;
    EXPECT_FALSE(packer.Connect());
    // The same port now has a listener, so from here a refusal can no longer be the reason for a
    // failed Connect.
    const int listener = Listen(port);
    ASSERT_NE(listener, -1);
    EXPECT_FALSE(packer.Connect()); // within the 5 s: no attempt
    pollfd entry{listener, POLLIN, 0};
    // An empty queue shows that the second call did not even try, which its false result alone
    // would not prove.
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    // Takes the waiting time away, so the next call tries at once although the last failure is
    // recent.
    packer.ReconnectMs = 0;
    // Succeeds without an accept, as the listener's queue takes the connection.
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
        // 40000 characters of one byte each, meant to exceed the packer's buffer.
        message.Summary = QString(40000, u'x');
        packer.SendMessage(message);
        // Closing is what ends the server's loop; without it the wait for the bytes below would
        // not return.
        packer.Disconnect();
    }
    const QByteArray bytes = received.get_future().get();
    server.join();
    close(listener);
    // The 16 bytes are four integers: type 1, process 7, kind 10, which is 0a, and the text length
    // 40000, which is 9c40. The text follows with nothing in between.
    ASSERT_EQ(bytes.size(), 16 + 40000);
    EXPECT_EQ(bytes.left(16).toHex(' '),
              QByteArray("00 00 00 01 00 00 00 07 00 00 00 0a 00 00 9c 40"));
    // Compares the content as well as the size, so a part sent twice or out of place with other
    // bytes is noticed.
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
        // Created as if loading, so that host, port and options are in place when Loaded makes it
        // active.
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
        // Turned on just before the query below is made, as destruction notices are not wanted for
        // anything earlier.
        monitor.TraceFlags |= TraceBit(tfObjDestroy);
        {
            // The inner block ends the query's life while the monitor is still active and the
            // connection still exists.
            TUniQuery gone;
            gone.Name = Q("Gone");
            gone.SetConnection(&connection);
        }
        monitor.SetActive(false); // queues the finish, after which the channel closes
    }
    const QString bytes = QString::fromUtf8(received.get_future().get());
    server.join();
    close(listener);
    // The first identity belongs to the command, which has no name; the second follows the name of
    // its connection.
    const QRegularExpression prepare(
        Q("SQL Prepare \\[\\$[0-9A-F]{8}; Conn\\$[0-9A-F]{8}\\] : VALUES 1"));
    EXPECT_TRUE(bytes.contains(prepare)) << bytes.toStdString();
    // indexOf also accepts the expression, so the order can be checked although the identities
    // vary.
    EXPECT_LT(bytes.indexOf(Q("Vessik monitoring is started")), bytes.indexOf(prepare));
    EXPECT_LT(bytes.indexOf(prepare), bytes.indexOf(Q("Vessik monitoring is finished")));
    // A destroyed object is named without its handles.
    EXPECT_TRUE(bytes.contains(Q("Object destroyed: Gone"))) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains(Q("Object destroyed: Gone ["))) << bytes.toStdString();
}

TEST(TDBMonitorMessages, WrittenMessagesReadBackEqual)
{
    TEventMessage finish;
    finish.EventKind = 1;
    finish.Summary = Q("Vessik monitoring is finished");
    TStartupMessage startup;
    startup.Summary = Q("Vessik monitoring is started");
    startup.ExeName = Q("/opt/tolvane2/bin/tolvane2");
    TEventStartMessage start;
    start.EventKind = 10;
    start.Summary = Q("SQL Execute: INSERT INTO T VALUES (:ID, :NAME)");
    start.EventNo = 17;
    // Like the object hash below, this has its highest bit set, so it shows that unsigned values
    // survive being written as signed integers.
    start.StartTick = 0xFFFFFFF0u;
    start.ObjectHash = 0x89ABCDEFu;
    start.ObjectLabel = Q("InsertSQL");
    start.ObjectKind = 3;
    start.ObjectClass = Q("TUniSQL");
    start.OwnerHash = 0x01020304u;
    start.OwnerLabel = Q("TUniConnection ($01020304)");
    start.OwnerKind = 1;
    start.OwnerClass = Q("TUniConnection");
    start.SQLText = Q("INSERT INTO T VALUES (:ID, :NAME)");
    start.ParamList = {{Q("ID"), Q("Integer"), Q("IN"), Q("5")},
                       {Q("NAME"), Q("WideString[4]"), Q("IN"), Q("'Jörg'")}};
    start.Stack = {Q("Import"), Q("WriteRow")};
    TEventEndMessage end;
    end.EventKind = 16;
    end.Summary = Q("Error: table not found");
    end.EventNo = 17;
    end.EndTick = 12;
    end.Failure = true;
    end.FailureText = Q("table not found");
    end.ParamList = start.ParamList;
    // A negative number has to come back unchanged too.
    end.RowCount = -1;
    const struct
    {
        const char *name;
        // A reference, so the process number set in the loop goes into the message declared above
        // and no copy is needed.
        TMonitorMessage &written;
        // Makes an empty message of the same class. It is called for every reading, so no field
        // can be left over from an earlier one.
        std::function<std::unique_ptr<TMonitorMessage>()> blank;
    } cases[] = {
        {"finish", finish, [] { return std::make_unique<TEventMessage>(); }},
        {"startup", startup, [] { return std::make_unique<TStartupMessage>(); }},
        {"start", start, [] { return std::make_unique<TEventStartMessage>(); }},
        {"end", end, [] { return std::make_unique<TEventEndMessage>(); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.written.ProcessNo = 4321;
        TBytePacker bytes;
        c.written.Write(bytes);
        // Read back and written again, the message gives the same bytes.
        auto read = c.blank();
        TMessageReader reader(bytes.Bytes);
        read->Read(reader);
        // Nothing may be left over: a field that Write puts out and Read forgets would show here.
        EXPECT_EQ(reader.Remaining(), 0);
        TBytePacker again;
        read->Write(again);
        // Comparing the bytes covers all written fields at once, without a comparison of its own
        // for each message class.
        EXPECT_EQ(again.Bytes.toHex(' '), bytes.Bytes.toHex(' '));
        // A message cut short anywhere raises instead of giving made-up fields.
        for (qsizetype cut : {qsizetype(1), qsizetype(5), bytes.Bytes.size() - 1}) {
            TMessageReader truncated(bytes.Bytes.left(cut));
            EXPECT_THROW(c.blank()->Read(truncated), Exception) << cut;
        }
    }
    // A list count beyond what the message holds is refused before anything is made of it.
    TBytePacker huge;
    // Builds an end message by hand up to its parameter count: process and kind, an empty summary,
    // then the event number, the tick and the failure flag, and an empty failure text.
    for (std::int32_t value : {4321, 16})
        huge.WriteInt(value);
    huge.WriteText(QString());
    for (std::int32_t value : {17, 12, 1})
        huge.WriteInt(value);
    huge.WriteText(QString());
    // Claims 2147483647 entries with no bytes behind it, so the count has to be measured against
    // what remains.
    huge.WriteInt(0x7FFFFFFF); // parameters
    TMessageReader reader(huge.Bytes);
    EXPECT_THROW(TEventEndMessage().Read(reader), Exception);
}

TEST(TDBMonitor, TwoThreadsQueueingAtOnceLoseNoMessageAndShareNoNumber)
{
    TMonitorProgram program;
    constexpr int PerThread = 400;
    // One list for each thread, so the monitor is the only thing the two threads share.
    std::vector<std::int32_t> numbers[2];
    {
        TDBMonitor monitor;
        monitor.MonitorHost = Q("127.0.0.1");
        monitor.MonitorPort = program.Port;
        monitor.ProductCaption = Q("Vessik");
        // Sent before the threads start, which fixes it as the first line expected below.
        monitor.SendStartup();
        const auto queue = [&monitor](std::vector<std::int32_t> &taken, const QString &sql) {
            for (int i = 0; i < PerThread; ++i) {
                TMonitorEvent event;
                event.EventKind = 10;
                event.Summary = sql;
                monitor.QueueEventStart(event);
                // QueueEventStart has filled in the number by the time it returns, so each thread
                // can note what it was given.
                taken.push_back(event.EventNo);
            }
        };
        // std::thread copies its arguments, so std::ref is needed for the numbers to reach the
        // lists outside.
        std::thread first(queue, std::ref(numbers[0]), Q("SQL Execute: first"));
        std::thread second(queue, std::ref(numbers[1]), Q("SQL Execute: second"));
        first.join();
        second.join();
        // Comes after both joins, so the finish cannot overtake an event.
        monitor.SendFinish();
    }
    const QStringList lines = ReadMessages(program.Received());
    // Two times 400 events plus startup and finish, 802 lines. An assertion, because front and
    // back need a list that is not empty.
    ASSERT_EQ(lines.size(), 2 * PerThread + 2);
    EXPECT_EQ(lines.front(), Q("startup"));
    EXPECT_EQ(lines.back(), Q("finish"));
    EXPECT_EQ(lines.filter(Q("|SQL Execute: first")).size(), PerThread);
    EXPECT_EQ(lines.filter(Q("|SQL Execute: second")).size(), PerThread);
    std::set<std::int32_t> distinct(numbers[0].begin(), numbers[0].end());
    distinct.insert(numbers[1].begin(), numbers[1].end());
    // A set keeps a repeated number once, so anything below 800 means that two events shared one.
    EXPECT_EQ(distinct.size(), size_t(2 * PerThread));
}

namespace {

// A provider transaction that reports the identifier it is given.
class TIdentifiedTransaction : public TDlTransaction
{
public:
    void StartTransaction() override { FActive = true; }
    void Commit() override { FActive = false; }
    void Rollback() override { FActive = false; }
    // Leaves FActive alone, so the transaction is still active for the Commit that follows in the
    // test.
    void CommitRetaining() override {}
    std::int64_t TransactionReservedA() override { return Id; }
    // Static because the provider transaction is created inside the component, where a test cannot
    // reach it; the value can be set before there is an instance.
    static inline std::int64_t Id = 0;
};

class TIdentifiedUniTransaction : public TUniTransaction
{
protected:
    TDlTransactionClass GetProviderTransactionClass() override
    {
        // Hands over the function that creates the provider transaction, so the component works
        // with the identified one without any other change.
        return &NewInstance<TIdentifiedTransaction, TDlTransaction>;
    }
};

} // namespace

TEST(TCustomDASQLMonitor, TransactionIdsReachTheTextsAndTheMonitorProgram)
{
    const struct
    {
        const char *name;
        std::int64_t id;
        // The two lists differ on purpose. OnSQL gets one text for each call, while the monitor
        // program gets a start and an end for each event and, once an id is known, one further
        // pair that carries only the id.
        QStringList onSQL, messages;
    } cases[] = {
        {"without an id", 0,
         {Q("6|Start: "), Q("6|CommitRetaining: "), Q("6|Commit: ")},
         {Q("startup"), Q("start 1 4|Start: @Run,Commit"), Q("end 1 4|Start: "),
          Q("start 2 5|CommitRetaining: @Run,Commit"), Q("end 2 5|CommitRetaining: "),
          Q("start 3 5|Commit: @Run,Commit"), Q("end 3 5|Commit: "), Q("finish")}},
        // 64 bits: the id does not fit in 32.
        {"with an id", 0x1234567890,
         {Q("6|Start: "), Q("6|CommitRetaining: Transaction ID = 78187493520 "),
          Q("6|Commit: Transaction ID = 78187493520 ")},
         {Q("startup"), Q("start 1 4|Start: @Run,Commit"), Q("end 1 4|Start: "),
          Q("start 2 5|Transaction ID = 78187493520 @Run,Commit"),
          Q("end 2 5|Transaction ID = 78187493520 "),
          Q("start 3 5|CommitRetaining: Transaction ID = 78187493520 @Run,Commit"),
          Q("end 3 5|CommitRetaining: Transaction ID = 78187493520 "),
          // Once committed, the transaction has no id any more.
          Q("start 4 5|Commit: Transaction ID = 78187493520 @Run,Commit"),
          Q("end 4 5|Commit: "), Q("finish")}}};
    // Replaces the call stack by two fixed entries, as a real one would vary; they are the
    // "@Run,Commit" in the expected lines.
    TCustomDASQLMonitor::CallStackProc = [](std::vector<QString> &stack) {
        stack = {Q("Run"), Q("Commit")};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the transaction starts, as the provider transaction reads it whenever it is
        // asked for its id. 0 counts as having none.
        TIdentifiedTransaction::Id = c.id;
        TMonitorProgram program;
        TFakeCli fake;
        TUniConnection connection;
        SetFakeUserLogon(connection);
        connection.Connect();
        TIdentifiedUniTransaction transaction;
        transaction.SetDefaultConnection(&connection);
        QStringList onSQL;
        {
            TUniSQLMonitor monitor(true);
            monitor.DBMonitorOptions.Host = Q("127.0.0.1");
            monitor.DBMonitorOptions.Port = program.Port;
            monitor.OnSQL = [&onSQL](const TObject *, const QString &text, TDATraceFlag flag) {
                onSQL << QStringLiteral("%1|%2").arg(int(flag)).arg(text);
            };
            monitor.Loaded();
            transaction.StartTransaction();
            transaction.CommitRetaining();
            transaction.Commit();
            // Ends the channel, so that Received below gets its end of data. OnSQL is complete by
            // then as well.
            monitor.SetActive(false);
        }
        EXPECT_EQ(onSQL, c.onSQL);
        EXPECT_EQ(ReadMessages(program.Received()), c.messages);
    }
    // The hook is static and would otherwise stay in place for later tests.
    TCustomDASQLMonitor::CallStackProc = nullptr;
}

TEST(TCustomDASQLMonitor, DataSetAndCommandNoticesFollowTheMonitorItsFlagsAndTheLock)
{
    const QString select = Q("SELECT ID FROM T");
    // Bundles the objects of a round, which are made anew inside the loop, so the functions in the
    // table can be written before any of them exists.
    struct TFixture
    {
        TFakeCli &fake;
        TRecordingMonitor &monitor;
        TUniQuery &query;
        TUniSQL &sql;
    };
    const struct
    {
        const char *name;
        // setUp may be empty. What it causes is thrown away, so the expectations describe run
        // alone.
        std::function<void(TFixture &)> setUp, run;
        // A dialog entry is the operation and the SQL text with a bar between them. The last four
        // cases expect both lists to be empty: lock, trace flag and activity silence the hook
        // together with OnSQL.
        QStringList events, dialog;
    } cases[] = {
        {"open", {}, [](TFixture &f) { f.query.Open(); }, {Q("1|SELECT ID FROM T")},
         {Q("Execute|SELECT ID FROM T")}},
        {"refresh", [](TFixture &f) { f.query.Open(); }, [](TFixture &f) { f.query.Refresh(); },
         {Q("1|SELECT ID FROM T")}, {Q("Refresh|SELECT ID FROM T")}},
        {"default values",
         [](TFixture &f) {
             f.query.SetLocalUpdate(true);
             f.query.Open();
             // The expression is evaluated by the database when a record is inserted, and this is
             // the VALUES statement that the case expects.
             f.query.FieldByName(Q("ID"))->DefaultExpression = Q("5 + 1");
         },
         [](TFixture &f) { f.query.Insert(); },
         {Q("1|VALUES (5 + 1)")}, {Q("Select default values|VALUES (5 + 1)")}},
        {"post",
         [](TFixture &f) {
             f.query.Options().SetSetFieldsReadOnly(false);
             f.query.SQLUpdate().SetText(Q("UPDATE T SET ID = :ID"));
             f.query.Open();
             f.fake.RowCount(1);
         },
         [](TFixture &f) {
             f.query.Edit();
             f.query.FieldByName(Q("ID"))->SetAsInteger(3);
             f.query.Post();
         },
         // The statement is the command's SQL lines, each ended by a line break. It runs with
         // the check of the records it reached in a transaction of its own.
         {Q("6|Start: "), Q("1|UPDATE T SET ID = :ID\n\r\n:ID(Integer,IN)=3"), Q("6|Commit: ")},
         {Q("Update|UPDATE T SET ID = :ID\n")}},
        {"command", {}, [](TFixture &f) { f.sql.Execute(); },
         {Q("1|DELETE FROM T")}, {Q("Execute|DELETE FROM T")}},
        {"dataset locked",
         [](TFixture &f) {
             // Opened before the lock is set; only the refresh runs under it.
             f.query.Open();
             f.query.SetMonitorLock(true);
         },
         [](TFixture &f) { f.query.Refresh(); }, {}, {}},
        {"command locked", [](TFixture &f) { f.sql.SetMonitorLock(true); },
         [](TFixture &f) { f.sql.Execute(); }, {}, {}},
        {"executions not traced",
         [](TFixture &f) { f.monitor.TraceFlags &= TDATraceFlags(~TraceBit(tfQExecute)); },
         [](TFixture &f) { f.query.Open(); }, {}, {}},
        {"inactive", [](TFixture &f) { f.monitor.SetActive(false); },
         [](TFixture &f) { f.query.Open(); }, {}, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeCli fake;
        fake.TypedResult("SELECT ID FROM T", "ID:4:10", "1\n2");
        TRecordingMonitor monitor;
        // The dialog hook hears of every statement, not only of those with Debug set.
        monitor.SetOptions(monitor.Options() & ~OptionBit(moCustom));
        QStringList dialog;
        // A static hook holding a reference to this round's list, which is why it is taken out
        // again at the end of the round.
        TCustomDASQLMonitor::TraceDialogProc =
            [&dialog](const TCustomDASQLMonitor *, const TObject *, const QString &sqlText,
                      const QString &operation, const TDAParams *) {
                dialog << operation + u'|' + sqlText;
            };
        TUniConnection connection;
        SetFakeUserLogon(connection);
        connection.Connect();
        TUniQuery query;
        query.SetConnection(&connection);
        query.SQL().SetText(select);
        TUniSQL sql;
        sql.SetConnection(&connection);
        sql.SetSQL(Q("DELETE FROM T"));
        TFixture fixture{fake, monitor, query, sql};
        // Calling an empty std::function would raise an exception, hence the test.
        if (c.setUp)
            c.setUp(fixture);
        // Forgets the connecting and everything setUp did, in both lists, right before the step
        // under test.
        monitor.Events.clear();
        dialog.clear();
        c.run(fixture);
        EXPECT_EQ(monitor.Events, c.events) << monitor.Events.join(u'|').toStdString();
        EXPECT_EQ(dialog, c.dialog) << dialog.join(u'|').toStdString();
        TCustomDASQLMonitor::TraceDialogProc = nullptr;
    }
}

TEST(TCustomDASQLMonitor, DestroyedObjectsAreNamedByTheirNameOrTheirOwnClass)
{
    TMonitorProgram program;
    TFakeCli fake;
    // Lives outside the block and is destroyed after the monitor, so it does not appear among the
    // destroyed objects.
    TUniConnection connection;
    SetFakeUserLogon(connection);
    QStringList onSQL;
    {
        TUniSQLMonitor monitor(true);
        monitor.TraceFlags |= TraceBit(tfObjDestroy);
        monitor.DBMonitorOptions.Host = Q("127.0.0.1");
        monitor.DBMonitorOptions.Port = program.Port;
        monitor.OnSQL = [&onSQL](const TObject *, const QString &text, TDATraceFlag flag) {
            onSQL << QStringLiteral("%1|%2").arg(int(flag)).arg(text);
        };
        monitor.Loaded();
        {
            // Objects are destroyed in the reverse order of their declaration, so the expected
            // lists begin with the command and end with this connection. Moving a declaration
            // changes both lists.
            TUniConnection nameless;
            TUniTransaction transaction;
            transaction.SetDefaultConnection(&connection);
            TUniQuery orders;
            orders.Name = Q("Orders");
            orders.SetConnection(&connection);
            TUniQuery query;
            query.SetConnection(&connection);
            TUniSQL sql;
            sql.SetConnection(&connection);
            TUniSQL unbound; // without a connection there is no monitor to tell
            TUniTransaction alone; // nor for a transaction that never joined one
        }
        monitor.SetActive(false);
    }
    // Identities vary from run to run.
    const auto anyIdentity = [](QStringList lines) {
        // Turns "TUniSQL ($0A1B2C3D)" into "TUniSQL ($X)", while a name such as Orders, which has
        // no identity, stays as it is.
        return lines.replaceInStrings(QRegularExpression(Q("\\$[0-9A-F]{8}\\)")), Q("$X)"));
    };
    EXPECT_EQ(anyIdentity(onSQL),
              (QStringList{Q("11|Object destroyed: TUniSQL ($X)"),
                           Q("11|Object destroyed: TUniQuery ($X)"),
                           Q("11|Object destroyed: Orders"),
                           Q("11|Object destroyed: TUniTransaction ($X)"),
                           Q("11|Object destroyed: TUniConnection ($X)")}));
    // Shows the fields that OnSQL does not carry. The class is given even where the label is the
    // object's own name.
    const auto describe = [](const TEventStartMessage &start) {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(start.EventKind)
            .arg(start.ObjectLabel, start.ObjectClass)
            .arg(start.ObjectKind);
    };
    const QStringList starts = ReadMessages(program.Received(), describe);
    // Kind 14 marks a destroyed object; startup, finish and end lines are dropped by the same
    // filter. The last number is the object's kind: 1 connection, 2 transaction, 3 command, 4
    // dataset.
    EXPECT_EQ(anyIdentity(starts.filter(QRegularExpression(Q("^14\\|")))),
              (QStringList{Q("14|TUniSQL ($X)|TUniSQL|3"), Q("14|TUniQuery ($X)|TUniQuery|4"),
                           Q("14|Orders|TUniQuery|4"),
                           Q("14|TUniTransaction ($X)|TUniTransaction|2"),
                           Q("14|TUniConnection ($X)|TUniConnection|1")}));
}

TEST(TCustomDASQLMonitor, OnSQLIsSentTheComponentOrForAnErrorTheError)
{
    QStringList senders;
    TFakeCli fake;
    TRecordingMonitor monitor;
    TUniConnection connection;
    SetFakeUserLogon(connection);
    TUniSQL sql;
    sql.SetConnection(&connection);
    sql.SetSQL(Q("DELETE FROM T"));
    // Takes the place of the recording handler, so Events stays empty in this test.
    monitor.OnSQL = [&](const TObject *sender, const QString &text, TDATraceFlag flag) {
        QString who = Q("none");
        // Compares addresses, as the sender has to be the very object and not merely one of the
        // same class. An error is new each time and is recognised by its type.
        if (sender == &connection)
            who = Q("the connection");
        else if (sender == &sql)
            who = Q("the command");
        else if (const auto *error = dynamic_cast<const EDAError *>(sender))
            who = QStringLiteral("error \"%1\"").arg(error->Message());
        senders << QStringLiteral("%1|%2|%3").arg(who).arg(int(flag)).arg(text);
    };
    // Makes the execution fail on the fake library, so that an error reaches the monitor.
    fake.Script("SQLExecute", 0, SQL_ERROR, "42704", -204, "T is an undefined name");
    // The connection connects on its own for the command.
    EXPECT_THROW(sql.Execute(), EDAError);
    // The command's text comes before the error because it is reported before the execution has
    // failed. For the error the sender is the exception object, no longer the command.
    EXPECT_EQ(senders,
              (QStringList{Q("the connection|5|Connect: db2inst1@dbhost"),
                           Q("the command|1|DELETE FROM T"),
                           Q("error \"T is an undefined name\"|3|Error: T is an undefined name")}));
}

TEST(TCustomDASQLMonitor, PoolNoticesNameThePoolItsManagerAndItsParameters)
{
    TMonitorProgram program;
    TFakeCli fake;
    QStringList onSQL;
    {
        TUniSQLMonitor monitor(true);
        // Pool notices have a flag of their own, which is added to the default ones here.
        monitor.TraceFlags |= TraceBit(tfPool);
        monitor.DBMonitorOptions.Host = Q("127.0.0.1");
        monitor.DBMonitorOptions.Port = program.Port;
        monitor.OnSQL = [&onSQL](const TObject *sender, const QString &text, TDATraceFlag) {
            // Connection and other notices arrive at the same handler, so the sender's type picks
            // out those of a pool.
            if (dynamic_cast<const TDlConnectionPool *>(sender))
                onSQL << text;
        };
        monitor.Loaded();
        TUniConnection connection;
        SetFakeUserLogon(connection);
        connection.SetPooling(true);
        connection.Connect();
        connection.Disconnect();
        monitor.SetActive(false);
    }
    // Releases what pooling keeps beyond the life of the connection, so later tests do not find
    // this pool. The monitor is gone by then and hears nothing of it.
    FreeConnectionPoolManagers();
    // value gives an empty text if nothing was recorded, so a missing notice fails the check
    // without reading past the list.
    EXPECT_EQ(onSQL.value(0), Q("Connection pool created"));
    TMessageReader reader(program.Received());
    bool found = false;
    // Reads until the first notice of a created pool. ReadMessages is not used because the fields
    // to check are not in its lines.
    while (reader.Remaining() > 0 && !found) {
        const std::int32_t type = reader.ReadInt();
        if (type == TStartupMessage().TypeCode()) {
            // Read into a temporary merely to get past the message.
            TStartupMessage().Read(reader);
        } else if (type == TEventStartMessage().TypeCode()) {
            TEventStartMessage start;
            start.Read(reader);
            if (start.Summary != Q("Connection pool created"))
                continue;
            found = true;
            // 15 is the kind of a pool event. Pool and manager share the object kind 5, so the
            // class names are what tells them apart.
            EXPECT_EQ(start.EventKind, 15);
            EXPECT_EQ(start.ObjectKind, 5);
            // Checks the end of the name, as the part before it belongs to the provider.
            EXPECT_TRUE(start.ObjectClass.endsWith(Q("ConnectionPool"))) << start.ObjectClass.toStdString();
            EXPECT_EQ(start.OwnerKind, 5);
            EXPECT_TRUE(start.OwnerClass.endsWith(Q("ConnectionPoolManager")))
                << start.OwnerClass.toStdString();
            // In place of a statement the event carries the pool's connection parameters, one to a
            // line.
            EXPECT_TRUE(start.SQLText.startsWith(Q("Username=db2inst1\r"))) << start.SQLText.toStdString();
        } else if (type == TEventEndMessage().TypeCode()) {
            TEventEndMessage().Read(reader);
        } else if (type != ConnectionCheckCode) {
            // An unknown code ends the search, and the check after the loop then fails because
            // nothing was found.
            break;
        }
    }
    EXPECT_TRUE(found);
}

TEST(TEventSendThread, SetsItsConnectSignalAfterAnAttemptAndBothWhenItEnds)
{
    TDBMonitor monitor;
    monitor.MonitorHost = Q("127.0.0.1");
    monitor.MonitorPort = 1; // nothing listens: the attempt fails
    // The sending thread does not exist until there is something to send.
    EXPECT_EQ(monitor.SenderThread(), nullptr);
    monitor.SendStartup();
    TEventSendThread *thread = monitor.SenderThread();
    ASSERT_NE(thread, nullptr);
    // The signal says that an attempt is over, not that it succeeded, so a caller waiting for it
    // is released after a failure too.
    EXPECT_TRUE(thread->ConnectSignal.WaitFor(5000));
    // The thread goes on after a failed attempt; waiting 0 just looks at the signal.
    EXPECT_FALSE(thread->EndSignal.WaitFor(0));
    monitor.StopSender();
    // Uses the pointer after the stop, so StopSender has to leave the thread object in existence.
    EXPECT_TRUE(thread->EndSignal.WaitFor(5000));
}
