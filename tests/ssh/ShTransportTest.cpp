// Transport pieces that need no server: identification lines, negotiation, key derivation,
// the algorithm lists and the connection parameter.
#include "ShLoopback.h"
#include "ShTestUtil.h"

#include "ssh/ShConsts.h"
#include "ssh/ShKeyExchanger.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSSH2Packet.h"
#include "ssh/ShSSHConnectionParameter.h"

#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>

namespace tolvane {

using namespace test;

// The line needs two dashes with a dotted pair of integers between them. The name after the second
// dash may be empty, and the line end may be missing. Major version 2 and the pair 1.99 are
// accepted, while 1.5 and 3.0 are refused. The number 99999999999 fails like a word does, since it
// does not fit in 32 bits. Control characters from the server appear in the messages as escapes
// such as \x1B.
TEST(TSshConnectionTest, ServerVersionsOfSsh2AndCompatibleOnesAreAccepted)
{
    const struct
    {
        const char *line, *error;
    } cases[] = {
        {"SSH-2.0-OpenSSH_9.2p1 Debian\r\n", "(no error)"},
        {"SSH-1.99-Old", "(no error)"},
        {"SSH-1.5-Older", "The protocol version of server is not compatible for SSH2"},
        {"SSH-3.0-Future", "The protocol version of server is not compatible for SSH2"},
        {"SSH-2.0", "Format of server version is invalid (SSH-2.0)"},
        {"SSH-2.0-", "(no error)"},
        {"SSH-x.0-Name", "'x' is not a valid integer value"},
        {"SSH-2.beta-Name", "'beta' is not a valid integer value"},
        {"SSH-.0-Name", "'' is not a valid integer value"},
        {"SSH-2\x1b[2J.0-Name", "'2\\x1B[2J' is not a valid integer value"},
        {"SSH-99999999999.0-Name", "'99999999999' is not a valid integer value"},
        {"HTTP/1.1 400", "Format of server version is invalid (HTTP/1.1 400)"},
        {"BAD\x1b[2J\x07line", "Format of server version is invalid (BAD\\x1B[2J\\x07line)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ErrorOf([&] { TSshConnection::ParseServerVersion(c.line, true); }), c.error);
    }
    // ErrorOf gives only the message, so the class of the conversion error is checked on its own.
    EXPECT_THROW(TSshConnection::ParseServerVersion("SSH-x.0-Name", true), EConvertError);
    // A long line without the marks is shown by its start only.
    const QByteArray banner = QByteArray(36000, 'x');
    // Of the 36000 characters the first 80 are kept, followed by three dots.
    const std::string message = ErrorOf([&] { TSshConnection::ParseServerVersion(banner, true); });
    EXPECT_EQ(message, "Format of server version is invalid (" + std::string(80, 'x') + "...)");
}

// Before the login packets are read as they are needed: a server that goes silent is told
// apart from one that closes or breaks the connection.
TEST(TSshConnectionTest, AHandshakeReadWithoutAPacketSaysWhy)
{
    // A whole unencrypted packet: length 12, padding 10, message 21.
    const TBytes packet = Hex("0000000c0a1500000000000000000000");
    const struct
    {
        const char *name;
        // Runs after one whole packet has been read. Send with 7 passes the first 7 of the 16
        // bytes: the length, the padding count, the message number and one byte of padding.
        std::function<void(TConnection &)> peer;
        const char *error;
    } cases[] = {
        {"silent", [](TConnection &) {}, SNoAuthPacket},
        {"half a packet, then silent",
         [&](TConnection &c) { c.Peer->Send(packet, 0, 0, 7); }, SNoAuthPacket},
        {"closed", [](TConnection &c) { c.Peer->Close(); }, SSocketClosed},
        {"closed in a packet",
         [&](TConnection &c) {
             c.Peer->Send(packet, 0, 0, 7);
             c.Peer->Close();
         },
         SSocketClosed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TConnection pair;
        // The silent cases end only when this limit runs out, so it is kept small; a closed
        // connection is noticed as SSocketClosed instead.
        pair.Client.SetReceiveTimeout(1);
        TSshConnectionParameter parameter;
        TSsh2Connection connection(parameter, std::make_shared<ISSHConnectionEventReceiver>());
        connection.OpenTransport(pair.Client);
        // A packet that is there is read; the case decides what follows it.
        pair.Peer->Send(packet, 0, 0, int(packet.size()));
        EXPECT_EQ(connection.ReceivePacket()->MessageType(), 21);
        c.peer(pair);
        EXPECT_EQ(ErrorOf([&] { connection.ReceivePacket(); }), c.error);
    }
}

// The client's order decides: both lists hold both names and the server puts 3des-cbc first, yet
// aes128-cbc is chosen. Names match in any case, and the client's spelling is returned. With
// nothing in common, the text passed as third argument becomes the error.
TEST(TKeyExchangerTest, NegotiationTakesTheClientsFirstNameTheServerKnows)
{
    EXPECT_EQ(TKeyExchanger::Negotiate(QStringLiteral("aes128-cbc,3des-cbc"),
                                       QStringLiteral("3des-cbc,aes128-cbc"), SCipherNegotiationFailed),
              QStringLiteral("aes128-cbc"));
    EXPECT_EQ(TKeyExchanger::Negotiate(QStringLiteral("AES128-CTR"), QStringLiteral("aes128-ctr"),
                                       SCipherNegotiationFailed),
              QStringLiteral("AES128-CTR"));
    EXPECT_EQ(ErrorOf([] {
                  TKeyExchanger::Negotiate(QStringLiteral("blowfish-cbc"),
                                           QStringLiteral("aes128-ctr"), SCipherNegotiationFailed);
              }),
              SCipherNegotiationFailed);
}

// A key is built from at most two hash outputs. SHA-1 gives 20 bytes, so 40 is the longest key and
// 41 is refused, while SHA-256 allows 64. The second hash only adds to the first, so the 20-byte
// key is the start of the 40-byte one.
TEST(TKeyExchangerTest, KeysLongerThanTwoHashesAreRefused)
{
    // k is already in its length-prefixed form, four length bytes and then the value 1; h and
    // session are 20 bytes of one repeated value, the size of a SHA-1 hash.
    const TBytes k = Hex("0000000101"), h(20, 7), session(20, 9);
    const TBytes first = TKeyExchanger::DeriveKey(hashSHA1, k, h, 'A', session, 20);
    const TBytes both = TKeyExchanger::DeriveKey(hashSHA1, k, h, 'A', session, 40);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
    EXPECT_EQ(TKeyExchanger::DeriveKey(hashSHA256, k, h, 'C', session, 64).size(), 64u);
    EXPECT_EQ(ErrorOf([&] { TKeyExchanger::DeriveKey(hashSHA1, k, h, 'C', session, 41); }),
              SKeyLengthTooBig);
}

TEST(TKeyExchangerTest, GroupPrimesAreTheStandardOnes)
{
    const struct
    {
        const char *name;
        // Given null, these OpenSSL functions allocate the number they return, so each result has
        // to be freed.
        BIGNUM *(*standard)(BIGNUM *);
    } cases[] = {{"diffie-hellman-group14-sha256", BN_get_rfc3526_prime_2048},
                 {"diffie-hellman-group1-sha1", BN_get_rfc2409_prime_1024}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TKeyExchanger::TGroup *group = nullptr;
        for (const auto &g : TKeyExchanger::Groups)
            if (QLatin1String(g.Name) == QLatin1String(c.name))
                group = &g;
        ASSERT_TRUE(group);
        BIGNUM *prime = c.standard(nullptr);
        // BN_num_bytes counts no leading zeros, so GetBytes must yield the prime without a leading
        // zero byte to match.
        TBytes bytes(std::size_t(BN_num_bytes(prime)));
        BN_bn2bin(prime, bytes.data());
        BN_free(prime);
        EXPECT_EQ(ToHex(TBigInteger::GetBytes(group->Prime())), ToHex(bytes));
    }
}

TEST(TShSSHCiphersTest, ItemsReadTheirNamesTrimmedAndInAnyCase)
{
    TShSSHCipherItem item;
    item.SetAsString(QStringLiteral("  AES256-CBC "));
    EXPECT_EQ(item.Algorithm(), saAES256);
    EXPECT_EQ(ErrorOf([&] { item.SetAsString(QStringLiteral("aes999-cbc")); }),
              "Unknown algorithm aes999-cbc");
    TShSSHHostKeyAlgorithmItem hostKey;
    hostKey.SetAsString(QStringLiteral("RSA-SHA2-512"));
    EXPECT_EQ(hostKey.GetAsString(), QStringLiteral("rsa-sha2-512"));

    TShSSHCiphers list;
    list.AddCipher(saTripleDES);
    EXPECT_EQ(list.AsString(), QStringLiteral("3des-cbc"));
    TShSSHClientInfo info;
    TShSSHConnectionInfoUtils::SetCiphersClient(info, list);
    // Setting the same list again replaces the first one; appending would make the count 2.
    TShSSHConnectionInfoUtils::SetCiphersClient(info, list);
    EXPECT_EQ(info.CiphersClient().Count(), 1);
}

// A client drops its connection on every change of its lists, so a changed item must tell its
// list like an added or removed one; setting the value an item already has is no change.
TEST(TShSSHCiphersTest, AChangedItemTellsItsListOnce)
{
    TShSSHCiphers ciphers;
    ciphers.AddCipher(saBlowfish);
    ciphers.AddCipher(saTripleDES);
    TShSSHHostKeyAlgorithms hostKeys;
    hostKeys.AddAlgorithm(aaRSA, shSHA1);
    TShSSHCiphers other;
    other.AddCipher(saAES256);
    TShSSHHostKeyAlgorithms otherHostKeys;
    otherHostKeys.AddAlgorithm(aaRSA, shSHA256);
    int changes = 0;
    // The handlers are attached after the lists are filled, so setting up is not counted.
    ciphers.OnChange = [&](TShCollection &) { ++changes; };
    hostKeys.OnChange = [&](TShCollection &) { ++changes; };
    TShSSHCipherItem &cipher = ciphers.Cipher(1);
    auto &hostKey = static_cast<TShSSHHostKeyAlgorithmItem &>(hostKeys.Items(0));

    // The cases run in order on the same two items, and their state carries over: the cipher goes
    // from 3des to AES128, AES192 and AES256, and a repeated value expects no notice only because
    // the previous case set it. Reordering them changes the expected counts. The unknown name
    // comes last and must leave the item as it was.
    const struct { const char *change; std::function<void()> run; int notified; } cases[] = {
        {"cipher set", [&] { cipher.SetAlgorithm(saAES128); }, 1},
        {"cipher set to the same", [&] { cipher.SetAlgorithm(saAES128); }, 0},
        {"cipher by name", [&] { cipher.SetAsString(QStringLiteral(" AES192-CBC")); }, 1},
        {"cipher by the same name", [&] { cipher.SetAsString(QStringLiteral("aes192-cbc")); }, 0},
        {"cipher copied", [&] { cipher.Assign(other.Cipher(0)); }, 1},
        {"host key hash", [&] { hostKey.SetHash(shSHA256); }, 1},
        {"host key kind", [&] { hostKey.SetAlgorithm(aaDSA); }, 1},
        {"host key by name", [&] { hostKey.SetAsString(QStringLiteral("rsa-sha2-512")); }, 1},
        {"host key by the same name", [&] { hostKey.SetAsString(QStringLiteral("RSA-SHA2-512")); }, 0},
        {"host key copied", [&] { hostKey.Assign(otherHostKeys.Items(0)); }, 1},
        {"host key copied from itself", [&] { hostKey.Assign(hostKey); }, 0},
        {"unknown name", [&] { EXPECT_THROW(cipher.SetAsString(QStringLiteral("aes9")), EShError); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        changes = 0;
        c.run();
        EXPECT_EQ(changes, c.notified);
    }
    // The copied values are what remains: AES256 from other, and RSA with SHA-256 from
    // otherHostKeys, neither disturbed by the self-copy or the unknown name.
    EXPECT_EQ(ciphers.AsString(), QStringLiteral("blowfish-cbc,aes256-cbc"));
    EXPECT_EQ(hostKeys.AsString(), QStringLiteral("rsa-sha2-256"));

    // An item being copied into a list, or added with its value, is one change of the list.
    changes = 0;
    ciphers.Assign(other);
    ciphers.AddCipher(saCast128);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ciphers.AsString(), QStringLiteral("aes256-cbc,cast128-cbc"));
    // An item of a copied list belongs to its new list.
    changes = 0;
    ciphers.Cipher(0).SetAlgorithm(saBlowfish);
    EXPECT_EQ(changes, 1);
}

// The copy is taken before 3des-cbc is added to the source, so a list shared between them would
// show both names. The key and the info are held as pointers: source and copy point to the same
// objects, which must outlive their use.
TEST(TSshConnectionParameterTest, ACopyKeepsItsOwnCipherListAndSharesTheRest)
{
    TSshConnectionParameter source;
    TShKey key;
    TShSSHClientInfo info;
    source.PrivateKey = &key;
    source.Info = &info;
    source.Ciphers().AddCipher(saAES128CTR);
    TSshConnectionParameter copy(source);
    source.Ciphers().AddCipher(saTripleDES);
    EXPECT_EQ(copy.Ciphers().AsString(), QStringLiteral("aes128-ctr"));
    EXPECT_EQ(copy.PrivateKey, &key);
    EXPECT_EQ(copy.Info, &info);
    // Neither this nor KexAlgorithms was set above, so these are the defaults; 131072 is 128 *
    // 1024.
    EXPECT_EQ(copy.WindowSize, 131072);
    EXPECT_EQ(copy.KexAlgorithms,
              QStringLiteral("diffie-hellman-group14-sha256,diffie-hellman-group1-sha1"));
}

} // namespace tolvane
