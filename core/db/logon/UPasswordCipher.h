#pragma once
#include "platform/UException.h"

#include <QString>

namespace tolvane {

// A password could not be enciphered or deciphered; the message says why.
class EPasswordCipherError : public Exception
{
public:
    using Exception::Exception;
};

// Stored passwords, in the settings store and in session files, are enciphered with DES in ECB
// mode under a key derived at run time from a fixed pass phrase, and written as lower-case
// hexadecimal text. Each character is stored as one byte, so a password with a character above
// U+00FF cannot be stored: it is refused instead of being stored as another password.

// The hexadecimal text of the enciphered password; empty for an empty password.
QString EncryptPassword(const QString &plain);
// The password of a hexadecimal text (digits of either case).
QString DecryptPassword(const QString &hex);

} // namespace tolvane
