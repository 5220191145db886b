#pragma once
#include "core/write/UFileWriter.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace tolvane {

// Writes rows as delimited text lines ending in CR LF: every field quoted (the quote doubled
// inside, line breaks flattened) unless quoting of all fields is off and the source column is
// numeric, with an optional header line of the quoted column names.
class TTxtWriter : public TFlatFileWriter
{
public:
    void BeforeWork() override;
    void BeginRecord() override;
    void SetValue(int column, const QString &value) override;
    void Write() override;

    void SetDelimiter(const QString &delimiter) { FDelimiter = delimiter; }
    void SetQuoteChar(QChar quote) { FQuoteChar = quote; }
    void SetHasHeader(bool hasHeader) { FHasHeader = hasHeader; }
    void SetTrailingDelimiter(bool trailing) { FTrailingDelimiter = trailing; }
    void SetQuoteAll(bool quoteAll) { FQuoteAll = quoteAll; }
    // The source column names whose field types decide which fields are numeric.
    void SetHeaderSourceColumns(const QStringList &columns) { FSourceColumnNames = columns; }

private:
    void AddDelimiter(int column);

    QString FDelimiter = QStringLiteral(",");
    QChar FQuoteChar = u'"';
    bool FHasHeader = false;
    bool FTrailingDelimiter = false;
    bool FQuoteAll = true;
    bool FReplaceLineBreaks = true;
    QString FLine;
};

} // namespace tolvane
