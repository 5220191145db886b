/*
 * Builds one delimited line at a time in FLine and passes it to WriteText. BeforeWork must open
 * the file before the header goes out; each record then runs BeginRecord, SetValue for its columns
 * in ascending order, and Write, because values are simply appended.
 */
#include "core/write/UTxtWriter.h"

#include "core/base/UDBUtils.h"

namespace tolvane {

void TTxtWriter::BeforeWork()
{
    Open();
    if (!FHasHeader)
        return;
    FLine.clear();
    for (int i = 0; i < FColumnNames.size(); ++i) {
        FLine += FQuoteChar + FColumnNames.at(i) + FQuoteChar;
        AddDelimiter(i);
    }
    WriteText(FLine + QStringLiteral("\r\n"));
}

void TTxtWriter::BeginRecord()
{
    FLine.clear();
}

void TTxtWriter::AddDelimiter(int column)
{
    if (column < FColumnNames.size() - 1 || FTrailingDelimiter)
        FLine += FDelimiter;
}

void TTxtWriter::SetValue(int column, const QString &value)
{
    if (!FQuoteAll && IsNumericFieldType(FFieldTypes.value(FSourceColumnNames.value(column), ftUnknown))) {
        FLine += value;
    } else {
        QString text = value;
        if (FQuoteChar == u'"')
            text.replace(u'"', QLatin1String("\"\""));
        // CR becomes a space and LF is dropped, so a CR LF pair leaves one space.
        if (FReplaceLineBreaks) {
            text.replace(u'\r', u' ');
            text.remove(u'\n');
        }
        FLine += FQuoteChar + text + FQuoteChar;
    }
    AddDelimiter(column);
}

void TTxtWriter::Write()
{
    WriteText(FLine + QStringLiteral("\r\n"));
}

} // namespace tolvane
