#pragma once
// The lexer of the CLI providers: the SQL lexer as it is, so provider SQL is read exactly as
// the record store's clause routines read it.
#include "data/memory/UDlParser.h"

namespace tolvane {

class TODBCParser : public TSQLParser
{
public:
    using TSQLParser::TSQLParser;
};

// The parser class of the CLI providers' commands, script processors and services.
std::unique_ptr<TSQLParser> CreateODBCParser(const QString &text);

} // namespace tolvane
