// Feeds bytes, as a statement text, through the scans that find its ":name" parameters: the
// provider command's, which turns each into a "?" marker (with parameter check on and off, and
// renaming into a prefix as the batch updater does), and the universal command's, which lists
// the parameters before there is a connection. Besides crashes and hangs it checks that each
// marker's recorded position holds its "?".
#include "data/access/universal/UUniSQL.h"
#include "data/access/providers/UODBCCommand.h"
#include "platform/UException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

void CheckMarkers(const TDlCommand &command)
{
    const QString &sent = command.SQL();
    for (const TDAParamInfo &info : command.ParamsInfo()) {
        if (info.StartPosition < 1 || info.StartPosition > sent.size()
            || sent.at(info.StartPosition - 1) != u'?' || info.EndPosition != info.StartPosition + 1) {
            std::fprintf(stderr, "sql_params: marker of %s is not at its '?'\n",
                         qPrintable(info.ParamName));
            std::abort();
        }
    }
}

size_t ScanCommand(const QString &text, bool paramCheck)
{
    TDB2Command command;
    command.SetProp(prParamCheck, paramCheck);
    if (!paramCheck) // descriptors the markers may find by name
        command.AddParam()->SetName(QStringLiteral("a"));
    command.SetSQL(text);
    CheckMarkers(command);
    size_t sum = size_t(command.SQL().size()) + size_t(command.Params().Count())
                 + size_t(command.ParsedSQLType());
    sum += size_t(command.ParseSQL(text, nullptr, QStringLiteral(":p_")).size());
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    size_t sum = 0;
    for (const bool paramCheck : {true, false}) {
        try {
            sum += ScanCommand(text, paramCheck);
        } catch (const Exception &) {
            // a refused text is fine; a crash, a hang or a misplaced marker is not
        }
    }
    try {
        TUniSQL sql;
        sql.SetSQL(text);
        sum += size_t(sql.Params().Count());
    } catch (const Exception &) {
    }
    return sum == size_t(-1) ? 1 : 0;
}
