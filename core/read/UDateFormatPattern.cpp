#include "core/read/UDateFormatPattern.h"

#include "core/base/UDBUtils.h"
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

// The expression the table gives a format made only of numbers (years, months, days, hours of the
// 24-hour clock, minutes, seconds, fractions) and of separators that are no digits between them,
// or an empty text for any other format. A pattern whose expression is exactly this can read its
// values directly: each number is the whole run of digits between two separators.
QString PlainExpression(const std::vector<TDateElement> &elements)
{
    QString expression = QStringLiteral("^");
    bool lastWasNumber = false;
    for (const TDateElement &element : elements) {
        QString part;
        const bool number = element.Kind != dkLiteral && element.Kind != dkDateTimeSeparator;
        switch (element.Kind) {
        case dkYear:
            part = element.Groups == 1 ? QStringLiteral(R"re((\d{4}))re") : QString();
            break;
        case dkShortYear:
            part = QStringLiteral(R"re((\d{2}))re");
            break;
        case dkMonth:
            part = QStringLiteral("(1[0-2]|0?[0-9])");
            break;
        case dkDay:
            part = QStringLiteral("([1|2][0-9]|3[0-1]|0?[0-9])");
            break;
        case dkHour:
            part = QStringLiteral("(2[0-4]|1[0-9]|0?[0-9])");
            break;
        case dkMinute:
            part = QStringLiteral("([0-5]?[0-9])");
            break;
        case dkSecond:
            part = QStringLiteral("(0?[0-9]|[1-5][0-9])");
            break;
        case dkFraction:
            part = element.Digits == 1 ? QStringLiteral(R"re((\d))re")
                                       : QStringLiteral(R"re((\d{%1}))re").arg(element.Digits);
            break;
        case dkDateTimeSeparator:
            part = QStringLiteral("T");
            break;
        case dkLiteral:
            if (element.Text == QLatin1String(" "))
                part = QStringLiteral(R"re(\s+)re");
            else if (element.Text == QLatin1String("."))
                part = QStringLiteral(R"re(\.)re");
            else if (element.Text.size() == 1 && QStringView(u"-/:").contains(element.Text[0]))
                part = element.Text;
            break;
        default:
            break;
        }
        // Two numbers in a row would need the expression to split a run of digits.
        if (part.isEmpty() || (number && lastWasNumber))
            return QString();
        lastWasNumber = number;
        expression += part;
    }
    return expression + u'$';
}

// A run of digits is the whole text of one number of a plain format: the same texts that the
// number's part of the plain expression takes.
bool FitsNumber(const TDateElement &element, QStringView digits)
{
    const qsizetype size = digits.size();
    const char16_t first = size ? digits[0].unicode() : 0;
    const char16_t second = size > 1 ? digits[1].unicode() : 0;
    switch (element.Kind) {
    case dkYear:
        return size == 4;
    case dkShortYear:
        return size == 2;
    case dkFraction:
        return size == element.Digits;
    case dkMonth:
        return size == 1 || (size == 2 && (first == u'0' || (first == u'1' && second <= u'2')));
    case dkDay:
        return size == 1
               || (size == 2 && (first <= u'2' || (first == u'3' && second <= u'1')));
    case dkHour:
        return size == 1 || (size == 2 && (first <= u'1' || (first == u'2' && second <= u'4')));
    case dkMinute:
    case dkSecond:
        return size == 1 || (size == 2 && first <= u'5');
    default:
        return false;
    }
}

// The number a group captured, as QStringView::toInt reads it (0 for no number).
int NumberOf(QStringView text)
{
    int number = 0;
    return TryReadDigits(text, number) ? number : text.toInt();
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
    // Counted from the text, not asked of the expression: asking would compile it, and a parser
    // sets up patterns for the whole table while a run reads by one or two of them. An
    // expression that does not compile matches nothing when it is first used.
    FUsable = groups == groupTexts.size();
    FDirect = FUsable && expression.pattern() == PlainExpression(FElements);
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
    // Views into text or into the match: a value's parts are read without copies.
    TGroupViews groups;
    std::optional<QRegularExpressionMatch> match; // made only where the expression reads
    if (!FDirect || !ReadDirect(text, groups)) {
        match = FExpression.match(text);
        if (!match->hasMatch())
            return std::nullopt;
        groups.clear();
        for (int group = 1; group <= match->lastCapturedIndex(); ++group)
            groups.append(match->capturedView(group));
    }
    return Interpret(groups, translator);
}

bool TDatePattern::ReadDirect(QStringView text, TGroupViews &groups) const
{
    qsizetype at = 0;
    const auto isDigit = [&text](qsizetype i) {
        return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
    };
    for (const TDateElement &element : FElements) {
        if (element.Kind == dkDateTimeSeparator || element.Kind == dkLiteral) {
            const QChar separator = element.Kind == dkLiteral ? element.Text[0] : QChar(u'T');
            if (at >= text.size() || text[at] != separator)
                return false;
            ++at;
            // A blank stands for a run of blanks; other white space is left to the expression.
            while (separator == u' ' && at < text.size() && text[at] == u' ')
                ++at;
            continue;
        }
        const qsizetype start = at;
        while (isDigit(at))
            ++at;
        const QStringView digits = text.sliced(start, at - start);
        if (!FitsNumber(element, digits))
            return false;
        groups.append(digits);
    }
    return at == text.size();
}

std::optional<TDateReading> TDatePattern::Interpret(const TGroupViews &groups,
                                                    const TDateLocaleTranslator &translator) const
{
    // A group the expression did not set (an optional part) reads as an empty text.
    const auto groupView = [&groups](int group) {
        return group >= 1 && group <= groups.size() ? groups[group - 1] : QStringView();
    };
    TDateReading reading;
    bool real = true, hasDay = false, hasMeridian = false, hour12 = false;
    QStringView meridian;
    int group = 1;
    for (const TDateElement &element : FElements) {
        const QStringView captured = element.Groups ? groupView(group).trimmed() : QStringView();
        switch (element.Kind) {
        case dkYear:
            reading.Year =
                element.Groups == 2
                    ? NumberOf(captured.toString() + groupView(group + 1).toString())
                    : NumberOf(captured);
            break;
        case dkShortYear:
            reading.Year = 2000 + NumberOf(captured);
            break;
        case dkMonth:
            reading.Month = NumberOf(captured);
            break;
        case dkMonthName:
            reading.Month = translator.MonthNumber(captured.toString());
            break;
        case dkDay:
            reading.Day = NumberOf(captured);
            hasDay = true;
            break;
        case dkHour:
        case dkHour12:
            reading.Hour = NumberOf(captured);
            hour12 = element.Kind == dkHour12;
            break;
        case dkMinute:
            reading.Minute = NumberOf(captured);
            break;
        case dkSecond:
            reading.Second = NumberOf(captured);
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

    // A designator must be one. It moves an hour of 1 to 12, where 12 AM is midnight and 12 PM
    // noon; an hour of "hh" outside them is no hour. A 24-hour hour of 0 or 13 to 23 names its
    // time alone and stays as written beside any designator.
    if (hasMeridian && !meridian.isEmpty()) {
        bool afternoon = false;
        const bool onTwelveHourDial = reading.Hour >= 1 && reading.Hour <= 12;
        if (!translator.ReadMeridian(meridian.toString(), afternoon))
            real = false;
        else if (hour12 && !onTwelveHourDial)
            real = false;
        else if (onTwelveHourDial)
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
