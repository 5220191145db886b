#include "core/app/UBatchOptions.h"

#include "core/db/logon/UDBLogonOption.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QStringList>

namespace tolvane {

namespace {

// One shell word: the text in single quotes, each of its own single quotes written as '\''.
QString ShellQuoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

QString KindOf(const TDBLogonOption *option)
{
    return option ? option->GetKindName() : QString();
}

QString ParamsTextOf(const TDBLogonOption *option)
{
    return option ? HidePasswordParam(option->GetParamsText(), option->Password) : QString();
}

bool ValidateLogon(TDBLogonOption *option, QString &message)
{
    if (!option || option->Validate())
        return true;
    message = option->ErrorMessage;
    return false;
}

} // namespace

QString HidePasswordParam(const QString &paramsText, const QString &password)
{
    const QString marker = QStringLiteral("password=\"");
    const qsizetype start = paramsText.indexOf(marker);
    if (start < 0)
        return paramsText;
    const qsizetype valueStart = start + marker.size();
    // The value ends at the first quote after the password itself, which may hold quotes.
    const bool passwordFollows = paramsText.mid(valueStart, password.size()) == password;
    const qsizetype valueEnd =
        paramsText.indexOf(u'"', valueStart + (passwordFollows ? password.size() : 0));
    if (valueEnd < 0)
        return paramsText;
    return paramsText.left(valueStart) + QStringLiteral("******") + paramsText.mid(valueEnd);
}

bool TBatchOptions::Validate()
{
    const std::pair<const QString &, const char *> checks[] = {
        {SessionFileName, "Please enter sessoin file name."},
        {LogFileName, "Please enter log file name."},
        {BatchFileName, "Please enter batch file name."}};
    for (const auto &[name, message] : checks) {
        if (name.isEmpty()) {
            Message = QString::fromLatin1(message);
            return false;
        }
    }
    return true;
}

QString TBatchOptions::GetExeName()
{
    return ExecutablePath();
}

void TBatchOptions::WriteBatchFile() const
{
    const QStringList command = {ShellQuoted(GetExeName()),
                                 ShellQuoted(Kind + u'=' + SessionFileName),
                                 ShellQuoted(QStringLiteral("logfile=") + LogFileName)};
    const QString script = QStringLiteral("#!/bin/sh\n") + command.join(u' ') + u'\n';
    WriteFileAtomic(BatchFileName, script.toUtf8(), 0700);
}

QString TLogonBatchOptions::GetSourceDBKind() const
{
    return KindOf(SourceLogonOption);
}

QString TLogonBatchOptions::GetTargetDBKind() const
{
    return KindOf(TargetLogonOption);
}

QString TLogonBatchOptions::GetSourceParamsText() const
{
    return ParamsTextOf(SourceLogonOption);
}

QString TLogonBatchOptions::GetTargetParamsText() const
{
    return ParamsTextOf(TargetLogonOption);
}

bool TLogonBatchOptions::Validate()
{
    return ValidateLogon(SourceLogonOption, Message) && ValidateLogon(TargetLogonOption, Message)
           && TBatchOptions::Validate();
}

void TLogonBatchOptions::SaveBatchFile()
{
    if (SourceLogonOption)
        SourceLogonOption->SaveToIni(SessionFileName, QStringLiteral("SourceDB"));
    if (TargetLogonOption)
        TargetLogonOption->SaveToIni(SessionFileName, QStringLiteral("TargetDB"));
    WriteBatchFile();
}

} // namespace tolvane
