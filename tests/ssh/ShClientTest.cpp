// The client and channel components without a server: option texts, the checks that end a
// connect before any socket, and what a channel component refuses.
#include "ShTestUtil.h"

#include "ssh/ShConsts.h"
#include "ssh/ShSSHChannel.h"
#include "ssh/ShSSHClient.h"
#include "ssh/ShStorage.h"

#include <gtest/gtest.h>

#include <climits>

namespace tolvane {

using namespace test;

// A number without a letter counts KiB, so 512 gives 512 * 1024 = 524288 bytes. K, M and G are
// powers of 1024 in either case, fractions are allowed (1.5 * 1073741824 = 1610612736), blanks are
// ignored, and an empty text gives 0.
TEST(TShSSHClientOptionsTest, RekeyLimitTextsCountBytes)
{
    const struct
    {
        const char *text;
        std::int64_t bytes;
    } cases[] = {{"", 0},          {"1.5G", 1610612736}, {"10M", 10485760},
                 {"512", 524288},  {"2k", 2048},         {" 3 K", 3072}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TShSSHClient client;
        client.Options().SetRekeyLimit(QString::fromLatin1(c.text));
        EXPECT_EQ(TShSSHClientOptions::ParseRekeyLimit(client.Options().RekeyLimit()), c.bytes);
    }
    TShSSHClient client;
    client.Options().SetRekeyLimit(QStringLiteral("10m"));
    EXPECT_EQ(client.Options().RekeyLimit(), QStringLiteral("10M"));
    // A refused text must leave the limit set before it untouched.
    EXPECT_THROW(client.Options().SetRekeyLimit(QStringLiteral("lots")), Exception);
    EXPECT_EQ(client.Options().RekeyLimit(), QStringLiteral("10M"));
}

// A text that gives no whole count of bytes would silently switch volume rekeying off.
TEST(TShSSHClientOptionsTest, RekeyLimitsThatAreNoCountAreRefused)
{
    // The last two are finite but too large: 9e18 has no letter and so counts KiB, and 8589934592G
    // is 2^33 * 2^30 = 2^63, one more than a signed 64-bit count can hold.
    const char *const texts[] = {"lots", "inf", "-INF G", "nan", "1e30G", "9e18", "8589934592G"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        TShSSHClient client;
        client.Options().SetRekeyLimit(QStringLiteral("1G"));
        // The message quotes the number in capitals, without its unit letter and outer blanks:
        // "-INF G" is reported as '-INF'.
        const QString number = QString::fromLatin1(text).toUpper().remove(u'G').trimmed();
        EXPECT_EQ(ErrorOf([&] { client.Options().SetRekeyLimit(QString::fromLatin1(text)); }),
                  ("'" + number + "' is not a valid floating point value").toStdString());
        EXPECT_EQ(client.Options().RekeyLimit(), QStringLiteral("1G"));
    }
    // The largest count below 2^63 still fits.
    EXPECT_EQ(TShSSHClientOptions::ParseRekeyLimit(QStringLiteral("8589934591G")),
              std::int64_t(8589934591) * 1073741824);
}

// The sign is dropped before the remainder is taken: -250 gives 250 - 2 * 101 = 48, and 101 wraps
// to 0. INT_MIN is listed because its distance from zero, 2147483648, does not fit an int, so
// plain negation would overflow.
TEST(TShSSHClientOptionsTest, MsgIgnoreRateKeepsTheDistanceFromZeroModulo101)
{
    const struct
    {
        int value, rate;
    } cases[] = {{-250, 48}, {100, 100}, {101, 0}, {INT_MAX, 33}, {INT_MIN, 34}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TShSSHClient client;
        client.Options().SetMsgIgnoreRate(c.value);
        EXPECT_EQ(client.Options().MsgIgnoreRate(), c.rate);
    }
}

TEST(TShSSHClientTest, ConnectChecksComeBeforeAnySocket)
{
    TShSSHClient client;
    client.SetHostName(QStringLiteral("  127.0.0.1 "));
    EXPECT_EQ(client.HostName(), QStringLiteral("127.0.0.1"));
    client.SetPort(0);
    // Storage and user are both missing here, and the storage is reported first. The user check
    // shows only once a storage is set.
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), SStorageNotSet);
    // Declared after the client, the storage is destroyed before it at the end of the test, so the
    // client must cope with losing it.
    TShFileStorage storage;
    client.SetKeyStorage(&storage);
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), SUserNotSet);
    EXPECT_EQ(client.Port(), 22);
    EXPECT_FALSE(client.GetConnected());
    // Blanks belong to a password.
    client.SetPassword(QStringLiteral(" pw "));
    EXPECT_EQ(client.Password(), QStringLiteral(" pw "));
    EXPECT_EQ(client.HostKeyAlgorithms().AsString(),
              QStringLiteral("rsa-sha2-512,rsa-sha2-256,ssh-rsa"));
    EXPECT_TRUE(client.CiphersClient().AsString().startsWith(QStringLiteral("aes128-ctr,")));
}

// The client does not own its storage and has to forget it when it is destroyed, or Connect would
// use a dangling pointer. The user is set so that the missing storage is the only reason for the
// refusal.
TEST(TShSSHClientTest, AStorageFreedFirstLeavesTheClientWithoutStorage)
{
    TShSSHClient client;
    client.SetUser(QStringLiteral("someone"));
    auto storage = std::make_unique<TShFileStorage>();
    client.SetKeyStorage(storage.get());
    TShFileStorage other;
    client.SetKeyStorage(&other); // the first storage no longer speaks to the client
    client.SetKeyStorage(storage.get());
    storage.reset();
    EXPECT_EQ(client.KeyStorage(), nullptr);
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), SStorageNotSet);
}

TEST(TShSSHChannelTest, OnlyADirectChannelReadsAndWrites)
{
    TShSSHChannel channel;
    TBytes buffer(4);
    EXPECT_EQ(ErrorOf([&] { channel.Read(buffer, 0, 4); }), SDirectModeRequired);
    EXPECT_EQ(ErrorOf([&] { channel.Write(buffer, 0, 4); }), SDirectModeRequired);
    EXPECT_EQ(ErrorOf([&] { channel.GetInCount(); }), SDirectModeRequired);
    EXPECT_EQ(ErrorOf([&] { channel.Connect(); }), SClientNotDefined);
    // Direct mode alone lifts the refusal. Without a connection, reads and writes then report 0
    // bytes instead of throwing.
    channel.SetDirect(true);
    EXPECT_EQ(channel.Read(buffer, 0, 4), 0);
    EXPECT_EQ(channel.Write(buffer, 0, 4), 0);
    EXPECT_FALSE(channel.GetConnected());
}

TEST(TShSSHChannelTest, AssignToCopiesTheSettingsTheTargetHas)
{
    TShSSHChannel source;
    source.SetSourcePort(4217);
    source.SetDestHost(QStringLiteral("db.example"));
    source.SetDestPort(50000);
    source.SetGatewayPorts(true);
    source.SetDirect(true);
    source.SetTimeout(15);
    // Environment() gives access to the channel's own list, so appending here changes what
    // AssignTo copies.
    source.Environment() << QStringLiteral("LANG=C");
    TShSSHChannel channel;
    source.AssignTo(channel);
    EXPECT_EQ(channel.SourcePort(), 4217);
    EXPECT_EQ(channel.DestHost(), QStringLiteral("db.example"));
    EXPECT_EQ(channel.DestPort(), 50000);
    EXPECT_TRUE(channel.GatewayPorts());
    EXPECT_TRUE(channel.Direct());
    EXPECT_FALSE(channel.Remote());
    EXPECT_EQ(channel.Timeout(), 15);
    EXPECT_EQ(channel.Environment(), QStringList{QStringLiteral("LANG=C")});
    EXPECT_FALSE(channel.GetConnected());
    // A plain channel component takes only what it has.
    TShSSHCustomChannel custom;
    // The target has no ports or destination host; these settings are passed over without an
    // error, while timeout and environment still arrive.
    source.AssignTo(custom);
    EXPECT_EQ(custom.Timeout(), 15);
    EXPECT_EQ(custom.Environment(), QStringList{QStringLiteral("LANG=C")});
}

TEST(TShSSHChannelTest, NonBlockingChannelWithoutConnectionTakesNothing)
{
    TShSSHChannel channel;
    channel.SetDirect(true);
    channel.SetNonBlocking(true);
    EXPECT_TRUE(channel.GetNonBlocking());
    const TBytes data = Text("data");
    EXPECT_EQ(channel.Write(data, 0, 4), 0);
    // Nothing may stay queued from the refused write, or it would count as output still to be
    // sent.
    EXPECT_EQ(channel.GetOutCount(), 0);
    // Starting from 99 shows that the call really stores a count. In this interface the count
    // comes back through the pointer, and the return value is a status.
    std::uint32_t written = 99;
    EXPECT_EQ(static_cast<ISequentialStream &>(channel).Write("data", 4, &written), 0);
    EXPECT_EQ(written, 0u);
}

} // namespace tolvane
