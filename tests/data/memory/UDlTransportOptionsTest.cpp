// The proxy, HTTP and SSL settings records: which fields make two records equal, what an
// assignment copies, and which targets it refuses.
#include "data/memory/UDlTransportOptions.h"

#include "platform/UFormatSettings.h"
#include "platform/UVariant.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <functional>

using namespace tolvane;

namespace {

// Differs from its base in the class name alone, which is what the assignment tests are about.
class TMyProxyOptions : public TProxyOptions
{
public:
    QString ClassName() const override { return QStringLiteral("TMyProxyOptions"); }
};

// Inherits the constructors as well, so that it can be given a proxy record.
class TMyHttpOptions : public THttpOptions
{
public:
    using THttpOptions::THttpOptions;
    QString ClassName() const override { return QStringLiteral("TMyHttpOptions"); }
};

class TMySSLOptions : public TSSLOptions
{
public:
    QString ClassName() const override { return QStringLiteral("TMySSLOptions"); }
};

// Every field of a record as text, so that a comparison shows which one differs.
QStringList Fields(const TProxyOptions &o)
{
    // Flags and enumeration values become numbers, so a default record reads "", 0, "", "", 0, 1.
    // A field added to the record must be added here too, or the copy test cannot notice that it
    // is missing.
    return {o.Hostname, QString::number(o.Port), o.Username, o.Password,
            QString::number(o.SocksVersion), QString::number(o.ResolveDNS)};
}

QStringList Fields(const THttpOptions &o)
{
    // Lists the record's own fields; the proxy it points to is compared separately.
    return {QString::number(o.Enabled), o.Url, o.Username, o.Password,
            QString::number(o.TrustServerCertificate)};
}

QStringList Fields(const TSSLOptions &o)
{
    return {QString::number(o.Enabled), o.CA, o.Cert, o.Key, o.Cipher,
            QString::number(o.IgnoreServerCertificateValidity),
            QString::number(o.IgnoreServerCertificateConstraints),
            QString::number(o.TrustServerCertificate),
            QString::number(o.IgnoreServerCertificateInsecurity), QString::number(o.ReservedFlag),
            o.ReservedText};
}

// One way to make a record differ from a default one. Each change must set a value other than the
// default, or the tests that use it would pass without proving anything.
template <typename T>
struct TFieldChange
{
    const char *field;
    std::function<void(T &)> change;
    // Matters for the comparison test alone; the copy test expects every field to travel.
    bool counts; // whether Equals notices it
};

// ResolveDNS is the one field here that the comparison ignores: two records that differ in it
// alone are equal. It starts as true, so the change sets it to false.
const std::vector<TFieldChange<TProxyOptions>> ProxyChanges = {
    {"Hostname", [](TProxyOptions &o) { o.Hostname = "proxy.example"; }, true},
    {"Port", [](TProxyOptions &o) { o.Port = 3128; }, true},
    {"Username", [](TProxyOptions &o) { o.Username = "joe"; }, true},
    {"Password", [](TProxyOptions &o) { o.Password = "pw"; }, true},
    {"SocksVersion", [](TProxyOptions &o) { o.SocksVersion = svSocks5; }, true},
    {"ResolveDNS", [](TProxyOptions &o) { o.ResolveDNS = false; }, false}};

// Switching the record on or off does not make it unequal to another; its address, its login and
// its trust flag do.
const std::vector<TFieldChange<THttpOptions>> HttpChanges = {
    {"Enabled", [](THttpOptions &o) { o.Enabled = true; }, false},
    {"Url", [](THttpOptions &o) { o.Url = "https://tunnel.example/t.php"; }, true},
    {"Username", [](THttpOptions &o) { o.Username = "joe"; }, true},
    {"Password", [](THttpOptions &o) { o.Password = "pw"; }, true},
    {"TrustServerCertificate", [](THttpOptions &o) { o.TrustServerCertificate = true; }, true}};

// Only the copy test walks this table, and it reads the change and not the last column.
const std::vector<TFieldChange<TSSLOptions>> SSLChanges = {
    {"Enabled", [](TSSLOptions &o) { o.Enabled = true; }, false},
    {"CA", [](TSSLOptions &o) { o.CA = "/etc/ca.pem"; }, false},
    {"Cert", [](TSSLOptions &o) { o.Cert = "client.pem"; }, false},
    {"Key", [](TSSLOptions &o) { o.Key = "client.key"; }, false},
    {"Cipher", [](TSSLOptions &o) { o.Cipher = "HIGH"; }, false},
    {"IgnoreServerCertificateValidity",
     [](TSSLOptions &o) { o.IgnoreServerCertificateValidity = true; }, false},
    {"IgnoreServerCertificateConstraints",
     [](TSSLOptions &o) { o.IgnoreServerCertificateConstraints = true; }, false},
    {"TrustServerCertificate", [](TSSLOptions &o) { o.TrustServerCertificate = true; }, false},
    {"IgnoreServerCertificateInsecurity",
     [](TSSLOptions &o) { o.IgnoreServerCertificateInsecurity = true; }, false},
    {"ReservedFlag", [](TSSLOptions &o) { o.ReservedFlag = true; }, false},
    {"ReservedText", [](TSSLOptions &o) { o.ReservedText = "x"; }, false}};

} // namespace

TEST(TransportOptions, DefaultsAreThoseOfADirectConnection)
{
    const TProxyOptions proxy;
    // ResolveDNS is the one default that is not empty or zero.
    EXPECT_EQ(Fields(proxy), QStringList({"", "0", "", "", "0", "1"}));
    const THttpOptions http;
    EXPECT_EQ(Fields(http), QStringList({"0", "", "", "", "0"}));
    // The HTTP record makes no proxy record of its own; without one passed in, there is none.
    EXPECT_EQ(http.ProxyOptions(), nullptr);
    const TSSLOptions ssl;
    EXPECT_EQ(Fields(ssl), QStringList({"0", "", "", "", "", "0", "0", "0", "0", "0", ""}));
}

TEST(TransportOptions, EqualsComparesTheFieldsOfThePoolKey)
{
    for (const auto &c : ProxyChanges) {
        SCOPED_TRACE(c.field);
        TProxyOptions a, b;
        EXPECT_TRUE(a.Equals(&b));
        // The records are equal until this one change, so the result depends on that field alone.
        c.change(b);
        EXPECT_EQ(a.Equals(&b), !c.counts);
        // Asked from both sides, as the comparison has to be symmetric.
        EXPECT_EQ(b.Equals(&a), !c.counts);
    }
    for (const auto &c : HttpChanges) {
        SCOPED_TRACE(c.field);
        THttpOptions a, b;
        EXPECT_TRUE(a.Equals(&b));
        c.change(b);
        EXPECT_EQ(a.Equals(&b), !c.counts);
        EXPECT_EQ(b.Equals(&a), !c.counts);
    }
    const TProxyOptions proxy;
    const THttpOptions http;
    // A missing record equals none, not even one that holds just defaults.
    EXPECT_FALSE(proxy.Equals(nullptr));
    EXPECT_FALSE(http.Equals(nullptr));
}

TEST(TransportOptions, AssignCopiesEveryField)
{
    // One changed field at a time, into a target that differs in every field: a field the copy
    // forgot keeps the target's value.
    for (const auto &c : ProxyChanges) {
        SCOPED_TRACE(c.field);
        TProxyOptions source, target;
        // The source differs from a default record in this field alone and the target in all the
        // others. For Port the source has 3128 and is otherwise default, while the target has port
        // 0, a host name, a login and so on. After the copy the target must show "", 3128, "", "",
        // 0, 1. A forgotten Port would leave 0, and any other forgotten field its changed value.
        c.change(source);
        for (const auto &other : ProxyChanges)
            if (&other != &c)
                other.change(target);
        // Fields is used for the comparison and not Equals, which would overlook a ResolveDNS that
        // was not copied.
        target.Assign(source);
        EXPECT_EQ(Fields(target), Fields(source));
    }
    for (const auto &c : HttpChanges) {
        SCOPED_TRACE(c.field);
        THttpOptions source, target;
        // The same scheme, with neither record having a proxy, so just the HTTP fields are
        // involved.
        c.change(source);
        for (const auto &other : HttpChanges)
            if (&other != &c)
                other.change(target);
        target.Assign(source);
        EXPECT_EQ(Fields(target), Fields(source));
    }
    for (const auto &c : SSLChanges) {
        SCOPED_TRACE(c.field);
        TSSLOptions source, target;
        c.change(source);
        // Comparing addresses is enough to leave out the current entry, since both loops run over
        // the same vector.
        for (const auto &other : SSLChanges)
            if (&other != &c)
                other.change(target);
        target.Assign(source);
        EXPECT_EQ(Fields(target), Fields(source));
    }
}

TEST(TransportOptions, AssignRefusesATargetOfAnotherClass)
{
    TProxyOptions proxy;
    TMyProxyOptions myProxy;
    THttpOptions http;
    TMyHttpOptions myHttp;
    TSSLOptions ssl;
    TMySSLOptions mySSL;
    // Source and target are held as base class references, so each row goes through the general
    // assignment and the actual classes decide. The rows share their objects, which all hold
    // defaults; a copy in one row therefore does not affect the next.
    const struct
    {
        TDlOptions &target;
        const TDlOptions &source;
        const char *message; // nullptr: copied
    } cases[] = {
        // Proxy and SSL records copy only into their own class, not into a subclass...
        {myProxy, proxy, "Cannot assign a TProxyOptions to a TMyProxyOptions"},
        {mySSL, ssl, "Cannot assign a TSSLOptions to a TMySSLOptions"},
        {http, proxy, "Cannot assign a TProxyOptions to a THttpOptions"},
        {ssl, http, "Cannot assign a THttpOptions to a TSSLOptions"},
        {proxy, ssl, "Cannot assign a TSSLOptions to a TProxyOptions"},
        // ...while the HTTP record copies into a subclass too. The target's class decides:
        // a subclass as the source copies into the base class.
        {myHttp, http, nullptr},
        {http, myHttp, nullptr},
        {proxy, myProxy, nullptr},
        {myHttp, myProxy, "Cannot assign a TMyProxyOptions to a TMyHttpOptions"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message ? c.message : "copied");
        // Rows without a message are expected to succeed and skip the error check below.
        if (!c.message) {
            EXPECT_NO_THROW(c.target.Assign(c.source));
            continue;
        }
        try {
            c.target.Assign(c.source);
            // Reached when the assignment raised nothing; the test goes on with the next row.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &error) {
            // The message names the source's class first and the target's second.
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(TransportOptions, HttpAssignCarriesItsProxyIntoTheTargetsProxy)
{
    TProxyOptions sourceProxy, targetProxy;
    sourceProxy.Hostname = "proxy.example";
    sourceProxy.Port = 8080;
    // Equals ignores this field, so the copy is checked through Fields below.
    sourceProxy.ResolveDNS = false;
    // The HTTP record keeps a pointer to the proxy record, which has to stay alive as long as it
    // does.
    THttpOptions source(&sourceProxy);
    source.Url = "https://tunnel.example";
    TMyHttpOptions target(&targetProxy);
    // The target is of a subclass, and both sides have a proxy. The values are written into the
    // proxy record the target already points to, which is why they can be read from targetProxy
    // afterwards.
    target.Assign(source);
    EXPECT_EQ(target.Url, source.Url);
    EXPECT_EQ(Fields(targetProxy), Fields(sourceProxy));

    // Without a proxy on either side the HTTP fields still travel and no proxy changes.
    TProxyOptions untouched;
    THttpOptions withoutProxy;
    withoutProxy.Url = "https://other.example";
    THttpOptions targetWithProxy(&untouched);
    targetWithProxy.Assign(withoutProxy);
    EXPECT_EQ(targetWithProxy.Url, withoutProxy.Url);
    // A source without a proxy must not reset the target's proxy; that it still equals a default
    // record shows it was left alone.
    EXPECT_EQ(Fields(untouched), Fields(TProxyOptions()));
    THttpOptions targetWithoutProxy;
    // The other way round: the source has a proxy and the target none, so there is nowhere to put
    // its values and they are left out without an error.
    targetWithoutProxy.Assign(source);
    EXPECT_EQ(targetWithoutProxy.Url, source.Url);
}

TEST(TransportOptions, LegacyProxyPropertiesGoIntoTheProxyRecord)
{
    TProxyOptions proxy;
    THttpOptions http(&proxy);
    // Property names as older stored settings spell them, with the proxy's fields nested under the
    // HTTP options.
    const struct { const char *name; Variant value; } legacy[] = {
        {"HttpOptions.ProxyOptions.Hostname", Variant("proxy.example")},
        {"HttpOptions.ProxyOptions.Port", Variant(3128)},
        {"HttpOptions.ProxyOptions.Username", Variant("joe")},
        {"HttpOptions.ProxyOptions.Password", Variant("pw")}};
    THttpOptions detached; // without a proxy record the values are dropped
    for (const auto &p : legacy) {
        SCOPED_TRACE(p.name);
        // True means that the name was recognised, not that a value was stored.
        EXPECT_TRUE(http.ReadLegacyProperty(QString::fromUtf8(p.name), p.value));
        // Still true without a proxy record, though the value goes nowhere.
        EXPECT_TRUE(detached.ReadLegacyProperty(QString::fromUtf8(p.name), p.value));
    }
    // The four values arrive in the proxy record, and the fields without such a name keep their
    // defaults, 0 and 1.
    EXPECT_EQ(Fields(proxy), QStringList({"proxy.example", "3128", "joe", "pw", "0", "1"}));
    // The HTTP record has a user name and password of its own, and these must stay empty.
    EXPECT_EQ(Fields(http), Fields(THttpOptions()));

    for (const char *name : {"HttpOptions.ProxyOptions.SocksVersion", "HttpOptions.Url",
                             "httpoptions.proxyoptions.hostname", "Hostname"}) {
        // Refused names are a proxy field outside the four, a property of the HTTP record itself,
        // a known name in lower case, and a field without its prefix. The match is on the full
        // name and respects case.
        SCOPED_TRACE(name);
        EXPECT_FALSE(http.ReadLegacyProperty(QString::fromUtf8(name), Variant("x")));
    }
    // Had the lower-case name been taken after all, the host would now be "x".
    EXPECT_EQ(proxy.Hostname, QStringLiteral("proxy.example"));
}
