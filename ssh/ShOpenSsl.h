#pragma once
// The SSH library's one path into OpenSSL libcrypto: a private library context with the default
// and the legacy provider (Blowfish, CAST-128 and single DES live in the latter), cached
// algorithm objects, and the check that turns a failed call into EShError.
#include <openssl/types.h>

namespace tolvane::ossl {

OSSL_LIB_CTX *Context();
// Fetched once per name; raises EShError when the provider lacks the algorithm.
const EVP_CIPHER *Cipher(const char *name);
const EVP_MD *Digest(const char *name);
// Raises EShError with OpenSSL's error queue when ok is false.
void Check(bool ok, const char *call);

} // namespace tolvane::ossl
