/*
 * Hands out the provider's SQL parser through its base type, owned by the caller.
 */
#include "data/access/providers/UODBCParser.h"

namespace tolvane {

std::unique_ptr<TSQLParser> CreateODBCParser(const QString &text)
{
    return std::make_unique<TODBCParser>(text);
}

} // namespace tolvane
