#pragma once
// Test keys made by ssh-keygen and brought into the key storage's own file format.
#include "ssh/ShCore.h"
#include <QString>

namespace tolvane::test {

// Runs ssh-keygen for a new key without passphrase in PEM form ("rsa" or "dsa"); returns the
// private key file's name (the public key is beside it with ".pub"). Raises when ssh-keygen fails.
QString GenerateOpenSshKey(const QString &folder, const QString &type, int bits);

// The private-key blob of an OpenSSH PEM private key, read with OpenSSL.
TBytes PrivateBlobFromPem(const QString &pemFile);

// Converts an OpenSSH PEM private key into the key storage's file format: the key is stored
// under name in the folder, as "<folder>/<name>.key". Returns that file's name.
QString ConvertPemToStorage(const QString &pemFile, const QString &folder, const QString &name,
                            const QString &password = QString());

// The key in the ".pub" file beside an OpenSSH key, imported as a server would send it.
void ImportOpenSshPublicKey(const QString &pubFile, TShKey &key);

// What `ssh-keygen -l -E <hash>` prints as the fingerprint of a key file ("MD5:..." without the
// prefix).
QString SshKeygenFingerprint(const QString &keyFile, const QString &hash);

} // namespace tolvane::test
