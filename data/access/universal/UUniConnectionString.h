#pragma once
// The connection text of a universal connection: the provider key comes first (it has the
// highest priority), and the provider's own builder, or the default one while no provider is
// chosen, carries every other key.
#include "data/memory/UConnectionStringBuilder.h"

namespace tolvane {

// The key code of "Provider Name".
constexpr int cpProviderName = -1001;

class TUniConnectionStringBuilder : public TConnectionStringBuilder
{
public:
    // The builder with its extension builder already made.
    static std::unique_ptr<TUniConnectionStringBuilder> Create(const TSetParamProc &setParam,
                                                               const TGetParamProc &getParam,
                                                               TConnectionStringBuilderClass
                                                                   providerClass);
    using TConnectionStringBuilder::TConnectionStringBuilder;

    // The extension builder becomes one of the provider's class, or the default one for none.
    void SetProviderStringClass(TConnectionStringBuilderClass providerClass);

protected:
    void InitParams() override;
    // Takes an empty name or a registered provider's; any other name raises.
    void SetParamValue(const TConnectionStringParam &param, const Variant &value) override;
};

// The keys of a universal connection without a provider.
class TUniConnectionDefStringBuilder : public TDlConnectionStringBuilder
{
public:
    using TDlConnectionStringBuilder::TDlConnectionStringBuilder;

protected:
    void InitParams() override;
};

} // namespace tolvane
