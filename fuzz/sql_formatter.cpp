// Feeds bytes through the brace-escape and macro formatter of statement texts: the lines at the
// head of the input of the form NAME=value are the user macros, the rest is the statement. The
// statement is expanded by the plain formatter and by each provider's, with and without the
// macros, under the standard and the CLI lexer, and the template filler gets the statement as
// its template. Any error is fine; a crash or a hang is not, and a failed expansion leaves the
// text as it was.
#include "data/access/universal/UUniSqlFormatter.h"
#include "data/access/providers/UDB2UniProvider.h"
#include "data/access/providers/UODBCParser.h"
#include "data/access/providers/UODBCUniProvider.h"
#include "platform/UException.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tolvane;

namespace {

// Splits the macro lines off the head of the input; names are upper case, as the connection
// keeps them.
QString TakeMacros(const QString &input, QStringList &names, QStringList &values)
{
    static const QRegularExpression macroLine(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)=(.*)$"));
    QStringList lines = input.split(u'\n');
    while (!lines.isEmpty()) {
        const QRegularExpressionMatch match = macroLine.match(lines.first());
        if (!match.hasMatch())
            break;
        names.append(match.captured(1).toUpper());
        values.append(match.captured(2));
        lines.removeFirst();
    }
    return lines.join(u'\n');
}

size_t ExpandWith(TUniSqlFormatter &formatter, const QString &statement)
{
    QString text = statement;
    try {
        formatter.Expand(text);
    } catch (const Exception &) {
        if (text != statement) {
            std::fprintf(stderr, "sql_formatter: a failed expansion changed the text\n");
            std::abort();
        }
    }
    return size_t(text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList names, values;
    const QString statement = TakeMacros(
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)), names, values);
    std::unique_ptr<TUniSqlFormatter> formatters[] = {std::make_unique<TUniSqlFormatter>(),
                                                      std::make_unique<TDB2Formatter>(),
                                                      std::make_unique<TODBCFormatter>()};
    size_t sum = 0;
    for (auto &formatter : formatters) {
        for (const TSQLParserClass lexer : {TSQLParserClass(CreateSQLParser), TSQLParserClass(CreateODBCParser)}) {
            formatter->SetParserClass(lexer);
            formatter->SetUserMacros(nullptr, nullptr);
            sum += ExpandWith(*formatter, statement);
            formatter->SetUserMacros(&names, &values);
            sum += ExpandWith(*formatter, statement);
        }
    }
    try {
        sum += size_t(FormatTemplate(statement, values).size());
    } catch (const Exception &) {
    }
    return sum == size_t(-1) ? 1 : 0;
}
