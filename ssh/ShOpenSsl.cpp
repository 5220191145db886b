/*
 * Sets up one OpenSSL library context on first use and hands out algorithm objects fetched from
 * it. Cipher and Digest look a name up in a map under one shared lock and fetch only when the
 * entry is null. Check turns a failed call into an exception carrying the calling thread's error
 * queue. The returned pointers belong to the static library object, so callers must not free them.
 */
#include "ssh/ShOpenSsl.h"
#include "ssh/ShConsts.h"
#include "ssh/ShSSHUtil.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <map>
#include <mutex>
#include <string>

namespace tolvane::ossl {

namespace {

QString ErrorQueue(const char *call)
{
    QString text = QString::fromLatin1(call);
    // ERR_get_error removes the entry it returns, so the loop empties this thread's queue and a
    // later failure does not report these errors again.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += QStringLiteral(": ") + QString::fromLatin1(buffer);
    }
    return QString::asprintf(SCryptoLibrary, qPrintable(text));
}

struct TLibrary
{
    TLibrary()
    {
        FContext = OSSL_LIB_CTX_new();
        Check(FContext != nullptr, "OSSL_LIB_CTX_new");
        FDefault = OSSL_PROVIDER_load(FContext, "default");
        Check(FDefault != nullptr, "OSSL_PROVIDER_load(default)");
        FLegacy = OSSL_PROVIDER_load(FContext, "legacy");
        Check(FLegacy != nullptr, "OSSL_PROVIDER_load(legacy)");
    }
    ~TLibrary()
    {
        // Fetched objects are released before the providers and the context they came from.
        for (auto &[name, cipher] : FCiphers)
            EVP_CIPHER_free(cipher);
        for (auto &[name, digest] : FDigests)
            EVP_MD_free(digest);
        OSSL_PROVIDER_unload(FLegacy);
        OSSL_PROVIDER_unload(FDefault);
        OSSL_LIB_CTX_free(FContext);
    }
    OSSL_LIB_CTX *FContext = nullptr;
    OSSL_PROVIDER *FDefault = nullptr;
    OSSL_PROVIDER *FLegacy = nullptr;
    std::mutex FLock;
    std::map<std::string, EVP_CIPHER *> FCiphers;
    std::map<std::string, EVP_MD *> FDigests;
};

TLibrary &Library()
{
    static TLibrary library;
    return library;
}

} // namespace

void Check(bool ok, const char *call)
{
    if (!ok)
        throw EShError(ErrorQueue(call));
}

OSSL_LIB_CTX *Context()
{
    return Library().FContext;
}

const EVP_CIPHER *Cipher(const char *name)
{
    TLibrary &library = Library();
    const std::lock_guard lock(library.FLock);
    // The reference points into the map, so the fetch fills the entry directly; a failed fetch
    // leaves it null, and the next call tries again.
    EVP_CIPHER *&cipher = library.FCiphers[name];
    if (!cipher)
        cipher = EVP_CIPHER_fetch(library.FContext, name, nullptr);
    Check(cipher != nullptr, name);
    return cipher;
}

const EVP_MD *Digest(const char *name)
{
    TLibrary &library = Library();
    const std::lock_guard lock(library.FLock);
    EVP_MD *&digest = library.FDigests[name];
    if (!digest)
        digest = EVP_MD_fetch(library.FContext, name, nullptr);
    Check(digest != nullptr, name);
    return digest;
}

} // namespace tolvane::ossl
