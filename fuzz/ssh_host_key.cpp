// A server's host-key blob and signature blob, as the Diffie-Hellman reply carries them: the
// key is read from its blob and the signature checked over a fixed exchange hash with every
// signature hash. The input is the two blobs as two messages. Any refusal is fine.
#include "SshMessages.h"

#include "platform/UException.h"
#include "ssh/ShCore.h"
#include "ssh/ShReaderWriter.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto blobs = fuzz::SplitMessages(data, size);
    if (blobs.empty())
        return 0;
    const TBytes hash(20, 0x33);
    try {
        TShKey key;
        TShKeyUtils::ImportPublicBlob(key, blobs[0]);
        TSSH2DataReader reader(blobs.size() > 1 ? blobs[1] : TBytes());
        const QString name = QString::fromLatin1(reader.ReadAString());
        const TBytes signature = reader.ReadString();
        for (const TShSignatureHash kind : {shSHA1, shSHA256, shSHA512})
            key.Verify(hash, signature, kind);
        CipherFactory::NameToSignatureHash(name);
        key.GetFingerprint(hashMD5);
    } catch (const Exception &) {
    }
    return 0;
}
