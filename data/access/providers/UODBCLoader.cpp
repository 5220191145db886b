/*
 * Creates the bulk loaders of the ODBC and DB2 providers, each of which supplies its provider's
 * own command class.
 */
#include "data/access/providers/UODBCLoader.h"

#include "data/access/providers/UODBCCommand.h"

namespace tolvane {

namespace {

template <class TLoader> std::unique_ptr<TDlLoader> NewLoader()
{
    // Setup runs on the finished object, so virtual calls made in it reach the loader's own
    // overrides.
    auto loader = std::make_unique<TLoader>();
    loader->Setup();
    return loader;
}

} // namespace

std::unique_ptr<TDlCommand> TODBCLoader::CreateCommand()
{
    return std::make_unique<TODBCCommand>();
}

std::unique_ptr<TDlCommand> TDB2Loader::CreateCommand()
{
    return std::make_unique<TDB2Command>();
}

std::unique_ptr<TDlLoader> NewODBCLoader()
{
    return NewLoader<TODBCLoader>();
}

std::unique_ptr<TDlLoader> NewDB2Loader()
{
    return NewLoader<TDB2Loader>();
}

} // namespace tolvane
