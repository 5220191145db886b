/*
 * Maps SSH algorithm names to numbers and back, builds the cipher, hash and MAC objects for those
 * numbers, and compresses packets with zlib. Ciphers and MACs are described by two constant tables
 * in which the row index is the algorithm number, so the order of rows matters. Names or numbers
 * that are not known end in an EShError. The compression part keeps one zlib stream per direction,
 * started on first use and carried from packet to packet, so packets must pass through the same
 * object in order.
 */
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShCipherProviders.h"
#include "ssh/ShConsts.h"

#include <algorithm>

namespace tolvane {

namespace {

// Sizes are in bytes: aes256-cbc takes a 32-byte key and works on 16-byte blocks.
struct TCipherInfo
{
    const char *Name;
    int KeySize;
    int BlockSize;
};

// Indexed by TShSymmetricAlgorithm.
constexpr TCipherInfo Ciphers[] = {
    {"3des-cbc", 24, 8},    {"blowfish-cbc", 16, 8}, {"aes128-cbc", 16, 16}, {"aes192-cbc", 24, 16},
    {"aes256-cbc", 32, 16}, {"cast128-cbc", 16, 8},  {"aes128-ctr", 16, 16}, {"aes256-ctr", 32, 16}};
constexpr int CipherCount = int(sizeof Ciphers / sizeof Ciphers[0]);

// Size is the full output of the hash in bytes, and Hash is the number that CreateHash takes.
struct TMacInfo
{
    const char *Name;
    int Size;
    int Hash;
};
constexpr TMacInfo Macs[] = {
    {"hmac-sha1", 20, hashSHA1}, {"hmac-sha2-256", 32, hashSHA256}, {"hmac-sha2-512", 64, hashSHA512}};
constexpr int MacCount = int(sizeof Macs / sizeof Macs[0]);

// Being noreturn, this and UnknownName can end a function that returns a value without a return
// statement after them.
[[noreturn]] void UnknownNumber(int number)
{
    throw EShError(QString::asprintf(SUnknownAlgorithmCode, number));
}

[[noreturn]] void UnknownName(const QString &name)
{
    throw EShError(QString::asprintf(SUnknownAlgorithmName, qPrintable(name)));
}

// The table has eight rows, so 0 to 7 pass and 8 or a negative number throws before the array is
// read.
const TCipherInfo &Cipher(int algorithm)
{
    if (algorithm < 0 || algorithm >= CipherCount)
        UnknownNumber(algorithm);
    return Ciphers[algorithm];
}

} // namespace

QString CipherFactory::CipherToName(int algorithm)
{
    return QString::fromLatin1(Cipher(algorithm).Name);
}

// The match is exact, including case. The row index is cast straight to the enumeration, so a new
// row must stand at the position of its enumeration value.
TShSymmetricAlgorithm CipherFactory::NameToCipher(const QString &name)
{
    for (int i = 0; i < CipherCount; ++i)
        if (name == QLatin1String(Ciphers[i].Name))
            return TShSymmetricAlgorithm(i);
    UnknownName(name);
}

int CipherFactory::GetKeySize(int algorithm)
{
    return Cipher(algorithm).KeySize;
}

int CipherFactory::GetBlockSize(int algorithm)
{
    return Cipher(algorithm).BlockSize;
}

// With cbc false the cipher is set up in ECB mode and iv is not used; only triple DES and Blowfish
// are accepted that way. With cbc true the algorithm number still chooses between CBC and CTR.
std::unique_ptr<TSymmetricAlgorithm> CipherFactory::CreateCipher(bool cbc, int algorithm,
                                                                 const TBytes &iv, const TBytes &key)
{
    std::unique_ptr<TSymmetricAlgorithm> cipher;
    Cipher(algorithm); // refuses numbers outside the table
    switch (algorithm) {
    case saTripleDES:
        cipher = std::make_unique<TTripleDESCryptoServiceProvider>();
        break;
    case saBlowfish:
        cipher = std::make_unique<TBlowfish>();
        break;
    case saCast128:
        cipher = std::make_unique<TCast128>();
        break;
    // The numbers left after the table check are the AES ones. A new cipher of another family
    // needs its own case, or it would be built as AES here.
    default:
        cipher = std::make_unique<TRijndaelManaged>();
        break;
    }
    if (!cbc) {
        // The cipher already made is freed by its unique_ptr when this throws.
        if (algorithm != saTripleDES && algorithm != saBlowfish)
            UnknownNumber(algorithm);
        cipher->SetKey(key);
        cipher->SetMode(cmECB);
        return cipher;
    }
    cipher->SetKey(key);
    cipher->SetIV(iv);
    cipher->SetMode(algorithm == saAES128CTR || algorithm == saAES256CTR ? cmCTR : cmCBC);
    return cipher;
}

// Each call makes a new object, so hashes running at the same time share no state.
std::unique_ptr<THashAlgorithm> CipherFactory::CreateHash(int number)
{
    switch (number) {
    case hashSHA1:
        return std::make_unique<TSHA1CryptoServiceProvider>();
    case hashMD5:
        return std::make_unique<TMD5CryptoServiceProvider>();
    case hashSHA256:
        return std::make_unique<TSHA256CryptoServiceProvider>();
    case hashSHA512:
        return std::make_unique<TSHA512CryptoServiceProvider>();
    default:
        UnknownNumber(number);
    }
}

QString CipherFactory::HostKeyToName(int algorithm)
{
    switch (algorithm) {
    case aaDSA:
        return QString::fromLatin1(SSshDss);
    case aaRSA:
        return QString::fromLatin1(SSshRsa);
    default:
        UnknownNumber(algorithm);
    }
}

// The three RSA names differ only in the signature hash and use the same kind of key.
// HostKeyToName gives back just SSshRsa for them, so the hash must be taken from the negotiated
// name with NameToSignatureHash.
TShAsymmetricAlgorithm CipherFactory::NameToHostKey(const QString &name)
{
    if (name == QLatin1String(SSshDss))
        return aaDSA;
    if (name == QLatin1String(SSshRsa) || name == QLatin1String(SRsaSha256)
        || name == QLatin1String(SRsaSha512))
        return aaRSA;
    UnknownName(name);
}

TShSignatureHash CipherFactory::NameToSignatureHash(const QString &name)
{
    if (name == QLatin1String(SSshDss) || name == QLatin1String(SSshRsa))
        return shSHA1;
    if (name == QLatin1String(SRsaSha256))
        return shSHA256;
    if (name == QLatin1String(SRsaSha512))
        return shSHA512;
    UnknownName(name);
}

// The number returned is the row in Macs, not the hash number; CreateMAC, GetMACSize and MACToName
// expect this same row.
int CipherFactory::NameToMAC(const QString &name)
{
    for (int i = 0; i < MacCount; ++i)
        if (name == QLatin1String(Macs[i].Name))
            return i;
    UnknownName(name);
}

QString CipherFactory::MACToName(int number)
{
    if (number < 0 || number >= MacCount)
        UnknownNumber(number);
    return QString::fromLatin1(Macs[number].Name);
}

// Both zlib names mean the same compression, but they keep separate numbers because the OpenSSH
// one starts only after user authentication.
int CipherFactory::NameToCompression(const QString &name)
{
    if (name == QLatin1String("none"))
        return compNone;
    if (name == QLatin1String("zlib"))
        return compZlib;
    if (name == QLatin1String("zlib@openssh.com"))
        return compZlibOpenSsh;
    UnknownName(name);
}

// The row's hash number selects the inner hash, and the new THMAC takes ownership of it: number 1
// gives an HMAC over SHA-256.
HashTransformPtr MACFactory::CreateMAC(int number, const TBytes &key)
{
    if (number < 0 || number >= MacCount)
        UnknownNumber(number);
    return std::make_shared<HashTransformAdapter>(
        std::make_unique<THMAC>(CipherFactory::CreateHash(Macs[number].Hash), key));
}

int MACFactory::GetMACSize(int number)
{
    if (number < 0 || number >= MacCount)
        UnknownNumber(number);
    return Macs[number].Size;
}

// Only streams whose start succeeded are ended; a direction never used has no zlib state to free.
TCompression::~TCompression()
{
    if (FCompressorStarted)
        deflateEnd(&FCompressor);
    if (FDecompressorStarted)
        inflateEnd(&FDecompressor);
}

// Clearing the structure leaves the allocator fields null, which makes zlib use its own. An
// earlier stream must have been ended before, since its state pointer is overwritten. The flag is
// set last, so a failed start leaves nothing for the destructor to end.
void TCompression::StartCompressor()
{
    FCompressor = z_stream{};
    if (deflateInit(&FCompressor, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EZCompressionError(QString::fromLatin1(SCompressionError));
    FCompressorStarted = true;
}

void TCompression::StartDecompressor()
{
    FDecompressor = z_stream{};
    if (inflateInit(&FDecompressor) != Z_OK)
        throw EZDecompressionError(QString::fromLatin1(SCompressionError));
    FDecompressorStarted = true;
}

namespace {

// Both ranges are checked before any pointer is formed from them, because zlib sees only raw
// pointers and counts.
void CheckRanges(const TBytes &input, int inputOffset, int inputCount, const TBytes &output,
                 int outputOffset, int outputCount)
{
    CheckBytesRange(input, inputOffset, inputCount, SInvalidInputArgs);
    CheckBytesRange(output, outputOffset, outputCount, SInvalidInputArgs);
}

// Tells whether a stream that has filled its output still holds data, by asking for one more byte
// into a local variable. A byte found this way is lost, so after true the stream can't be
// continued; Decompress discards it. The count and output pointer are put back so that after false
// the caller reads the packet's own total.
bool InflateHasMore(z_stream &stream)
{
    Bytef probe = 0;
    Bytef *next = stream.next_out;
    stream.next_out = &probe;
    stream.avail_out = 1;
    const uLong before = stream.total_out;
    inflate(&stream, Z_PARTIAL_FLUSH);
    const bool more = stream.total_out != before;
    stream.total_out = before;
    stream.next_out = next;
    stream.avail_out = 0;
    return more;
}

} // namespace

// On entry outputCount is the room in output, on return the bytes written. When this throws,
// neither outputCount nor output has changed.
void TCompression::Compress(const TBytes &input, int inputOffset, int inputCount, TBytes &output,
                            int outputOffset, int &outputCount)
{
    CheckRanges(input, inputOffset, inputCount, output, outputOffset, outputCount);
    if (!FCompressorStarted)
        StartCompressor();
    z_stream &stream = FCompressor;
    stream.next_in = const_cast<Bytef *>(input.data() + inputOffset);
    stream.avail_in = uInt(inputCount);
    // zlib shows that a flush is complete only by returning with room to spare: output that
    // exactly fills the room may lack the end of the flush, without which the peer cannot read
    // the packet whole, and the bits it keeps back do not tell the two apart. So the packet is
    // built in one byte more than the caller's room and fits when that byte stays unused. No
    // room at all is handed to zlib as it is.
    TBytes room(std::size_t(outputCount) + 1);
    stream.next_out = room.data();
    stream.avail_out = outputCount == 0 ? 0 : uInt(room.size());
    // zlib adds up the total over the whole stream; clearing it makes it the size of this packet
    // alone.
    stream.total_out = 0;
    // The partial flush pushes out all of the packet's data so the peer can decode it now, yet
    // keeps the dictionary for the packets that follow.
    const int result = deflate(&stream, Z_PARTIAL_FLUSH);
    // Z_BUF_ERROR with all input taken only says that nothing was left to do (an empty
    // packet); with input left it is a failure like any other negative result.
    const bool failed = result < 0 && !(result == Z_BUF_ERROR && stream.avail_in == 0);
    // With room for 100 bytes zlib is given 101: a result of 100 leaves one unused and fits, while
    // using all 101 is refused.
    const bool tooSmall =
        !failed && (stream.avail_in != 0 || (outputCount != 0 && stream.avail_out == 0));
    if (failed || tooSmall) {
        // The flag is cleared between ending and restarting, so if the restart throws, the
        // destructor does not end the same stream twice.
        deflateEnd(&stream);
        FCompressorStarted = false;
        StartCompressor(); // the next call starts from an empty dictionary
        if (failed)
            throw EZCompressionError(QString::fromLatin1(SCompressionError));
        throw EZLibError(QString::fromLatin1(SZLibTargetTooSmall));
    }
    outputCount = int(stream.total_out);
    std::copy_n(room.begin(), outputCount, output.begin() + outputOffset);
}

// The outputCount rule is that of Compress, but zlib writes straight into output, so part of a
// packet may already be there when this throws.
void TCompression::Decompress(const TBytes &input, int inputOffset, int inputCount, TBytes &output,
                              int outputOffset, int &outputCount)
{
    CheckRanges(input, inputOffset, inputCount, output, outputOffset, outputCount);
    if (!FDecompressorStarted)
        StartDecompressor();
    z_stream &stream = FDecompressor;
    stream.next_in = const_cast<Bytef *>(input.data() + inputOffset);
    stream.avail_in = uInt(inputCount);
    stream.next_out = output.data() + outputOffset;
    stream.avail_out = uInt(outputCount);
    stream.total_out = 0;
    int result = inflate(&stream, Z_PARTIAL_FLUSH);
    // An empty packet or one that only flushes makes no progress: not an error.
    if (result == Z_BUF_ERROR && stream.avail_in == 0)
        result = Z_OK;
    // A negative result fails; any other result but these two (a stream that asks for a
    // dictionary) counts with input left over and a full output as one that did not fit.
    const bool failed = result < 0;
    // A full output alone does not mean failure. With room for 100 bytes, a packet of exactly 100
    // passes because the probe finds nothing more, and one of 101 is refused. The probe comes
    // last, so it runs only when the input is used up.
    const bool tooSmall = !failed
                          && ((result != Z_OK && result != Z_STREAM_END) || stream.avail_in != 0
                              || (stream.avail_out == 0 && InflateHasMore(stream)));
    if (failed || tooSmall) {
        // The replacement stream has no dictionary and expects a zlib header at the start of the
        // next input.
        inflateEnd(&stream);
        FDecompressorStarted = false;
        StartDecompressor();
        if (failed)
            throw EZDecompressionError(QString::fromLatin1(SCompressionError));
        throw EZLibError(QString::fromLatin1(SZLibTargetTooSmall));
    }
    outputCount = int(stream.total_out);
}

} // namespace tolvane
