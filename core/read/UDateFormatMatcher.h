#pragma once
#include "core/read/UDateFormatParser.h"
#include "platform/UObject.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TTableStruct;

// Decides for one destination column whether it takes a date format and, when it does, which
// format the sample rows suggest; it also lists the formats the field-map page offers. The base
// accepts no column.
class TDateFormatMatcher : public TObject
{
public:
    virtual TDateFormatParser *GetDateFormatParser() const;
    // The parser's database format of the column.
    virtual QString DetectFormat(int columnIndex, const TSampleRows &rows) const;
    virtual bool IsEnabled() const;
    virtual bool IsDateColumn(const QString &columnName) const;

    // The proposed format of a mapped column: empty unless matching is enabled, the column takes
    // a date and there is a parser.
    QString MatchColumnFormat(const QString &columnName, int columnIndex,
                              const TSampleRows &rows) const;
    // "Auto Detect" and the database format texts; empty without a parser.
    QStringList GetDateFormats() const;

protected:
    // Not owned; the base never sets it.
    TDateFormatParser *FDateFormatParser = nullptr;
};

// The matcher of a table destination: a column takes a date format when its field type in the
// destination table is a date or time type.
class TTableDateFormatMatcher : public TDateFormatMatcher
{
public:
    explicit TTableDateFormatMatcher(const TTableStruct &tableStruct);

    TDateFormatParser *GetDateFormatParser() const override;
    bool IsEnabled() const override;
    // Raises ETableStructError for a column the table lacks.
    bool IsDateColumn(const QString &columnName) const override;

private:
    const TTableStruct &FTableStruct;
};

// The matcher of a file destination: every column may take a format; columns of Excel serials,
// yyyymm numbers and values of no known format are written unchanged.
class TFileDateFormatMatcher : public TDateFormatMatcher
{
public:
    explicit TFileDateFormatMatcher(const TTableStruct &tableStruct);

    TDateFormatParser *GetDateFormatParser() const override;
    QString DetectFormat(int columnIndex, const TSampleRows &rows) const override;
    bool IsEnabled() const override;
    bool IsDateColumn(const QString &columnName) const override;

private:
    const TTableStruct &FTableStruct;
};

} // namespace tolvane
