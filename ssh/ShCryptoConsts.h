/*
 * Defines narrow string constants: error texts for the most part, with SSH algorithm names at the
 * end. They are inline so that many units can include the header and still share one definition of
 * each. Some texts are complete as they stand, others are printf formats. A format's placeholders
 * are a contract with the code that raises it: their number, order and types must match the
 * arguments passed, or the formatting has undefined behaviour.
 */
#pragma once
// Texts of the SSH library's cryptography, key and storage units. Each one belongs to the
// library's message catalogue and moves there once the catalogue unit exists.
#include <QString>

namespace tolvane::shmsg {

// catalogue: wire encoding
inline const char *const SUnexpectedEndOfData = "Unexpected end of data packet";
// catalogue: big integers
inline const char *const SPositiveOverflow = "Positive overflow in constructor";
inline const char *const SNegativeUnderflow = "Negative underflow in constructor";
inline const char *const SByteOverflow = "Byte overflow in constructor";
inline const char *const SInvalidString = "Invalid string in constructor";
// A value has an inverse modulo m only when the two share no factor: 3 has the inverse 2 modulo 5,
// since 3 * 2 = 6 leaves 1, while 4 has none modulo 6.
inline const char *const SNoInverse = "The BigInteger value has no inverse";
// The upper bound 36 is the ten digits plus the 26 letters, so every digit of a number still has a
// single character.
inline const char *const SRadixRange = "Radix must be in following range: [2..36]";
inline const char *const SPositiveExponent = "Only positive exponent allowed";
inline const char *const SDivisionByZero = "Division by zero";
// catalogue: ciphers and transforms
inline const char *const SCircularProtection =
    "Circular Protection detected, Protection Object is invalid";
// The %s needs a pointer to a zero-terminated char string; a QString has to be converted first,
// for instance with toUtf8().
inline const char *const SNotInitialized = "%s is not initialized. Set Key first";
inline const char *const SInvalidIV = "Invalid Initialization Vector";
// Takes three arguments in this order: the name as a char string, then the smallest and the
// largest key size in bytes as ints. The text breaks into two lines at the CR LF.
inline const char *const SInvalidKeyLength =
    "Length from Encryption key is invalid.\r\nKeysize for %s must be %d-%d bytes";
inline const char *const SInvalidOutputBuffer = "Invalid output buffer";
inline const char *const SNegativeOffset = "Negative offset is invalid";
inline const char *const SInvalidInputArguments = "Invalid input arguments";
inline const char *const SInputTooShort = "Input buffer doesn't contain enough data";
inline const char *const SUnknownAlgorithmNumber = "Unknown algorithm %d";
inline const char *const SUnknownAlgorithmName = "Unknown algorithm %s";
// With blocks of 8 bytes, 24 bytes pass as three blocks, while 20 leave 4 over.
inline const char *const SPartialBlock = "Data length is not a multiple of the block size";
inline const char *const SCryptoLibrary = "Cryptographic library error: %s";
// catalogue: hashes
inline const char *const SHashKeyChanged =
    "Hash key cannot be changed after the first write to the stream";
inline const char *const SInvalidPointer = "Invalid pointer operation";
// catalogue: compression
inline const char *const SZError = "Error";
inline const char *const SZBufferTooSmall = "ZLib error: target buffer may be too small";
// catalogue: random bytes
inline const char *const SNoSystemRandom = "The system's random source failed";
// catalogue: keys, users, certificates and storage
inline const char *const SKeyNotReady = "Key is not ready";
inline const char *const SKeyBroken = "Key is broken";
inline const char *const SKeyNameMissing = "Key name missing";
inline const char *const SKeyNameDuplicated = "Key name %s is duplicated";
inline const char *const SUserNameMissing = "User name missing";
inline const char *const SUserNameDuplicated = "User name %s is duplicated";
inline const char *const SCertNameMissing = "Certificate name missing";
inline const char *const SCertNameDuplicated = "Certificate name %s is duplicated";
inline const char *const SCertNotReady = "Certificate is not ready";
inline const char *const SCertKeyCannotChange = "Certificate key cannot be changed";
inline const char *const SCertKeyStorageCannotChange = "Ceritificate key storage cannot be changed";
inline const char *const SWrongCertContext = "Wrong certificate context";
inline const char *const SNoCertificate = "Data does not contain a certificate";
inline const char *const SStorageNotSet = "Storage is no set";
inline const char *const SReadOnlyStorage = "Cannot change read-only storage";
inline const char *const SNameEmpty = "Name cannot be empty";
inline const char *const SObjectNotFound = "Object not found";
inline const char *const SObjectExists = "An object named %s already exists";
inline const char *const SWrongDataFormat = "Wrong data format";
inline const char *const SMethodNotOverridden = "Method is not overridden in the inherited class";
inline const char *const SExponentTooLarge = "Exponent length is too large";
inline const char *const SSignWithPublicKey = "The data can not be signed by a non private key";
inline const char *const SInvalidPadding = "Invalid PKCS1 padding";
inline const char *const SPaddingCorrupted = "Invalid PKCS1 padding, data is corrupted";
// Only the refused size is an argument; the limit is spelled out in the text. SignRsa compares
// with MinRsaBits, so a change of that limit needs a change here too.
inline const char *const SRsaKeyTooSmall = "RSA keys of fewer than 1024 bits are refused (%d bits)";
inline const char *const SInvalidObjectName = "Invalid object name: %s";
// catalogue: protocol names
inline const char *const SSshRsa = "ssh-rsa";
// Algorithm names are identifiers that both SSH peers compare byte for byte, so they must not be
// translated or reworded like the messages above.
inline const char *const SSshDss = "ssh-dss";
inline const char *const SRsaSha256 = "rsa-sha2-256";
inline const char *const SRsaSha512 = "rsa-sha2-512";

} // namespace tolvane::shmsg
