/*
 * Splits a connection text between two builders. The outer one registers the provider key and
 * checks its value against the registered providers; an extension builder, chosen by the
 * provider's class, covers the other keys. The fallback extension class at the end adds server,
 * login, database and port keys to those of its base.
 */
#include "data/access/universal/UUniConnectionString.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniProvider.h"

namespace tolvane {

std::unique_ptr<TUniConnectionStringBuilder>
TUniConnectionStringBuilder::Create(const TSetParamProc &setParam, const TGetParamProc &getParam,
                                    TConnectionStringBuilderClass providerClass)
{
    // InitParams is virtual, so it runs here on the finished object; a call from a base
    // constructor would not reach this class's override.
    auto builder = std::make_unique<TUniConnectionStringBuilder>(setParam, getParam);
    builder->InitParams();
    builder->SetProviderStringClass(providerClass);
    return builder;
}

void TUniConnectionStringBuilder::SetProviderStringClass(
    TConnectionStringBuilderClass providerClass)
{
    SetExtStringBuilderClass(
        providerClass ? providerClass
                      : &TConnectionStringBuilder::Create<TUniConnectionDefStringBuilder>);
}

void TUniConnectionStringBuilder::InitParams()
{
    AddParam(4, QStringLiteral("Provider Name"), QString(), nullptr, QString(), varString,
             cpProviderName, {QStringLiteral("ProviderName")});
}

void TUniConnectionStringBuilder::SetParamValue(const TConnectionStringParam &param,
                                                const Variant &value)
{
    if (param.KeyCode != cpProviderName) {
        TConnectionStringBuilder::SetParamValue(param, value);
        return;
    }
    // Trimming comes before the lookup, so " X " is checked and stored as "X", and a name of
    // blanks alone counts as empty and skips the check.
    const QString name = value.AsString().trimmed();
    if (!name.isEmpty() && !UniProviders().GetProvider(name)) {
        // Raised as the builder's own error so that its message reaches the caller unwrapped.
        try {
            RaiseProviderNotRegistered(name);
        } catch (const Exception &error) {
            throw EConnectionStringError(error.Message());
        }
    }
    TConnectionStringBuilder::SetParamValue(param, Variant(name));
}

void TUniConnectionDefStringBuilder::InitParams()
{
    TDlConnectionStringBuilder::InitParams();
    // Synonyms share one code: "Server" and "Data Source" both arrive as prServer.
    AddParam(2, QStringLiteral("Data Source"), QString(), nullptr, QString(), varString, prServer,
             {QStringLiteral("Server")});
    AddParam(2, QStringLiteral("User ID"), QString(), nullptr, QString(), varString, prUsername,
             {QStringLiteral("User"), QStringLiteral("UID"), QStringLiteral("User Name"),
              QStringLiteral("UserName")});
    AddParam(2, QStringLiteral("Password"), QString(), nullptr, QString(), varString, prPassword,
             {QStringLiteral("PWD")});
    AddParam(2, QStringLiteral("Database"), QString(), nullptr, QString(), varString,
             prDatabase);
    // The one integer key added here, hence 0 where the others pass an empty string.
    AddParam(2, QStringLiteral("Port"), QString(), nullptr, 0, varInteger, prPort);
}

} // namespace tolvane
