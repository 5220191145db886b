// Feeds arbitrary bytes, as a key storage file, through the storage's readers: the file read
// from a folder as a key and as a user, with and without a password, and the key blobs below
// them (storage blob, server public-key blob, private-key blob). Whatever loads must survive a
// save and load unchanged, and verifying with it must answer without raising.
#include "FuzzInputFile.h"
#include "platform/UException.h"
#include "ssh/ShStorage.h"

#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "key_storage: %s\n", what);
        std::abort();
    }
}

// A loaded key written and read again is the same key, and verifying answers plainly.
void CheckLoadedKey(TShKey &key)
{
    const TBytes blob = key.SaveToStorageBlob();
    TShKey again;
    again.LoadFromStorageBlob(blob);
    Check(again.IsEqual(key), "a stored key reads back otherwise");
    Check(again.GetIsPrivate() == key.GetIsPrivate(), "a stored key changed its private part");
    key.GetFingerprint(hashMD5);
    const TBytes data{1, 2, 3};
    key.Verify(data, TBytes(40, 1));
    key.Verify(data, blob, shSHA256);
}

template<class TAction>
void Try(TAction action)
{
    try {
        action();
    } catch (const Exception &) {
        // a refused file is fine; a crash, a hang or a failed check is not
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TBytes bytes(data, data + size);
    const QString keyFile = fuzz::WriteInputFile(data, size, QStringLiteral("fuzzed.key"));
    const QString userFile = fuzz::WriteInputFile(data, size, QStringLiteral("fuzzed.usr"));
    if (keyFile.isEmpty() || userFile.isEmpty())
        return 0;
    for (const QString &password : {QString(), QStringLiteral("pw")}) {
        TShFileStorage storage;
        storage.SetPath(QFileInfo(keyFile).absolutePath());
        storage.SetPassword(password);
        storage.SetAlgorithm(size > 0 ? TShSymmetricAlgorithm(data[0] % 6) : saTripleDES);
        storage.SetReadOnly(true); // the fuzzer's folder is read, never written
        Try([&] {
            if (TShKey *key = storage.GetKeys()->FindKey(QStringLiteral("fuzzed"))) {
                key->CheckReady();
                CheckLoadedKey(*key);
            }
        });
        Try([&] {
            if (TShUser *user = storage.GetUsers()->FindUser(QStringLiteral("fuzzed")))
                user->SaveToStorageBlob();
        });
        Try([&] {
            TShUser user;
            TShStorage::DecodeObject(user, bytes, password, saTripleDES);
            TShUser again;
            again.SetUserName(user.Name());
            again.LoadFromStorageBlob(user.SaveToStorageBlob());
            Check(again.Authentications() == user.Authentications(), "a stored user reads back otherwise");
        });
    }
    Try([&] {
        TShKey key;
        key.LoadFromStorageBlob(bytes);
        CheckLoadedKey(key);
    });
    Try([&] {
        TShKey key;
        TShKeyUtils::ImportPublicBlob(key, bytes);
        CheckLoadedKey(key);
    });
    Try([&] {
        TShKey key;
        if (key.ImportPrivateBlob(bytes, QStringLiteral("pw")) && key.GetIsPrivate())
            CheckLoadedKey(key);
    });
    return 0;
}
