/*
 * Copies and compares connection settings and reads old proxy properties. Assign hands control to
 * the source's AssignTo, which checks the target's class before it writes a field and passes an
 * unsuitable target to the base, where the error is raised. An HTTP record may point to a proxy
 * record, which its copy and its legacy reader then fill as well. Equality covers fewer fields
 * than copying, so equal records can still differ.
 */
#include "data/memory/UDlTransportOptions.h"

#include "platform/UFormatSettings.h"
#include "platform/UVariant.h"

#include <typeinfo>

namespace tolvane {

// --- TDlOptions ---------------------------------------------------------------------------

TDlOptions::~TDlOptions() = default;

void TDlOptions::Assign(const TDlOptions &source)
{
    // Virtual dispatch on the source picks the copy routine, so a new record class becomes
    // assignable by overriding AssignTo.
    source.AssignTo(*this);
}

void TDlOptions::AssignTo(TDlOptions &target) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(ClassName(), target.ClassName()));
}

// --- TProxyOptions ------------------------------------------------------------------------

QString TProxyOptions::ClassName() const
{
    return QStringLiteral("TProxyOptions");
}

bool TProxyOptions::Equals(const TProxyOptions *other) const
{
    // A null other is unequal, not an error. Text compares case-sensitively, so hosts "DB" and
    // "db" differ.
    return other && Hostname == other->Hostname && Port == other->Port
        && Username == other->Username && Password == other->Password
        && SocksVersion == other->SocksVersion;
}

void TProxyOptions::AssignTo(TDlOptions &target) const
{
    // This exact type test is what makes the static_cast below valid.
    if (typeid(target) != typeid(TProxyOptions)) {
        TDlOptions::AssignTo(target);
        return;
    }
    auto &proxy = static_cast<TProxyOptions &>(target);
    proxy.Hostname = Hostname;
    proxy.Port = Port;
    proxy.Username = Username;
    proxy.Password = Password;
    proxy.SocksVersion = SocksVersion;
    proxy.ResolveDNS = ResolveDNS;
}

// --- THttpOptions -------------------------------------------------------------------------

THttpOptions::THttpOptions(TProxyOptions *proxyOptions) : FProxyOptions(proxyOptions) {}

QString THttpOptions::ClassName() const
{
    return QStringLiteral("THttpOptions");
}

bool THttpOptions::Equals(const THttpOptions *other) const
{
    return other && Url == other->Url && Username == other->Username
        && Password == other->Password && TrustServerCertificate == other->TrustServerCertificate;
}

bool THttpOptions::ReadLegacyProperty(const QString &name, const Variant &value)
{
    static const QString Prefix = QStringLiteral("HttpOptions.ProxyOptions.");
    if (!name.startsWith(Prefix))
        return false;
    // "HttpOptions.ProxyOptions.Port" leaves "Port"; matching is case-sensitive, so a final "port"
    // answers false.
    const QString field = name.mid(Prefix.size());
    if (field == u"Hostname") {
        // Tested inside the name branch: joined to the name test, it would make a known name
        // answer false when there is no proxy record.
        if (FProxyOptions)
            FProxyOptions->Hostname = value.AsString();
    } else if (field == u"Port") {
        if (FProxyOptions)
            FProxyOptions->Port = value.AsInteger();
    } else if (field == u"Username") {
        if (FProxyOptions)
            FProxyOptions->Username = value.AsString();
    } else if (field == u"Password") {
        if (FProxyOptions)
            FProxyOptions->Password = value.AsString();
    } else {
        return false;
    }
    return true;
}

void THttpOptions::AssignTo(TDlOptions &target) const
{
    auto *http = dynamic_cast<THttpOptions *>(&target);
    if (!http) {
        TDlOptions::AssignTo(target);
        return;
    }
    http->Enabled = Enabled;
    http->Url = Url;
    http->Username = Username;
    http->Password = Password;
    http->TrustServerCertificate = TrustServerCertificate;
    // Only values move; each record keeps its own proxy pointer. The proxy's exact class test
    // applies here too, so a plain TProxyOptions refuses a derived target with EConvertError after
    // the HTTP fields above have changed.
    if (FProxyOptions && http->FProxyOptions)
        http->FProxyOptions->Assign(*FProxyOptions);
}

// --- TSSLOptions --------------------------------------------------------------------------

QString TSSLOptions::ClassName() const
{
    return QStringLiteral("TSSLOptions");
}

void TSSLOptions::AssignTo(TDlOptions &target) const
{
    if (typeid(target) != typeid(TSSLOptions)) {
        TDlOptions::AssignTo(target);
        return;
    }
    auto &ssl = static_cast<TSSLOptions &>(target);
    // A field added to the class needs its own line here, since copy construction and operator=
    // are deleted.
    ssl.Enabled = Enabled;
    ssl.CA = CA;
    ssl.Cert = Cert;
    ssl.Key = Key;
    ssl.Cipher = Cipher;
    ssl.IgnoreServerCertificateValidity = IgnoreServerCertificateValidity;
    ssl.IgnoreServerCertificateConstraints = IgnoreServerCertificateConstraints;
    ssl.TrustServerCertificate = TrustServerCertificate;
    ssl.IgnoreServerCertificateInsecurity = IgnoreServerCertificateInsecurity;
    ssl.ReservedFlag = ReservedFlag;
    ssl.ReservedText = ReservedText;
}

} // namespace tolvane
