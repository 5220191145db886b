/*
 * Carries out the client's side of an SSH key exchange, from the algorithm lists to the switch to
 * new keys. Run drives a whole exchange by reading the packets itself, while ProcessPacket takes
 * one packet at a time and picks the step from FState; both use the same Process and Send methods.
 * The steps must keep their order, because each leaves members the next ones need: both init
 * payloads and FE go into the exchange hash FH, and FK, FH and FSessionId then yield the keys of
 * each direction. A failed check raises EShError, which ends the exchange.
 */
#include "ssh/ShKeyExchanger.h"
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShConsts.h"
#include "ssh/ShHashAlgorithm.h"
#include "ssh/ShRNG.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShSymmetricAlgorithm.h"
#include "ssh/ShUtils.h"

#include <QStringList>

#include <map>
#include <mutex>

namespace tolvane {

namespace {

// Message numbers, found in the first byte of a payload. 30 and 31 have these meanings only for
// the fixed-group methods; other SSH key-exchange methods reuse the same numbers.
enum : std::uint8_t {
    MsgKexInit = 20,
    MsgNewKeys = 21,
    MsgKexDHInit = 30,
    MsgKexDHReply = 31
};

// The Oakley group 2 prime (RFC 2409 6.2) and the 2048-bit MODP group prime (RFC 3526 3).
constexpr char Group1Prime[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
constexpr char Group14Prime[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA4836"
    "1C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804"
    "F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6"
    "955817183995497CEA956AE515D2261898FA051015728E5A8AACAA68FFFFFFFFFFFFFFFF";

TBytes HashOf(int hashNumber, const TBytes &data)
{
    return CipherFactory::CreateHash(hashNumber)->ComputeHash(data);
}

// An empty list splits into one empty name, not into none, so callers must expect empty entries.
QStringList SplitNames(const QString &list)
{
    return list.split(QLatin1Char(','));
}

TBytes AsBytes(const QByteArray &text)
{
    return TBytes(text.begin(), text.end());
}

} // namespace

// The order here is the order of preference in KexList. The hash number serves both the exchange
// hash and the key derivation, so it also caps the key length: SHA-1 yields at most 2 * 20 = 40
// bytes, SHA-256 at most 64.
const TKeyExchanger::TGroup TKeyExchanger::Groups[2] = {
    {"diffie-hellman-group14-sha256", hashSHA256, 32, Group14Prime},
    {SDiffieHellmanGroup1Sha1, hashSHA1, 32, Group1Prime}};

// The primes are built once, on first use, and shared by every exchange.
const TBigInteger &TKeyExchanger::TGroup::Prime() const
{
    // The lock covers lookup and insertion, since exchanges of several connections may get here at
    // once. The reference stays valid after the lock is released because a std::map never moves
    // its elements and nothing is erased.
    static std::mutex lock;
    static std::map<const char *, TBigInteger> primes;
    const std::lock_guard guard(lock);
    // The key is the pointer, not the text, so PrimeHex has to point to storage that lasts for the
    // whole program, as the constant arrays above do.
    auto found = primes.find(PrimeHex);
    if (found == primes.end())
        found = primes.emplace(PrimeHex, TBigInteger::CreateFromString(QString::fromLatin1(PrimeHex), 16)).first;
    return found->second;
}

QString TKeyExchanger::KexList()
{
    QStringList names;
    for (const TGroup &group : Groups)
        names << QString::fromLatin1(group.Name);
    return names.join(QLatin1Char(','));
}

QString TKeyExchanger::MACList()
{
    return CipherFactory::MACToName(macHmacSha256) + QLatin1Char(',')
           + CipherFactory::MACToName(macHmacSha1);
}

// FRekey is fixed here and does not follow FSessionId, which the first exchange fills in later.
// The connection is held by reference and must outlive this object.
TKeyExchanger::TKeyExchanger(TSsh2Connection &connection, const TBytes &sessionId)
    : FConnection(connection), FParameter(connection.Parameter()), FRekey(!sessionId.empty()),
      FSessionId(sessionId)
{
}

TKeyExchanger::~TKeyExchanger() = default;

QString TKeyExchanger::Negotiate(const QString &client, const QString &server, const char *error)
{
    const QStringList offered = SplitNames(server);
    // The client's order decides, not the server's. With client "aes256-ctr,aes128-ctr" and server
    // "AES128-CTR,aes256-cbc" the first name has no match and the result is "aes128-ctr". Empty
    // names are skipped, otherwise two empty lists would agree on an empty name.
    for (const QString &name : SplitNames(client))
        if (!name.isEmpty() && offered.contains(name, Qt::CaseInsensitive))
            return name;
    throw EShError(QString::fromLatin1(error));
}

// The secret must arrive in its mpint form, length prefix included, because it is hashed as given.
// The letter is what makes the six values drawn from one exchange differ.
TBytes TKeyExchanger::DeriveKey(int hashNumber, const TBytes &sharedSecretMpint,
                                const TBytes &hash, char letter, const TBytes &sessionId,
                                int length)
{
    TSSH2DataStream stream;
    stream.WriteBytes(sharedSecretMpint);
    stream.WriteBytes(hash);
    stream.WriteByte(std::uint8_t(letter));
    stream.WriteBytes(sessionId);
    TBytes key = HashOf(hashNumber, stream.ToBytes());
    const int hashSize = int(key.size());
    // One extension is all that is done. With SHA-1 a 32-byte key takes two blocks, 20 + 20 = 40
    // bytes cut to 32, while a 48-byte key is refused.
    if (length > 2 * hashSize)
        throw EShError(QString::fromLatin1(SKeyLengthTooBig));
    if (length > hashSize) {
        TSSH2DataStream more;
        more.WriteBytes(sharedSecretMpint);
        more.WriteBytes(hash);
        // The second block hashes the first one in place of the letter and the session identifier,
        // so it still depends on both through that block.
        more.WriteBytes(key);
        const TBytes second = HashOf(hashNumber, more.ToBytes());
        key.insert(key.end(), second.begin(), second.end());
    }
    key.resize(std::size_t(length));
    return key;
}

// Usable once ProcessDHReply has set FK, FH and FSessionId; before that the members hold no
// secret.
TBytes TKeyExchanger::Derive(char letter, int length) const
{
    return DeriveKey(FGroup->HashNumber, FK, FH, letter, FSessionId, length);
}

// Takes exactly three packets in a fixed order. Any other message type in one of these places
// fails the check in the Process method and ends the exchange.
bool TKeyExchanger::Run()
{
    SendKexInit();
    ProcessKexInit(FConnection.ReceivePacket()->PayloadBytes());
    SendDHInit();
    ProcessDHReply(FConnection.ReceivePacket()->PayloadBytes());
    SendNewKeys();
    ProcessNewKeys(FConnection.ReceivePacket()->PayloadBytes());
    return true;
}

void TKeyExchanger::StartRekey()
{
    SendKexInit();
}

void TKeyExchanger::ProcessPacket(const TSsh2Packet &packet)
{
    const TBytes payload = packet.PayloadBytes();
    // The state, not the message type, selects the step, and the step then checks the type. The
    // Send methods and ProcessNewKeys advance the state as their last action, so a step that
    // raises before that does not move it on.
    switch (FState) {
    case ksNone: // the server started the exchange
        // The state runs from ksNone through ksKexInitSent to ksDHInitSent within this one call,
        // so the next packet is taken as the Diffie-Hellman reply.
        ProcessKexInit(payload);
        SendKexInit();
        SendDHInit();
        break;
    case ksKexInitSent:
        ProcessKexInit(payload);
        SendDHInit();
        break;
    case ksDHInitSent:
        ProcessDHReply(payload);
        SendNewKeys();
        break;
    case ksNewKeysSent:
        ProcessNewKeys(payload);
        break;
    case ksFinished:
        break;
    }
}

void TKeyExchanger::SendKexInit()
{
    TShSSHClientInfo *info = FParameter.Info;
    const QString ciphersClient = info ? info->CiphersClient().AsString() : QString();
    const QString ciphersServer = info ? info->CiphersServer().AsString() : QString();
    // Empty lists are refused before anything is sent, as they could never lead to an agreement.
    // Without client info both cipher lists are empty, so that case ends here too.
    if (FParameter.HostKeyAlgorithms.isEmpty())
        throw EShError(QString::fromLatin1(SHostKeyNegotiationFailed));
    if (ciphersClient.isEmpty() || ciphersServer.isEmpty())
        throw EShError(QString::fromLatin1(SCipherNegotiationFailed));
    if (FParameter.CompressionClient.isEmpty() || FParameter.CompressionServer.isEmpty())
        throw EShError(QString::fromLatin1(SCompressionNegotiationFailed));
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgKexInit);
    // Sixteen random bytes make each init message, and with it the exchange hash, different even
    // when the lists are the same.
    stream.WriteBytes(SystemRandomBytes(16));
    stream.WriteAString(FParameter.KexAlgorithms.toLatin1());
    stream.WriteAString(FParameter.HostKeyAlgorithms.toLatin1());
    stream.WriteAString(ciphersClient.toLatin1());
    stream.WriteAString(ciphersServer.toLatin1());
    // The MAC list goes out twice, once for each direction, as do the separate client and server
    // lists for ciphers and compression. ProcessKexInit reads the server's lists in this same
    // order.
    stream.WriteAString(MACList().toLatin1());
    stream.WriteAString(MACList().toLatin1());
    stream.WriteAString(FParameter.CompressionClient.toLatin1());
    stream.WriteAString(FParameter.CompressionServer.toLatin1());
    // Two empty language lists, then the flag that no guessed key-exchange packet follows, then
    // the reserved zero.
    stream.WriteAString(QByteArray());
    stream.WriteAString(QByteArray());
    stream.WriteBoolean(false);
    stream.WriteInt32(0);
    // The exact bytes are kept because ExchangeHash needs them. Building the message a second time
    // would give other random bytes and so another hash.
    FClientKexInit = stream.ToBytes();
    FConnection.BeginKeyExchangeSending();
    FConnection.Send(FClientKexInit);
    FState = ksKexInitSent;
}

void TKeyExchanger::ProcessKexInit(const TBytes &payload)
{
    // Stored whole, with the type byte, since the server signs a hash over these exact bytes.
    FServerKexInit = payload;
    TSSH2DataReader reader(payload);
    const std::uint8_t type = reader.ReadByte();
    if (type != MsgKexInit)
        throw EShError(ShFormat(SNotKexInit, type));
    reader.ReadBytes(16);
    // The first of the client's methods that the server lists, compared exactly.
    const QStringList kex = SplitNames(QString::fromLatin1(reader.ReadAString()));
    FGroup = nullptr;
    for (const QString &name : SplitNames(FParameter.KexAlgorithms)) {
        if (!kex.contains(name))
            continue;
        // A method the server lists but Groups lacks leaves FGroup null, and the search moves on
        // to the client's next name.
        for (const TGroup &group : Groups)
            if (name == QLatin1String(group.Name))
                FGroup = &group;
        if (FGroup)
            break;
    }
    if (!FGroup)
        throw EShError(ShFormat(SServerDoesNotSupport, qPrintable(FParameter.KexAlgorithms),
                                SKeyExchange));
    FHostKeyAlgorithm = Negotiate(FParameter.HostKeyAlgorithms, QString::fromLatin1(reader.ReadAString()),
                                  SHostKeyNegotiationFailed);
    TShSSHClientInfo *info = FParameter.Info;
    // Negotiate returns the client's own spelling, so the name is lowered before the lookup. MAC
    // names need no lowering, as MACList takes them from CipherFactory itself.
    FCipherClient = CipherFactory::NameToCipher(
        Negotiate(info->CiphersClient().AsString(), QString::fromLatin1(reader.ReadAString()),
                  SCipherNegotiationFailed).toLower());
    FCipherServer = CipherFactory::NameToCipher(
        Negotiate(info->CiphersServer().AsString(), QString::fromLatin1(reader.ReadAString()),
                  SCipherNegotiationFailed).toLower());
    FMACClient = CipherFactory::NameToMAC(
        Negotiate(MACList(), QString::fromLatin1(reader.ReadAString()), SMACNegotiationFailed));
    FMACServer = CipherFactory::NameToMAC(
        Negotiate(MACList(), QString::fromLatin1(reader.ReadAString()), SMACNegotiationFailed));
    FCompressionClient = CipherFactory::NameToCompression(
        Negotiate(FParameter.CompressionClient, QString::fromLatin1(reader.ReadAString()),
                  SCompressionNegotiationFailed).toLower());
    FCompressionServer = CipherFactory::NameToCompression(
        Negotiate(FParameter.CompressionServer, QString::fromLatin1(reader.ReadAString()),
                  SCompressionNegotiationFailed).toLower());
    // The language lists are read only to move past them.
    reader.ReadString();
    reader.ReadString();
    const bool guessFollows = reader.ReadBoolean();
    reader.ReadInt32();
    // A guessed packet would arrive where the Diffie-Hellman reply is expected, so a server that
    // announces one is refused, as are bytes left over after the last field.
    if (guessFollows || reader.Rest() != 0)
        throw EShError(QString::fromLatin1(SAlgorithmNegotiationFailed));
}

void TKeyExchanger::SendDHInit()
{
    // The secret exponent comes from the system's random source, its top bit set so that it
    // has its full length.
    TBytes secret = SystemRandomBytes(std::size_t(FGroup->ExponentBytes));
    secret[0] |= 0x80;
    FX = TBigInteger::CreateFromBytes(secret);
    std::fill(secret.begin(), secret.end(), 0);
    // FE is 2^FX mod p, the public value. FX stays in the object because ProcessDHReply needs it
    // for the shared secret.
    FE = TBigInteger::ModPow(TBigInteger::Create(2), FX, FGroup->Prime());
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgKexDHInit);
    stream.WriteMPInt(FE);
    FConnection.Send(stream.ToBytes());
    FState = ksDHInitSent;
}

// Both sides must hash the same fields in the same order, or the signature check fails. FK is
// written with WriteBytes because it already carries its length prefix; WriteString would add a
// second one.
TBytes TKeyExchanger::ExchangeHash(const TBytes &hostKeyBlob, const TBigInteger &f) const
{
    TSSH2DataStream stream;
    stream.WriteString(AsBytes(FConnection.ClientVersion()));
    stream.WriteString(AsBytes(FConnection.ServerVersion()));
    stream.WriteString(FClientKexInit);
    stream.WriteString(FServerKexInit);
    stream.WriteString(hostKeyBlob);
    stream.WriteMPInt(FE);
    stream.WriteMPInt(f);
    stream.WriteBytes(FK);
    return HashOf(FGroup->HashNumber, stream.ToBytes());
}

void TKeyExchanger::ProcessDHReply(const TBytes &payload)
{
    TSSH2DataReader reader(payload);
    const std::uint8_t type = reader.ReadByte();
    if (type != MsgKexDHReply)
        throw EShError(ShFormat(SNotKexDHReply, type));
    const TBytes hostKeyBlob = reader.ReadString();
    const TBigInteger f = reader.ReadMPInt();
    const TBytes signatureBlob = reader.ReadString();
    if (reader.Rest() != 0)
        throw EShError(QString::fromLatin1(SProtocolError));
    // A value outside [2, p - 2] would force the shared secret into a tiny subgroup.
    const TBigInteger &p = FGroup->Prime();
    // With p = 23, values 2 to 21 pass. A value of 1 would always give the secret 1, and 22 would
    // give only 1 or 22, whatever the exponent.
    if (TBigInteger::LessThan(f, TBigInteger::Create(2))
        || TBigInteger::GreaterThan(f, TBigInteger::Subtract(p, TBigInteger::Create(2))))
        throw EShError(QString::fromLatin1(SInvalidDHValue));
    TSSH2DataStream secret;
    // The result equals the server's own secret, since (2^y)^x and (2^x)^y agree mod p. It is
    // encoded once here, and the hash and the key derivation both use that form.
    secret.WriteMPInt(TBigInteger::ModPow(f, FX, p));
    FK = secret.ToBytes();
    // FK has to be set first, as the hash includes it, and VerifyHostKey checks the signature
    // against FH.
    FH = ExchangeHash(hostKeyBlob, f);
    VerifyHostKey(hostKeyBlob, signatureBlob);
    // The first exchange's hash becomes the session identifier for good; later exchanges keep the
    // one they were given. It is set only after the host key has been accepted.
    if (FSessionId.empty())
        FSessionId = FH;
}

void TKeyExchanger::VerifyHostKey(const TBytes &hostKeyBlob, const TBytes &signatureBlob)
{
    TSSH2DataReader keyReader(hostKeyBlob);
    TSSH2DataReader signatureReader(signatureBlob);
    const QString keyType = QString::fromLatin1(keyReader.ReadAString());
    const QString signatureType = QString::fromLatin1(signatureReader.ReadAString());
    // An RSA key signs with "ssh-rsa" or one of the SHA-2 names; its blob always says "ssh-rsa".
    const TShAsymmetricAlgorithm algorithm = CipherFactory::NameToHostKey(FHostKeyAlgorithm);
    // The key type and the signature type are compared separately: with "rsa-sha2-256" negotiated,
    // the blob says "ssh-rsa" and the signature says "rsa-sha2-256".
    if (keyType != CipherFactory::HostKeyToName(algorithm) || signatureType != FHostKeyAlgorithm)
        throw EShError(QString::fromLatin1(SHostKeyAlgorithmMismatch));
    const TBytes signature = signatureReader.ReadString();
    if (signatureReader.Rest() != 0)
        throw EShError(QString::fromLatin1(SVerifyingFailed));
    TShKey key;
    TShKeyUtils::ImportPublicBlob(key, hostKeyBlob);
    // This proves that the server holds the private key and saw the same versions, init messages
    // and public values. It says nothing about whose key it is, which the checks below settle.
    if (!key.Verify(FH, signature, CipherFactory::NameToSignatureHash(FHostKeyAlgorithm)))
        throw EShError(QString::fromLatin1(SVerifyingFailed));

    if (FRekey) {
        // A later exchange must show the key the user trusted at the first one.
        if (hostKeyBlob != FConnection.FirstHostKey())
            throw EShError(QString::fromLatin1(SHostKeyNotVerified));
        return;
    }
    bool trusted = false;
    if (FParameter.HostKey) {
        try {
            FParameter.HostKey->CheckReady();
            trusted = FParameter.HostKey->IsEqual(key);
        } catch (const Exception &) {
            trusted = false; // a stored key that cannot be read counts as a different one
        }
    }
    // The callback is asked only when no stored key matched. With neither a matching key nor a
    // callback, the exchange fails.
    if (!trusted && FParameter.OnServerKeyValidate)
        FParameter.OnServerKeyValidate(key, trusted);
    if (!trusted)
        throw EShError(QString::fromLatin1(SHostKeyNotVerified));
    // Remembered only once trusted, because later exchanges compare their key with this one.
    FConnection.SetFirstHostKey(hostKeyBlob);
    if (FParameter.Info)
        TShSSHConnectionInfoUtils::SetHostKeyAlgorithm(*FParameter.Info, FHostKeyAlgorithm);
}

void TKeyExchanger::SendNewKeys()
{
    if (TShSSHClientInfo *info = FParameter.Info) {
        TShSSHConnectionInfoUtils::SetCipherClient(*info, FCipherClient);
        TShSSHConnectionInfoUtils::SetCipherServer(*info, FCipherServer);
        TShSSHConnectionInfoUtils::SetMACClient(*info, FMACClient);
        TShSSHConnectionInfoUtils::SetMACServer(*info, FMACServer);
        TShSSHConnectionInfoUtils::SetCompressionClient(*info, FCompressionClient);
        TShSSHConnectionInfoUtils::SetCompressionServer(*info, FCompressionServer);
    }
    // The keys are derived before the connection is told to send, so a failure such as an overlong
    // key raises with the old outgoing algorithms still in place.
    TAlgorithms outgoing = MakeClientToServerAlgorithms();
    // In a later exchange this passes on the identifier given to the constructor, so the value
    // does not change.
    FConnection.SetSessionId(FSessionId);
    FConnection.SendNewKeys(std::move(outgoing.Cipher), std::move(outgoing.MAC),
                            outgoing.BlockSize, std::move(outgoing.Compressor),
                            outgoing.DelayedCompression);
    FState = ksNewKeysSent;
}

// Letters A, C and E belong to this direction and B, D and F to the other, for IV, cipher key and
// MAC key in turn. The IV is one cipher block long.
TKeyExchanger::TAlgorithms TKeyExchanger::MakeClientToServerAlgorithms() const
{
    const int blockSize = CipherFactory::GetBlockSize(FCipherClient);
    const TBytes iv = Derive('A', blockSize);
    const TBytes key = Derive('C', CipherFactory::GetKeySize(FCipherClient));
    // Each direction gets its own compressor, since a compression stream carries state from packet
    // to packet. For the delayed kind it is created now as well, and the flag tells the connection
    // to hold it back.
    return {TSymmetricAlgorithm::CreateEncryptor(CipherFactory::CreateCipher(true, FCipherClient, iv, key)),
            MACFactory::CreateMAC(FMACClient, Derive('E', MACFactory::GetMACSize(FMACClient))),
            FCompressionClient == compNone ? nullptr : std::make_shared<TCompression>(),
            blockSize, FCompressionClient == compZlibOpenSsh};
}

TKeyExchanger::TAlgorithms TKeyExchanger::MakeServerToClientAlgorithms() const
{
    const int blockSize = CipherFactory::GetBlockSize(FCipherServer);
    const TBytes iv = Derive('B', blockSize);
    const TBytes key = Derive('D', CipherFactory::GetKeySize(FCipherServer));
    return {TSymmetricAlgorithm::CreateDecryptor(CipherFactory::CreateCipher(true, FCipherServer, iv, key)),
            MACFactory::CreateMAC(FMACServer, Derive('F', MACFactory::GetMACSize(FMACServer))),
            FCompressionServer == compNone ? nullptr : std::make_shared<TCompression>(),
            blockSize, FCompressionServer == compZlibOpenSsh};
}

void TKeyExchanger::ProcessNewKeys(const TBytes &payload)
{
    // The message is its type byte alone, so any longer payload is refused.
    if (payload.size() != 1 || payload[0] != MsgNewKeys)
        throw EShError(QString::fromLatin1(SNewKeysFailed));
    // The incoming side changes only now, because the server's packets up to and including this
    // message still use the previous algorithms. The outgoing side was switched separately in
    // SendNewKeys.
    TAlgorithms incoming = MakeServerToClientAlgorithms();
    FConnection.InstallIncoming(std::move(incoming.Cipher), std::move(incoming.MAC),
                                std::move(incoming.Compressor), incoming.DelayedCompression);
    FState = ksFinished;
}

} // namespace tolvane
