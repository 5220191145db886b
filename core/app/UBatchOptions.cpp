#include "core/app/UBatchOptions.h"

#include "core/db/logon/UDBLogonOption.h"
#include "core/model/UConvertTypeOptions.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QStringList>

namespace tolvane {

namespace {

const QString SourceSection = QStringLiteral("SourceDB");
const QString TargetSection = QStringLiteral("TargetDB");

// One shell word: the text in single quotes, each of its own single quotes written as '\''.
QString ShellQuoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

QString KindOf(const TDBLogonOption *option)
{
    return option ? option->GetKindName() : QString();
}

bool ValidateLogon(TDBLogonOption *option, QString &message)
{
    if (!option || option->Validate())
        return true;
    message = option->ErrorMessage;
    return false;
}

// The option's parameter text with the value after password=" shown as six asterisks. The value
// is the option's own password, found whole: a password holding a double quote would otherwise
// show the rest of itself after the first quote.
QString MaskedParamsText(const TDBLogonOption *option)
{
    if (!option)
        return QString();
    QString text = option->GetParamsText();
    const QString marker = QStringLiteral("password=\"");
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return text;
    const qsizetype value = start + marker.size();
    qsizetype end = -1;
    if (QStringView(text).mid(value).startsWith(option->Password + u'"'))
        end = value + option->Password.size();
    else
        end = text.indexOf(u'"', value);
    if (end < 0)
        return text;
    return text.replace(value, end - value, QStringLiteral("******"));
}

} // namespace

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

QString TBatchOptions::GetCommandLine() const
{
    const QStringList command = {ShellQuoted(GetExeName()),
                                 ShellQuoted(Kind + u'=' + SessionFileName),
                                 ShellQuoted(QStringLiteral("logfile=") + LogFileName)};
    return command.join(u' ');
}

void TBatchOptions::WriteBatchFile() const
{
    const QString script = QStringLiteral("#!/bin/sh\n") + GetCommandLine() + u'\n';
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

QString TLogonBatchOptions::LogonText(const TDBLogonOption *option)
{
    if (!option)
        return QString();
    return QStringLiteral("The logon ") + option->GetLogonName()
           + QStringLiteral(" is written into the session file with its password, and the file "
                            "is made readable by you only:\n")
           + MaskedParamsText(option).trimmed();
}

QString TLogonBatchOptions::GetSourceLogonText() const
{
    return LogonText(SourceLogonOption);
}

QString TLogonBatchOptions::GetTargetLogonText() const
{
    return LogonText(TargetLogonOption);
}

QString TLogonBatchOptions::GetSourceParamsText() const
{
    return MaskedParamsText(SourceLogonOption);
}

QString TLogonBatchOptions::GetTargetParamsText() const
{
    return MaskedParamsText(TargetLogonOption);
}

bool TLogonBatchOptions::Validate()
{
    // A logon is written into the session file: a file of another kind (the session's XML, a
    // program) would be changed and its mode narrowed.
    if (!SessionFileName.isEmpty() && !MayHoldSession(SessionFileName)) {
        Message = NotSessionFileText(SessionFileName);
        return false;
    }
    return ValidateLogon(SourceLogonOption, Message) && ValidateLogon(TargetLogonOption, Message)
           && TBatchOptions::Validate();
}

void TLogonBatchOptions::SaveBatchFile()
{
    const std::pair<TDBLogonOption *, const QString &> logons[] = {
        {SourceLogonOption, SourceSection}, {TargetLogonOption, TargetSection}};
    for (const auto &[option, section] : logons)
        if (option)
            option->SaveToIni(SessionFileName, section);
    WriteBatchFile();
}

} // namespace tolvane
