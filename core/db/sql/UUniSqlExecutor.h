#pragma once
#include "core/db/sql/USqlExecutor.h"
#include "data/access/components/UDAScript.h"

#include <exception>
#include <memory>

namespace tolvane {

class TUniConnection;
class TUniScript;

// The SQL executor of a database side: runs the text through a script component, which splits
// it into statements, on the side's connection.
class TUniSqlExecutor : public TSqlExecutor
{
public:
    TUniSqlExecutor();
    ~TUniSqlExecutor() override;

    // Not owned.
    void SetConnection(TUniConnection *connection) { FConnection = connection; }
    // The first failing statement ends the run with the database's message; the statements
    // after it are not run.
    bool ExecuteSql(const QString &text) override;

private:
    // Aborts the script and raises the database's message in place of its error.
    [[noreturn]] void HandleScriptError(const std::exception &error, TErrorAction &action);

    std::unique_ptr<TUniScript> FScript;
    TUniConnection *FConnection = nullptr;
    bool FSuccess = false;
};

} // namespace tolvane
