#include "ui/workbench/sql/data/USqlRunRules.h"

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
    return !Lowered(text).startsWith(QLatin1String("pragma")) &&
           !text.toLower().contains(QLatin1String(" pivot"));
}

bool TSqlRunRules::IsRetriedOpenError(const QString &message)
{
    return message.trimmed() == QLatin1String("Invalid expression");
}

QString TSqlRunRules::WithoutDefineLines(const QString &statement)
{
    QStringList kept;
    for (const QString &line : statement.split(u'\n')) {
        if (!line.trimmed().startsWith(QLatin1String("DEFINE")))
            kept << line;
    }
    return kept.join(u'\n');
}

QString TSqlRunRules::Seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'g', 15);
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
