#pragma once
#include "core/read/UDateFormatDetector.h"
#include "core/read/UDateFormatPattern.h"
#include "core/read/UValueTexts.h"
#include "platform/UDateTime.h"
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/UStringList.h"

#include <QHash>
#include <QLatin1String>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tolvane {

// The first entry of the format catalogue, and the format value that asks for detection from the
// sample before a run (compared in lower case).
inline constexpr QLatin1String AutoDetectFormat("Auto Detect");
// The chosen format that detects the format of each value by itself (compared in lower case).
inline constexpr QLatin1String DetectPerRecordFormat("detect per record");

// The one place where date formats are chosen, detected, translated for a database and applied to
// values. It derives from the detector's table the catalogue of formats offered to the user
// (database format texts), the format-to-expression map and the map from database format texts
// back to formats. A database dialect derives from it and overrides the translation, the SQL
// format text and the value clean-up; the auxiliary operations are the pieces it composes.
//
// Built by Create: the maps are made through the overridable ToDBFormat and InitFormats, so a
// dialect's overrides must already apply.
class TDateFormatParser : public TObject
{
public:
    static std::unique_ptr<TDateFormatParser> Create();
    ~TDateFormatParser() override;

    QString GetDefaultDBFormat() const;
    // Forgets which formats were seen with local month names or AM/PM designators.
    void ClearLocaleCaches();

    // The first format of the table that the value fits. When that format does not read the
    // value as a real date ("29.02.00" is no 2029-02-00), the first format that does.
    QString DetectValue(const QString &value);
    // The database format of the value; the default database format when none is detected.
    virtual QString DetectDBFormat(const QString &value);
    // The format of the last non-empty value of the column, or "CANNOT DETECT" when there is
    // none; callers compare the result in upper case. Where that format does not read every
    // other value of the column ("N/A" apart) as a real date, the first format of the table that
    // reads them all is taken instead, when there is one.
    QString DetectColumnFormat(const TSampleRows &rows, int column);
    // The database format of a column, for resolving "auto detect" before a run: empty and "N/A"
    // values are skipped, and a column that gives nothing gets the default database format. The
    // format is chosen as in DetectColumnFormat.
    QString DetectColumnDBFormat(const TSampleRows &rows, int column);
    // The format reads the value as a real date: a format of the table or a database format
    // text of the catalogue, the value as detection reads it. An Excel format reads the serial
    // numbers its expression fits.
    bool ReadsValue(const QString &format, const QString &value) const;

    // The identity here; a dialect turns a format into its database's format text.
    virtual QString ToDBFormat(const QString &format) const;
    // The format text placed in the database's date-conversion call of a column.
    virtual QString GetSqlDateFormat(const QString &format, TFieldType fieldType) const;
    // ToDBFormat, where an ISODate format stands for its ISO form with fraction and offset.
    QString ResolveSqlDateFormat(const QString &format) const;

    // The text handed to the database for a value in the chosen format (a catalogue entry, a
    // format, or "detect per record"), read without surrounding blanks and enclosing quotes.
    // Excel serial numbers become the date, date and time, or time text that their format
    // names; a serial that is not a number or is negative raises EConvertError.
    QString NormalizeValue(const QString &value, const QString &chosenFormat);

    // Reads the value by the expression of its format; a value that does not fit gives
    // 1900-01-01. Parts that form no valid date raise EConvertError. An AM/PM designator is the
    // locale's or English.
    TDateTime StrToDateTime(const QString &value, const QString &format) const;

    // "Auto Detect" followed by the database format texts, in the detector's order.
    const QStringList &FormatCatalogue() const { return FFormatCatalogue; }
    const TDateFormatDetector &Detector() const { return FDetector; }
    const TDateLocaleTranslator &Translator() const { return FTranslator; }

protected:
    TDateFormatParser();

    template <class T> static std::unique_ptr<T> Build(std::unique_ptr<T> parser)
    {
        parser->Setup();
        return parser;
    }

    // Hooks of a dialect: the last step of the set-up, the clean-up of formats that the database
    // takes as they are, and the clean-up of every other value.
    virtual void InitFormats();
    virtual void NormalizeNativeValue();
    virtual void NormalizeValueForDB();

    // Steps a dialect's NormalizeValueForDB composes; each works on Value() with
    // EffectiveFormat().
    void TranslateLocalAmPm();
    void TranslateLocalMonthNames();
    void UnwrapISODate();
    void StripTimeZone();
    void ReplaceTWithBlank();
    void RemoveTrailingZ();

    // The pattern of a format of the table, of its database format text, or of ISODate (any
    // format naming it); none for the Excel formats and formats of the user's own.
    const TDatePattern *Pattern(const QString &format) const;

    QString &Value() { return FValue; }
    const QString &EffectiveFormat() const { return FEffectiveFormat; }
    const QString &ChosenFormat() const { return FChosenFormat; }
    TStringList &NativeFormats() { return FNativeFormats; }

private:
    void Setup();
    void NormalizeExcelValue();
    // The format of the table that a chosen format (a database format text or a format) names.
    const QString &ResolveChosenFormat(const QString &chosenFormat);
    // DetectValue without forgetting the locale caches.
    QString DetectReadable(const QString &value) const;
    // The chosen format when it reads every value; else the first format of the table that
    // does, or the chosen format when none does.
    QString FormatReadingAll(const QString &chosen, const QStringList &values) const;

    TDateFormatDetector FDetector;
    TDateLocaleTranslator FTranslator;
    // Format of the table → its pattern, made once.
    QHash<QString, TDatePattern> FPatterns;
    // Excel format → its entry in the detector's table.
    QHash<QString, int> FExcelEntries;
    // Database format text → format.
    THashedStringList FDBFormatToFormat;
    TStringList FNativeFormats;
    QSet<QString> FMonthNameFormats;
    QSet<QString> FAmPmFormats;
    std::optional<QString> FLastChosenFormat;
    QString FLastResolvedFormat;
    QString FChosenFormat;
    QString FEffectiveFormat;
    QString FValue;
    QStringList FFormatCatalogue;
};

} // namespace tolvane
