/*
 * Cuts a text into statements by executing it in a script object whose execute step only records.
 * Split supplies the text and the filter, and the recorder collects what the filter lets through.
 */
#include "ui/workbench/sql/data/USqlStatementList.h"

#include "data/access/universal/UUniScript.h"
#include "ui/workbench/sql/data/USqlRunRules.h"

namespace tolvane {

namespace {

// A script that records where each statement stands instead of running it.
class TStatementRecordingScript : public TUniScript
{
public:
    QStringList Statements;

protected:
    void ExecuteSQL(const QString &, bool &) override
    {
        const TScriptPositions &at = Positions();
        // The end offset is exclusive: offsets 10 and 18 give the eight characters from 10.
        Statements << SQL().mid(at.StartOffset, at.EndOffset - at.StartOffset);
    }
};

} // namespace

QStringList TSqlStatementList::Split(TUniConnection &connection, const QString &text)
{
    TStatementRecordingScript script;
    script.SetConnection(&connection);
    script.NoPreconnect = true;
    // An omit that is already set stays set.
    script.BeforeExecute = [](TDAScript &, QString &sql, bool &omit) {
        omit = omit || TSqlRunRules::WithoutDefineLines(sql).trimmed().isEmpty();
    };
    script.SetSQL(text);
    script.Execute();
    return script.Statements;
}

} // namespace tolvane
