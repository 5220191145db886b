// The login of an SSH-2 connection: service request, the "none" probe, then one request with
// the configured method, answering banners and keyboard-interactive prompts on the way.
#include "ssh/ShSSH2Connection.h"
#include "ssh/ShConsts.h"
#include "ssh/ShReaderWriter.h"
#include "ssh/ShSSHSocket.h"

namespace tolvane {

namespace {

// Numbers from 50 up wait in the connection's queue while this side is exchanging keys; 5 and 6
// lie below that limit and pass at once.
enum : std::uint8_t {
    MsgServiceRequest = 5,
    MsgServiceAccept = 6,
    MsgUserAuthRequest = 50,
    MsgUserAuthFailure = 51,
    MsgUserAuthSuccess = 52,
    MsgUserAuthBanner = 53,
    MsgUserAuthInfoRequest = 60,
    MsgUserAuthInfoResponse = 61
};

} // namespace

// The result is inverted: true means that the login failed, and Connect turns it into an
// exception. Replies that are neither success nor failure throw further down instead of returning
// here.
bool TSsh2Connection::Authenticate()
{
    RequestService(SSshUserAuth);
    // A server that lets anybody in already accepts the probe.
    if (SendUserAuthRequest(true) == aoSuccess)
        return false;
    return SendUserAuthRequest(false) != aoSuccess;
}

// Blocks until the server answers. ReceivePacket has already filtered out ignore and debug
// messages, so whatever arrives other than an accept ends the login.
void TSsh2Connection::RequestService(const QByteArray &name)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgServiceRequest);
    stream.WriteAString(name);
    Send(stream.ToBytes());
    const auto packet = ReceivePacket();
    TSSH2DataReader reader(packet->PayloadBytes());
    const std::uint8_t type = reader.ReadByte();
    if (type != MsgServiceAccept)
        throw EShError(ShFormat(SServiceFailed, type));
    if (reader.ReadAString() != name)
        throw EShError(QString::fromLatin1(SProtocolError));
}

// Both requests start with the user and the service to enter after the login; the branches add the
// method name and its own fields. If the public-key branch throws, nothing has been sent yet.
TSsh2Connection::TAuthOutcome TSsh2Connection::SendUserAuthRequest(bool first)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgUserAuthRequest);
    stream.WriteWString(FParameter.User);
    stream.WriteAString(SSshConnection);
    if (first) {
        stream.WriteAString(SNone);
    } else if (FParameter.Authentication == atPassword) {
        stream.WriteAString(SPassword);
        // False announces a plain login, with no new password following the old one.
        stream.WriteBoolean(false);
        stream.WriteWString(FParameter.Password); // as given: blanks are part of a password
    } else if (FParameter.Authentication == atKeyboardInteractive) {
        stream.WriteAString(SKeyboardInteractive);
        // Empty language tag and empty submethod list: the server picks the prompts.
        stream.WriteAString(QByteArray());
        stream.WriteAString(QByteArray());
    } else {
        PublicKeyRequest(stream);
    }
    Send(stream.ToBytes());
    return ReadUserAuthReply();
}

// The public-key method: the key signs the session identifier and the request itself.
void TSsh2Connection::PublicKeyRequest(TSSH2DataStream &stream)
{
    TShKey *key = FParameter.PrivateKey;
    if (!key)
        throw EShError(QString::fromLatin1(SPrivateKeyNotFound));
    key->CheckReady();
    QByteArray algorithm = CipherFactory::HostKeyToName(key->GetAlgorithm()).toLatin1();
    // A server that signs its own RSA host key with SHA-2 also takes SHA-2 signatures from
    // the client; current servers refuse the SHA-1 form.
    if (key->GetAlgorithm() == aaRSA && FParameter.Info) {
        // Negotiation with SRsaSha512 also leads to SRsaSha256 here. With another negotiated name,
        // the key's own algorithm name stays.
        const QString negotiated = FParameter.Info->HostKeyAlgorithm();
        if (negotiated == QLatin1String(SRsaSha256) || negotiated == QLatin1String(SRsaSha512))
            algorithm = SRsaSha256;
    }
    const TBytes publicBlob = TShKeyUtils::GetPublicBlob(*key);
    // The server rebuilds these bytes from the request to verify the signature, so fields, order
    // and values must match what goes into the stream, including the user and service that
    // SendUserAuthRequest has already written. The session identifier in front ties the signature
    // to this connection.
    TSSH2DataStream signedData;
    signedData.WriteString(FSessionId);
    signedData.WriteByte(MsgUserAuthRequest);
    signedData.WriteWString(FParameter.User);
    signedData.WriteAString(SSshConnection);
    signedData.WriteAString(SPublicKey);
    signedData.WriteBoolean(true);
    signedData.WriteAString(algorithm);
    signedData.WriteString(publicBlob);
    const TBytes signature = key->Sign(
        signedData.ToBytes(), CipherFactory::NameToSignatureHash(QString::fromLatin1(algorithm)));
    // The signature travels as a string that itself holds two strings: the algorithm name and the
    // raw signature. The name must be the one that selected the hash above.
    TSSH2DataStream signatureBlob;
    signatureBlob.WriteAString(algorithm);
    signatureBlob.WriteString(signature);
    stream.WriteAString(SPublicKey);
    stream.WriteBoolean(true);
    stream.WriteAString(algorithm);
    stream.WriteString(publicBlob);
    stream.WriteString(signatureBlob.ToBytes());
}

// Loops over banners and prompts until the server decides; only success or failure returns.
TSsh2Connection::TAuthOutcome TSsh2Connection::ReadUserAuthReply()
{
    for (;;) {
        const auto packet = ReceivePacket();
        TSSH2DataReader reader(packet->PayloadBytes());
        const std::uint8_t type = reader.ReadByte();
        switch (type) {
        case MsgUserAuthFailure:
            reader.ReadString();
            return aoFailure;
        case MsgUserAuthSuccess:
            // The order matters. Packets after the success message may already be compressed, so
            // delayed compression must be active before SwitchToAsynchronous dispatches what is
            // waiting in the buffer. The flag makes later key exchanges install their compressors
            // directly.
            FAuthenticated = true;
            ActivateDelayedCompression();
            SwitchToAsynchronous();
            return aoSuccess;
        case MsgUserAuthBanner:
            if (FParameter.OnBanner)
                FParameter.OnBanner(reader.ReadWString());
            break;
        case MsgUserAuthInfoRequest: {
            // The same number means something else for the password and public-key methods.
            if (FParameter.Authentication != atKeyboardInteractive)
                throw EShError(ShFormat(SUnexpectedPacket, type));
            const QString name = reader.ReadWString();
            const QString instruction = reader.ReadWString();
            reader.ReadString();
            const int count = int(reader.ReadInt32());
            // Each prompt takes more than one byte, so a count above the bytes left cannot be
            // true; checking first bounds the loop and the lists. A count of 0xFFFFFFFF turns into
            // -1 and is refused too.
            if (count < 0 || count > reader.Rest())
                throw EShError(QString::fromLatin1(SProtocolError));
            QStringList prompts;
            for (int i = 0; i < count; ++i) {
                prompts << reader.ReadWString();
                reader.ReadBoolean();
            }
            // One empty answer per prompt, so that a prompt the receiver leaves alone still gets
            // its place in the reply.
            QStringList responses;
            for (int i = 0; i < count; ++i)
                responses << QString();
            FEventReceiver->OnAuthenticationPrompt(name, instruction, prompts, responses);
            SendInfoResponse(responses);
            break;
        }
        default:
            throw EShError(ShFormat(SUnexpectedPacket, type));
        }
    }
}

// Sent even for zero prompts, as the server waits for it. Its next message, a decision or further
// prompts, is read by the loop in ReadUserAuthReply.
void TSsh2Connection::SendInfoResponse(const QStringList &responses)
{
    TSSH2DataStream stream;
    stream.WriteMessageType(MsgUserAuthInfoResponse);
    stream.WriteInt32(std::uint32_t(responses.size()));
    for (const QString &response : responses)
        stream.WriteWString(response);
    Send(stream.ToBytes());
}

} // namespace tolvane
