#pragma once
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShHashAlgorithm.h"
#include "ssh/ShSSHUtil.h"
#include "ssh/ShSymmetricAlgorithm.h"
#include <QString>
#include <memory>
#include <zlib.h>

namespace tolvane {

// Ciphers by their SSH names; the CTR ones come first in the client's offer, the CBC ones stay
// for older servers.
enum TShSymmetricAlgorithm : int {
    saTripleDES = 0,
    saBlowfish = 1,
    saAES128 = 2,
    saAES192 = 3,
    saAES256 = 4,
    saCast128 = 5,
    saAES128CTR = 6,
    saAES256CTR = 7
};

enum TShAsymmetricAlgorithm : int { aaDSA = 0, aaRSA = 1 };

// The hash under a signature: "ssh-rsa" and "ssh-dss" sign SHA-1, "rsa-sha2-256" and
// "rsa-sha2-512" the SHA-2 hashes.
enum TShSignatureHash : int { shSHA1 = 0, shSHA256 = 1, shSHA512 = 2 };

// MAC numbers: 0 hmac-sha1, 1 hmac-sha2-256, 2 hmac-sha2-512.
enum : int { macHmacSha1 = 0, macHmacSha256 = 1, macHmacSha512 = 2 };

// Compression numbers: 0 none, 1 zlib, 2 zlib delayed until authentication.
enum : int { compNone = 0, compZlib = 1, compZlibOpenSsh = 2 };

// Hash numbers for CreateHash and fingerprints.
enum : int { hashSHA1 = 0, hashMD5 = 1, hashSHA256 = 2, hashSHA512 = 3 };

class CipherFactory
{
public:
    CipherFactory() = delete;
    static QString CipherToName(int algorithm);
    static TShSymmetricAlgorithm NameToCipher(const QString &name); // exact, case included
    static int GetKeySize(int algorithm);
    static int GetBlockSize(int algorithm);
    // With the CBC flag: the cipher with its key and IV in CBC (CTR for the "-ctr" ciphers).
    // Without it: only Triple DES and Blowfish, in ECB with the key only.
    static std::unique_ptr<TSymmetricAlgorithm> CreateCipher(bool cbc, int algorithm,
                                                             const TBytes &iv, const TBytes &key);
    static std::unique_ptr<THashAlgorithm> CreateHash(int number);
    static QString HostKeyToName(int algorithm);
    // "ssh-rsa", "rsa-sha2-256" and "rsa-sha2-512" are RSA keys, "ssh-dss" DSA.
    static TShAsymmetricAlgorithm NameToHostKey(const QString &name);
    static TShSignatureHash NameToSignatureHash(const QString &name);
    static int NameToMAC(const QString &name);
    static QString MACToName(int number);
    static int NameToCompression(const QString &name);
};

class MACFactory
{
public:
    MACFactory() = delete;
    static HashTransformPtr CreateMAC(int number, const TBytes &key);
    static int GetMACSize(int number); // bytes, also the MAC key length
};

// zlib failures of the packet compression (named like the data layer's, hence their own
// namespace).
inline namespace ssh_runtime {
class EZLibError : public Exception
{
public:
    using Exception::Exception;
};
class EZCompressionError : public EZLibError
{
public:
    using EZLibError::EZLibError;
};
class EZDecompressionError : public EZLibError
{
public:
    using EZLibError::EZLibError;
};
} // namespace ssh_runtime

class ICompression
{
public:
    virtual ~ICompression() = default;
    // On entry outputCount is the room at output + outputOffset, on return the bytes written.
    virtual void Compress(const TBytes &input, int inputOffset, int inputCount, TBytes &output,
                          int outputOffset, int &outputCount) = 0;
    virtual void Decompress(const TBytes &input, int inputOffset, int inputCount, TBytes &output,
                            int outputOffset, int &outputCount) = 0;
};
using ICompressionPtr = std::shared_ptr<ICompression>;

// The SSH packet compression: one deflate stream out and one inflate stream in, each flushed
// at the end of every packet, so the dictionary carries over from packet to packet. A failure
// restarts the stream of its direction.
class TCompression : public ICompression
{
public:
    TCompression() = default;
    ~TCompression() override;
    TCompression(const TCompression &) = delete;
    TCompression &operator=(const TCompression &) = delete;
    void Compress(const TBytes &input, int inputOffset, int inputCount, TBytes &output,
                  int outputOffset, int &outputCount) override;
    void Decompress(const TBytes &input, int inputOffset, int inputCount, TBytes &output,
                    int outputOffset, int &outputCount) override;

private:
    void StartCompressor();
    void StartDecompressor();
    z_stream FCompressor{};
    z_stream FDecompressor{};
    bool FCompressorStarted = false;
    bool FDecompressorStarted = false;
};

} // namespace tolvane
