/*
 * Checks the free helper functions that handle text, numbers, file names, pixel widths and pending
 * messages. Most tests hold a table of inputs with expected results and loop over it, with
 * SCOPED_TRACE putting a value of the failing row into the report. Text positions are 1-based in
 * the word, search and token helpers, while PositionToColumnLine takes a 0-based offset. The tests
 * that measure text need a QGuiApplication to be alive when they run. The last test posts events
 * to a small counting receiver and delivers them by hand, so it needs no event loop.
 */
#include "ui/widgets/data/UVxSupportUtils.h"

#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "ui/widgets/data/UVxLibException.h"

#include "QStringPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tolvane;

namespace {

// Decodes as UTF-8, so a literal such as "ä" becomes one QString character and the positions in
// the tables count characters, not bytes.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(VxSupportUtils, WordRoutinesFindTheWordAroundAPosition)
{
    // Positions start at 1: in "select a.b" the point is character 9 and "b" is 10. A separator
    // comes back as a one-character word. Position 0 and position 11, one past the end, both give
    // an empty text.
    const struct { const char *text; int position; const char *word; } words[] = {
        {"select a.b", 9, "."}, {"select a.b", 10, "b"}, {"select a.b", 3, "select"},
        {"select a.b", 0, ""}, {"select a.b", 11, ""}, {"x", 1, "x"}, {"a  b", 2, " "},
    };
    for (const auto &c : words) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ExtractWordAt(S(c.text), c.position), S(c.word));
    }

    // The end is exclusive: "def" fills characters 5 to 7 and reports 5 and 8. In "ab  cd"
    // position 4 is the second blank, and the result is that blank with first 5 greater than end
    // 4, so a caller must not take end minus first as the length there.
    const struct { const char *text; int position; const char *word; int first, end; } bounds[] = {
        {"abc def", 4, "abc", 1, 4}, // just after a word: that word
        {"abc def", 6, "def", 5, 8}, {"abc def", 1, "abc", 1, 4},
        {"ab  cd", 4, " ", 5, 4},    // a separator after a separator: itself
        {"abc def", 0, "", -7, -7},  // outside: bounds untouched
    };
    for (const auto &c : bounds) {
        SCOPED_TRACE(c.position);
        // No row can produce -7 as a real bound, so finding it afterwards proves that the function
        // left the variables alone.
        int first = -7, end = -7;
        EXPECT_EQ(ExtractWordBoundsAt(S(c.text), c.position, first, end), S(c.word));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
    }

    // Here the last position is inclusive, unlike the end above: "def" gives 5 and 7. From inside
    // a word the result is that same word, from a separator it is the word that follows. When no
    // word follows, as in "abc " at 4, the range is empty: first is 5, one past the text, and last
    // is 4.
    const struct { const char *text; int position; const char *word; int first, last; } next[] = {
        {"abc def", 2, "abc", 1, 3}, {"abc def", 4, "def", 5, 7}, {"  abc", 1, "abc", 3, 5},
        {"a  bc", 3, "bc", 4, 5}, {"abc ", 4, "", 5, 4},
    };
    for (const auto &c : next) {
        SCOPED_TRACE(c.position);
        int first = -7, last = -7;
        EXPECT_EQ(ExtractNextWordAt(S(c.text), c.position, first, last), S(c.word));
        if (c.first != -7) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

TEST(VxSupportUtils, CaretAndPositionArithmetic)
{
    int column = 0, line = 0;
    CaretAfterText(S("abc"), 5, 2, column, line);
    EXPECT_EQ(std::pair(column, line), std::pair(7, 2));
    CaretAfterText(S("ab\ncd"), 5, 2, column, line);
    EXPECT_EQ(std::pair(column, line), std::pair(1, 3));

    const struct { const char *text; int position, column, line; } positions[] = {
        {"ab\ncd", 0, 0, 0}, {"ab\ncd", 2, 2, 0}, {"ab\ncd", 3, 0, 1}, {"ab\ncd", 4, 1, 1},
        {"ab\ncd", 5, 2, 1}, {"ab\ncd", 6, -1, -1}, {"ab", -1, -1, -1}, {"a\nb\ncd", 6, 2, 2},
        {"a\n\n", 3, 0, 2},
    };
    for (const auto &c : positions) {
        SCOPED_TRACE(c.position);
        PositionToColumnLine(S(c.text), c.position, column, line);
        EXPECT_EQ(std::pair(column, line), std::pair(c.column, c.line));
    }
}

TEST(VxSupportUtils, SubstringsAndSeparatedParts)
{
    // The result is a 1-based position, with 0 for not found. A start of 0 searches from the first
    // character. An empty substring is never found, and case matters.
    const struct { const char *sub, *text; int start, expected; } finds[] = {
        {"b", "abab", 1, 2}, {"b", "abab", 3, 4}, {"b", "abab", 0, 2}, {"ab", "abab", 4, 0},
        {"", "abab", 1, 0}, {"x", "", 1, 0}, {"B", "abab", 1, 0},
    };
    for (const auto &c : finds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindSubstringFrom(S(c.sub), S(c.text), c.start), c.expected);
    }

    // The part index counts from 0 but the start position from 1. Parts are counted from the start
    // position: in "a;b;c" with start 3, part 0 is "b". An index below 0 or past the last part
    // gives an empty text.
    const struct { const char *text; int index; const char *separator; int start; const char *part; }
        parts[] = {
            {"a;b;c", 0, ";", 1, "a"}, {"a;b;c", 1, ";", 1, "b"}, {"a;b;c", 2, ";", 1, "c"},
            {"a;b;c", 3, ";", 1, ""},  {"a;b;c", -1, ";", 1, ""}, {";b", 0, ";", 1, ""},
            {"a::b::c", 1, "::", 1, "b"}, {"a;b;c", 0, ";", 3, "b"}, {"a;", 1, ";", 1, ""},
            // Only the whole separator at the start makes the first part empty.
            {":a::b", 0, "::", 1, ":a"}, {":a::b", 1, "::", 1, "b"}, {"::b", 0, "::", 1, ""},
        };
    for (const auto &c : parts) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ExtractSeparatedPart(S(c.text), c.index, S(c.separator), c.start), S(c.part));
    }

    EXPECT_EQ(ReplaceAllSubstrings(S("abab"), S("ab"), S("x")), S("xx"));
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never finish.
    EXPECT_EQ(ReplaceAllSubstrings(S("a"), S("a"), S("aa")), S("aa"));
    // The search begins at character 2, so the "ab" at 1 is kept and only the one at 3 is
    // replaced.
    EXPECT_EQ(ReplaceAllSubstrings(S("abab"), S("ab"), S("x"), 2), S("abx"));
    EXPECT_EQ(ReplaceAllSubstrings(S("abab"), S(""), S("x")), S("abab"));
    EXPECT_EQ(SubstituteText(S("aaa"), S("a"), S("ba")), S("bababa"));

    EXPECT_TRUE(SubstringMatchesAt(S("hello"), 2, S("ell")));
    EXPECT_TRUE(SubstringMatchesAt(S("hello"), 0, S("he"))); // clamped to 1
    EXPECT_TRUE(SubstringMatchesAt(S("hello"), 9, S("o")));  // clamped to the last
    // The comparison would run past the end: only "lo" is left from position 4, so "lox" cannot
    // match.
    EXPECT_FALSE(SubstringMatchesAt(S("hello"), 4, S("lox")));
}

TEST(VxSupportUtils, BuildingAndTrimmingTexts)
{
    EXPECT_EQ(FirstNonBlankPos(S("  a ")), 3);
    // A text of blanks alone gives its length plus one, 3 + 1 = 4, and not 0.
    EXPECT_EQ(FirstNonBlankPos(S("   ")), 4);
    EXPECT_EQ(FirstNonBlankPos(S("\ta")), 1); // only U+0020 is a blank
    EXPECT_EQ(InvertLetterCase(S("aB1ä")), S("Ab1Ä"));
    EXPECT_TRUE(ContainsChar(u'b', S("abc")));
    EXPECT_FALSE(ContainsAnyChar(S("xyz"), S("abc")));
    EXPECT_TRUE(ContainsAnyChar(S("xyc"), S("abc")));
    EXPECT_EQ(MakeSpaces(3), S("   "));
    EXPECT_EQ(MakeSpaces(-1), S(""));
    EXPECT_EQ(CharRun(2, u'*'), S("**"));
    EXPECT_EQ(PadLeftWithChar(S("7"), 3, u'0'), S("007"));
    EXPECT_EQ(PadLeftWithChar(S("1234"), 3, u'0'), S("1234"));
    EXPECT_EQ(StripLeadingBlanks(S("  a ")), S("a "));
    // Trimming stops at the tab, since a tab is not a blank here; only the last space goes.
    EXPECT_EQ(StripTrailingBlanks(S("  a \t ")), S("  a \t"));
    EXPECT_EQ(StripOuterBlanks(S("  a b  ")), S("a b"));
    EXPECT_EQ(RemoveChar(S("a-b-c"), u'-'), S("abc"));

    // The position is both input and output: each call leaves it just after the delimiter it
    // consumed. In "a,b;;c" it goes 1, 3, 5, 6 and ends at 7, one past the six characters. The two
    // adjacent semicolons yield an empty token instead of being skipped as one.
    int position = 1;
    const QString text = S("a,b;;c");
    EXPECT_EQ(NextDelimitedToken(text, position, S(",;")), S("a"));
    EXPECT_EQ(NextDelimitedToken(text, position, S(",;")), S("b"));
    EXPECT_EQ(NextDelimitedToken(text, position, S(",;")), S(""));
    EXPECT_EQ(NextDelimitedToken(text, position, S(",;")), S("c"));
    EXPECT_EQ(position, 7);
    // A position before the first character reads from the first.
    for (int before : {0, -3}) {
        position = before;
        EXPECT_EQ(NextDelimitedToken(text, position, S(",;")), S("a"));
        EXPECT_EQ(position, 3);
    }
}

TEST(VxSupportUtils, NumberTexts)
{
    // The digit count is a minimum that pads with zeros and does not include the sign, so -255
    // with 4 digits is "-00FF". Each row is also converted back, which has to restore the value.
    // INT64_MIN is the edge case: its magnitude, 2^63, does not fit in an int64_t.
    const struct { int64_t value; int base, digits; const char *text; } toText[] = {
        {255, 16, 4, "00FF"}, {0, 16, 4, "0000"}, {35, 36, 1, "Z"}, {5, 2, 0, "101"},
        // The whole value, beyond 32 bits and below zero.
        {4294967296LL, 16, 4, "100000000"}, {-1, 16, 1, "-1"}, {-255, 16, 4, "-00FF"},
        {INT64_MAX, 16, 0, "7FFFFFFFFFFFFFFF"}, {INT64_MIN, 16, 0, "-8000000000000000"},
    };
    for (const auto &c : toText) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntegerToBaseText(c.value, c.base, c.digits), S(c.text));
        EXPECT_EQ(BaseTextToInteger(S(c.text), c.base), c.value);
    }
    EXPECT_EQ(BaseTextToInteger(S("ff"), 16), 255);
    EXPECT_EQ(BaseTextToInteger(S("101"), 2), 5);
    EXPECT_EQ(BaseTextToInteger(S("Z"), 36), 35);
    const struct { int base; const char *error; } badBases[] = {
        {37, "Base > 36 not supported"}, {1, "Base must be greater than 1"},
        {0, "Base must be greater than 1"}, {-2, "Base must be greater than 1"},
    };
    for (const auto &b : badBases) {
        SCOPED_TRACE(b.base);
        // Both directions must reject a bad base with the same message, so they run through one
        // loop.
        for (const auto &convert : std::initializer_list<std::function<void()>>{
                 [&] { IntegerToBaseText(10, b.base, 0); },
                 [&] { BaseTextToInteger(S("10"), b.base); }}) {
            try {
                convert();
                ADD_FAILURE() << "no error";
            } catch (const EVxLibException &error) {
                EXPECT_EQ(error.Message(), S(b.error));
            }
        }
    }

    // The chosen decimal character is kept in the output, so " 1.234,5 " becomes "1234,5". With a
    // point as decimal and a blank as thousand separator, the comma in "1,5" turns into the point.
    // When both separators are the same character, nothing is dropped from "1.000.000". An empty
    // text and a lone sign are completed with a zero.
    const struct { const char *text; QChar decimal, thousand; const char *expected; } normal[] = {
        {" 1.234,5 ", u',', u'.', "1234,5"}, {"", u',', u'.', "0"}, {"-", u'.', u',', "-0"},
        {"1,5", u'.', u' ', "1.5"}, {"1x2", u'.', u',', "12"}, {"1.000.000", u'.', u'.', "1.000.000"},
    };
    for (const auto &c : normal) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NormalizeNumberText(S(c.text), c.decimal, c.thousand), S(c.expected));
    }

    // The rows agree with a split at the pivot's last two digits: below it a year gets 2000 added,
    // otherwise 1900. With 1950, 49 becomes 2049 and 50 becomes 1950, while 100 becomes 1900 + 100
    // = 2000. Pivot 100 splits at 0, so 5 becomes 1905. A full year such as 1999 is unchanged.
    const struct { int year, pivot, expected; } years[] = {
        {49, 1950, 2049}, {50, 1950, 1950}, {100, 1950, 2000}, {1999, 1950, 1999},
        {10, 50, 2010}, {60, 50, 1960}, {5, 100, 1905},
    };
    for (const auto &c : years) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(MakeYear4Digit(c.year, c.pivot), c.expected);
    }
    try {
        MakeYear4Digit(10, -1);
        FAIL();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), S("VxSupportUtils.MakeYear4Digit: Pivot < 0"));
    }
}

TEST(VxSupportUtils, LooseNumbersFollowTheSeparators)
{
    // The expected values depend on German settings, where the comma is the decimal mark.
    TFormatSettingsOverride german(TFormatSettings::FromLocaleName(S("de_DE")));
    double value = 0;
    // A blank after the sign and a decimal mark without digits behind it are both accepted. In
    // "3;25" the separator passed in acts as the decimal mark.
    const struct { const char *text; QChar separator; bool ok; double value; } cases[] = {
        {"1,5", u' ', true, 1.5},      {"1.5", u' ', true, 1.5}, // a lone point is decimal
        {"- 2,", u' ', true, -2.0}, {"abc", u' ', false, 0},  {"3;25", u';', true, 3.25},
        {"1e3", u' ', true, 1000.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryTextToFloatLoose(S(c.text), c.separator, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    EXPECT_FALSE(TryTextToFloatLoose(QString(), u' ', value));
    EXPECT_DOUBLE_EQ(TextToFloatLooseDef(S("x"), u' ', 7.5), 7.5);
    // Currency is scaled by 10,000, so 12.50 is 125000. The default, one scaled unit, differs from
    // zero, so a returned default cannot be confused with a parsed zero.
    EXPECT_EQ(TextToCurrencyDef(S("EUR 12,50"), Currency::FromScaled(1)),
              Currency::FromScaled(125000));
    EXPECT_EQ(TextToCurrencyDef(S("--"), Currency::FromScaled(1)), Currency::FromScaled(1));
    EXPECT_EQ(TextToCurrencyDef(QString(), Currency::FromScaled(1)), Currency::FromScaled(1));
}

TEST(VxSupportUtils, FileNamesAndCommandLines)
{
    const struct { const char *name; bool valid; } names[] = {
        {"", false}, {"a?b", false}, {"C:\\dir\\file.txt", true}, {"a|b", false},
        {"a/b", false}, {"plain.xml", true},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidFileName(S(c.name)), c.valid);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(S("Sub")));
    QFile file(dir.filePath(S("Sub/File.txt")));
    // Opening for writing creates the file; the name lookups below need it to exist on disk.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(ToLongFileName(file.fileName()), S("File.txt"));
    EXPECT_EQ(ToShortFileName(file.fileName()), S("File.txt"));
    EXPECT_EQ(ToLongFileName(dir.filePath(S("missing"))), S(""));
    EXPECT_EQ(ToLongPath(file.fileName()), file.fileName());
    // A component that is not there contributes an empty name.
    EXPECT_EQ(ToShortPath(dir.filePath(S("Nope/File.txt"))), dir.path() + S("//"));

    // Quotes are removed only when the program part begins with one; inside a word they stay and
    // still protect the blank. Blanks between program and parameters are dropped, but trailing
    // ones are kept, as in "rest ". An unclosed quote runs to the end of the line.
    const struct { const char *line, *program, *parameters; } lines[] = {
        {"\"C:\\My Apps\\x.exe\" -a b", "C:\\My Apps\\x.exe", "-a b"},
        {"tool -x", "tool", "-x"},
        {"my\"odd name\"x  rest ", "my\"odd name\"x", "rest "},
        {"", "", ""},
        {"\"unclosed", "unclosed", ""},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(c.line);
        QString program, parameters;
        SplitCommandLine(S(c.line), program, parameters);
        EXPECT_EQ(program, S(c.program));
        EXPECT_EQ(parameters, S(c.parameters));
    }
    EXPECT_EQ(ShellDllVersion(), 0u);
}

TEST(VxSupportUtils, ShorteningToAPixelWidth)
{
    // Braces are needed: with parentheses this would declare a function instead of an object.
    const QFontMetrics metrics{QFont()};
    const QString text = S("a rather long caption");
    for (int width : {0, 1, metrics.horizontalAdvance(S("a ra...")), 10000}) {
        SCOPED_TRACE(width);
        const QString shortened = ShortenTextToWidth(text, metrics, width);
        if (metrics.horizontalAdvance(text) <= width)
            EXPECT_EQ(shortened, text);
        else
            EXPECT_TRUE(shortened.endsWith(S("...")));
        EXPECT_GE(shortened.size(), 3); // never less than "..."
        // The bare ellipsis is the smallest result and is returned even at width 0, so it alone
        // may exceed the width.
        if (shortened != S("...")) {
            EXPECT_LE(metrics.horizontalAdvance(shortened), width);
        }
    }
    // A text exactly as wide as the limit counts as fitting.
    EXPECT_EQ(ShortenTextToWidth(text, metrics, metrics.horizontalAdvance(S("a ra..."))),
              S("a ra..."));
    // Characters outside the basic plane are cut whole at every width.
    const QString faces = S("ab\U0001F600\U0001F600cd");
    // Going up pixel by pixel tries every possible cut. Each face takes two UTF-16 units, and a
    // cut between them would leave half a pair, which isValidUtf16 reports.
    for (int width = 0; width <= metrics.horizontalAdvance(faces); ++width) {
        const QString shortened = ShortenTextToWidth(faces, metrics, width);
        EXPECT_TRUE(shortened.isValidUtf16()) << width;
    }

    const QString path = S("/home/user/projects/imports/orders.xml");
    const int width = metrics.horizontalAdvance(S("/home/us.../orders.xml"));
    const QString shortPath = ShortenPathToWidth(path, metrics, width);
    EXPECT_TRUE(shortPath.endsWith(S(".../orders.xml"))) << shortPath.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shortPath), width);
    EXPECT_EQ(ShortenPathToWidth(path, metrics, 10000), path);
}

TEST(VxSupportUtils, APathTooWideForItsFoldersToGoIsCutInTheMiddle)
{
    const QFontMetrics metrics(QFont(S("DejaVu Sans"), 10));
    const struct {
        const char *path;
        const char *widthOf; // the width given is that of this text
        const char *ellipsis;
    } cases[] = {
        {"orders-of-the-year.xml", "orders-of", "..."},
        {"/in/a-file-name-wider-than-the-cell.xml", "a-file-name", "..."},
        {"/in/a-file-name-wider-than-the-cell.xml", "a-file-name", "\u2026"},
        {"/\U0001F4C1-folder/\U0001F4C4\U0001F4C4\U0001F4C4.xml", "/\U0001F4C1-f", "..."},
        {"/in/orders.xml", "", "..."},
    };
    // The paths contain no ellipsis of their own, so the first one found in a result is the one
    // inserted by the shortening.
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        const QString ellipsis = QString::fromUtf8(c.ellipsis);
        const int width = metrics.horizontalAdvance(QString::fromUtf8(c.widthOf));
        SCOPED_TRACE(c.path);
        const QString shortened = ShortenPathToWidth(path, metrics, width, ellipsis);
        EXPECT_LE(metrics.horizontalAdvance(shortened), width) << shortened.toStdString();
        // When not even the ellipsis fits, the path version returns an empty text, unlike
        // ShortenTextToWidth, which still returns "...". The remaining checks look for an ellipsis
        // and so must be skipped.
        if (metrics.horizontalAdvance(ellipsis) > width) {
            EXPECT_EQ(shortened, QString());
            continue;
        }
        // What is left is the text's own start and end around one ellipsis, and nothing of a
        // character outside the basic plane is split.
        const qsizetype at = shortened.indexOf(ellipsis);
        // Must stop the test here: with -1, left() would return the whole text and the checks
        // below would mean nothing.
        ASSERT_GE(at, 0) << shortened.toStdString();
        EXPECT_TRUE(path.startsWith(shortened.left(at))) << shortened.toStdString();
        EXPECT_TRUE(path.endsWith(shortened.mid(at + ellipsis.size()))) << shortened.toStdString();
        EXPECT_TRUE(shortened.isValidUtf16()) << shortened.toStdString();
        EXPECT_GT(shortened.size(), ellipsis.size()) << "the width holds more than the ellipsis";
    }
}

namespace {

// Counts the events of each type delivered to it and keeps the last quit's exit code.
class TMessageCounter : public QObject
{
public:
    // Reading a type that never arrived inserts a zero, so the tests can compare with 0 directly.
    std::map<int, int> Seen;
    int LastExitCode = -1;
    bool event(QEvent *event) override
    {
        ++Seen[event->type()];
        // Only a TPendingMessageEvent carries an exit code; a plain quit event leaves LastExitCode
        // at -1.
        if (auto *message = dynamic_cast<TPendingMessageEvent *>(event);
            message && event->type() == QEvent::Quit)
            LastExitCode = message->ExitCode();
        // The base class is not called, so QObject's own handling, such as deferred deletion, does
        // not happen for this object.
        return true;
    }
};

} // namespace

TEST(VxSupportUtils, DiscardingAPendingMessageTakesBackOneAndReturnsAQuit)
{
    const auto user = static_cast<QEvent::Type>(QEvent::User + 7);
    {
        TMessageCounter counter;
        PostPendingMessage(&counter, user);
        PostPendingMessage(&counter, user);
        EXPECT_TRUE(DiscardPendingMessage(&counter, user));
        // Delivers this receiver's queued events at once, on the calling thread, so the counts can
        // be checked on the next line.
        QCoreApplication::sendPostedEvents(&counter);
        EXPECT_EQ(counter.Seen[user], 1) << "one of the two stays pending";
        EXPECT_FALSE(DiscardPendingMessage(&counter, user)) << "nothing is pending any more";
    }
    {
        TMessageCounter counter;
        EXPECT_FALSE(DiscardPendingMessage(&counter, QEvent::Quit));
        QCoreApplication::sendPostedEvents(&counter);
        EXPECT_EQ(counter.Seen[QEvent::Quit], 0) << "no quit appears from nowhere";
    }
    {
        TMessageCounter counter;
        PostPendingMessage(&counter, QEvent::Quit, 3);
        // A quit counts as discarded but goes back into the queue: the delivery below still brings
        // exactly one, with its exit code 3 intact.
        EXPECT_TRUE(DiscardPendingMessage(&counter, QEvent::Quit));
        QCoreApplication::sendPostedEvents(&counter);
        EXPECT_EQ(counter.Seen[QEvent::Quit], 1);
        EXPECT_EQ(counter.LastExitCode, 3);
    }
    {
        // Allocated on the heap so that it can be destroyed while its message is still queued.
        auto *gone = new TMessageCounter;
        PostPendingMessage(gone, user);
        delete gone; // its pending message goes with it, and out of the queue
        TMessageCounter other;
        EXPECT_FALSE(DiscardPendingMessage(&other, user)); // reads no freed message
    }
}
