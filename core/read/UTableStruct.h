#pragma once
#include "core/read/UDateFormatParser.h"
#include "platform/UException.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

// The sample rows have fewer columns than the structure expects, or a column has no field type.
class ETableStructError : public Exception
{
public:
    using Exception::Exception;
};

// Column name → field type; names are compared without regard to case. (Not the data layer's
// TFieldTypeMap: two classes of one name break the one-definition rule, and the linker may give
// this one the other's destructor.)
class TColumnFieldTypes
{
public:
    void Add(const QString &name, TFieldType type) { FTypes.insert(name.toUpper(), type); }
    bool Contains(const QString &name) const { return FTypes.contains(name.toUpper()); }
    // Raises ETableStructError for a name the map lacks.
    TFieldType Get(const QString &name) const;
    void Clear() { FTypes.clear(); }
    bool IsEmpty() const { return FTypes.isEmpty(); }
    int Count() const { return int(FTypes.size()); }

private:
    QHash<QString, TFieldType> FTypes;
};

// The columns of one side of a conversion: names, database and field types, the date format and
// NULL-if text of each column, the table, schema, load type and update key, and the date-format
// parser of the database kind. It also runs the analyses of the sample rows: resolving
// "auto detect" date formats before a run, finding date formats and numeric columns for file-like
// destinations, and proposing field types for a new table.
//
// The analyses take column i of the sample for the i-th name of SelectedFieldNames: the caller
// hands rows whose columns follow that list.
class TTableStruct : public TObject
{
public:
    TTableStruct();
    ~TTableStruct() override;

    // Empties schema, table name, update key, every list and the type map; the load type becomes
    // "Replace". The database kind and the parser stay.
    void Clear();

    const QString &DBType() const { return FDBType; }
    // A new kind brings the kind's parser, created by its qualified class name; no kind brings
    // the plain parser.
    void SetDBType(const QString &name);
    TDateFormatParser &DateFormatParser() const { return *FDateFormatParser; }

    // name=format lines; the format "auto detect" asks for detection from the sample.
    TColumnValueList &DateFormats() { return FDateFormats; }
    const TColumnValueList &DateFormats() const { return FDateFormats; }
    // DateFormats().Values(column), asked for every date value: kept for each column name
    // while the list stays as it is.
    const QString &DateFormatOf(const QString &column) const;
    TColumnValueList &NullIfs() { return FNullIfs; }
    THashedStringList &NumericColumns() { return FNumericColumns; }
    const THashedStringList &NumericColumns() const { return FNumericColumns; }
    THashedStringList &FieldNames() { return FFieldNames; }
    // name=database type lines.
    TColumnValueList &FieldDBTypes() { return FFieldDBTypes; }
    TColumnFieldTypes &FieldTypes() { return FFieldTypes; }
    const TColumnFieldTypes &FieldTypes() const { return FFieldTypes; }
    const THashedStringList &SelectedFieldNames() const { return FSelectedFieldNames; }
    void SetFieldNames(const QStringList &names);

    QString Schema, TableName, LoadType = QStringLiteral("Replace"), UpdateKey;

    // name=field type lines ("ID=ftInteger"), one per selected name, a proposed decimal with
    // its precision and scale ("AMOUNT=ftBCD(19,2)"); a selected name without a field type
    // raises ETableStructError.
    TStringList GetFieldTypeNames() const;
    bool HasAutoDetectFormat() const;

    // Resolves every "auto detect" format from the sample.
    void ReadSourceSample(const TSampleRows &rows);
    // Gives each selected column that holds dates its database format, and lists the columns
    // that hold only numbers.
    void ReadSourceSampleForToFile(const TSampleRows &rows);
    // Proposes a field type for each selected column: memo; for a column whose detected format
    // is a date format, time-stamp (fractions of seconds), date-time (dates with or without a
    // time of day) or time (no date); integer, large integer, float, a decimal of the widest
    // precision where a float would lose digits (a value of more than MaxFloatPrecision
    // significant digits, the decimal holding at most MaxDecimalPrecision) or string.
    void ReadSourceSampleForFieldTypes(const TSampleRows &rows);
    // The most digits a proposed decimal column holds (DB2's DECIMAL).
    static constexpr int MaxDecimalPrecision = 31;
    // The most digits a float gives back exactly.
    static constexpr int MaxFloatPrecision = 15;

    // Tests of a column of the sample; a sample without that column answers false. The AllValues
    // tests skip empty and "N/A" values and are false when no value is left.
    static bool IsNumberText(const QString &text);
    static bool AllValuesNumeric(const TSampleRows &rows, int column);
    static bool AllValuesInteger(const TSampleRows &rows, int column);
    static bool AllValuesLargeint(const TSampleRows &rows, int column);
    static bool AllValuesFloat(const TSampleRows &rows, int column);
    // Digits of a decimal that holds every value of the column exactly.
    struct TDecimalWidth
    {
        int Precision = 0;
        int Scale = 0;
        // The most significant digits of a value, from its first digit that is not zero to its
        // last, whatever its notation: the digits a float would have to keep (a float keeps
        // 1E+40 and 0.0000000000000001, not 1.234567890123456789E+2).
        int SignificantDigits = 0;
    };
    // True when every value is digits with an optional sign, point ("." or the locale's
    // decimal separator) and exponent, blanks around it aside; the width holds them all.
    static bool DecimalWidthOf(const TSampleRows &rows, int column, TDecimalWidth &width);
    static bool AnyValueLong(const TSampleRows &rows, int column);

private:
    // A detected format that stands for a date column: not undetected, not an Excel serial and
    // not one of the number-like forms yyyymm and yymmdd.
    static bool IsDateFormat(const QString &format);
    // The field type of a detected date format: time-stamp, date-time, date or time.
    TFieldType DateFieldType(const QString &format) const;

    QString FDBType;
    TColumnValueList FDateFormats;
    // Column name as asked -> its format; emptied by every change of FDateFormats.
    mutable QHash<QString, QString> FDateFormatOf;
    TColumnValueList FNullIfs;
    THashedStringList FNumericColumns;
    THashedStringList FFieldNames;
    TColumnValueList FFieldDBTypes;
    TColumnFieldTypes FFieldTypes;
    // Upper-case column name -> "(precision,scale)" of a proposed decimal.
    QHash<QString, QString> FFieldSizes;
    THashedStringList FSelectedFieldNames;
    std::unique_ptr<TDateFormatParser> FDateFormatParser;
};

} // namespace tolvane
