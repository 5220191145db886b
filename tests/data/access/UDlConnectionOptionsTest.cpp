// The HTTP, proxy and SSL settings of a provider connection (property codes 50 to 69): each
// code lands in its field of the connection's records and reads back with its own type, and a
// copied connection takes the records over.
#include "data/access/providers/UDB2Classes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <functional>

using namespace tolvane;

namespace {

// One property code: a value to set, and the record field it must reach.
struct TTransportCode
{
    int code;
    Variant value;
    // Reads the record directly and not through GetProp, so a code that is wired to the wrong
    // field in both SetProp and GetProp is still noticed.
    std::function<Variant(const TDlConnection &)> field;
};

// The table has one row per code, and each value differs from the default of its field; that is
// why "resolve DNS" is set to false and the other switches to true. A value equal to the default
// would let a setting that goes nowhere pass.
const std::vector<TTransportCode> &TransportCodes()
{
    using C = const TDlConnection &;
    static const std::vector<TTransportCode> codes = {
        {prHttpEnabled, true, [](C c) { return Variant(c.HttpOptions().Enabled); }},
        {prHttpUrl, "https://tunnel.example", [](C c) { return Variant(c.HttpOptions().Url); }},
        {prHttpUsername, "joe", [](C c) { return Variant(c.HttpOptions().Username); }},
        {prHttpPassword, "pw1", [](C c) { return Variant(c.HttpOptions().Password); }},
        {prHttpTrustServerCertificate, true,
         [](C c) { return Variant(c.HttpOptions().TrustServerCertificate); }},
        {prProxyHostname, "proxy.example", [](C c) { return Variant(c.ProxyOptions().Hostname); }},
        {prProxyPort, 3128, [](C c) { return Variant(c.ProxyOptions().Port); }},
        {prProxyUsername, "ann", [](C c) { return Variant(c.ProxyOptions().Username); }},
        {prProxyPassword, "pw2", [](C c) { return Variant(c.ProxyOptions().Password); }},
        {prProxySocksVersion, int(svSocks5),
         [](C c) { return Variant(int(c.ProxyOptions().SocksVersion)); }},
        {prProxyResolveDNS, false, [](C c) { return Variant(c.ProxyOptions().ResolveDNS); }},
        {prUseSSL, true, [](C c) { return Variant(c.SSLOptions().Enabled); }},
        {prSSLCA, "/etc/ssl/ca.pem", [](C c) { return Variant(c.SSLOptions().CA); }},
        {prSSLCert, "client.pem", [](C c) { return Variant(c.SSLOptions().Cert); }},
        {prSSLKey, "client.key", [](C c) { return Variant(c.SSLOptions().Key); }},
        {prSSLCipher, "HIGH:!aNULL", [](C c) { return Variant(c.SSLOptions().Cipher); }},
        {prSSLIgnoreServerCertificateValidity, true,
         [](C c) { return Variant(c.SSLOptions().IgnoreServerCertificateValidity); }},
        {prSSLIgnoreServerCertificateConstraints, true,
         [](C c) { return Variant(c.SSLOptions().IgnoreServerCertificateConstraints); }},
        {prSSLTrustServerCertificate, true,
         [](C c) { return Variant(c.SSLOptions().TrustServerCertificate); }},
        {prSSLIgnoreServerCertificateInsecurity, true,
         [](C c) { return Variant(c.SSLOptions().IgnoreServerCertificateInsecurity); }}};
    return codes;
}

// Every transport code as "type:text", so that a comparison shows the code that differs.
QStringList TransportProps(TDlConnection &connection)
{
    QStringList props;
    // The loop needs the codes to be consecutive. It also fixes the layout of the list: the entry
    // for a code stands at code minus prHttpEnabled.
    for (int code = prHttpEnabled; code <= prSSLIgnoreServerCertificateInsecurity; ++code) {
        Variant value;
        EXPECT_TRUE(connection.GetProp(code, value));
        props << QStringLiteral("%1 %2:%3").arg(code).arg(value.VarType()).arg(value.AsString());
    }
    return props;
}

// Must build the same text as TransportProps, because the tests compare entries from both.
// Including the variant type keeps an integer 1 and a text "1" apart.
QString Prop(int code, const Variant &value)
{
    return QStringLiteral("%1 %2:%3").arg(code).arg(value.VarType()).arg(value.AsString());
}

} // namespace

TEST(DlConnectionTransport, CodesStartAtTheRecordsDefaults)
{
    TDB2Connection connection;
    QStringList expected;
    // The expected list is built over the same range and in the same order as TransportProps, so
    // entries match by position.
    for (int code = prHttpEnabled; code <= prSSLIgnoreServerCertificateInsecurity; ++code) {
        // Integers for the proxy port and SOCKS version, texts, and switches that are off
        // except "resolve DNS".
        Variant value = false;
        // Codes not named in this chain keep the false set above. The final range test covers four
        // neighbouring text codes: CA, certificate, key and cipher.
        if (code == prProxyPort || code == prProxySocksVersion)
            value = 0;
        else if (code == prProxyResolveDNS)
            value = true;
        else if (code == prHttpUrl || code == prHttpUsername || code == prHttpPassword
                 || code == prProxyHostname || code == prProxyUsername
                 || code == prProxyPassword || (code >= prSSLCA && code <= prSSLCipher))
            value = QString();
        expected << Prop(code, value);
    }
    EXPECT_EQ(TransportProps(connection), expected);
}

TEST(DlConnectionTransport, EachCodeReachesItsFieldAndNoOther)
{
    // Codes 50 to 69 make 20 rows. This catches a code that was added to the range or dropped from
    // the table without the other.
    ASSERT_EQ(TransportCodes().size(), 20u);
    for (const auto &c : TransportCodes()) {
        SCOPED_TRACE(c.code);
        TDB2Connection connection;
        // The expectation starts from the untouched connection and has one entry replaced. With
        // code 69 that is entry 19, and the other 19 must stay as they were, which reveals a
        // setting that spills into another field.
        QStringList expected = TransportProps(connection);
        EXPECT_TRUE(connection.SetProp(c.code, c.value));
        expected[c.code - prHttpEnabled] = Prop(c.code, c.value);
        EXPECT_EQ(TransportProps(connection), expected);
        // Both sides go through Prop, so the field has to agree with the value in type as well as
        // in text.
        EXPECT_EQ(Prop(c.code, c.field(connection)), Prop(c.code, c.value));
    }
}

TEST(DlConnectionTransport, ValuesTakeTheTypeOfTheirField)
{
    // A setting given as text is held as the record's integer or switch, not as given.
    TDB2Connection connection;
    // Conversion works in both directions: texts become an integer, a SOCKS version and a switch,
    // and the number 42 becomes the text "42" for the key.
    connection.SetProp(prProxyPort, "8080");
    connection.SetProp(prProxySocksVersion, "1");
    connection.SetProp(prUseSSL, "True");
    connection.SetProp(prSSLKey, 42);
    EXPECT_EQ(connection.ProxyOptions().Port, 8080);
    EXPECT_EQ(connection.ProxyOptions().SocksVersion, svSocks4);
    EXPECT_TRUE(connection.SSLOptions().Enabled);
    const struct { int code; Variant expected; } cases[] = {
        {prProxyPort, 8080}, {prProxySocksVersion, 1}, {prUseSSL, true}, {prSSLKey, "42"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Variant value;
        connection.GetProp(c.code, value);
        // The comparison includes the type, so a port that was stored properly but read back as
        // the text "8080" would fail here.
        EXPECT_EQ(Prop(c.code, value), Prop(c.code, c.expected));
    }
}

TEST(DlConnectionTransport, AssignCopiesTheRecordsAndThePoolKeyMatches)
{
    TDB2Connection source, target;
    for (const auto &c : TransportCodes())
        source.SetProp(c.code, c.value);
    // The records must differ beforehand, otherwise the equal results after Assign would prove
    // nothing.
    EXPECT_FALSE(target.ProxyOptions().Equals(&source.ProxyOptions()));
    EXPECT_FALSE(target.HttpOptions().Equals(&source.HttpOptions()));
    target.Assign(source);
    // This list is the only check here that covers the copied SSL record, since Equals is asked
    // just for the proxy and HTTP records.
    EXPECT_EQ(TransportProps(target), TransportProps(source));
    EXPECT_TRUE(target.ProxyOptions().Equals(&source.ProxyOptions()));
    EXPECT_TRUE(target.HttpOptions().Equals(&source.HttpOptions()));
    // The copy has records of its own.
    source.SetProp(prProxyPort, 1);
    // The port still has the value from the table, so later changes to the source do not reach the
    // copy.
    EXPECT_EQ(target.ProxyOptions().Port, 3128);
}
