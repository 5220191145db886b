/*
 * Runs script statements one at a time through a single command, with a processor created by the
 * connection's provider. A connection must be set before a processor is made or the script
 * connects.
 */
#include "data/access/UUniScript.h"

#include "data/access/UUniConnection.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

TUniScript::TUniScript()
{
    FCommand.SetAutoCommit(false);
}

TCustomDAConnection &TUniScript::UsedConnection()
{
    if (!Connection())
        DatabaseError(QStringLiteral("Connection is not defined"));
    return *Connection();
}

std::unique_ptr<TDAScriptProcessor> TUniScript::CreateProcessor()
{
    if (!Connection())
        throw Exception(QStringLiteral("Connection is not defined"));
    TUniProvider &provider = Connection()->EnsureProvider();
    std::unique_ptr<TDAScriptProcessor> processor = provider.CreateScriptProcessor(*this);
    // The processor gets the script's option lines before the caller sees it.
    provider.SetObjectProps(*processor, SpecificOptions);
    return processor;
}

int TUniScript::RunStatement(const QString &sql)
{
    // Set anew for each statement, so a change of ScanParams takes effect with the next one.
    FCommand.SetParamCheck(ScanParams);
    FCommand.SetSQL(sql);
    FCommand.Execute();
    return FCommand.RowsAffected();
}

void TUniScript::InternalConnect()
{
    UsedConnection().InternalConnect();
}

void TUniScript::InternalDisconnect()
{
    UsedConnection().InternalDisconnect();
}

} // namespace tolvane
