#pragma once
// The three settings records that say how a connection reaches its server directly: through a
// proxy, through an HTTP tunnel and over SSL. Every provider connection keeps one of each; the
// connection pool compares them (Equals) and a copied connection takes them over (Assign).
#include <QString>

namespace tolvane {

class Variant;

// Base of the settings records: assignment between records is decided by the source, which
// copies itself into a target of a class it knows and refuses any other.
class TDlOptions
{
public:
    TDlOptions() = default;
    TDlOptions(const TDlOptions &) = delete;
    TDlOptions &operator=(const TDlOptions &) = delete;
    virtual ~TDlOptions();

    // The record's class name, as the assignment error shows it.
    virtual QString ClassName() const = 0;
    // Takes the values of source (source.AssignTo(*this)).
    void Assign(const TDlOptions &source);

protected:
    // The base refuses every target with EConvertError "Cannot assign a <source> to a <target>".
    virtual void AssignTo(TDlOptions &target) const;
};

enum TDlSocksVersion : int { svNoSocks = 0, svSocks4 = 1, svSocks5 = 2 };

class TProxyOptions : public TDlOptions
{
public:
    QString ClassName() const override;
    // Same Hostname, Port, Username, Password and SocksVersion; ResolveDNS does not count.
    bool Equals(const TProxyOptions *other) const;

    QString Hostname;
    int Port = 0;
    QString Username;
    QString Password;
    TDlSocksVersion SocksVersion = svNoSocks;
    bool ResolveDNS = true;

protected:
    // Copies to a TProxyOptions only, not to a subclass of it.
    void AssignTo(TDlOptions &target) const override;
};

class THttpOptions : public TDlOptions
{
public:
    // The proxy record is not owned; the legacy proxy properties go into it when there is one.
    explicit THttpOptions(TProxyOptions *proxyOptions = nullptr);
    QString ClassName() const override;
    // Same Url, Username, Password and TrustServerCertificate; Enabled does not count.
    bool Equals(const THttpOptions *other) const;
    TProxyOptions *ProxyOptions() const { return FProxyOptions; }

    // Reads one of the proxy settings that older stored settings kept under this record
    // ("HttpOptions.ProxyOptions.Hostname", ".Port", ".Username", ".Password"). Answers whether
    // the name is one of them; without a proxy record the value is dropped. Never written back.
    bool ReadLegacyProperty(const QString &name, const Variant &value);

    bool Enabled = false;
    QString Url;
    QString Username;
    QString Password;
    bool TrustServerCertificate = false;

protected:
    // Copies to a THttpOptions or a subclass of it, and the proxy record into the target's
    // proxy record when both have one.
    void AssignTo(TDlOptions &target) const override;

private:
    TProxyOptions *FProxyOptions;
};

class TSSLOptions : public TDlOptions
{
public:
    QString ClassName() const override;

    bool Enabled = false;
    QString CA;
    QString Cert;
    QString Key;
    QString Cipher;
    bool IgnoreServerCertificateValidity = false;
    bool IgnoreServerCertificateConstraints = false;
    bool TrustServerCertificate = false;
    bool IgnoreServerCertificateInsecurity = false;
    // Kept for providers that connect directly; nothing here sets or reads them, but a copy
    // carries them like the rest.
    bool ReservedFlag = false;
    QString ReservedText;

protected:
    // Copies to a TSSLOptions only, not to a subclass of it.
    void AssignTo(TDlOptions &target) const override;
};

} // namespace tolvane
