#pragma once
// The script on a universal connection: each statement runs through its own SQL command, the
// splitter comes from the connection's provider.
#include "data/access/components/UDAScript.h"
#include "data/access/universal/UUniSQL.h"

namespace tolvane {

class TUniScript : public TDAScript
{
public:
    TUniScript();

    TUniConnection *Connection() const { return FCommand.Connection(); }
    void SetConnection(TUniConnection *connection) { FCommand.SetConnection(connection); }
    TDATransaction *Transaction() const { return FCommand.GetTransaction(); }
    void SetTransaction(TDATransaction *transaction) { FCommand.SetTransaction(transaction); }
    bool AutoCommit() const { return FCommand.AutoCommit(); }
    void SetAutoCommit(bool value) { FCommand.SetAutoCommit(value); }
    // Parameters are scanned from each statement text.
    bool ScanParams = true;
    // The provider's script options as lines "[Provider.]Name=Value"; they reach the splitter
    // when it is installed, and are checked there.
    TStringList SpecificOptions;
    TUniSQL &Command() { return FCommand; }
    // The script's statements are shown as its command's are.
    bool GetDebug() const override { return FCommand.Debug; }
    void SetDebug(bool value) override { FCommand.Debug = value; }
    // Of a universal script also the connection and the option lines.
    void Assign(const TDAScript &source) override;

protected:
    // "Connection is not defined" without a connection.
    TDAScriptProcessorClass GetProcessorClass() override;
    // The splitter takes the provider's script options of the option lines.
    void SetProcessor(std::unique_ptr<TDAScriptProcessor> processor) override;
    int RunStatement(const QString &sql) override;
    void InternalConnect() override;
    void InternalDisconnect() override;

private:
    // The attached dataset's connection, else the command's.
    TUniConnection *UsedUniConnection() const;
    TCustomDAConnection &UsedConnection();

    TUniSQL FCommand;
};

} // namespace tolvane
