// Feeds bytes as a script through the generic and the DB2 statement splitter with several
// delimiters, and through the macro scan and expansion. Any error is fine; a crash or a hang is
// not.
#include "data/access/components/UDAScript.h"
#include "data/access/providers/UODBCScriptProcessor.h"
#include "platform/UException.h"

#include <cstdint>

using namespace tolvane;

namespace {

// Runs nothing; every third statement fails and the script goes on.
class TSilentScript : public TDAScript
{
public:
    explicit TSilentScript(bool db2) : FDb2(db2)
    {
        OnError = [](TDAScript &, const std::exception &, const QString &, TErrorAction &action) {
            action = eaContinue;
        };
    }

protected:
    TDAScriptProcessorClass GetProcessorClass() override
    {
        if (FDb2)
            return &NewScriptProcessor<TDB2ScriptProcessor>;
        return &NewScriptProcessor<TODBCScriptProcessor>;
    }
    int RunStatement(const QString &) override
    {
        if (++FCount % 3 == 0)
            throw Exception(QStringLiteral("failed"));
        return 1;
    }

private:
    bool FDb2;
    int FCount = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 options = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                           qsizetype(size - 1));
    static const QString delimiters[] = {QStringLiteral(";"), QStringLiteral("$$"),
                                         QStringLiteral("@@"), QStringLiteral("GO")};
    TSilentScript script(options & 1);
    script.SetDelimiter(delimiters[(options >> 1) & 3]);
    try {
        script.SetSQL(text);
        for (int i = 0; i < script.Macros().Count(); ++i)
            script.Macros().GetItem(i)->SetValue(QStringLiteral("m%1").arg(i));
        script.Macros().Expand(text);
        script.Execute();
    } catch (const Exception &) {
    }
    return 0;
}
