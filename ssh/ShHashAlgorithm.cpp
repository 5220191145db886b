/*
 * Computes digests and HMACs by driving OpenSSL contexts. Data reaches a context through HashCore
 * and HashCoreBuffer, and HashFinal takes the result out; ComputeHash and the Transform methods
 * are built on these virtual calls, so THMAC changes them all by overriding those few. FState
 * records that data has been fed through the Transform methods or into a MAC, which is what blocks
 * a change of key. THMAC sets its key up lazily, at the first data or at HashFinal.
 * HashTransformAdapter offers the one-call form to users of HashTransform.
 */
#include "ssh/ShHashAlgorithm.h"
#include "ssh/ShConsts.h"
#include "ssh/ShOpenSsl.h"
#include "ssh/ShRNG.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>

namespace tolvane {

void THashAlgorithm::TCtxFree::operator()(evp_md_ctx_st *ctx) const
{
    EVP_MD_CTX_free(ctx);
}

// The name is kept as a pointer, not copied, so it must outlive the object; the subclasses pass
// literals. Initialize is called with its class name because overrides in a derived class cannot
// run yet at this point.
THashAlgorithm::THashAlgorithm(const char *name)
    : FName(name), FContext(EVP_MD_CTX_new())
{
    ossl::Check(FContext != nullptr, "EVP_MD_CTX_new");
    THashAlgorithm::Initialize();
}

THashAlgorithm::~THashAlgorithm() = default;

int THashAlgorithm::DigestSize() const
{
    return EVP_MD_get_size(ossl::Digest(FName));
}

void THashAlgorithm::Initialize()
{
    ossl::Check(EVP_DigestInit_ex2(FContext.get(), ossl::Digest(FName), nullptr) == 1,
                "EVP_DigestInit_ex2");
}

void THashAlgorithm::CheckRange(const TBytes &bytes, int offset, int count)
{
    CheckBytesRange(bytes, offset, count, SInputBufferTooSmall);
}

void THashAlgorithm::HashCore(const TBytes &bytes, int offset, int count)
{
    CheckRange(bytes, offset, count);
    HashCoreBuffer(bytes.data() + offset, count);
}

void THashAlgorithm::HashCoreBuffer(const std::uint8_t *data, int length)
{
    // Empty input is skipped, so a null pointer from an empty array never reaches OpenSSL.
    if (data && length > 0)
        ossl::Check(EVP_DigestUpdate(FContext.get(), data, std::size_t(length)) == 1,
                    "EVP_DigestUpdate");
}

TBytes THashAlgorithm::HashFinal()
{
    // Sized for the largest digest OpenSSL has, then cut to the length it reports, for example 20
    // bytes for SHA1.
    TBytes digest(std::size_t(EVP_MAX_MD_SIZE));
    unsigned int length = 0;
    ossl::Check(EVP_DigestFinal_ex(FContext.get(), digest.data(), &length) == 1,
                "EVP_DigestFinal_ex");
    digest.resize(length);
    if (Protection()) // a chained protection object encrypts the digest
        Protection()->Protect(digest.data(), int(digest.size()), 2);
    // A finished context takes no more data until it is initialised again, so this makes the
    // object ready for the next message.
    Initialize();
    return digest;
}

void THashAlgorithm::BeginAction(int action)
{
    // Data fed before the action is dropped, whichever action it is.
    Initialize();
    if (action == paScramble) {
        // The digest words live inside the library's context, out of reach: a digest-sized
        // block scrambled from the tick count, fed first, gives the same unpredictable start.
        TBytes block(static_cast<std::size_t>(DigestSize()));
        ScrambleBuffer(TickCount(), block.data(), int(block.size()));
        HashCoreBuffer(block.data(), int(block.size()));
    }
    TProtection::BeginAction(action);
}

void THashAlgorithm::EndAction(int action)
{
    TProtection::EndAction(action);
    // With paKeepFeedback the digest of the data fed so far stays readable through Hash(); with
    // other actions that data is discarded and FHash keeps its old value.
    if (action == paKeepFeedback)
        FHash = HashFinal();
    else
        Initialize();
}

void THashAlgorithm::TransformCore(const TBytes &bytes, int offset, int count)
{
    FState = 1;
    HashCore(bytes, offset, count);
}

int THashAlgorithm::TransformBlock(const TBytes &input, int inputOffset, int count,
                                   TBytes &output, int outputOffset)
{
    // Both ranges are checked before FState changes or a byte is hashed, so a refused call leaves
    // the running computation as it was.
    CheckRange(input, inputOffset, count);
    CheckRange(output, outputOffset, count);
    FState = 1;
    HashCore(input, inputOffset, count);
    if (&input != &output || inputOffset != outputOffset)
        std::memmove(output.data() + outputOffset, input.data() + inputOffset, std::size_t(count));
    return count;
}

void THashAlgorithm::TransformFinalBlock(const TBytes &input, int offset, int count)
{
    HashCore(input, offset, count);
    FHash = HashFinal();
    FState = 0;
}

TBytes THashAlgorithm::ComputeHash(const TBytes &bytes)
{
    return ComputeHash(bytes, 0, int(bytes.size()));
}

TBytes THashAlgorithm::ComputeHash(const TBytes &bytes, int offset, int count)
{
    // There is no initialisation at the start: bytes fed earlier through HashCore count as the
    // beginning of this message.
    CheckRange(bytes, offset, count);
    HashCore(bytes, offset, count);
    FHash = HashFinal();
    FState = 0;
    Initialize();
    return FHash;
}

void TKeyedHashAlgorithm::SetKey(const TBytes &key)
{
    // A new key in the middle of a message would belong to only part of the data, so it must wait
    // until the computation is finished or initialised again.
    if (FState != 0)
        ShFail(SHashKeyChanged);
    FKey = key;
}

void THMAC::TMacFree::operator()(evp_mac_ctx_st *ctx) const
{
    EVP_MAC_CTX_free(ctx);
}

// The base class starts a digest before the body can test the pointer, so a null hash borrows the
// name SHA1 just long enough to reach the check below.
THMAC::THMAC(std::unique_ptr<THashAlgorithm> hash, const TBytes &key)
    : TKeyedHashAlgorithm(hash ? hash->DigestName() : "SHA1")
{
    if (!hash)
        ShFail(SInvalidPointerOperation);
    FInner = std::move(hash);
    EVP_MAC *mac = EVP_MAC_fetch(ossl::Context(), "HMAC", nullptr);
    ossl::Check(mac != nullptr, "EVP_MAC_fetch");
    FMac.reset(EVP_MAC_CTX_new(mac));
    // The context holds its own reference to the algorithm, so the fetched one can be released at
    // once, before the check that may leave the constructor.
    EVP_MAC_free(mac);
    ossl::Check(FMac != nullptr, "EVP_MAC_CTX_new");
    SetKey(key);
    THMAC::Initialize();
}

THMAC::~THMAC()
{
    // OPENSSL_cleanse is used because a plain memset on memory about to be freed may be optimised
    // away.
    OPENSSL_cleanse(FKey.data(), FKey.size());
    OPENSSL_cleanse(FAppliedKey.data(), FAppliedKey.size());
}

// Only marks the MAC as not started; the context and the applied key stay, which lets Start take
// its short way.
void THMAC::Initialize()
{
    FInner->Initialize();
    FStarted = false;
    FState = 0;
}

// The key enters at the first data after an initialisation, so SetKey works until then. An
// empty key is the same HMAC as one zero byte: HMAC pads the key with zeros to the block.
void THMAC::Start()
{
    // The same key again: the context keeps its digest and padded key, which would cost a
    // look-up and two hash blocks to set up anew for every packet.
    if (FKeyApplied && FAppliedKey == FKey) {
        // A null key tells OpenSSL to begin a new message with the key it already has.
        ossl::Check(EVP_MAC_init(FMac.get(), nullptr, 0, nullptr) == 1, "EVP_MAC_init");
        FStarted = true;
        return;
    }
    static const std::uint8_t Zero = 0;
    // The parameter constructor wants a writable char pointer, hence the local copy. The
    // parameters only point to it, so it must live until EVP_MAC_init returns.
    char digest[32];
    std::strncpy(digest, FInner->DigestName(), sizeof digest - 1);
    digest[sizeof digest - 1] = 0;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    const bool empty = FKey.empty();
    // The stand-by zero byte is needed because an empty vector may give a null pointer, which
    // would mean "keep the old key" to OpenSSL.
    ossl::Check(EVP_MAC_init(FMac.get(), empty ? &Zero : FKey.data(), empty ? 1 : FKey.size(),
                             params) == 1,
                "EVP_MAC_init");
    FAppliedKey = FKey;
    FKeyApplied = true;
    FStarted = true;
}

void THMAC::HashCore(const TBytes &bytes, int offset, int count)
{
    CheckRange(bytes, offset, count);
    HashCoreBuffer(bytes.data() + offset, count);
}

void THMAC::HashCoreBuffer(const std::uint8_t *data, int length)
{
    if (!FStarted)
        Start();
    FState = 1;
    if (data && length > 0)
        ossl::Check(EVP_MAC_update(FMac.get(), data, std::size_t(length)) == 1, "EVP_MAC_update");
}

TBytes THMAC::HashFinal()
{
    // A message without any data has not started the MAC yet; its HMAC is still well defined and
    // needs the key.
    if (!FStarted)
        Start();
    TBytes result(std::size_t(EVP_MAX_MD_SIZE));
    std::size_t length = 0;
    ossl::Check(EVP_MAC_final(FMac.get(), result.data(), &length, result.size()) == 1,
                "EVP_MAC_final");
    result.resize(length);
    FStarted = false;
    FState = 0;
    return result;
}

HashTransformAdapter::HashTransformAdapter(std::unique_ptr<THashAlgorithm> hash)
    : FHash(std::move(hash))
{
    Q_ASSERT(FHash);
}

void HashTransformAdapter::Initialize()
{
    FHash->Initialize();
    FInitialized = true;
}

TBytes HashTransformAdapter::ComputeHash(const TBytes &bytes)
{
    return ComputeHash(bytes, 0, int(bytes.size()));
}

TBytes HashTransformAdapter::ComputeHash(const TBytes &bytes, int offset, int count)
{
    // Needed only before the first call, as THashAlgorithm::ComputeHash leaves the hash
    // initialised for the next one.
    if (!FInitialized)
        Initialize();
    return FHash->ComputeHash(bytes, offset, count);
}

bool ConstantTimeEquals(const std::uint8_t *a, const std::uint8_t *b, std::size_t count)
{
    return count == 0 || CRYPTO_memcmp(a, b, count) == 0;
}

bool ConstantTimeEquals(const TBytes &a, const TBytes &b)
{
    // Different lengths return at once, which reveals the length but nothing of the content.
    return a.size() == b.size() && ConstantTimeEquals(a.data(), b.data(), a.size());
}

} // namespace tolvane
