#include "ui/workbench/sql/data/USqlRunRules.h"

#include "platform/UFormatSettings.h"

#include <QRegularExpression>
#include <QStringList>

namespace tolvane {

namespace {

QString Lowered(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

bool TSqlRunRules::IsQueryText(const QString &text)
{
    const QString t = Lowered(text);
    return t.startsWith(QLatin1String("select")) || t.startsWith(QLatin1String("pragma"));
}

bool TSqlRunRules::ChangesCatalog(const QString &text)
{
    static const QRegularExpression words(QStringLiteral("\\b(create|drop|alter|rename)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(text).hasMatch();
}

bool TSqlRunRules::KeepsRecordCount(const QString &text)
{
    // The count runs the select once more on the server: a select that inserts, changes or
    // deletes rows through a data-change table, takes values of a sequence, calls a table
    // function (which may change data, and is refused inside the count when it does) or sends
    // or takes messages of a queue (the MQ functions) would do so twice.
    static const QRegularExpression changesData(
        QStringLiteral("\\b(?:(?:final|new|old)\\s+table|next\\s+value\\s+for|nextval)\\b"
                       "|\\btable\\s*\\(|\\bmq\\w*\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return !Lowered(text).startsWith(QLatin1String("pragma"))
           && !text.toLower().contains(QLatin1String(" pivot"))
           && !changesData.match(text).hasMatch();
}

bool TSqlRunRules::IsRetriedOpenError(const QString &message)
{
    return message.trimmed() == QLatin1String("Invalid expression");
}

bool TSqlRunRules::IsRecordCountError(const QString &message)
{
    const QString text = message.trimmed();
    return text.startsWith(QLatin1String("23"))
           || text.startsWith(QLatin1String("Cannot access field 'count(*)' as type Integer"));
}

namespace {

// Where a line of a statement begins: in plain text, or inside a literal, a delimited name or a
// block comment that an earlier line opened.
enum class TLineStart { Plain, Literal, Name, Comment };

// The state after the line, from the state it began in.
TLineStart ScanLine(QStringView line, TLineStart state)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const QChar next = i + 1 < line.size() ? line[i + 1] : QChar();
        switch (state) {
        case TLineStart::Plain:
            if (c == u'-' && next == u'-')
                return state;
            if (c == u'/' && next == u'*') {
                state = TLineStart::Comment;
                ++i;
            } else if (c == u'\'') {
                state = TLineStart::Literal;
            } else if (c == u'"') {
                state = TLineStart::Name;
            }
            break;
        case TLineStart::Literal: // a doubled quote closes and opens again
            if (c == u'\'')
                state = TLineStart::Plain;
            break;
        case TLineStart::Name:
            if (c == u'"')
                state = TLineStart::Plain;
            break;
        case TLineStart::Comment:
            if (c == u'*' && next == u'/') {
                state = TLineStart::Plain;
                ++i;
            }
            break;
        }
    }
    return state;
}

// A line whose first word is DEFINE, as the substitution writes its definitions; a word that
// only begins with it (a column DEFINED_AT) is SQL.
bool IsDefineLine(QStringView line)
{
    const QStringView text = line.trimmed();
    const QLatin1String define("DEFINE");
    return text.startsWith(define) && (text.size() == define.size() || text[define.size()].isSpace());
}

} // namespace

QString TSqlRunRules::WithoutDefineLines(const QString &statement)
{
    QStringList kept;
    TLineStart state = TLineStart::Plain;
    for (const QString &line : statement.split(u'\n')) {
        if (state == TLineStart::Plain && IsDefineLine(line))
            continue;
        kept << line;
        state = ScanLine(line, state);
    }
    return kept.join(u'\n');
}

QString TSqlRunRules::Seconds(qint64 milliseconds)
{
    // The program's float text: the locale's decimal separator, as the grids show numbers.
    return FloatToStr(double(milliseconds) / 1000.0);
}

QString TSqlRunRules::QueryStatus(bool recordCount, int records, qint64 milliseconds)
{
    QString status;
    if (recordCount)
        status = QString::number(records) + QStringLiteral(" record(s)  ");
    return status + Seconds(milliseconds) + QStringLiteral(" second(s)");
}

QString TSqlRunRules::ProgressLine(int affected)
{
    return QStringLiteral("Executing... ") + QString::number(affected) +
           QStringLiteral(" Affected");
}

QString TSqlRunRules::AffectedLine(int affected)
{
    return QString::number(affected) + QStringLiteral(" Affected");
}

QString TSqlRunRules::StoppedLine()
{
    return QStringLiteral("Stopped");
}

QString TSqlRunRules::ElapsedLine(qint64 milliseconds)
{
    return Seconds(milliseconds) + QStringLiteral(" seconds. ");
}

QString TSqlRunRules::SavedMessage(const QString &fileName)
{
    return QStringLiteral("Sql File \"") + fileName + QStringLiteral("\" Saved");
}

QString TSqlRunRules::SaveChangesQuestion()
{
    return QStringLiteral("The query has been changed. Save it before closing?");
}

QString TSqlRunRules::SaveChangesBeforeOpenQuestion()
{
    return QStringLiteral("The query has been changed. Save it before opening another file?");
}

QString TSqlRunRules::StopRunQuestion()
{
    return QStringLiteral("A statement is still running. Stop it?");
}

QString TSqlRunRules::PostGridEditsQuestion()
{
    return QStringLiteral("The result grid holds changes that are not posted. Post them?");
}

QString TSqlRunRules::ReplaceFileQuestion(const QString &fileName)
{
    return QStringLiteral("The file \"") + fileName
           + QStringLiteral("\" already exists. Do you want to replace it?");
}

QString TSqlRunRules::SaveAsUtf8Question()
{
    return QStringLiteral("The query holds characters that cannot be saved as ISO 8859-1, the "
                          "encoding the file was read in. Save it as UTF-8?");
}

QString TSqlRunRules::SqlTextFor(const QString &dbType, const QString &text)
{
    if (dbType.compare(QLatin1String("Access"), Qt::CaseInsensitive) != 0 ||
        !text.startsWith(QLatin1String("select * from [")))
        return text;
    QString result = text;
    return result.remove(u'[').remove(u']');
}

} // namespace tolvane
