/*
 * Gives the messages and protocol names fixed storage as character arrays, with no logic of their
 * own. Because they are inline constexpr, including the header from several sources still yields
 * one array per name in the program. The arrays fall into two groups with different rules. Message
 * wording can change freely as long as the number, order and types of its placeholders still match
 * the arguments at the point of use, since a printf mismatch is undefined behaviour. Protocol
 * names must stay byte for byte as the peer expects them. An array's sizeof counts the terminating
 * zero, so "none" has size 5 but only 4 bytes belong on the wire.
 */
#pragma once

// The SSH library's catalogue of messages: every text it shows or raises, and the protocol
// names it sends, in one place. Texts with "%s", "%d" or "%X" are printf formats.

namespace tolvane {

// Runtime, threads and timers
inline constexpr char SCannotCreateEvent[] = "Cannot create the %s event";
inline constexpr char SWaitError[] = "Wait error";
inline constexpr char SNotEnoughTimers[] = "Not enough timers available";

// Wire encoding
inline constexpr char SUnexpectedEndOfData[] = "Unexpected end of data packet";

// Ciphers and transforms
inline constexpr char SCircularProtection[] =
    "Circular Protection detected, Protection Object is invalid";
inline constexpr char SNotInitialized[] = "%s is not initialized. Set Key first";
inline constexpr char SInvalidIV[] = "Invalid Initialization Vector";
// Takes three arguments in this order: the cipher's name as a C string, then the smallest and
// largest key size in bytes, not bits. With 16 and 32 the second line ends "must be 16-32 bytes".
inline constexpr char SInvalidKeySize[] =
    "Length from Encryption key is invalid.\r\nKeysize for %s must be %d-%d bytes";
inline constexpr char SInvalidOutputBuffer[] = "Invalid output buffer";
inline constexpr char SNegativeOffset[] = "Negative offset is invalid";
inline constexpr char SInvalidInputArgs[] = "Invalid input arguments";
inline constexpr char SInputBufferTooSmall[] = "Input buffer doesn't contain enough data";
// This form takes a numeric algorithm code, the next one a name. They are not interchangeable: an
// integer passed to "%s" would be read as a pointer.
inline constexpr char SUnknownAlgorithmCode[] = "Unknown algorithm %d";
inline constexpr char SUnknownAlgorithmName[] = "Unknown algorithm %s";
// Example: with 16-byte blocks, 40 bytes are two whole blocks and 8 bytes left over, which a block
// mode without padding cannot process.
inline constexpr char SPartialBlock[] = "Data length is not a multiple of the block size";
inline constexpr char SCryptoLibrary[] = "Cryptographic library error: %s";

// Random bytes
inline constexpr char SNoSystemRandom[] = "The system's random source failed";

// Hashes
inline constexpr char SHashKeyChanged[] =
    "Hash key cannot be changed after the first write to the stream";
inline constexpr char SInvalidPointerOperation[] = "Invalid pointer operation";

// Compression
inline constexpr char SCompressionError[] = "Error";
inline constexpr char SZLibTargetTooSmall[] = "ZLib error: target buffer may be too small";

// Sockets and names
inline constexpr char SWSAStartupFailed[] = "WSAStartup failed. Error code %d";
inline constexpr char SPortOutOfRange[] = "Port was out of the range of valid values";
inline constexpr char SInvalidIPAddress[] = "%s is not a valid IP address";
inline constexpr char SSocketNotConnected[] = "Socket not connected";
inline constexpr char SSocketError[] = "Socket error";
// The same error code has to be passed twice, once for "%d" and once for "%X". Code 10061 reads
// "10061($274D)". The variants below that name an operation follow the same pattern.
inline constexpr char SSocketErrorCode[] = "Socket error. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnConnecting[] =
    "Socket error on connecting. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnListening[] =
    "Socket error on listening. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnReading[] =
    "Socket error on reading. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnWriting[] =
    "Socket error on writing. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnAccepting[] =
    "Socket error on accepting. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnSelecting[] =
    "Socket error on selecting. WSAGetLastError return %d($%X)";
inline constexpr char SSocketErrorOnBinding[] =
    "Socket error on binding. WSAGetLastError return %d($%X)";
inline constexpr char SCannotWriteToSocket[] = "Cannot write data to socket";
inline constexpr char SSocketClosed[] = "Socket closed. Cannot receive data";
inline constexpr char SWrongHostName[] = "Wrong host name";
inline constexpr char SConnectionTimeout[] = "Connection timeout expired";
inline constexpr char SBindingTimeout[] = "Binding timeout expired";

// Keys, users, certificates and storage
inline constexpr char SKeyNotReady[] = "Key is not ready";
inline constexpr char SKeyBroken[] = "Key is broken";
inline constexpr char SKeyNameMissing[] = "Key name missing";
inline constexpr char SKeyNameDuplicated[] = "Key name %s is duplicated";
inline constexpr char SUserNameMissing[] = "User name missing";
inline constexpr char SUserNameDuplicated[] = "User name %s is duplicated";
inline constexpr char SCertNameMissing[] = "Certificate name missing";
inline constexpr char SCertNameDuplicated[] = "Certificate name %s is duplicated";
inline constexpr char SCertNotReady[] = "Certificate is not ready";
inline constexpr char SCertKeyCannotBeChanged[] = "Certificate key cannot be changed";
inline constexpr char SCertKeyStorageCannotBeChanged[] =
    "Ceritificate key storage cannot be changed";
inline constexpr char SWrongCertContext[] = "Wrong certificate context";
inline constexpr char SNoCertificate[] = "Data does not contain a certificate";
inline constexpr char SStorageNotSet[] = "Storage is no set";
inline constexpr char SReadOnlyStorage[] = "Cannot change read-only storage";
inline constexpr char SEmptyName[] = "Name cannot be empty";
inline constexpr char SObjectNotFound[] = "Object not found";
inline constexpr char SObjectExists[] = "An object named %s already exists";
inline constexpr char SWrongDataFormat[] = "Wrong data format";
inline constexpr char SMethodNotOverridden[] = "Method is not overridden in the inherited class";
inline constexpr char SExponentTooLarge[] = "Exponent length is too large";
inline constexpr char SCannotSignWithPublicKey[] =
    "The data can not be signed by a non private key";
// In PKCS #1 v1.5 a block is 00, the block type, at least eight nonzero padding bytes, 00 and then
// the data. That is 11 bytes of overhead, so the 128-byte block of a 1024-bit key carries at most
// 117 bytes of data.
inline constexpr char SInvalidPKCS1Padding[] = "Invalid PKCS1 padding";
inline constexpr char SPKCS1PaddingCorrupted[] = "Invalid PKCS1 padding, data is corrupted";
inline constexpr char SVerifyingFailed[] = "Verifying failed";
// The limit is written out in the text, so it must change together with TShKey::MinRsaBits. The
// argument should be the significant bits: GetBitCount counts whole bytes, and a 1023-bit modulus,
// which fills 128 bytes, would be reported as 1024.
inline constexpr char SRsaKeyTooSmall[] =
    "RSA keys of fewer than 1024 bits are refused (%d bits)";
inline constexpr char SInvalidObjectName[] = "Invalid object name: %s";

// Big integers
inline constexpr char SPositiveOverflow[] = "Positive overflow in constructor";
inline constexpr char SNegativeUnderflow[] = "Negative underflow in constructor";
inline constexpr char SByteOverflow[] = "Byte overflow in constructor";
inline constexpr char SInvalidString[] = "Invalid string in constructor";
// An inverse modulo m exists only when the value and m share no factor. 3 modulo 7 has the inverse
// 5, as 15 = 2 * 7 + 1, while 4 modulo 6 has none because both are divisible by 2.
inline constexpr char SNoInverse[] = "The BigInteger value has no inverse";
// The upper bound comes from the digits available: 0 to 9 and then 26 letters make 36.
inline constexpr char SInvalidRadix[] = "Radix must be in following range: [2..36]";
inline constexpr char SOnlyPositiveExponent[] = "Only positive exponent allowed";
inline constexpr char SDivisionByZero[] = "Division by zero";

// Connection, key exchange, authentication and channels
inline constexpr char SInvalidServerVersion[] = "Format of server version is invalid (%s)";
inline constexpr char SIncompatibleProtocol[] =
    "The protocol version of server is not compatible for SSH%d";
// The number printed is the message type received in place of 20, SSH_MSG_KEXINIT. A 1 here means
// the server sent SSH_MSG_DISCONNECT.
inline constexpr char SNotKexInit[] = "Server response is not SSH_MSG_KEXINIT but %d";
inline constexpr char SAlgorithmNegotiationFailed[] = "Algorithm negotiation failed";
inline constexpr char SNotKexDHReply[] = "KeyExchange response is not KEXDH_REPLY but %d";
inline constexpr char SNewKeysFailed[] = "SSH_MSG_NEWKEYS failed";
inline constexpr char SHostKeyAlgorithmMismatch[] =
    "Protocol Error: Host Key Algorithm Mismatch";
inline constexpr char SKeyLengthTooBig[] = "Necessary key length is too big";
// The range matters because the shared secret is this value raised to the client's private
// exponent: a 0 or 1 would give 0 or 1 whatever that exponent is.
inline constexpr char SInvalidDHValue[] = "The server's Diffie-Hellman value is out of range";
// The algorithm comes first and its purpose second. Both are strings, so swapped arguments would
// compile and only read wrongly.
inline constexpr char SServerDoesNotSupport[] = "Server does not support %s for %s";
inline constexpr char SHostKeyNegotiationFailed[] =
    "The negotiation of host key verification algorithm is failed";
inline constexpr char SCipherNegotiationFailed[] =
    "The negotiation of encryption algorithm is failed";
inline constexpr char SMACNegotiationFailed[] = "The negotiation of mac algorithm is failed";
inline constexpr char SCompressionNegotiationFailed[] =
    "The negotiation of compression algorithm is failed";
inline constexpr char SHostKeyNotVerified[] = "Host key not verified";
inline constexpr char SHostKeyNotFound[] =
    "Hostkey not found in storage. Do you want to accept a key received from server?";
inline constexpr char SInvalidPacketSize[] = "Packet size %d is invalid";
// SSH padding is 4 to 255 bytes and fills the packet to a multiple of the block size. With 16-byte
// blocks and a 10-byte payload, the length field, padding-length byte and payload take 15 bytes;
// one more byte would align them but is under the minimum, so 17 are added, for 32 in all.
inline constexpr char SInvalidPaddingLength[] = "Padding length %d is invalid";
inline constexpr char SMACError[] = "MAC Error";
inline constexpr char SWaitHandleTimeout[] = "Waithandle timeout expired";
inline constexpr char SProtocolError[] = "Protocol error";
inline constexpr char SUnexpectedPacket[] = "Protocol error: unexpected packet type %d";
inline constexpr char SServiceFailed[] = "Service establishment failed  %d";
inline constexpr char SAuthenticationFailed[] = "Authentication failed";
inline constexpr char SNoAuthPacket[] = "Cannot authenticate - no packet received";
inline constexpr char SPrivateKeyNotFound[] = "Private key not found";
inline constexpr char SUserNotSet[] = "Property User is not set";
inline constexpr char SConnectionNotCreated[] = "Connection not created";
inline constexpr char SConnectionNotDefined[] = "Connection is not defined";
inline constexpr char SClientNotDefined[] = "Client not defined";
inline constexpr char SSessionTimeout[] = "Timeout expired, session have not responded";
inline constexpr char SOpeningChannelFailedType[] = "Opening channel failed; packet type=%d";
inline constexpr char SOpeningChannelFailedCode[] = "Opening channel failed with error code %d";
inline constexpr char SDirectModeRequired[] = "Direct mode must be set";
inline constexpr char SCannotSendData[] = "Cannot send data to server";
inline constexpr char SCannotListenForwardedPort[] = "Cannot listen forwarded port";
inline constexpr char SUnsupportedSessionType[] = "Unsupported session type: %s";
// The received size comes first, the remaining window second. Both are read as int, so wider
// values need a cast before formatting.
inline constexpr char SDataBeyondWindow[] =
    "The server sent %d bytes of channel data with room for %d; the channel is closed";
// Waiting cannot cure this condition: a window adjustment raises the number of bytes allowed in
// total, not the maximum packet size fixed when the channel opened.
inline constexpr char SNoPacketRoom[] =
    "The server takes channel packets of no size; nothing can be sent";
// An open that the connection ended before the server answered, when no cause is known.
inline constexpr char SChannelOpenAborted[] = "The channel was closed before the server opened it";

// Protocol names, sent on the wire or compared with what the server sends
inline constexpr char SSshUserAuth[] = "ssh-userauth";
inline constexpr char SSshConnection[] = "ssh-connection";
// This name and the next two are the wire counterparts of the AuthenticationType flags 1, 2 and 4.
// The flags combine as bits, so public key with keyboard-interactive is 5, whereas the protocol
// uses separate names.
inline constexpr char SPublicKey[] = "publickey";
inline constexpr char SPassword[] = "password";
inline constexpr char SKeyboardInteractive[] = "keyboard-interactive";
inline constexpr char SLocalHost[] = "localhost";
inline constexpr char S3DesCbc[] = "3des-cbc";
inline constexpr char SBlowfishCbc[] = "blowfish-cbc";
// For the three AES names the number is the key length in bits, so the keys take 16, 24 and 32
// bytes; the block, and with it the initialization vector, stays 16 bytes.
inline constexpr char SAes128Cbc[] = "aes128-cbc";
inline constexpr char SAes192Cbc[] = "aes192-cbc";
inline constexpr char SAes256Cbc[] = "aes256-cbc";
inline constexpr char SCast128Cbc[] = "cast128-cbc";
inline constexpr char SSshRsa[] = "ssh-rsa";
inline constexpr char SSshDss[] = "ssh-dss";
// Names a signature algorithm, not a key format: the public-key blob still begins with "ssh-rsa",
// and only the hash and the name in the signature differ. The same holds for the SHA-512 name.
inline constexpr char SRsaSha256[] = "rsa-sha2-256";
inline constexpr char SRsaSha512[] = "rsa-sha2-512";
inline constexpr char SKeyExchange[] = "keyexchange";
inline constexpr char STcpipForward[] = "tcpip-forward";
// A channel type, unlike "tcpip-forward", which is a global request. The client opens this type to
// reach a target through the server; the server opens "forwarded-tcpip" for connections arriving
// on a port it was asked to listen on.
inline constexpr char SDirectTcpip[] = "direct-tcpip";
inline constexpr char SForwardedTcpip[] = "forwarded-tcpip";
inline constexpr char SCancelTcpipForward[] = "cancel-tcpip-forward";
inline constexpr char SSession[] = "session";
// SHA-1 yields 20 bytes per derivation step, so a longer key needs another round: the 32 bytes for
// aes256-cbc are 20 from the first hash and 12 from the second.
inline constexpr char SDiffieHellmanGroup1Sha1[] = "diffie-hellman-group1-sha1";
inline constexpr char SHmacSha1[] = "hmac-sha1";
inline constexpr char SNone[] = "none";
inline constexpr char SZlib[] = "zlib";
// Uses the same compression format as "zlib" but starts only after user authentication succeeds,
// whereas "zlib" starts once the new keys are in use.
inline constexpr char SZlibOpenSsh[] = "zlib@openssh.com";
inline constexpr char SKeepAlive[] = "keepalive@com";
// The identification line without its closing CR LF. The exchange hash covers this text also
// without CR LF, so the bytes hashed must equal those sent or the server's signature will not
// verify.
inline constexpr char SClientVersion2[] = "SSH-2.0-Varnock-1.1";
inline constexpr char SClientVersion1[] = "SSH-1.5-Varnock-1.0";

} // namespace tolvane
