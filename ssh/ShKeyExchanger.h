#pragma once
#include "ssh/ShAlgorithmSupport.h"
#include "ssh/ShBigInteger.h"
#include "ssh/ShSSHConnectionParameter.h"
#include "ssh/ShSSHUtil.h"

#include <QString>

#include <memory>

// One SSH-2 key exchange: algorithm lists, Diffie-Hellman in a fixed group, the server's host
// key and signature, key derivation, and the switch to the new ciphers, MACs and compression.

namespace tolvane {

class TSsh2Connection;
class TSsh2Packet;
class THashAlgorithm;

class TKeyExchanger
{
public:
    // States: nothing sent, key-exchange-init sent, Diffie-Hellman init sent, new-keys sent,
    // finished.
    enum TState { ksNone = 0, ksKexInitSent = 1, ksDHInitSent = 2, ksNewKeysSent = 3, ksFinished = 4 };

    // The Diffie-Hellman groups offered, best first.
    struct TGroup
    {
        const char *Name;
        int HashNumber;    // of CipherFactory::CreateHash
        int ExponentBytes; // the secret exponent's length
        const TBigInteger &Prime() const;
        const char *PrimeHex;
    };
    static const TGroup Groups[2];
    // The key-exchange and MAC lists sent, best first.
    static QString KexList();
    static QString MACList();

    // A session identifier is given for every exchange after the first.
    TKeyExchanger(TSsh2Connection &connection, const TBytes &sessionId);
    ~TKeyExchanger();

    // The first exchange, synchronous; true or raises.
    bool Run();
    // Starts an exchange from this side: sends the key-exchange-init.
    void StartRekey();
    // Feeds one packet of a running exchange (the receive thread).
    void ProcessPacket(const TSsh2Packet &packet);
    TState State() const { return FState; }

    // The first of the client's names that the server lists (letter case ignored), in the
    // client's letter case; else EShError with the error text.
    static QString Negotiate(const QString &client, const QString &server, const char *error);
    // Key material for one letter: hash(K, H, letter, session id), extended by hash(K, H, all
    // so far) up to two hash lengths ("Necessary key length is too big" beyond).
    static TBytes DeriveKey(int hashNumber, const TBytes &sharedSecretMpint, const TBytes &hash,
                            char letter, const TBytes &sessionId, int length);

private:
    // The cipher, MAC and compressor of one direction, made from the negotiated algorithms and
    // the derived keys.
    struct TAlgorithms
    {
        ICryptoTransformPtr Cipher;
        HashTransformPtr MAC;
        ICompressionPtr Compressor; // none without compression
        int BlockSize;
        bool DelayedCompression; // "zlib@openssh.com": active once logged in
    };
    TAlgorithms MakeClientToServerAlgorithms() const;
    TAlgorithms MakeServerToClientAlgorithms() const;

    void SendKexInit();
    void ProcessKexInit(const TBytes &payload);
    void SendDHInit();
    void ProcessDHReply(const TBytes &payload);
    void VerifyHostKey(const TBytes &hostKeyBlob, const TBytes &signatureBlob);
    void SendNewKeys();
    void ProcessNewKeys(const TBytes &payload);
    TBytes Derive(char letter, int length) const;
    TBytes ExchangeHash(const TBytes &hostKeyBlob, const TBigInteger &f) const;

    TSsh2Connection &FConnection;
    TSshConnectionParameter FParameter;
    bool FRekey; // a session identifier existed: the host key must be the first one
    TBytes FClientKexInit;
    TBytes FServerKexInit;
    TState FState = ksNone;
    const TGroup *FGroup = nullptr;
    QString FHostKeyAlgorithm;
    TShSymmetricAlgorithm FCipherClient = saTripleDES;
    TShSymmetricAlgorithm FCipherServer = saTripleDES;
    int FMACClient = 0;
    int FMACServer = 0;
    int FCompressionClient = 0;
    int FCompressionServer = 0;
    TBigInteger FX;
    TBigInteger FE;
    TBytes FK; // the shared secret as mpint bytes
    TBytes FH;
    TBytes FSessionId;
};

} // namespace tolvane
