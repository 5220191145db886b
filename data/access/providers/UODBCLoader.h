#pragma once
// The bulk loaders of the CLI providers: the simple loader's one INSERT per row, prepared and
// executed through the provider's own command class.
#include "data/access/provider/UDlLoader.h"

#include <memory>

namespace tolvane {

class TODBCLoader : public TDlSimpleLoader
{
public:
    std::unique_ptr<TDlCommand> CreateCommand() override;
};

class TDB2Loader : public TODBCLoader
{
public:
    std::unique_ptr<TDlCommand> CreateCommand() override;
};

// The loader classes the CLI connections name: a new loader with its command.
std::unique_ptr<TDlLoader> NewODBCLoader();
std::unique_ptr<TDlLoader> NewDB2Loader();

} // namespace tolvane
