/*
 * Runs a script's statements through the attached dataset, or through FCommand when there is none.
 * The same choice decides which connection supplies the splitter and takes the connect calls. A
 * dataset whose connection is not a universal one therefore ends in "Connection is not defined",
 * even if FCommand has a connection.
 */
#include "data/access/universal/UUniScript.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

TUniScript::TUniScript()
{
    // TUniSQL switches auto-commit on in its constructor; a script starts with it off.
    FCommand.SetAutoCommit(false);
}

void TUniScript::Assign(const TDAScript &source)
{
    TDAScript::Assign(source);
    if (const auto *universal = dynamic_cast<const TUniScript *>(&source)) {
        SetConnection(universal->Connection());
        SpecificOptions.Assign(universal->SpecificOptions);
    }
}

TUniConnection *TUniScript::UsedUniConnection() const
{
    if (TCustomDADataSet *dataSet = GetDataSet())
        return dynamic_cast<TUniConnection *>(dataSet->Connection());
    return Connection();
}

TCustomDAConnection &TUniScript::UsedConnection()
{
    if (!UsedUniConnection())
        DatabaseError(QStringLiteral("Connection is not defined"));
    return *UsedUniConnection();
}

TDAScriptProcessorClass TUniScript::GetProcessorClass()
{
    if (!UsedUniConnection())
        throw Exception(QStringLiteral("Connection is not defined"));
    return UsedUniConnection()->EnsureProvider().GetScriptProcessorClass();
}

void TUniScript::SetProcessor(std::unique_ptr<TDAScriptProcessor> processor)
{
    // Taken before the move empties the pointer; a null processor gets no options and needs no
    // connection.
    TDAScriptProcessor *installed = processor.get();
    TDAScript::SetProcessor(std::move(processor));
    if (installed)
        UsedUniConnection()->EnsureProvider().SetObjectProps(*installed, SpecificOptions);
}

int TUniScript::RunStatement(const QString &sql)
{
    if (TCustomDADataSet *dataSet = GetDataSet()) {
        // Set before the text, so that a scan set off by the new text already follows ScanParams.
        dataSet->SetParamCheck(ScanParams);
        dataSet->SQL().SetText(sql);
        dataSet->Execute();
        return -1; // the rows a dataset's statement affects are not counted
    }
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
