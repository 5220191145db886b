#pragma once
// A text of several SQL statements run one after the other. The splitter (TDAScriptProcessor)
// cuts the text at the delimiter, at a slash alone on its line, or at the end; the script runs
// each statement and decides on failures through its error event.
#include "data/access/components/UMacros.h"
#include "platform/UVariant.h"
#include "platform/dataset/UDataSource.h"

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace tolvane {

class TCustomDADataSet;
class TDAScript;

// What a failed statement leads to: stop quietly, raise, hand the error to the application's
// handler (raise without one), or go on with the next statement.
enum TErrorAction { eaAbort, eaFail, eaException, eaContinue };

// Statement types the splitter keeps while it reads a statement.
constexpr int ScriptStatementPlain = 0;
constexpr int ScriptStatementCommentOnly = 2;   // only comments so far
constexpr int ScriptStatementAfterComment = 3;  // code after a comment
constexpr int ScriptStatementBlock = 0x8000;    // the delimiter does not end it

// Cuts the script's text into statements, one per ExecuteNext, and hands each to the script.
// A provider's splitter gives the lexer and may change how a statement's type is decided.
class TDAScriptProcessor
{
public:
    explicit TDAScriptProcessor(TDAScript &script);
    virtual ~TDAScriptProcessor();
    TDAScriptProcessor(const TDAScriptProcessor &) = delete;
    TDAScriptProcessor &operator=(const TDAScriptProcessor &) = delete;

    // The lexer of the provider's dialect; the base has none.
    virtual TSQLParserClass GetParserClass() const;
    // Reads and runs the next statement; false at the end of the text or after a break.
    virtual bool ExecuteNext();
    virtual void ExecuteStatement(const QString &sql, int statementType, bool &breakExec,
                                  bool &omit);
    // Drops the lexer: the next call starts at the beginning of the text.
    virtual void Reset();
    virtual void BeforeStatementScan() {}
    // Follows the tokens of a statement to decide its type.
    virtual void CheckLexem(int code, int &statementType, bool &omit);
    virtual bool IsTerminatorLexem(int) const { return false; }
    virtual bool IsBlockType(int statementType) const
    {
        return statementType == ScriptStatementBlock;
    }
    // Whether a slash after blanks at the start of a line ends a statement too.
    virtual bool SlashAfterBlanksOnly() const { return false; }
    // A statement of nothing but comments is not sent.
    virtual void CheckOmit(const QString &sql, int statementType, bool &omit);
    virtual void AfterStatementExecute(const QString &, int) {}
    virtual bool SetProp(int prop, const Variant &value);
    virtual bool GetProp(int prop, Variant &value);

    const QString &ActiveDelimiter() const { return FActiveDelimiter; }
    void SetActiveDelimiter(const QString &value) { FActiveDelimiter = value; }

protected:
    TDAScript &FScript;
    // The statement read so far.
    QString FStatement;
    // The token that CheckLexem looks at.
    QString FToken;

private:
    void CreateParser();
    // Whether the slash just read stands alone on its line; reads one token ahead.
    bool SlashEndsStatement(bool atLineStart);

    std::unique_ptr<TSQLParser> FParser;
    QString FActiveDelimiter;
};

// Makes a splitter of a class for a script.
using TDAScriptProcessorClass = std::unique_ptr<TDAScriptProcessor> (*)(TDAScript &script);

template <typename T>
std::unique_ptr<TDAScriptProcessor> NewScriptProcessor(TDAScript &script)
{
    return std::make_unique<T>(script);
}

// The position of the statement in progress, counted from 0 in the script's text.
struct TScriptPositions
{
    qint64 StartOffset = 0;
    qint64 EndOffset = 0;
    qint64 StartLine = 0;
    qint64 EndLine = 0;
    qint64 StartColumn = 0;
    qint64 EndColumn = 0;
    qint64 ErrorOffset = 0;
};

// The script: its text, delimiter, macros and events. How one statement reaches the server
// belongs to the descendant that owns a command or dataset (RunStatement).
class TDAScript
{
public:
    TDAScript();
    virtual ~TDAScript();
    TDAScript(const TDAScript &) = delete;
    TDAScript &operator=(const TDAScript &) = delete;

    const QString &SQL() const { return FSQL; }
    // A different text rescans the macros and stops a run in progress.
    void SetSQL(const QString &sql);
    const QString &Delimiter() const { return FDelimiter; }
    void SetDelimiter(const QString &value);
    TMacros &Macros() { return FMacros; }
    void SetMacros(const TMacros &macros) { FMacros.Assign(macros); }
    // The dataset that runs the statements instead of the script's command, so that a query
    // opens it; none when it goes away.
    TCustomDADataSet *GetDataSet() const;
    void SetDataSet(TCustomDADataSet *dataSet);
    // Without a preconnect each statement connects on its own.
    bool NoPreconnect = false;
    // Whether the statements are shown as they run; an attached dataset takes it for the run.
    virtual bool GetDebug() const { return FDebug; }
    virtual void SetDebug(bool value) { FDebug = value; }

    // Before each statement: may change its text or omit it.
    std::function<void(TDAScript &, QString &sql, bool &omit)> BeforeExecute;
    // After each statement that ran.
    std::function<void(TDAScript &, const QString &sql)> AfterExecute;
    // On a failing statement: the error, the statement and what to do (eaException at first).
    std::function<void(TDAScript &, const std::exception &, const QString &sql, TErrorAction &)>
        OnError;

    // Takes the text, the macros and the delimiter of another script.
    virtual void Assign(const TDAScript &source);
    // Runs every statement of the text.
    virtual void Execute();
    // Runs the next statement; false when none is left.
    virtual bool ExecuteNext();
    // Stops a run after the statement in progress; any thread may call it.
    virtual void BreakExec();

    int AffectedTotal() const { return FAffectedTotal; }
    const TScriptPositions &Positions() const { return FPositions; }

protected:
    friend class TDAScriptProcessor;
    // The splitter class of the connection's provider.
    virtual TDAScriptProcessorClass GetProcessorClass();
    // Takes the splitter; the macros read the text with its lexer.
    virtual void SetProcessor(std::unique_ptr<TDAScriptProcessor> processor);
    // Makes a splitter of GetProcessorClass when the one in use is of another class.
    void CheckProcessor();
    // Runs one statement and answers the rows affected to count (-1 for none).
    virtual int RunStatement(const QString &sql) = 0;
    // A counted connect for the run, and its release.
    virtual void InternalConnect() {}
    virtual void InternalDisconnect() {}
    // Runs a statement through RunStatement; a failure goes through the error event.
    virtual void ExecuteSQL(const QString &sql, bool &breakExec);
    virtual void DoError(const std::exception &error, const QString &sql, TErrorAction &action);

    std::recursive_mutex FBreakLock;

private:
    QString FSQL;
    QString FDelimiter = QStringLiteral(";");
    TMacros FMacros;
    TDataSource FDataSource;
    std::unique_ptr<TDAScriptProcessor> FProcessor;
    TDAScriptProcessorClass FProcessorClass = nullptr;
    TScriptPositions FPositions;
    int FAffectedTotal = 0;
    bool FDebug = false;
    std::atomic<bool> FStopRequested = false;
};

} // namespace tolvane
