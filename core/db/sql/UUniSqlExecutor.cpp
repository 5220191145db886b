/*
 * Runs SQL text as a script on the connection set beforehand, with script errors routed through
 * the OnError handler that the constructor installs.
 */
#include "core/db/sql/UUniSqlExecutor.h"

#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniScript.h"

namespace tolvane {

TUniSqlExecutor::TUniSqlExecutor() : FScript(std::make_unique<TUniScript>())
{
    FScript->OnError = [this](TDAScript &, const std::exception &error, const QString &,
                              TErrorAction &action) { HandleScriptError(error, action); };
}

TUniSqlExecutor::~TUniSqlExecutor() = default;

void TUniSqlExecutor::HandleScriptError(const std::exception &error, TErrorAction &action)
{
    action = eaAbort;
    FSuccess = false;
    // An error that is not an Exception offers only its what() text, which is read as UTF-8.
    const auto *known = dynamic_cast<const Exception *>(&error);
    throw Exception(known ? known->Message() : QString::fromUtf8(error.what()));
}

bool TUniSqlExecutor::ExecuteSql(const QString &text)
{
    TLog::GetGlobalLogger().Debug(text);
    FSuccess = true;
    FScript->SetConnection(FConnection);
    FScript->SetSQL(text);
    FScript->Execute();
    // The connection is dereferenced here, so SetConnection must have been given one.
    ReopenDBFConnection(*FConnection);
    return FSuccess;
}

} // namespace tolvane
