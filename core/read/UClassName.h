#pragma once
#include <QString>
#include <typeinfo>

namespace tolvane {

// The name of a class as its code spells it, without namespaces ("TXmlReader"); the readers
// and writers put it in the descriptions that the run logs.
QString ShortClassName(const std::type_info &type);

} // namespace tolvane
