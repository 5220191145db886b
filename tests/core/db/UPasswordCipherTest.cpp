/*
 * Pins the text that EncryptPassword makes of a password and that DecryptPassword turns back: hex
 * digits of eight-byte blocks, with one Latin-1 byte for each character. Fixed pairs hold the
 * stored form steady in both directions, a round trip covers characters beyond ASCII, and a table
 * of bad inputs checks the exact message of each refusal.
 */
#include "core/db/logon/UPasswordCipher.h"

#include "ErrorMessage.h"

#include <QStringPrinter.h>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::MessageOf;

// The expected texts are DES-ECB of the zero-padded password under the derived key "C0810A69",
// computed with OpenSSL.
TEST(TPasswordCipher, EnciphersByBlocksOfEightIntoLowerCaseHex)
{
    // Eight characters fill one block and add no second one. The ninth of "password9" opens
    // another block, while the first 16 digits stay those of "password".
    const struct { const char *plain, *hex; } cases[] = {
        {"", ""},
        {"secret", "a59b748a0ad876d3"},
        {"password", "6c158e0cbc77a58a"},
        {"password9", "6c9540e4fb446969d96923b2f1c3fdd4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(EncryptPassword(QString::fromUtf8(c.plain)), QString::fromLatin1(c.hex));
        EXPECT_EQ(DecryptPassword(QString::fromLatin1(c.hex)), QString::fromUtf8(c.plain));
    }
}

TEST(TPasswordCipher, DeciphersEitherCaseAndWholeBlocksOnly)
{
    EXPECT_EQ(DecryptPassword(QStringLiteral("A5C32596FE1A4F24")), QStringLiteral("secret"));
    // A trailing part of a block is left out.
    EXPECT_EQ(DecryptPassword(QStringLiteral("a58af4e14035c71cf966")), QStringLiteral("secret"));
}

TEST(TPasswordCipher, Latin1PasswordsRoundTrip)
{
    const QString plain = QStringLiteral("p\u00e4ss w\u00f6rd \u00ff;=\"'");
    EXPECT_EQ(DecryptPassword(EncryptPassword(plain)), plain);
}

TEST(TPasswordCipher, RefusesWhatCannotComeBack)
{
    // A NUL at the end could not be told from the zero padding. The last input has 15 digits, an
    // odd number.
    const struct { std::function<void()> action; const char *message; } cases[] = {
        {[] { EncryptPassword(QStringLiteral("pass\u20acword")); },
         "The password cannot be stored: it holds a character that is not in the Latin-1 range "
         "(U+0000 to U+00FF)."},
        {[] { EncryptPassword(QStringLiteral("pass") + QChar(0)); },
         "Error: the last char is NULL char."},
        {[] { DecryptPassword(QStringLiteral("a5e9927x5zg3813t")); }, "Error: not a Hex String"},
        {[] { DecryptPassword(QStringLiteral("a5b493121ab3003")); }, "Error: not a Hex String"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageOf(c.action), QString::fromLatin1(c.message));
}
