/*
 * Runs an SQL text statement by statement. TDAScript::Execute loops over the splitter's
 * ExecuteNext, which joins lexer tokens into a statement and passes it to ExecuteStatement; that
 * expands the macros, raises the events and calls back into the script's ExecuteSQL, which reaches
 * the server through RunStatement. The lexer keeps the reading place between calls, and dropping
 * it sends the next call back to the start of the text. FBreakLock is held while a statement is
 * read and run, so BreakExec from another thread waits for that statement to finish.
 */
#include "data/access/components/UDAScript.h"

#include "data/access/components/UDADataSet.h"

#include "data/memory/UDlAssert.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSet.h"

namespace tolvane {

namespace {

bool HasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// The script's text without the blanks and line ends at its end.
QString TrimEnd(const QString &text)
{
    qsizetype end = text.size();
    // Control characters count as blanks here too, since the test takes code units up to the
    // space.
    while (end > 0 && text[end - 1].unicode() <= ' ')
        --end;
    return text.left(end);
}

} // namespace

// TDAScriptProcessor -----------------------------------------------------------------------------

TDAScriptProcessor::TDAScriptProcessor(TDAScript &script)
    : FScript(script), FActiveDelimiter(script.Delimiter())
{
}

TDAScriptProcessor::~TDAScriptProcessor() = default;

// CreateParser and SetProcessor both call this, so a splitter without an override fails as soon as
// it is attached to a script.
TSQLParserClass TDAScriptProcessor::GetParserClass() const
{
    throw EAssertionFailed(QStringLiteral("Should be overriden"));
}

void TDAScriptProcessor::Reset()
{
    FParser.reset();
}

// The lexer reads a copy cut only at its end, so its offsets still match the script's own text.
void TDAScriptProcessor::CreateParser()
{
    FParser = GetParserClass()(TrimEnd(FScript.SQL()));
    // The statement is rebuilt by joining tokens, so blanks, comments, letter case and quotes must
    // come through as written. Lines inside quotes are counted to keep the reported line right
    // after a string that spans lines.
    FParser->SkipBlanks = false;
    FParser->SkipComments = false;
    FParser->UpperCaseKeywords = false;
    FParser->KeepQuotes = true;
    FParser->CountLinesInQuotes = true;
}

void TDAScriptProcessor::CheckLexem(int code, int &statementType, bool &)
{
    if (code == lcComment) {
        // Only comments before any code make a comment-only statement: one that ends in a
        // comment must still be sent.
        if (statementType == ScriptStatementPlain && FStatement.isEmpty())
            statementType = ScriptStatementCommentOnly;
    } else if (statementType == ScriptStatementCommentOnly && code != lcBlank) {
        statementType = ScriptStatementAfterComment;
    }
}

// Can set omit but does not clear it, so what a BeforeExecute handler chose to skip stays skipped.
void TDAScriptProcessor::CheckOmit(const QString &, int statementType, bool &omit)
{
    if (!omit && statementType == ScriptStatementCommentOnly)
        omit = true;
}

bool TDAScriptProcessor::SetProp(int prop, const Variant &)
{
    throw EAssertionFailed(QString::number(prop)); // the base has no script options
}

bool TDAScriptProcessor::GetProp(int prop, Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

bool TDAScriptProcessor::SlashEndsStatement(bool atLineStart)
{
    // The slash must stand in column 0, or follow nothing but blanks and comments on its line
    // where the dialect allows that.
    if (FParser->PreviousColumn() != 0 && !(SlashAfterBlanksOnly() && atLineStart))
        return false;
    QString next;
    const int code = FParser->GetNext(next);
    // In "select 1", "/", "select 2" on three lines, the blank after the slash holds the line
    // break, so the slash ends the first statement and that blank is used up.
    if (code == lcEnd || (code == lcBlank && HasLineBreak(next)))
        return true;
    // The slash is ordinary text, such as a division. The token read ahead goes back to the lexer,
    // or it would be lost from the statement.
    FParser->Back();
    return false;
}

bool TDAScriptProcessor::ExecuteNext()
{
    // The mutex is recursive, so an event handler running inside the statement can call BreakExec
    // on the same thread without a deadlock.
    std::lock_guard lock(FScript.FBreakLock);
    if (!FParser)
        CreateParser();
    TCustomDADataSet *dataSet = FScript.GetDataSet();
    const bool dataSetDebug = dataSet && dataSet->Debug;
    if (dataSet)
        dataSet->Debug = FScript.GetDebug();
    // Puts the dataset's own Debug back on each way out, a throwing statement included.
    TScopeExit restoreDebug([dataSet, dataSetDebug] {
        if (dataSet)
            dataSet->Debug = dataSetDebug;
    });
    TScriptPositions &positions = FScript.FPositions;
    positions.ErrorOffset = 0;
    BeforeStatementScan();

    // The statement and the token are kept in members so that a CheckLexem override can look at
    // them during the scan.
    QString &statement = FStatement;
    statement.clear();
    int statementType = ScriptStatementPlain;
    bool omit = false;
    QString previousToken;
    bool atLineStart = true;
    // Called between tokens, it records the place where the next token begins.
    const auto markStart = [&] {
        positions.StartOffset = FParser->CurrentPosition();
        positions.StartLine = FParser->CurrentLine();
        positions.StartColumn = FParser->CurrentColumn();
    };
    markStart();
    QString &token = FToken;
    for (;;) {
        const int code = FParser->GetNext(token);
        bool end = code == lcEnd || IsTerminatorLexem(code);
        if (!end && code != lcString) {
            // A two-character delimiter may arrive as two tokens: with "$$", a previous "$"
            // followed by another "$" completes it.
            const bool delimiterTail = FActiveDelimiter.size() == 2
                                       && previousToken == FActiveDelimiter.left(1)
                                       && token == FActiveDelimiter.mid(1);
            // Inside a block the delimiter becomes part of the text. The slash test has no such
            // exception, so a lone slash can end a block, but only while the active delimiter is
            // still the script's own.
            if (token == FActiveDelimiter || delimiterTail)
                end = !IsBlockType(statementType);
            else if (token == u'/' && FActiveDelimiter == FScript.Delimiter())
                end = SlashEndsStatement(atLineStart);
        }
        if (end) {
            // A delimiter of several characters that the lexer cut in pieces left its first
            // piece in the statement.
            const qsizetype tail = FActiveDelimiter.size() - 1;
            // With "$$" read in two pieces, "select 1$" loses one character, and the end offset
            // and column step back by one. At the end of the text no delimiter was read, so
            // nothing is cut.
            if (tail > 0 && code != lcEnd && statement.endsWith(FActiveDelimiter[0])) {
                statement.chop(tail);
                positions.EndOffset -= tail;
                positions.EndColumn -= tail;
            }
            // Blank text is still passed on when a terminator lexeme ended it. The last statement
            // also returns true, even when the end of the text closed it; a later call that finds
            // nothing more drops the lexer and returns false.
            if (!statement.trimmed().isEmpty() || IsTerminatorLexem(code)) {
                bool breakExec = false;
                ExecuteStatement(statement, statementType, breakExec, omit);
                return !(breakExec && !omit);
            }
            if (code == lcEnd) {
                FParser.reset();
                return false;
            }
            // An empty statement: two delimiters in a row.
            statement.clear();
            statementType = ScriptStatementPlain;
            omit = false;
            markStart();
            continue;
        }
        CheckLexem(code, statementType, omit);
        const qint64 tokenLine = FParser->PreviousLine();
        if (code == lcBlank && statement.isEmpty()) {
            markStart(); // leading blanks are not part of the statement
        } else {
            statement += token;
            // The end moves with each token added, so blanks between the last word and the
            // delimiter count as part of the statement.
            positions.EndOffset = FParser->CurrentPosition();
            positions.EndLine = FParser->CurrentLine();
            positions.EndColumn = FParser->CurrentColumn();
        }
        // A blank or comment without a line break leaves the flag as it was, so an indented slash
        // still counts as being at the start of its line.
        if (code == lcBlank || code == lcComment) {
            if (FParser->CurrentLine() > tokenLine)
                atLineStart = true;
        } else {
            previousToken = token;
            atLineStart = false;
        }
    }
}

// The handler gets the text after macro expansion, and its changes are what runs. An omitted
// statement reaches neither AfterStatementExecute nor AfterExecute.
void TDAScriptProcessor::ExecuteStatement(const QString &sql, int statementType,
                                          bool &breakExec, bool &omit)
{
    breakExec = false;
    QString text = FScript.Macros().Expand(sql);
    if (FScript.BeforeExecute)
        FScript.BeforeExecute(FScript, text, omit);
    CheckOmit(text, statementType, omit);
    if (omit)
        return;
    // AfterStatementExecute runs on failure as well, so a splitter can settle its state.
    // AfterExecute is skipped when the exception leaves, but is raised when the error event chose
    // to go on or to stop quietly.
    try {
        FScript.ExecuteSQL(text, breakExec);
    } catch (...) {
        AfterStatementExecute(text, statementType);
        throw;
    }
    AfterStatementExecute(text, statementType);
    if (FScript.AfterExecute)
        FScript.AfterExecute(FScript, text);
}

// TDAScript --------------------------------------------------------------------------------------

TDAScript::TDAScript() = default;
TDAScript::~TDAScript() = default;

void TDAScript::SetSQL(const QString &sql)
{
    if (sql == FSQL)
        return;
    FSQL = sql;
    FMacros.Scan(sql);
    // Drops the lexer, which was reading the old text, and zeroes the positions.
    BreakExec();
}

TCustomDADataSet *TDAScript::GetDataSet() const
{
    // The cast holds because FDataSource is filled by SetDataSet, which takes no other class of
    // dataset.
    return static_cast<TCustomDADataSet *>(FDataSource.DataSet());
}

void TDAScript::SetDataSet(TCustomDADataSet *dataSet)
{
    FDataSource.SetDataSet(dataSet);
}

void TDAScript::SetDelimiter(const QString &value)
{
    // A splitter may have switched its active delimiter during a run; setting it here overrides
    // that at once, and Execute starts again from FDelimiter.
    FDelimiter = value;
    if (FProcessor)
        FProcessor->SetActiveDelimiter(value);
}

void TDAScript::Assign(const TDAScript &source)
{
    // The text goes first because setting it rescans the macros; the source's macros are assigned
    // over the result. The events, the dataset and NoPreconnect are not copied.
    SetSQL(source.FSQL);
    SetMacros(source.FMacros);
    SetDelimiter(source.FDelimiter);
    SetDebug(source.GetDebug());
}

TDAScriptProcessorClass TDAScript::GetProcessorClass()
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (DAScript)"));
}

void TDAScript::SetProcessor(std::unique_ptr<TDAScriptProcessor> processor)
{
    FProcessor = std::move(processor);
    if (FProcessor)
        FMacros.SetParserClass(FProcessor->GetParserClass());
}

void TDAScript::CheckProcessor()
{
    // A provider change brings another splitter class.
    const TDAScriptProcessorClass processorClass = GetProcessorClass();
    // Reusing the splitter keeps its place in the text between single ExecuteNext calls.
    if (FProcessor && processorClass == FProcessorClass)
        return;
    SetProcessor(processorClass(*this));
    FProcessorClass = processorClass;
}

void TDAScript::Execute()
{
    FStopRequested = false;
    CheckProcessor();
    TDAScriptProcessor &processor = *FProcessor;
    // Connecting comes before the controls are disabled, so a failed connect leaves nothing to
    // undo. NoPreconnect is read again at the end and must keep its value during the run for
    // connect and disconnect to pair.
    if (!NoPreconnect)
        InternalConnect();
    TCustomDADataSet *dataSet = GetDataSet();
    if (dataSet)
        dataSet->DisableControls();
    FAffectedTotal = 0;
    processor.SetActiveDelimiter(FDelimiter);
    const auto finish = [&] {
        std::lock_guard lock(FBreakLock);
        processor.Reset();
        // A handler may have detached or replaced the dataset during the run, so the remembered
        // pointer is used only if it is still the attached one.
        if (dataSet && GetDataSet() == dataSet)
            dataSet->EnableControls();
        if (!NoPreconnect)
            InternalDisconnect();
    };
    try {
        while (!FStopRequested && processor.ExecuteNext()) {
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// A single step neither connects nor clears AffectedTotal, and it ignores the stop flag.
bool TDAScript::ExecuteNext()
{
    CheckProcessor();
    return FProcessor->ExecuteNext();
}

void TDAScript::BreakExec()
{
    // The flag is set before waiting for the lock, so the loop in Execute sees it right after the
    // current statement instead of starting another.
    FStopRequested = true;
    std::lock_guard lock(FBreakLock); // after the statement in progress
    if (FProcessor)
        FProcessor->Reset();
    FPositions = TScriptPositions();
}

void TDAScript::ExecuteSQL(const QString &sql, bool &breakExec)
{
    try {
        const int rows = RunStatement(sql);
        // A result of -1 must not lower the total: statements giving 5, -1 and 2 add up to 7.
        if (rows > 0)
            FAffectedTotal += rows;
    } catch (const EAbort &) {
        // An abort goes straight up without raising the error event.
        throw;
    } catch (const std::exception &error) {
        // The action that applies when no handler is set or the handler leaves it alone.
        TErrorAction action = eaException;
        DoError(error, sql.trimmed(), action);
        switch (action) {
        case eaAbort:
            breakExec = true;
            break;
        case eaFail:
            throw;
        case eaException:
            if (!TDataSet::ApplicationHandleException)
                throw;
            // Called while the exception is still being handled. The run then goes on with the
            // next statement, as breakExec stays false.
            TDataSet::ApplicationHandleException();
            break;
        case eaContinue:
            break;
        }
    }
}

void TDAScript::DoError(const std::exception &error, const QString &sql, TErrorAction &action)
{
    // Set before the event, so the handler can already read it through Positions.
    FPositions.ErrorOffset = FPositions.StartOffset;
    if (OnError)
        OnError(*this, error, sql, action);
}

} // namespace tolvane
