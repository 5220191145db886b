/*
 * Finds the partner of the bracket or pair word at a position by walking the text one character at
 * a time, and colours both when a row's attributes are built. Update drives it: it clears the old
 * highlight, chooses a direction, lets FindPartner fill FStart and FStop, and keeps them if the
 * caret lies on or between them. Every row the walk loads gets its own string map, so brackets and
 * words inside literals don't count. Beyond the settings, these two rectangles are all that lasts
 * between calls, so Update has to run again once the caret or the text has changed.
 */
#include "ui/vxeditor/data/VxBracketHighlighting.h"

#include "ui/widgets/data/UVxSupportStrings.h"

#include <cstdlib>

namespace tolvane {

namespace {

// A search goes no further than this many rows from where it started.
constexpr int MaxSearchRows = 800;

// The order ties the two strings together: the bracket at an index in one is the partner of the
// bracket at that index in the other.
const QString OpenBrackets = QStringLiteral("([{");
const QString CloseBrackets = QStringLiteral(")]}");

// Lowers A to Z by adding 32 and leaves other characters alone, so the result keeps its length.
QString LowerAsciiLetters(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return result;
}

// The word stands at col: preceded and followed by a separator or the row's edge.
bool WordAt(const QString &line, int col, const QString &word, bool exact)
{
    const auto len = word.size();
    if (col + len > line.size())
        return false;
    if (col > 0 && !IsWordSeparator(line[col - 1]))
        return false;
    if (col + len < line.size() && !IsWordSeparator(line[col + len]))
        return false;
    const QString text = line.mid(col, len);
    return exact ? text == word : LowerAsciiLetters(text) == word.toLower();
}

} // namespace

// The current highlight stays and nothing is repainted; new pairs count from the next Update.
void TVxBracketHighlighting::Assign(const TVxBracketHighlighting &source)
{
    Active = source.Active;
    FontColor = source.FontColor;
    BorderColor = source.BorderColor;
    Color = source.Color;
    WordPairs = source.WordPairs;
    CaseSensitiveWordPairs = source.CaseSensitiveWordPairs;
    CommentPairs = source.CommentPairs;
}

// Each row starts outside a literal, and an unclosed quote runs to the row's end. With ' as the
// string character, a'b' gives false, true, true, false.
std::vector<bool> TVxBracketHighlighting::CreateStringMap(const QString &text) const
{
    std::vector<bool> map(static_cast<size_t>(text.size()), false);
    if (StringChars.isEmpty())
        return map;
    qsizetype quote = 0;
    for (qsizetype i = 0; i < text.size();) {
        // The escape is tested before the quotes, so a doubled quote neither opens nor closes a
        // literal; its characters are marked as inside wherever it stands.
        if (!StringEscape.isEmpty() && QStringView(text).mid(i).startsWith(StringEscape)) {
            for (qsizetype k = 0; k < StringEscape.size(); ++k)
                map[static_cast<size_t>(i + k)] = true;
            i += StringEscape.size();
            continue;
        }
        // The position in StringChars, plus one, names the open quote and 0 means none, so a
        // different quote character inside a literal doesn't end it.
        const qsizetype b = StringChars.indexOf(text[i]) + 1;
        if (b > 0) {
            if (b == quote)
                quote = 0;
            else if (quote == 0)
                quote = b;
        }
        map[static_cast<size_t>(i)] = quote != 0;
        ++i;
    }
    return map;
}

// Entries read open=close, cut at the first equals sign; those without one are skipped. The first
// matching entry wins, and a word that is both sides of it counts as the opening one.
bool TVxBracketHighlighting::FindWordPair(int &direction, const QString &word, bool &caseSensitive,
                                          QString &partner) const
{
    caseSensitive = CaseSensitiveWordPairs;
    const auto same = [&](const QString &a) {
        return caseSensitive ? QString::localeAwareCompare(a, word) == 0
                             : QString::localeAwareCompare(a.toLower(), word.toLower()) == 0;
    };
    for (const QString &entry : WordPairs) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString open = entry.left(eq);
        const QString close = entry.mid(eq + 1);
        if (same(open)) {
            partner = close;
            direction = 1;
            return true;
        }
        if (same(close)) {
            partner = open;
            direction = -1;
            return true;
        }
    }
    return false;
}

// Left and Right index attrs directly as one-based positions. An item ending beyond VxMaxCols is
// left out whole, and one longer than attrs is cut at its end. A colour of clNone keeps what the
// entry has, while the border is set regardless.
void TVxBracketHighlighting::ApplyBracketAttrs(int y, TLineAttrs &attrs) const
{
    if (!Active)
        return;
    for (const TItemRect *r : {&FStart, &FStop}) {
        if (!r->IsSet() || r->Top != y || r->Right > VxMaxCols)
            continue;
        for (int k = r->Left; k <= r->Right && k < static_cast<int>(attrs.size()); ++k) {
            if (FontColor != clNone)
                attrs[k].FC = FontColor;
            if (Color != clNone)
                attrs[k].BC = Color;
            attrs[k].Border = BorderColor;
        }
    }
}

void TVxBracketHighlighting::Clear()
{
    for (TItemRect *r : {&FStart, &FStop}) {
        if (!r->IsSet())
            continue;
        // The rectangle is emptied before its row is repainted, so ApplyBracketAttrs no longer
        // finds it there.
        const int row = r->Top;
        *r = TItemRect{};
        FEditor.RepaintRows(row, row);
    }
}

bool TVxBracketHighlighting::LoadRow(TCursor &at, int row) const
{
    if (row < 0 || row >= FEditor.GetLineCount() || !FEditor.ReadLineText(row, at.Line))
        return false;
    at.Row = row;
    at.Strings = CreateStringMap(at.Line);
    return true;
}

bool TVxBracketHighlighting::Step(TCursor &at, int direction, int startRow) const
{
    at.Col += direction;
    // A loop, not a single test: an empty row has no valid column, so the walk goes straight on to
    // the next row.
    while (at.Col < 0 || at.Col >= at.Line.size()) {
        const int row = at.Row + direction;
        if (std::abs(row - startRow) > MaxSearchRows || !LoadRow(at, row))
            return false;
        at.Col = direction > 0 ? 0 : static_cast<int>(at.Line.size()) - 1;
    }
    return true;
}

bool TVxBracketHighlighting::FindPartner(int x, int y, int direction, const QString &item,
                                         const QString &partner, bool exact, bool brackets)
{
    TCursor at;
    if (!LoadRow(at, y))
        return false;
    // Starts on the item's edge facing the search, so the first Step leaves the item: a
    // five-letter word at 2 searched forward starts at 6 and first looks at 7.
    at.Col = direction > 0 ? x + static_cast<int>(item.size()) - 1 : x;
    // Counts items still waiting for a partner. In (a(b)c) from the first bracket it goes 1, 2 at
    // the inner opening, 1 at the inner closing and 0 at the last, which is the match.
    int depth = 1;
    while (Step(at, direction, y)) {
        if (at.Strings[static_cast<size_t>(at.Col)])
            continue;
        const bool isPartner = brackets ? at.Line[at.Col] == partner[0] : WordAt(at.Line, at.Col, partner, exact);
        if (isPartner && --depth == 0) {
            // Turns zero-based columns into one-based inclusive ones: a five-letter word at 2
            // becomes 3..7. FStart is the item searched from, even when its partner stands earlier
            // in the text.
            FStart = {x + 1, y, x + static_cast<int>(item.size()), y};
            FStop = {at.Col + 1, at.Row, at.Col + static_cast<int>(partner.size()), at.Row};
            return true;
        }
        if (!isPartner && (brackets ? at.Line[at.Col] == item[0] : WordAt(at.Line, at.Col, item, exact)))
            ++depth;
    }
    return false;
}

// Looks forward for the first closing bracket not opened on the way, then has Update find its
// partner. In f(a[1], b) from column 2 the square pair raises and lowers depth, and the round
// bracket at column 9 is taken. The kinds of bracket share one count.
void TVxBracketHighlighting::FindEnclosing(int x, int y)
{
    TCursor at;
    if (!LoadRow(at, y))
        return;
    // One before x, because Step moves first; the character at x is thus examined too.
    at.Col = x - 1;
    int depth = 0;
    while (Step(at, 1, y)) {
        if (at.Strings[static_cast<size_t>(at.Col)])
            continue;
        const QChar c = at.Line[at.Col];
        if (OpenBrackets.contains(c)) {
            ++depth;
        } else if (CloseBrackets.contains(c)) {
            if (depth == 0) {
                // Passing nested as true keeps Update from starting another enclosing search, so
                // the two can't call each other endlessly.
                Update(at.Col, at.Row, true);
                return;
            }
            --depth;
        }
    }
}

void TVxBracketHighlighting::Update(int x, int y, bool nested)
{
    // Comes before the tests below, so switching Active off still removes the old highlight on the
    // next call.
    Clear();
    if (!Active || !FEditor.ViewShowing())
        return;
    QString line;
    bool found = false;
    if (y < FEditor.GetLineCount() && FEditor.ReadLineText(y, line) && x >= 0 && x < line.size()) {
        // Inside a literal nothing is highlighted, not even the enclosing pair.
        if (CreateStringMap(line)[static_cast<size_t>(x)])
            return;
        const QChar c = line[x];
        if (const qsizetype open = OpenBrackets.indexOf(c); open >= 0) {
            found = FindPartner(x, y, 1, QString(c), QString(CloseBrackets[open]), true, true);
        } else if (const qsizetype close = CloseBrackets.indexOf(c); close >= 0) {
            found = FindPartner(x, y, -1, QString(c), QString(OpenBrackets[close]), true, true);
        } else {
            int direction = 0;
            bool caseSensitive = true;
            QString partner;
            const QString word = ExtractWordAt(line, x + 1);
            if (FindWordPair(direction, word, caseSensitive, partner) && !partner.isEmpty()) {
                // FindPartner needs the word's first column, while x may be anywhere in the word.
                while (x > 0 && !IsWordSeparator(line[x - 1]))
                    --x;
                found = FindPartner(x, y, direction, word, partner, caseSensitive, false);
            }
        }
    }
    if (found) {
        // A backward search leaves the partner in FStop; the caret test below needs text order.
        if (FStop.Top < FStart.Top || (FStop.Top == FStart.Top && FStop.Left < FStart.Left))
            std::swap(FStart, FStop);
        const int cx = FEditor.CaretX();
        const int cy = FEditor.CaretY();
        // The caret is zero-based and the rectangles one-based. With items at 3..7 and 10..12 on
        // one row, carets 2 to 12 keep the highlight, 12 being just after the last character.
        const bool outside = (cy == FStart.Top && cx + 1 < FStart.Left) ||
                             (cy == FStop.Top && cx > FStop.Right) || cy < FStart.Top || cy > FStop.Top;
        if (outside) {
            // No repaint is needed, as these rectangles haven't been drawn yet.
            FStart = FStop = TItemRect{};
            found = false;
        } else {
            FEditor.RepaintRows(FStart.Top, FStart.Top);
            FEditor.RepaintRows(FStop.Top, FStop.Top);
        }
    }
    if (!found && !nested && ShowBetweenHighlighting)
        FindEnclosing(x, y);
}

} // namespace tolvane
