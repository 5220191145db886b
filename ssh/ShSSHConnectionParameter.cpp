/*
 * Builds and copies the bundle of settings that a connection is opened with. A copy has its own
 * cipher list but shares the objects behind the plain pointers.
 */
#include "ssh/ShSSHConnectionParameter.h"
#include "ssh/ShKeyExchanger.h"

namespace tolvane {

// FCiphers is allocated here and Assign dereferences it on both sides, so every constructor has to
// come through this one.
TSshConnectionParameter::TSshConnectionParameter()
    : KexAlgorithms(TKeyExchanger::KexList()), FCiphers(std::make_unique<TShSSHCiphers>())
{
}

TSshConnectionParameter::TSshConnectionParameter(const TSshConnectionParameter &source)
    : TSshConnectionParameter()
{
    // The delegated constructor has already created the cipher list that this call fills.
    Assign(source);
}

TSshConnectionParameter::~TSshConnectionParameter() = default;

// Copies field by field, so a new field has to be added here too, or copies silently keep its
// default.
void TSshConnectionParameter::Assign(const TSshConnectionParameter &source)
{
    if (&source == this)
        return;
    Random = source.Random;
    IsSSH2 = source.IsSSH2;
    KexAlgorithms = source.KexAlgorithms;
    HostKeyAlgorithms = source.HostKeyAlgorithms;
    CompressionClient = source.CompressionClient;
    CompressionServer = source.CompressionServer;
    Authentication = source.Authentication;
    BindAddress = source.BindAddress;
    User = source.User;
    Password = source.Password;
    TerminalType = source.TerminalType;
    TerminalColumns = source.TerminalColumns;
    TerminalRows = source.TerminalRows;
    TerminalWidth = source.TerminalWidth;
    TerminalHeight = source.TerminalHeight;
    VerifyIncomingMAC = source.VerifyIncomingMAC;
    WindowSize = source.WindowSize;
    MaxPacketSize = source.MaxPacketSize;
    RekeyLimit = source.RekeyLimit;
    ServerAliveCountMax = source.ServerAliveCountMax;
    ServerAliveInterval = source.ServerAliveInterval;
    TCPKeepAlive = source.TCPKeepAlive;
    Timeout = source.Timeout;
    OnBanner = source.OnBanner;
    OnServerKeyValidate = source.OnServerKeyValidate;
    // The client sets these key pointers to objects it or its storage owns; the copy does not
    // extend their life.
    PrivateKey = source.PrivateKey;
    HostKey = source.HostKey;
    ClientVersion = source.ClientVersion;
    OnDisconnect = source.OnDisconnect;
    Info = source.Info;
    OnAuthenticationPrompt = source.OnAuthenticationPrompt;
    OnError = source.OnError;
    MsgIgnoreRate = source.MsgIgnoreRate;
    // Copies the contents, not the pointer, so later changes to one list leave the other alone.
    FCiphers->Assign(*source.FCiphers);
}

} // namespace tolvane
