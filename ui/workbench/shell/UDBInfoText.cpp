#include "ui/workbench/shell/UDBInfoText.h"

#include <QRegularExpression>

namespace tolvane {

namespace {

void AddSide(QString &memo, const QString &heading, const QString &info)
{
    if (info.isEmpty())
        return;
    // The application's texts break lines the Windows way; the memo has one kind of break.
    QString text = info;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo += heading + u'\n' + text + QStringLiteral("\n\n");
}

} // namespace

QString TDBInfoText::MemoText(const QString &sourceInfo, const QString &targetInfo)
{
    QString memo;
    AddSide(memo, QStringLiteral("[Source DB]"), sourceInfo);
    AddSide(memo, QStringLiteral("[Target DB]"), targetInfo);
    return memo;
}

QString TDBInfoText::CopyText(const QString &memoText)
{
    return memoText + u'\n';
}

} // namespace tolvane
