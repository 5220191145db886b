// Logging in to the rig's sshd with every method and algorithm family, host-key trust, and
// the refusals the user sees.
#include "ShKeyFiles.h"
#include "ShRigConnection.h"
#include "ShTestUtil.h"

#include "ssh/ShConsts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tolvane {

using namespace test;

namespace {

// Fixture shared by the tests below. SetUp builds FParameter from the rig's settings and ties it
// to FInfo; a test then changes fields of FParameter or the cipher lists in FInfo, calls Logon,
// and reads the negotiated algorithms back from FInfo. Changes stay in place between the Logon
// calls of one test.
class TShConnectionRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = RigMissing();
        // GTEST_SKIP returns from SetUp here, so FParameter stays null; googletest then does not
        // run the test body, which would dereference it.
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        FParameter = RigParameter(FInfo);
    }

    // Logs in on the main port; the error text, or "(no error)".
    std::string Logon(int port = 0)
    {
        // Port 0 selects the main port. The connection object lives only inside the lambda, so
        // each call makes its own login, and an exception from it comes back as text to compare
        // with the message constants.
        return ErrorOf([&] {
            TRigConnection rig(port ? port : RigPort("TOLVANE_SSH_RIG_PORT"), *FParameter);
            EXPECT_FALSE(rig.Connection->IsClosed());
        });
    }

    TShSSHClientInfo FInfo;
    std::unique_ptr<TSshConnectionParameter> FParameter;
};

} // namespace

// No field is changed before Logon, so the expected values are what the default proposals and this
// server agree on, for example AES-128 in CTR mode in both directions.
TEST_F(TShConnectionRigTest, ModernAlgorithmsComeFirst)
{
    EXPECT_EQ(Logon(), "(no error)");
    EXPECT_EQ(FInfo.HostKeyAlgorithm().toStdString(), "rsa-sha2-512");
    EXPECT_EQ(FInfo.CipherClient(), saAES128CTR);
    EXPECT_EQ(FInfo.CipherServer(), saAES128CTR);
    EXPECT_EQ(FInfo.MACClient(), macHmacSha256);
    EXPECT_EQ(FInfo.MACServer(), macHmacSha256);
    EXPECT_EQ(FInfo.CompressionClient(), compNone);
    EXPECT_TRUE(FInfo.ServerVersion().startsWith(QLatin1String("SSH-2.0-OpenSSH")));
}

// Each row narrows the offer to one key exchange, host key, cipher and compression, so a login can
// succeed only with exactly those. Rows with an error text expect the negotiation to stop at the
// cipher or the compression.
TEST_F(TShConnectionRigTest, EveryLegacyAlgorithmTheServerKnowsStillConnects)
{
    // This OpenSSH no longer has Blowfish, CAST-128 and undelayed zlib: their negotiation fails.
    const struct
    {
        const char *kex, *hostKeys;
        TShSymmetricAlgorithm cipher;
        const char *compression, *error;
    } cases[] = {
        {"diffie-hellman-group1-sha1", "ssh-rsa", saTripleDES, "none", "(no error)"},
        {"diffie-hellman-group1-sha1", "ssh-dss", saAES128, "zlib@openssh.com", "(no error)"},
        {"diffie-hellman-group1-sha1", "ssh-rsa", saAES192, "none", "(no error)"},
        {"diffie-hellman-group14-sha256", "ssh-rsa", saAES256, "none", "(no error)"},
        {"diffie-hellman-group14-sha256", "rsa-sha2-256", saAES256CTR, "none", "(no error)"},
        {"diffie-hellman-group1-sha1", "ssh-rsa", saBlowfish, "none", SCipherNegotiationFailed},
        {"diffie-hellman-group1-sha1", "ssh-rsa", saCast128, "none", SCipherNegotiationFailed},
        {"diffie-hellman-group1-sha1", "ssh-rsa", saAES128, "zlib", SCompressionNegotiationFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CipherFactory::CipherToName(c.cipher).toStdString() + " " + c.kex + " "
                     + c.hostKeys + " " + c.compression);
        FParameter->KexAlgorithms = QString::fromLatin1(c.kex);
        FParameter->HostKeyAlgorithms = QString::fromLatin1(c.hostKeys);
        FParameter->CompressionClient = FParameter->CompressionServer =
            QString::fromLatin1(c.compression);
        // The lists in FInfo outlast a Logon. Without clearing, the second row would still offer
        // saTripleDES from the first, and the Blowfish row could connect with a cipher left over
        // from an earlier one.
        FInfo.CiphersClient().Clear();
        FInfo.CiphersServer().Clear();
        FInfo.CiphersClient().AddCipher(c.cipher);
        FInfo.CiphersServer().AddCipher(c.cipher);
        EXPECT_EQ(Logon(), c.error);
        if (std::string(c.error) != "(no error)")
            continue;
        EXPECT_EQ(FInfo.CipherServer(), c.cipher);
        EXPECT_EQ(FInfo.HostKeyAlgorithm().toStdString(), c.hostKeys);
        EXPECT_EQ(FInfo.CompressionServer(),
                  CipherFactory::NameToCompression(QString::fromLatin1(c.compression)));
    }
}

TEST_F(TShConnectionRigTest, WrongPasswordFailsAuthentication)
{
    FParameter->Password += QLatin1Char('x');
    EXPECT_EQ(Logon(), SAuthenticationFailed);
    // Blanks belong to the password: they are not trimmed away.
    FParameter->Password = QLatin1Char(' ') + RigValue("TOLVANE_SSH_RIG_PASSWORD");
    EXPECT_EQ(Logon(), SAuthenticationFailed);
}

TEST_F(TShConnectionRigTest, KnownHostKeyIsNotAskedForANewOneIs)
{
    TShKey known;
    RigHostKey(QStringLiteral("rsa"), known);
    int asked = 0;
    bool answer = true;
    // Both locals are captured by reference: asked counts the calls over all four logins, and
    // setting answer to false later changes what this same handler replies. The bit count is
    // compared with the server's RSA key, also when HostKey holds another one.
    FParameter->OnServerKeyValidate = [&](TShKey &key, bool &accept) {
        ++asked;
        EXPECT_EQ(key.GetBitCount(), known.GetBitCount());
        accept = answer;
    };
    FParameter->HostKey = &known;
    EXPECT_EQ(Logon(), "(no error)");
    EXPECT_EQ(asked, 0);

    FParameter->HostKey = nullptr;
    EXPECT_EQ(Logon(), "(no error)");
    EXPECT_EQ(asked, 1);
    answer = false;
    EXPECT_EQ(Logon(), SHostKeyNotVerified);
    EXPECT_EQ(asked, 2);

    // A stored key that differs from the server's asks again; refusing ends the connect.
    TShKey other;
    RigHostKey(QStringLiteral("dsa"), other);
    FParameter->HostKey = &other;
    EXPECT_EQ(Logon(), SHostKeyNotVerified);
    EXPECT_EQ(asked, 3);
}

TEST_F(TShConnectionRigTest, KeyboardInteractiveAnswersThePrompt)
{
    FParameter->Authentication = atKeyboardInteractive;
    auto receiver = std::make_shared<ISSHConnectionEventReceiver>();
    struct TPrompted : ISSHConnectionEventReceiver
    {
        int Prompts = 0;
        void OnAuthenticationPrompt(const QString &, const QString &, const QStringList &prompts,
                                    QStringList &responses) override
        {
            ++Prompts;
            // The answers are written by index, which needs responses to hold one entry per prompt
            // already.
            for (int i = 0; i < prompts.size(); ++i)
                responses[i] = RigValue("TOLVANE_SSH_RIG_PASSWORD");
        }
    };
    auto prompted = std::make_shared<TPrompted>();
    EXPECT_EQ(ErrorOf([&] { TRigConnection rig(RigPort("TOLVANE_SSH_RIG_PORT"), *FParameter, prompted); }),
              "(no error)");
    EXPECT_GE(prompted->Prompts, 1);
}

TEST_F(TShConnectionRigTest, PublicKeyLogonWithRsaAndDsa)
{
    QTemporaryDir folder;
    const QString rigKey = RigValue("TOLVANE_SSH_RIG_CLIENT_KEY");
    // A DSA key of our own joins the account's authorized keys for this test.
    const QString dsaKey = GenerateOpenSshKey(folder.path(), QStringLiteral("dsa"), 1024);
    QFile authorized(RigValue("TOLVANE_SSH_RIG_AUTHORIZED_KEYS"));
    QFile dsaPublic(dsaKey + QStringLiteral(".pub"));
    ASSERT_TRUE(dsaPublic.open(QIODevice::ReadOnly));
    // Appending keeps the entries already in the file, and the close below flushes the new line
    // before the first login, when sshd reads it.
    ASSERT_TRUE(authorized.open(QIODevice::Append));
    authorized.write(dsaPublic.readAll());
    authorized.close();

    FParameter->Authentication = atPublicKey;
    for (const QString &pem : {rigKey, dsaKey}) {
        SCOPED_TRACE(pem.toStdString());
        TShKey key;
        ASSERT_TRUE(key.ImportPrivateBlob(PrivateBlobFromPem(pem), QString()));
        // The parameter holds a plain pointer to this iteration's key, so the login has to happen
        // before the loop body ends.
        FParameter->PrivateKey = &key;
        EXPECT_EQ(Logon(), "(no error)");
    }
    // Clears the pointer to the last key, which no longer exists, and tests public-key login with
    // no key at all.
    FParameter->PrivateKey = nullptr;
    EXPECT_EQ(Logon(), SPrivateKeyNotFound);
}

TEST_F(TShConnectionRigTest, AnsweredKeepAlivesKeepTheConnection)
{
    // With one unanswered request allowed, the second tick would end the connection unless
    // every answer resets the count.
    FParameter->ServerAliveInterval = 1;
    FParameter->ServerAliveCountMax = 1;
    TRigConnection rig(RigPort("TOLVANE_SSH_RIG_PORT"), *FParameter);
    // 3.5 seconds leave room for three one-second ticks, one more than the second tick that would
    // close the connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_FALSE(rig.Connection->IsClosed());
}

TEST_F(TShConnectionRigTest, BannerIsShownBeforeTheLogin)
{
    QStringList banners;
    FParameter->OnBanner = [&](const QString &text) { banners << text; };
    EXPECT_EQ(Logon(RigPort("TOLVANE_SSH_RIG_BANNER_PORT")), "(no error)");
    // An ASSERT because banners[0] below needs an entry; the count also shows that the handler ran
    // just once.
    ASSERT_EQ(banners.size(), 1);
    EXPECT_TRUE(banners[0].startsWith(RigValue("TOLVANE_SSH_RIG_BANNER")));
}

} // namespace tolvane
