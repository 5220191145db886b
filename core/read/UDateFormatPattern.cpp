#include "core/read/UDateFormatPattern.h"

#include "core/read/UDateFormatDetector.h"
#include "platform/UDateTime.h"

#include <QLatin1String>

namespace tolvane {

namespace {

// The texts of the capturing groups of an expression, in the order of their numbers (of their
// opening parentheses). Escaped characters and bracket expressions hold no groups.
QStringList CapturingGroupTexts(const QString &expression)
{
    QStringList texts;
    std::vector<std::pair<qsizetype, qsizetype>> open; // start, index in texts or -1
    bool inClass = false;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == u'\\') {
            ++i;
        } else if (inClass) {
            inClass = c != u']';
        } else if (c == u'[') {
            inClass = true;
            if (i + 1 < expression.size() && expression.at(i + 1) == u']')
                ++i; // a "]" right after "[" is a character of the class
        } else if (c == u'(') {
            const bool capturing = i + 1 >= expression.size() || expression.at(i + 1) != u'?';
            open.emplace_back(i, capturing ? texts.size() : -1);
            if (capturing)
                texts.append(QString());
        } else if (c == u')' && !open.empty()) {
            const auto [start, index] = open.back();
            open.pop_back();
            if (index >= 0)
                texts[index] = expression.mid(start, i - start + 1);
        }
    }
    return texts;
}

// The names of the format language, longer before shorter where one starts another.
struct TElementName
{
    QLatin1String Text;
    TDateElementKind Kind;
};
constexpr TElementName ElementNames[] = {
    {QLatin1String("hh24"), dkHour},     {QLatin1String("yyyy"), dkYear},
    {QLatin1String("TZR"), dkOffset},    {QLatin1String("GMT"), dkZoneName},
    {QLatin1String("UTC"), dkZoneName},  {QLatin1String("mon"), dkMonthName},
    {QLatin1String("yy"), dkShortYear},  {QLatin1String("mm"), dkMonth},
    {QLatin1String("mi"), dkMinute},     {QLatin1String("dd"), dkDay},
    {QLatin1String("dy"), dkDayName},    {QLatin1String("hh"), dkHour12},
    {QLatin1String("ss"), dkSecond},     {QLatin1String("AM"), dkMeridian},
    {QLatin1String("Z"), dkZoneName},    {QLatin1String("T"), dkDateTimeSeparator},
};

constexpr int MaxFractionDigits = 12;

// The groups an element reads: one for each part, none for a weekday name, a literal or the "T",
// two for an offset (hours and minutes). A four-digit year is read by a century group "(19|20)"
// and the rest where the expression says so; a zone name is a group only where the expression
// makes it one ("(GMT)").
int GroupsOf(const TDateElement &element, const QStringList &groupTexts, int nextGroup)
{
    const auto groupText = [&](int offset) {
        const int index = nextGroup + offset;
        return index < groupTexts.size() ? groupTexts.at(index) : QString();
    };
    switch (element.Kind) {
    case dkLiteral:
    case dkDayName:
    case dkDateTimeSeparator:
        return 0;
    case dkYear:
        return groupText(0) == QLatin1String("(19|20)") ? 2 : 1;
    case dkOffset:
        return 2;
    case dkZoneName:
        return groupText(0) == u'(' + element.Text + u')' ? 1 : 0;
    default:
        return 1;
    }
}

// The value inside an ISODate wrapper, as detection prepares it: ISODATE("...").
const QRegularExpression &IsoDateExpression()
{
    static const QRegularExpression expression(QStringLiteral(
        R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9]))re"
        R"re((?:T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])(?::(0?[0-9]|[1-5][0-9])(?:\.(\d{1,3}))?)?)?)re"
        R"re((?:Z|[+-](2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)?$)re"));
    return expression;
}

} // namespace

TDatePattern::TDatePattern(const QString &format, const QRegularExpression &expression)
    : FFormat(format), FExpression(expression), FElements(ElementsOf(format))
{
    const QStringList groupTexts = CapturingGroupTexts(expression.pattern());
    int groups = 0;
    for (TDateElement &element : FElements) {
        element.Groups = GroupsOf(element, groupTexts, groups);
        groups += element.Groups;
    }
    FUsable = FExpression.isValid() && groups == FExpression.captureCount();
}

TDatePattern TDatePattern::IsoDate()
{
    TDatePattern pattern(QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffTZR"), IsoDateExpression());
    pattern.FWrapped = true;
    return pattern;
}

std::vector<TDateElement> TDatePattern::ElementsOf(const QString &format)
{
    std::vector<TDateElement> elements;
    qsizetype i = 0;
    while (i < format.size()) {
        TDateElement element;
        if (format.at(i) == u'f') {
            qsizetype end = i;
            while (end < format.size() && format.at(end) == u'f')
                ++end;
            // A run longer than any fraction is several fractions, as the database reads it.
            const int digits = int(std::min<qsizetype>(end - i, MaxFractionDigits));
            element.Kind = dkFraction;
            element.Digits = digits;
            i += digits;
            elements.push_back(element);
            continue;
        }
        bool named = false;
        for (const TElementName &name : ElementNames) {
            if (QStringView(format).mid(i).startsWith(name.Text)) {
                element.Kind = name.Kind;
                if (name.Kind == dkZoneName)
                    element.Text = name.Text;
                i += name.Text.size();
                named = true;
                break;
            }
        }
        if (!named) {
            element.Text = format.at(i);
            ++i;
        }
        elements.push_back(element);
    }
    return elements;
}

std::optional<TDateReading> TDatePattern::Read(const QString &value,
                                               const TDateLocaleTranslator &translator) const
{
    if (!FUsable)
        return std::nullopt;
    QString text = value;
    if (FWrapped) {
        static const QLatin1String opening("ISODATE(\"");
        static const QLatin1String closing("\")");
        if (!text.startsWith(opening, Qt::CaseInsensitive) || !text.endsWith(closing))
            return std::nullopt;
        text = text.mid(opening.size(), text.size() - opening.size() - closing.size());
    }
    const QRegularExpressionMatch match = FExpression.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    TDateReading reading;
    bool real = true, hasDay = false, hasMeridian = false;
    QStringView meridian;
    int group = 1;
    for (const TDateElement &element : FElements) {
        // Views into the match: a value's parts are read without copies.
        const QStringView captured =
            element.Groups ? match.capturedView(group).trimmed() : QStringView();
        switch (element.Kind) {
        case dkYear:
            reading.Year =
                element.Groups == 2
                    ? (captured.toString() + match.capturedView(group + 1).toString()).toInt()
                    : captured.toInt();
            break;
        case dkShortYear:
            reading.Year = 2000 + captured.toInt();
            break;
        case dkMonth:
            reading.Month = captured.toInt();
            break;
        case dkMonthName:
            reading.Month = translator.MonthNumber(captured.toString());
            break;
        case dkDay:
            reading.Day = captured.toInt();
            hasDay = true;
            break;
        case dkHour:
        case dkHour12:
            reading.Hour = captured.toInt();
            break;
        case dkMinute:
            reading.Minute = captured.toInt();
            break;
        case dkSecond:
            reading.Second = captured.toInt();
            break;
        case dkFraction:
            reading.Fraction = captured.toString().leftJustified(element.Digits, u'0');
            real = real && reading.Fraction.size() == element.Digits;
            break;
        case dkMeridian:
            hasMeridian = true;
            meridian = captured;
            break;
        default:
            break;
        }
        group += element.Groups;
    }

    // Without a designator the hour is one of the 24-hour clock; with one, 12 AM is midnight
    // and 12 PM noon.
    if (hasMeridian && !meridian.isEmpty()) {
        bool afternoon = false;
        if (!translator.ReadMeridian(meridian.toString(), afternoon) || reading.Hour < 1
            || reading.Hour > 12)
            real = false;
        else
            reading.Hour = reading.Hour % 12 + (afternoon ? 12 : 0);
    }
    real = real && reading.Year >= 1 && reading.Year <= 9999 && reading.Month >= 1
           && reading.Month <= 12 && reading.Hour <= 23 && reading.Minute <= 59
           && reading.Second <= 59;
    if (real && hasDay)
        real = reading.Day >= 1 && reading.Day <= DaysInMonth(reading.Year, reading.Month);
    reading.Real = real;
    return reading;
}

} // namespace tolvane
