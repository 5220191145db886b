#pragma once
// The decisions and texts of an SQL window's run that need no database: which path a text
// takes, when the record count is left out, which errors are retried, and the status and
// message lines.
#include <QString>

namespace tolvane {

class TSqlRunRules
{
public:
    // A text that begins with "select" or "pragma" (after blanks, in any case) opens as a
    // query; anything else runs as a script.
    static bool IsQueryText(const QString &text);
    // A text that may make, drop or change tables and views (it holds one of the words create,
    // drop, alter or rename): the object tree lists them again afterwards.
    static bool ChangesCatalog(const QString &text);
    // The status counts a query's rows unless it is a pragma, holds " pivot", or would change
    // data again when the count runs it a second time.
    static bool KeepsRecordCount(const QString &text);
    // Opening is tried once more for this error.
    static bool IsRetriedOpenError(const QString &message);
    // An error the record count may cause: the run is made again without the count (as it is
    // when the count itself failed).
    static bool IsRecordCountError(const QString &message);

    // The statement as the server gets it: the DEFINE lines, which only give values to the
    // substitution, are left out; a line inside a literal, a delimited name or a comment, and
    // one whose first word only begins with DEFINE, stay.
    static QString WithoutDefineLines(const QString &statement);

    // Seconds as the status and the message pane show them.
    static QString Seconds(qint64 milliseconds);
    // The status of an opened query.
    static QString QueryStatus(bool recordCount, int records, qint64 milliseconds);
    static QString ProgressLine(int affected);
    static QString AffectedLine(int affected);
    // The run ended at Stop: the affected rows counted are those of the statements run.
    static QString StoppedLine();
    static QString ElapsedLine(qint64 milliseconds);
    static QString SavedMessage(const QString &fileName);
    // Asked before a changed script is discarded with its window.
    static QString SaveChangesQuestion();
    // Asked before another file is opened over a changed script.
    static QString SaveChangesBeforeOpenQuestion();
    // Asked before a window closes, or the user logs off, while its statement runs.
    static QString StopRunQuestion();
    // Asked before the grid's edits that are not posted are lost (a new run, closing, logoff).
    static QString PostGridEditsQuestion();
    // Asked before a save replaces a file other than the one the window loaded or saved.
    static QString ReplaceFileQuestion(const QString &fileName);
    // Asked when the text of a file read as ISO 8859-1 has come to hold other characters.
    static QString SaveAsUtf8Question();
    // For the database kind "Access", a text "select * from [" loses every bracket.
    static QString SqlTextFor(const QString &dbType, const QString &text);
};

} // namespace tolvane
