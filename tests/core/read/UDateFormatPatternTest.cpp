#include "core/read/UDateFormatPattern.h"

#include "core/read/UDateFormatDetector.h"
#include "platform/UFormatSettings.h"

#include <gtest/gtest.h>

#include <random>

using namespace tolvane;

namespace {

// The texts tried in place of each number, and the characters of random values: runs of every
// length around the ones the numbers take, values at and past their limits, and the characters
// the expressions treat specially ("|" in a bracket, other white space).
const QStringList NumberTexts = {
    "",   "0",  "1",  "2",  "3",  "5",  "9",  "00", "01", "02", "09", "10", "11",  "12",
    "13", "19", "20", "23", "24", "25", "29", "30", "31", "32", "39", "45", "59",  "60",
    "99", "|5", "007", "123", "999", "2024", "0000", "12345", "123456", "1234567",
    "123456789", " 5", "5 ", "\t5"};
const QString RandomAlphabet = QStringLiteral("0123456789012345678901234 -/.:T|\t\nA");

// A value of the format that every number fits.
QString SampleValue(const std::vector<TDateElement> &elements)
{
    QString value;
    for (const TDateElement &element : elements) {
        switch (element.Kind) {
        case dkYear: value += "2024"; break;
        case dkShortYear: value += "24"; break;
        case dkMonth: value += "06"; break;
        case dkDay: value += "15"; break;
        case dkHour: value += "13"; break;
        case dkMinute: value += "45"; break;
        case dkSecond: value += "30"; break;
        case dkFraction: value += QString(element.Digits, u'7'); break;
        case dkDateTimeSeparator: value += u'T'; break;
        default: value += element.Text; break;
        }
    }
    return value;
}

// Values near the sample: each element in turn replaced by every number text and by other
// separators, then random texts.
QStringList ValuesAround(const std::vector<TDateElement> &elements)
{
    QStringList values{SampleValue(elements)};
    for (size_t i = 0; i < elements.size(); ++i) {
        std::vector<TDateElement> changed = elements;
        QStringList replacements = NumberTexts;
        replacements << "  " << "\t" << " \t" << "-" << "/" << "." << ":" << "T" << "t" << "x";
        for (const QString &replacement : replacements) {
            changed[i] = TDateElement{dkLiteral, replacement};
            values << SampleValue(changed);
        }
    }
    values << SampleValue(elements) + u' ' << SampleValue(elements) + u'\n';
    std::mt19937 random(17);
    for (int n = 0; n < 3000; ++n) {
        QString value;
        const int size = int(random() % 28);
        for (int c = 0; c < size; ++c)
            value += RandomAlphabet.at(qsizetype(random() % RandomAlphabet.size()));
        values << value;
    }
    return values;
}

std::string Describe(const std::optional<TDateReading> &reading)
{
    if (!reading)
        return "no match";
    return QStringLiteral("%1-%2-%3 %4:%5:%6 .%7 %8")
        .arg(reading->Year).arg(reading->Month).arg(reading->Day).arg(reading->Hour)
        .arg(reading->Minute).arg(reading->Second).arg(reading->Fraction)
        .arg(reading->Real ? "real" : "not real")
        .toStdString();
}

class TDatePatternTest : public testing::Test
{
protected:
    TFormatSettingsOverride FLocale{TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"))};
    TDateFormatDetector FDetector;
    TDateLocaleTranslator FTranslator;
};

} // namespace

TEST_F(TDatePatternTest, CommonNumericFormatsAreReadDirectly)
{
    QStringList direct;
    for (int i = 0; i < FDetector.Count(); ++i)
        if (TDatePattern(FDetector.Format(i), FDetector.Regex(i)).ReadsDirectly())
            direct << FDetector.Format(i);
    for (const char *format : {"yyyy-mm-dd", "dd.mm.yyyy", "mm/dd/yyyy", "dd/mm/yy",
                               "yyyy-mm-dd hh24:mi:ss", "yyyy-mm-dd hh24:mi:ss.fff",
                               "yyyy-mm-ddThh24:mi:ss", "hh24:mi:ss", "yyyy-mm-dd-hh24.mi.ss.ffffff"})
        EXPECT_TRUE(direct.contains(QString::fromLatin1(format))) << format;
    // Numbers without separators, names, designators and zones are left to the expression.
    for (const char *format : {"yyyymmdd", "yymmdd", "dd mon yyyy", "hh24:mi:ss AM",
                               "yyyy-mm-dd hh24:mi:ssTZR", "yyyy-mm-ddThh24:mi:ssZ",
                               "yyyy-mm-dd hh24:mi:ss UTC", "dy, dd mon yyyy"})
        EXPECT_FALSE(direct.contains(QString::fromLatin1(format))) << format;
}

// The direct reading of each plain format of the table against its expression: a twin pattern
// whose expression means the same but is written differently always matches by expression.
TEST_F(TDatePatternTest, DirectReadingEqualsReadingByTheExpression)
{
    int formats = 0;
    for (int i = 0; i < FDetector.Count(); ++i) {
        const TDatePattern direct(FDetector.Format(i), FDetector.Regex(i));
        if (!direct.ReadsDirectly())
            continue;
        ++formats;
        QString twinText = FDetector.Expression(i);
        twinText.insert(1, QStringLiteral("(?:)"));
        const TDatePattern byExpression(FDetector.Format(i), QRegularExpression(twinText));
        ASSERT_TRUE(byExpression.IsUsable());
        ASSERT_FALSE(byExpression.ReadsDirectly());
        for (const QString &value : ValuesAround(direct.Elements()))
            ASSERT_EQ(Describe(direct.Read(value, FTranslator)),
                      Describe(byExpression.Read(value, FTranslator)))
                << FDetector.Format(i).toStdString() << " reading \"" << value.toStdString()
                << '"';
    }
    EXPECT_GE(formats, 20);
}
