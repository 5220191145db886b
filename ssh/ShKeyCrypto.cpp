// Signatures and the private-key formats of TShKey.
#include "ssh/ShCore.h"
#include "ssh/ShBigInteger.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShRNG.h"

#include <openssl/crypto.h>

namespace tolvane {

namespace {

// ExportPrivateBlob writes this value first and ImportPrivateBlob refuses data that starts
// otherwise. It and the two type texts below are part of the stored format: changing one makes
// existing key files unreadable.
constexpr std::uint32_t PrivateBlobMagic = 0x3F6FF9EBu;
constexpr char RsaKeyType[] = "if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}";
constexpr char DsaKeyType[] = "dl-modp{sign{dsa-nist-sha1},dh{plain}}";
constexpr int DsaHalf = 20; // a DSA signature holds r and s of the digest's length each

TBigInteger Int(const TBytes &bytes)
{
    return TBigInteger::CreateFromBytes(bytes);
}

// The DER DigestInfo prefix that PKCS #1 v1.5 puts before a digest.
TBytes DigestInfo(TShSignatureHash hash)
{
    switch (hash) {
    case shSHA256:
        return {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    case shSHA512:
        return {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};
    default:
        return {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
    }
}

TBytes Digest(TShSignatureHash hash, const TBytes &data)
{
    // Any value other than the two SHA-2 ones falls back to SHA-1, the same default as in
    // DigestInfo, so the digest and its prefix always belong together.
    const int number = hash == shSHA256 ? hashSHA256 : hash == shSHA512 ? hashSHA512 : hashSHA1;
    return CipherFactory::CreateHash(number)->ComputeHash(data);
}

// EMSA-PKCS1-v1_5: 00 01 FF ... FF 00 DigestInfo digest, k bytes long; empty when k is too short.
TBytes EncodedMessage(int k, TShSignatureHash hash, const TBytes &digest)
{
    TBytes t = DigestInfo(hash);
    t.insert(t.end(), digest.begin(), digest.end());
    // The 11 bytes are the three fixed ones, 00 01 and the closing 00, plus at least eight of FF
    // that PKCS #1 demands.
    if (k < int(t.size()) + 11)
        return {};
    TBytes block{0x00, 0x01};
    // For a 2048-bit key and SHA-256, k is 256 and t is 19 + 32 = 51 bytes, so 256 - 51 - 3 = 202
    // bytes of FF fill the block exactly.
    block.insert(block.end(), std::size_t(k) - t.size() - 3, 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), t.begin(), t.end());
    return block;
}

// A random integer in [1, limit - 1] from the system's source, with 64 spare bits so the
// reduction leaves no measurable bias.
TBigInteger RandomBelow(const TBigInteger &limit)
{
    // The remainder modulo limit - 1 lies in 0 to limit - 2, and adding 1 moves it to 1 to limit -
    // 1, so zero never comes out. The limit must be at least 2, or the modulus would be zero.
    const TBigInteger range = TBigInteger::Subtract(limit, TBigInteger(1));
    // For a limit of 160 bits this draws 160 / 8 + 9 = 29 bytes, or 232 bits. Rounding down in the
    // division is covered by the ninth byte, so at least 64 bits are always spare.
    const TBytes bytes = SystemRandomBytes(std::size_t(TBigInteger::BitCount(limit) / 8 + 9));
    return TBigInteger::Add(TBigInteger::Mod(TBigInteger::CreateFromBytes(bytes), range), TBigInteger(1));
}

TBytes TripleDesKey(const QString &passphrase)
{
    const QByteArray utf8 = passphrase.toUtf8();
    // With no salt and one iteration, the 24 bytes are MD5(passphrase) followed by the first 8
    // bytes of MD5(passphrase + first digest). The passphrase enters as UTF-8, so another encoding
    // would give other keys for non-ASCII text.
    return TShKey::DeriveKey(TBytes(utf8.begin(), utf8.end()), TBytes(), true, 1, 24);
}

} // namespace

// Chains MD5 blocks until there are enough bytes. Each block hashes the passphrase, the salt and
// the block before it; passphraseFirst decides whether that previous block goes last or first. The
// first block has no predecessor, so there the flag makes no difference.
TBytes TShKey::DeriveKey(const TBytes &passphrase, const TBytes &salt, bool passphraseFirst,
                         int iterations, int length)
{
    TBytes result, previous;
    TMD5CryptoServiceProvider md5;
    while (int(result.size()) < length) {
        TBytes input;
        if (passphraseFirst) {
            input = passphrase;
            input.insert(input.end(), salt.begin(), salt.end());
            input.insert(input.end(), previous.begin(), previous.end());
        } else {
            input = previous;
            input.insert(input.end(), passphrase.begin(), passphrase.end());
            input.insert(input.end(), salt.begin(), salt.end());
        }
        // The first pass hashes the assembled input and each further pass hashes the last digest,
        // so 3 iterations give MD5(MD5(MD5(input))). An iteration count below 1 works as 1.
        TBytes block = input;
        for (int i = 0; i < std::max(iterations, 1); ++i)
            block = md5.ComputeHash(block);
        result.insert(result.end(), block.begin(), block.end());
        previous = block;
    }
    // Blocks come in 16 bytes, so a 24-byte key takes two of them and drops the last 8 bytes. A
    // length of zero or less gives an empty key.
    result.resize(std::size_t(std::max(length, 0)));
    return result;
}

TBytes TShKey::Sign(const TBytes &data, TShSignatureHash hash)
{
    CheckReady();
    if (!GetIsPrivate())
        ShFail(SCannotSignWithPublicKey);
    if (FAlgorithm == aaDSA) {
        // SignDsa writes r and s as 20 bytes each and is meant for a SHA-1 digest, so another hash
        // is refused here rather than silently replaced.
        if (hash != shSHA1)
            throw EShError(QString::asprintf(SUnknownAlgorithmCode, int(hash)));
        return SignDsa(Digest(shSHA1, data));
    }
    return SignRsa(Digest(hash, data), hash);
}

// m^d mod n, blinded with a random r: ((m * r^e)^d * r^-1) mod n, so the time taken says
// nothing about d.
TBytes TShKey::SignRsa(const TBytes &digest, TShSignatureHash hash)
{
    const TBigInteger n = Int(FRsa.n), e = Int(FRsa.e), d = Int(FRsa.d);
    const int bits = TBigInteger::BitCount(n);
    if (bits < MinRsaBits)
        throw EShError(QString::asprintf(SRsaKeyTooSmall, bits));
    // The size is rounded up to whole bytes: a modulus of 2047 bits gives 256. As the block starts
    // with 00 01, its value is smaller than n, which the arithmetic below needs.
    const TBytes block = EncodedMessage((bits + 7) / 8, hash, digest);
    if (block.empty())
        ShFail(SKeyBroken);
    const TBigInteger m = Int(block);
    for (;;) {
        const TBigInteger r = RandomBelow(n);
        TBigInteger rInverse;
        try {
            rInverse = TBigInteger::ModInverse(r, n);
        } catch (const EShError &) {
            continue; // r shares a factor with n: draw again
        }
        const TBigInteger blinded =
            TBigInteger::Mod(TBigInteger::Multiply(m, TBigInteger::ModPow(r, e, n)), n);
        // Raising m * r^e to d gives m^d * r, because r^(e*d) is r modulo n. Multiplying by the
        // inverse of r leaves m^d, the plain signature.
        const TBigInteger s = TBigInteger::Mod(
            TBigInteger::Multiply(TBigInteger::ModPow(blinded, d, n), rInverse), n);
        return TBigInteger::GetBytes(s);
    }
}

TBytes TShKey::SignDsa(const TBytes &digest)
{
    const TBigInteger p = Int(FDsa.p), q = Int(FDsa.q), g = Int(FDsa.g), x = Int(FDsa.x);
    // A q over 160 bits could give an r or s that does not fit its 20-byte half. A q under two
    // bits would leave RandomBelow with no range to draw from.
    if (TBigInteger::BitCount(q) > 8 * DsaHalf || TBigInteger::BitCount(q) < 2 || p.IsZero())
        ShFail(SKeyBroken);
    const TBigInteger h = Int(digest);
    for (;;) {
        // Two signatures sharing one k would let the private x be computed from them, so k must
        // never be reused or made predictable.
        const TBigInteger k = RandomBelow(q); // a fresh secret for every signature
        const TBigInteger r = TBigInteger::Mod(TBigInteger::ModPow(g, k, p), q);
        // With r = 0 the product x * r vanishes and the signature would not depend on the key;
        // VerifyDsa refuses such a value too.
        if (r.IsZero())
            continue;
        const TBigInteger s = TBigInteger::Mod(
            TBigInteger::Multiply(TBigInteger::ModInverse(k, q),
                                  TBigInteger::Add(h, TBigInteger::Multiply(x, r))),
            q);
        // Verification needs the inverse of s, which zero does not have, so a new k is drawn.
        if (s.IsZero())
            continue;
        // VerifyDsa splits the signature in the middle, so both halves need a fixed width: an r of
        // 19 bytes gets one leading zero.
        TBytes signature = r.GetBytesPadded(DsaHalf);
        const TBytes sBytes = s.GetBytesPadded(DsaHalf);
        signature.insert(signature.end(), sBytes.begin(), sBytes.end());
        return signature;
    }
}

bool TShKey::Verify(const TBytes &data, const TBytes &signature, TShSignatureHash hash)
{
    // Stands outside the try block, so an error about the state of the key reaches the caller
    // instead of passing for a bad signature.
    CheckReady();
    try {
        if (FAlgorithm == aaDSA)
            return hash == shSHA1 && VerifyDsa(Digest(shSHA1, data), signature);
        return VerifyRsa(Digest(hash, data), signature, hash);
    } catch (const EShError &) {
        return false; // values that allow no arithmetic verify nothing
    }
}

// The expected encoding is built and compared as a whole, in constant time: nothing is parsed
// out of the decrypted signature.
bool TShKey::VerifyRsa(const TBytes &digest, const TBytes &signature, TShSignatureHash hash)
{
    // A huge public exponent would make one verification take hours.
    if (FRsa.n.size() > std::size_t(MaxValueBytes) || Normalized(FRsa.e).size() > 8)
        return false;
    const TBigInteger n = Int(FRsa.n), e = Int(FRsa.e), s = Int(signature);
    const int bits = TBigInteger::BitCount(n);
    // A signature of n or more is refused, since s and s + n give the same power and one signature
    // would otherwise have several valid forms.
    if (bits < MinRsaBits || TBigInteger::GreaterOrEqual(s, n))
        return false;
    const int k = (bits + 7) / 8;
    const TBytes expected = EncodedMessage(k, hash, digest);
    if (expected.empty())
        return false;
    // As a number the result has lost its leading 00, so it is padded back to k bytes to line up
    // with the expected block.
    const TBytes actual = TBigInteger::ModPow(s, e, n).GetBytesPadded(k);
    return ConstantTimeEquals(actual, expected);
}

bool TShKey::VerifyDsa(const TBytes &digest, const TBytes &signature)
{
    // The sizes are tested before any conversion, so oversized values cost no big-integer work.
    for (const TBytes *value : {&FDsa.p, &FDsa.q, &FDsa.g, &FDsa.y})
        if (value->size() > std::size_t(MaxValueBytes))
            return false;
    const TBigInteger p = Int(FDsa.p), q = Int(FDsa.q), g = Int(FDsa.g), y = Int(FDsa.y);
    // The exponents are below q: a q of more than 256 bits is no DSA key SSH uses, and would
    // make the verification slow.
    if (TBigInteger::BitCount(q) > 256)
        return false;
    const int half = int(signature.size() / 2);
    const TBigInteger r = TBigInteger::CreateFromBytes(signature, 0, half);
    const TBigInteger s = TBigInteger::CreateFromBytes(signature, half, half);
    const TBigInteger zero;
    // Both values must lie in 1 to q - 1. This also proves q is at least 2, so the inverse and the
    // remainders below have a usable modulus.
    if (p.IsZero() || !TBigInteger::GreaterThan(r, zero) || !TBigInteger::LessThan(r, q)
        || !TBigInteger::GreaterThan(s, zero) || !TBigInteger::LessThan(s, q))
        return false;
    // Since s = (h + x*r) / k, the product of the two powers is g^k again and its remainder modulo
    // q must be r. With p = 23, q = 11, g = 4, y = 18, digest 7 and signature r = 1, s = 2: w = 6,
    // u1 = 42 mod 11 = 9, u2 = 6, the powers are 13 and 8, 104 mod 23 = 12, and 12 mod 11 = 1,
    // which equals r.
    const TBigInteger w = TBigInteger::ModInverse(s, q);
    const TBigInteger u1 = TBigInteger::Mod(TBigInteger::Multiply(Int(digest), w), q);
    const TBigInteger u2 = TBigInteger::Mod(TBigInteger::Multiply(r, w), q);
    const TBigInteger v = TBigInteger::Mod(
        TBigInteger::Mod(TBigInteger::Multiply(TBigInteger::ModPow(g, u1, p), TBigInteger::ModPow(y, u2, p)), p),
        q);
    return TBigInteger::Equals(v, r);
}

TBytes TShKey::ExportPrivateBlob(const QString &passphrase)
{
    if (!GetIsPrivate())
        ShFail(SKeyNotReady);
    TSSH2DataStream keyData;
    keyData.WriteInt32(0); // the length of the values, filled in below
    if (FAlgorithm == aaRSA) {
        // The blob carries no field names: the order here and in the DSA branch has to match the
        // order of the next() calls in ImportPrivateBlob.
        for (const TBytes *value : {&FRsa.e, &FRsa.d, &FRsa.n, &FRsa.u, &FRsa.p, &FRsa.q})
            keyData.WriteBitCountInteger(Int(*value));
    } else {
        keyData.WriteInt32(0);
        for (const TBytes *value : {&FDsa.p, &FDsa.g, &FDsa.q, &FDsa.y, &FDsa.x})
            keyData.WriteBitCountInteger(Int(*value));
    }
    TBytes data = keyData.ToBytes();
    // The length leaves out its own four bytes and is stored highest byte first: 300 bytes of data
    // give 296, written as 00 00 01 28.
    const std::uint32_t valuesLength = std::uint32_t(data.size() - 4);
    for (int i = 0; i < 4; ++i)
        data[std::size_t(i)] = std::uint8_t(valuesLength >> (24 - 8 * i));
    const bool encrypted = !passphrase.isEmpty();
    if (encrypted) {
        // 3DES works on blocks of 8 bytes: 20 bytes get 4 more, each with the value 4, while 24
        // bytes get none. The import reads value by value and never looks at the padding.
        const std::size_t padding = (8 - data.size() % 8) % 8;
        data.insert(data.end(), padding, std::uint8_t(padding));
        TCipher3DES cipher;
        TBytes key = TripleDesKey(passphrase);
        // Only the key is set; the rest stays as a new TCipher3DES has it. ImportPrivateBlob
        // relies on the same starting state, so both must change together.
        cipher.SetKey(key);
        OPENSSL_cleanse(key.data(), key.size());
        cipher.EncryptBuffer(data.data(), int(data.size()));
    }
    TSSH2DataStream blob;
    blob.WriteInt32(PrivateBlobMagic);
    // Holds the place of the total length, which is known only when the blob is complete.
    blob.WriteInt32(0);
    blob.WriteAString(FAlgorithm == aaRSA ? QByteArray(RsaKeyType) : QByteArray(DsaKeyType));
    blob.WriteAString(encrypted ? QByteArrayLiteral("3des-cbc") : QByteArrayLiteral("none"));
    blob.WriteString(data);
    OPENSSL_cleanse(data.data(), data.size());
    TBytes result = blob.ToBytes();
    const std::uint32_t total = std::uint32_t(result.size());
    // Offset 4 skips the magic number. The total covers the whole blob, including the magic and
    // this field.
    for (int i = 0; i < 4; ++i)
        result[std::size_t(4 + i)] = std::uint8_t(total >> (24 - 8 * i));
    return result;
}

// Returns false for a magic number, key type or cipher name it does not know. The members are
// assigned only after the last value has been read, so a false return or an error raised by a
// reader leaves the present key untouched.
bool TShKey::ImportPrivateBlob(const TBytes &bytes, const QString &passphrase)
{
    TSSH2DataReader reader(bytes);
    if (reader.ReadInt32() != PrivateBlobMagic)
        return false;
    reader.ReadInt32(); // the total length, not needed
    const TBytes type = reader.ReadString();
    const std::string typeText(type.begin(), type.end());
    TShAsymmetricAlgorithm algorithm;
    if (typeText == RsaKeyType)
        algorithm = aaRSA;
    else if (typeText == DsaKeyType)
        algorithm = aaDSA;
    else
        return false;
    const TBytes cipherName = reader.ReadString();
    const std::string cipherText(cipherName.begin(), cipherName.end());
    if (cipherText != "none" && cipherText != "3des-cbc")
        return false;
    TBytes data = reader.ReadString();
    if (cipherText == "3des-cbc") {
        TCipher3DES cipher;
        TBytes key = TripleDesKey(passphrase);
        cipher.SetKey(key);
        OPENSSL_cleanse(key.data(), key.size());
        cipher.DecryptBuffer(data.data(), int(data.size()));
    }
    TSSH2DataReader values(data);
    values.ReadInt32(); // the length of the values, not needed
    // Each call takes the next value from the stream, so the assignments below must stay separate
    // statements in the stored order.
    const auto next = [&] { return TBigInteger::GetBytes(values.ReadBitCountInteger()); };
    TRsaValues rsa;
    TDsaValues dsa;
    if (algorithm == aaRSA) {
        rsa.e = next();
        rsa.d = next();
        rsa.n = next();
        rsa.u = next();
        rsa.p = next();
        rsa.q = next();
    } else {
        // Skips the extra word that the export writes before the DSA values.
        values.ReadInt32();
        dsa.p = next();
        dsa.g = next();
        dsa.q = next();
        dsa.y = next();
        dsa.x = next();
    }
    OPENSSL_cleanse(data.data(), data.size());
    // Both sets are replaced, the one of the other algorithm by a default-constructed one, so no
    // values of a previous key stay behind in the members.
    FAlgorithm = algorithm;
    FRsa = std::move(rsa);
    FDsa = std::move(dsa);
    FReady = true;
    return true;
}

TBytes TShKey::ExportCryptoApiBlob()
{
    if (!FReady)
        ShFail(SKeyNotReady);
    const bool isPrivate = GetIsPrivate();
    // Numbers in this format go lowest byte first, unlike in the private blob above: 0x0000A400
    // becomes 00 A4 00 00.
    const auto put32 = [](TBytes &buffer, int offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            buffer[std::size_t(offset + i)] = std::uint8_t(value >> (8 * i));
    };
    // Fills the first 16 bytes common to all four layouts. Bytes 2 and 3 are not written and keep
    // the zero the blob was created with.
    const auto header = [&](TBytes &blob, std::uint32_t algorithmId, const char *magic, int bits) {
        blob[0] = isPrivate ? 7 : 6;
        blob[1] = 2;
        put32(blob, 4, algorithmId);
        for (int i = 0; i < 4; ++i)
            blob[std::size_t(8 + i)] = std::uint8_t(magic[i]);
        put32(blob, 12, std::uint32_t(bits));
    };
    if (FAlgorithm == aaRSA) {
        // The bit size follows from the stored byte count of n, and the field widths follow from
        // it: 256 bytes give 2048 bits, a full width of 256 and a half width of 128.
        const int bits = 8 * int(FRsa.n.size());
        const int full = bits / 8, half = bits / 16;
        TBytes exponent = Normalized(FRsa.e);
        // The exponent's field has four bytes, so a longer one is refused instead of being cut.
        if (exponent.size() > 4)
            ShFail(SExponentTooLarge);
        // A private key needs n and d at full width and five values at half width. For 2048 bits
        // that is 512 + 640 = 1152 = 9 * 2048 / 16 bytes after the first 20; a public key takes
        // 276 in all.
        TBytes blob(std::size_t(isPrivate ? 20 + 9 * bits / 16 : 20 + full), 0);
        header(blob, 0x0000A400u, isPrivate ? "RSA2" : "RSA1", bits);
        TFormat::WriteReversed(blob, 16, exponent, 4);
        TFormat::WriteReversed(blob, 20, FRsa.n, full);
        if (isPrivate) {
            const TBigInteger d = Int(FRsa.d), one(1);
            // The key does not store the two reduced exponents, so they are derived here: d modulo
            // p - 1, and below d modulo q - 1.
            const TBytes dp = TBigInteger::GetBytes(TBigInteger::Mod(d, TBigInteger::Subtract(Int(FRsa.p), one)));
            const TBytes dq = TBigInteger::GetBytes(TBigInteger::Mod(d, TBigInteger::Subtract(Int(FRsa.q), one)));
            int offset = 20 + full;
            // The position alone tells the reader which value is which, so the order is fixed,
            // with d following at full width after the loop.
            const TBytes *parts[] = {&FRsa.p, &FRsa.q, &dp, &dq, &FRsa.u};
            for (const TBytes *value : parts) {
                TFormat::WriteReversed(blob, offset, *value, half);
                offset += half;
            }
            TFormat::WriteReversed(blob, offset, FRsa.d, full);
        }
        return blob;
    }
    const int bits = 8 * int(FDsa.p.size());
    const int full = bits / 8;
    // The private form is 16 header bytes, p and g at full width, q and x at 20 each and 24 for
    // the seed block. For 1024 bits that makes 2 * 128 + 80 = 336. The public form has y at full
    // width in place of x: 3 * 128 + 60 = 444.
    TBytes blob(std::size_t(isPrivate ? 2 * full + 80 : 3 * full + 60), 0);
    header(blob, 0x00002200u, isPrivate ? "DSS2" : "DSS1", bits);
    int offset = 16;
    TFormat::WriteReversed(blob, offset, FDsa.p, full);
    offset += full;
    TFormat::WriteReversed(blob, offset, FDsa.q, 20);
    offset += 20;
    TFormat::WriteReversed(blob, offset, FDsa.g, full);
    offset += full;
    if (isPrivate) {
        TFormat::WriteReversed(blob, offset, FDsa.x, 20);
        offset += 20;
    } else {
        TFormat::WriteReversed(blob, offset, FDsa.y, full);
        offset += full;
    }
    // The 20 bytes after the counter need no write, as the blob was zero-filled when created.
    put32(blob, offset, 0xFFFFFFFFu); // the seed block: no counter, 20 zero bytes
    return blob;
}

} // namespace tolvane
