/*
 * Colours the rows of a memo for one of several languages or through an attached highlighter
 * object. FLongDesc holds, per row, the state in which the row starts, such as inside a block
 * comment or an open string; RescanLong fills it by passing the state from row to row through
 * ScanLine. FillLineAttrs fetches a row's state from LineState, which rescans when the entry is
 * unknown, skips the part that belongs to the open token, and sends the parser's tokens through
 * Classify and Paint. NotifyTextChange rescans after edits that can alter a state and repaints
 * when stored states differ.
 */
#include "ui/vxeditor/data/VxHLEditorState.h"

#include "ui/vxeditor/data/VxHLEditorWords.h"

#include <algorithm>

namespace tolvane {

namespace {

using H = TVxHighlighter;
// FLongDesc grows in whole blocks, so adding lines seldom reallocates it: 70000 lines give 131072
// entries.
constexpr int LongDescBlock = 65536;
// Rows one partial rescan covers at most; the rows behind them become unknown and are scanned when
// LineState asks for them.
constexpr int RescanWindow = 5000;

// The languages whose states follow C-like block comments and quotes.
bool SqlGroup(H h)
{
    return h == H::hlSql || h == H::hlCBuilder || h == H::hlJava || h == H::hlJScript ||
           h == H::hlPhp || h == H::hlNQC || h == H::hlCSharp;
}

// The languages whose quoted text continues over a line ending in a backslash.
bool ContinuesStrings(H h)
{
    return h == H::hlCBuilder || h == H::hlJava || h == H::hlJScript || h == H::hlNQC;
}

bool OneOf(H h, std::initializer_list<H> list) { return std::find(list.begin(), list.end(), h) != list.end(); }

TIParserStyle StyleOf(H h, TIParserStyle current)
{
    switch (h) {
    case H::hlPascal: case H::hlIni: return TIParserStyle::psPascal;
    case H::hlCBuilder: case H::hlJava: case H::hlJScript: case H::hlNQC: case H::hlCSharp:
        return TIParserStyle::psCpp;
    case H::hlSql: return TIParserStyle::psSql;
    case H::hlPython: return TIParserStyle::psPython;
    case H::hlVB: return TIParserStyle::psVB;
    case H::hlHtml: return TIParserStyle::psHtml;
    case H::hlPerl: return TIParserStyle::psPerl;
    case H::hlCocoR: return TIParserStyle::psCocoR;
    case H::hlPhp: return TIParserStyle::psPhp;
    // These two have no grammar of their own, so the parser keeps the style it had.
    case H::hlNone: case H::hlSyntaxHighlighter: return current;
    }
    return current;
}

// A word of the blank-separated text with the token's length that equals it.
bool InWords(const char16_t *words, const QString &t, bool ignoreCase)
{
    const QStringView all(words);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (QStringView w : all.tokenize(u' '))
        if (w.size() == t.size() && w.compare(t, cs) == 0)
            return true;
    return false;
}

bool IsSymbolChar(QChar c) { return QStringView(u"#%&'()*+,-./:;<=>[\\]^{|}~@").contains(c); }

int LastNonBlank(const QString &s)
{
    int i = static_cast<int>(s.size()) - 1;
    while (i >= 0 && s[i] == u' ')
        --i;
    return i;
}

QChar FirstNonBlank(const QString &s)
{
    for (QChar c : s)
        if (c != u' ')
            return c;
    return QChar();
}

bool EndsInBackslash(const QString &s)
{
    const int i = LastNonBlank(s);
    return i >= 0 && s[i] == u'\\';
}

// A double quote with an odd run of backslashes before it is escaped.
bool Escaped(const QString &s, int i)
{
    // One backslash before the quote gives run 1, so the quote is escaped; two give run 2, an
    // escaped backslash followed by a real quote.
    int run = 0;
    for (int k = i - 1; k >= 0 && s[k] == u'\\'; --k)
        ++run;
    return run % 2 == 1;
}

int FirstUnescapedQuote(const QString &s)
{
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == u'"' && !Escaped(s, i))
            return i;
    return -1;
}

int Search(const QString &s, QChar c, int from)
{
    // The scanners pass starts up to three columns past the current one, so a start beyond the end
    // has to count as not found.
    return from >= s.size() ? -1 : static_cast<int>(s.indexOf(c, from));
}

} // namespace

// Comments have to arrive as tokens, since IsComment and GeneralRules colour them from the token
// text.
TVxHLEditorState::TVxHLEditorState() { Parser.ReturnComments = true; }

TVxHLEditorState::~TVxHLEditorState()
{
    // The registered callback captures this, so it must be withdrawn before the editor goes away.
    if (FSyntaxHighlighter)
        FSyntaxHighlighter->RemoveFreeNotification(this);
}

void TVxHLEditorState::Invalidate()
{
    if (View())
        View()->Invalidate();
}

void TVxHLEditorState::SetHighlighter(TVxHighlighter value)
{
    if (value == FHighlighter)
        return;
    FHighlighter = value;
    // The parser style has to match before the next row is coloured, because FillLineAttrs
    // tokenises with whatever style is set. The stored states belong to the old language and are
    // scanned again.
    Parser.Style = StyleOf(value, Parser.Style);
    RescanLong(0);
    Invalidate();
}

void TVxHLEditorState::SetColors(const TVxColors &value)
{
    FColors.Assign(value);
    Invalidate();
}

namespace {

struct TClassic
{
    TVxSymbolColor TVxColors::*Entry;
    TColor Fore;
    uint8_t Style;
};
// One table serves both the test and the setter, so the two cannot drift apart. FunctionCall,
// Declaration and Statement have no entry here: they neither affect ClassicColors nor change in
// SetClassicColors.
constexpr TClassic ClassicScheme[] = {
    {&TVxColors::Comment, clNavy, fsItalic}, {&TVxColors::Preproc, clGreen, 0},
    {&TVxColors::Number, clNavy, 0},        {&TVxColors::Strings, clBlue, 0},
    {&TVxColors::Symbol, clBlack, 0},       {&TVxColors::Reserved, clBlack, fsBold},
    {&TVxColors::Identifier, clBlack, 0},   {&TVxColors::PlainText, clWindowText, 0},
};

} // namespace

bool TVxHLEditorState::ClassicColors() const
{
    return std::all_of(std::begin(ClassicScheme), std::end(ClassicScheme), [&](const TClassic &c) {
        const TVxSymbolColor &e = FColors.*(c.Entry);
        return e.ForeColor == c.Fore && e.BackColor == clWindow && e.Style == c.Style;
    });
}

void TVxHLEditorState::SetClassicColors(bool value)
{
    // There is no earlier scheme to go back to, so false leaves the colours as they are.
    if (!value)
        return;
    for (const TClassic &c : ClassicScheme)
        (FColors.*(c.Entry)).SetColor(c.Fore, clWindow, c.Style);
    Invalidate();
}

void TVxHLEditorState::SetLongTokens(bool value)
{
    if (value == FLongTokens)
        return;
    FLongTokens = value;
    RescanLong(0);
    Invalidate();
}

void TVxHLEditorState::SetSyntaxHighlighting(bool value)
{
    FSyntaxHighlighting = value;
    Invalidate();
}

void TVxHLEditorState::SetSyntaxHighlighter(TVxEditorHighlighter *value)
{
    if (value == FSyntaxHighlighter)
        return;
    if (FSyntaxHighlighter)
        FSyntaxHighlighter->RemoveFreeNotification(this);
    // The callback clears the pointer before SyntaxHighlighterChanged runs, which then sees no
    // highlighter and falls back to hlNone instead of calling a dying object.
    if (value)
        value->FreeNotification(this, [this] {
            FSyntaxHighlighter = nullptr;
            SyntaxHighlighterChanged();
        });
    FSyntaxHighlighter = value;
    SyntaxHighlighterChanged();
}

void TVxHLEditorState::SyntaxHighlighterChanged()
{
    // FHighlighter follows the attached object: setting one selects hlSyntaxHighlighter, and
    // losing it selects hlNone. A built-in language chosen in the meantime is kept.
    if (FSyntaxHighlighter)
        FHighlighter = H::hlSyntaxHighlighter;
    else if (FHighlighter == H::hlSyntaxHighlighter)
        FHighlighter = H::hlNone;
    RescanLong(0);
    Invalidate();
}

void TVxHLEditorState::Assign(const TVxCustomEditorBaseState &source)
{
    TVxCustomEditorBaseState::Assign(source);
    // A source of another editor class has no language or colours to give, so just the base part
    // is taken from it.
    if (const auto *hl = dynamic_cast<const TVxHLEditorState *>(&source)) {
        SetHighlighter(hl->FHighlighter);
        FColors.Assign(hl->FColors);
        SetSelForeColor(hl->SelForeColor());
        SetSelBackColor(hl->SelBackColor());
        Color = hl->Color;
        FSyntaxHighlighting = hl->FSyntaxHighlighting;
        SetRightMarginColor(hl->RightMarginColor());
    }
    Invalidate();
}

// ---- multi-line states

bool TVxHLEditorState::RescanLong(int fromLine)
{
    // Recomputes row states from fromLine on and returns whether a stored state came out
    // different, which callers use to decide on a repaint. A negative fromLine discards all states
    // and scans the whole text. FLong is left holding the state of the last row reached.
    const int count = Lines().Count();
    FLong = 0;
    if (!FSyntaxHighlighting || !FLongTokens || FHighlighter == H::hlNone || FHighlighter == H::hlIni ||
        count == 0)
        return false;
    if (count >= static_cast<int>(FLongDesc.size()))
        FLongDesc.resize((count / LongDescBlock + 1) * LongDescBlock, VxLongUnknown);
    // With INT_MAX no row lies behind the productions heading until ScanLine meets one.
    ProductionsLine = INT_MAX;
    const int last = std::min(count - 1, static_cast<int>(FLongDesc.size()) - 1);
    if (fromLine > last)
        return false;
    int start = fromLine;
    int end = last;
    if (fromLine < 0) {
        std::fill(FLongDesc.begin(), FLongDesc.begin() + last + 1, VxLongUnknown);
        // The first row starts with nothing open; this is the fixed point from which the other
        // states follow.
        FLongDesc[0] = 0;
        start = 0;
    } else if (FLongDesc[start] == VxLongUnknown) {
        // A scan needs a known starting state. When the row before is unknown too, row 0 is the
        // one sure place to begin, and the scan then runs to the last row.
        if (start == 0 || FLongDesc[start - 1] == VxLongUnknown) {
            start = 0;
            FLongDesc[0] = 0;
        } else {
            // The row before is known, so scanning that one row again yields the state that is
            // wanted here.
            --start;
            end = std::min(start + RescanWindow, last);
        }
    } else {
        end = std::min(start + RescanWindow, last);
    }
    bool changed = false;
    TLongTokenType state = FLongDesc[start];
    // ScanLine turns the state at the start of row i into the state at the start of row i + 1. The
    // last row is not scanned, as no row follows it. If row 10 opens a block comment, state 2 is
    // stored for row 11.
    for (int i = start; i < end; ++i) {
        ScanLine(i, state);
        // An entry that was unknown counts as changed as well.
        if (FLongDesc[i + 1] != state)
            changed = true;
        FLongDesc[i + 1] = state;
    }
    // States behind the window may depend on the edit and must not be used. In a text of 20000
    // rows an edit in row 10 refreshes rows 11 to 5010 and makes 5011 to 19999 unknown. Drawing
    // row 5011 next continues from row 5010, while jumping to row 15000 scans from the top.
    if (end < last)
        std::fill(FLongDesc.begin() + end + 1, FLongDesc.begin() + last + 1, VxLongUnknown);
    FLong = state;
    return changed;
}

TLongTokenType TVxHLEditorState::LineState(int y)
{
    if (!FLongTokens)
        return 0;
    // A row beyond the array means the text outgrew it, so everything is scanned anew; an unknown
    // row within it is scanned from the nearest usable place.
    if (y >= static_cast<int>(FLongDesc.size()))
        RescanLong(-1);
    else if (FLongDesc[y] == VxLongUnknown)
        RescanLong(y);
    if (y < static_cast<int>(FLongDesc.size()) && FLongDesc[y] != VxLongUnknown)
        return FLongDesc[y];
    // Reached when the rescan declined or did not cover the row. FLong is 0 after a declined
    // rescan.
    return FLong;
}

void TVxHLEditorState::ScanLine(int index, TLongTokenType &state)
{
    ScanLineState(index, state);
    // Records the heading row by its first 11 characters in any letter case. Classify compares
    // rows with it to tell productions from what stands above them.
    if (FHighlighter == H::hlCocoR && Lines()[index].left(11).compare(u"productions", Qt::CaseInsensitive) == 0)
        ProductionsLine = index;
}

void TVxHLEditorState::ScanLineState(int index, TLongTokenType &state)
{
    // Moves state across one row. 0 means nothing is open, 2 a block comment and 4 a string. 1 is
    // a Pascal brace comment or an HTML <! construct, 5 an HTML tag, and 6 a directive, either
    // continued by a backslash or opened by a Pascal brace and dollar sign. 7 is a Pascal
    // directive opened by (*$. LongTokenEnd and FillLineAttrs read the same numbers, so a new
    // state has to be added there too.
    const H h = FHighlighter;
    if (h == H::hlSyntaxHighlighter) {
        if (FSyntaxHighlighter)
            FSyntaxHighlighter->ScanLine(*this, Lines(), state, index);
        return;
    }
    const QString s = Lines()[index];
    const int len = static_cast<int>(s.size());
    if (len == 0) {
        // An empty row has no trailing backslash, so in C++ a continued directive (6) ends here. A
        // block comment (2) stays open in all languages, and so does a Python string (4).
        const bool ends = h == H::hlPascal ? state == 4
                          : OneOf(h, {H::hlCBuilder, H::hlPython, H::hlPerl, H::hlNQC}) ? state == 6
                          : state == 4 || state == 6 || state == 7;
        if (ends)
            state = 0;
        return;
    }
    // Odd when the line's quotes leave a string open, counting from the first continued line.
    auto continues = [&]() {
        if (!EndsInBackslash(s))
            return false;
        int first = index;
        while (first > 0 && EndsInBackslash(Lines()[first - 1]))
            --first;
        bool odd = false;
        for (int k = first; k <= index; ++k) {
            const QString &line = Lines()[k];
            for (int i = 0; i < line.size(); ++i)
                if (line[i] == u'"' && !Escaped(line, i))
                    odd = !odd;
        }
        return odd;
    };
    // A closing character found at j: state 0 when the one before it is the star.
    auto closeStar = [&](int j) {
        if (j > 0 && s[j - 1] == u'*')
            state = 0;
    };
    int i = 0;
    while (i < len) {
        const QChar c = s[i];
        const QChar n = i + 1 < len ? s[i + 1] : QChar();
        int j = -1;
        if (SqlGroup(h)) {
            if (state == 0 && c == u'"') {
                j = Search(s, u'"', i + 2);
                if (j < 0) {
                    if (ContinuesStrings(h) && continues())
                        state = 4;
                    return;
                }
                i = j + 1 < len && s[j + 1] == u'"' ? i + 1 : j + 1;
                continue;
            }
            // SQL's own strings and line comments hide what looks like a comment opener.
            if (h == H::hlSql && state == 0 && c == u'\'') {
                // A doubled quote is part of the literal, so the search resumes behind it. In
                // 'it''s' the quote at column 3 is followed by another, the search goes on from
                // column 5 and finds the real end at column 6. A literal without an end leaves the
                // state at 0, so it does not reach into the next row.
                j = Search(s, u'\'', i + 1);
                while (j >= 0 && j + 1 < len && s[j + 1] == u'\'') // a doubled quote
                    j = Search(s, u'\'', j + 2);
                if (j < 0)
                    return;
                i = j + 1;
                continue;
            }
            if (h == H::hlSql && state == 0 && c == u'-' && n == u'-')
                return;
            // The hash sign has to lead the row and the row has to end in a backslash; a directive
            // complete in one row leaves no state behind.
            if (state == 0 && c == u'#' && FirstNonBlank(s) == u'#' && EndsInBackslash(s)) {
                state = 6;
                return;
            }
            if ((state == 0 && c == u'/' && n == u'*') || state == 2) {
                const int from = state == 2 ? i + 1 : i + 3;
                state = 2;
                j = Search(s, u'/', from);
                if (j < 0)
                    return;
                closeStar(j);
                i = j + 1;
                continue;
            }
            if (state == 4) {
                // The quote count over the whole continued run decides, not the position of a
                // quote in this row.
                state = continues() ? 4 : 0;
                return;
            }
            if (state == 6) {
                if (EndsInBackslash(s))
                    return;
                // The last row of a directive no longer ends in a backslash. The state drops to 0
                // and scanning goes on within the same row.
                state = 0;
            }
        } else if (h == H::hlPascal) {
            if (state == 0 && c == u'\'') {
                j = Search(s, u'\'', i + 2);
                if (j < 0)
                    return;
                i = j + 1 < len && s[j + 1] == u'\'' ? i + 1 : j + 1;
                continue;
            }
            if ((state == 0 && c == u'(' && n == u'*') || state == 2 || state == 7) {
                const int from = state == 0 ? i + 3 : i + 1;
                // The dollar sign right behind (* tells a directive (7) from a comment (2). The
                // two close alike and differ in colour.
                if (state == 0)
                    state = i + 2 < len && s[i + 2] == u'$' ? 7 : 2;
                j = Search(s, u')', from);
                if (j < 0)
                    return;
                closeStar(j);
                i = j + 1;
                continue;
            }
            if (state == 0 && c == u'{') {
                j = Search(s, u'}', i + 1);
                if (j < 0) {
                    // An opener that closes within the row leaves the state untouched; here none
                    // closes it, so the next row starts inside a directive (6) or a comment (1).
                    state = n == u'$' ? 6 : 1;
                    return;
                }
                i = j + 1;
                continue;
            }
            if (state == 0 && c == u'/' && n == u'/')
                return;
            if (state == 1 || state == 6) {
                // The search includes column i itself, since the closing brace may be the first
                // character of the row.
                j = Search(s, u'}', i);
                if (j < 0)
                    return;
                state = 0;
                i = j + 1;
                continue;
            }
        } else if (h == H::hlPython || h == H::hlPerl) {
            if (state == 0 && c == u'"') {
                // Triple quotes work out through pairing: in """doc the first two quotes form an
                // empty string and the third has no partner, so state 4 carries over. In a closing
                // """ the first quote ends the string and the other two pair up.
                j = Search(s, u'"', i + 1);
                if (j < 0) {
                    state = 4;
                    return;
                }
                i = j + 1;
                continue;
            }
            if (state == 0 && c == u'#')
                return;
            if (state == 4) {
                j = Search(s, u'"', i);
                if (j < 0)
                    return;
                state = 0;
                i = j + 1;
                continue;
            }
        } else if (h == H::hlHtml) {
            if (state == 0 && c == u'<') {
                j = Search(s, u'>', i + 1);
                if (j < 0) {
                    // The two need separate states because they end differently: a tag (5) at the
                    // next >, the <! form (1) at a > with two hyphens before it.
                    state = n == u'!' ? 1 : 5;
                    return;
                }
                i = j + 1;
                continue;
            }
            if (state == 1 || state == 5) {
                j = Search(s, u'>', i);
                if (j < 0)
                    return;
                if (state == 5 || (j >= 2 && s[j - 1] == u'-' && s[j - 2] == u'-'))
                    state = 0;
                i = j + 1;
                continue;
            }
        } else if (h == H::hlCocoR) {
            if (state == 0 && (c == u'"' || c == u'\'')) {
                j = Search(s, c, i + 2);
                // A literal without its closing quote ends with the row, and the state stays 0.
                if (j < 0)
                    return;
                i = j + 1 < len && s[j + 1] == c ? i + 1 : j + 1;
                continue;
            }
            if (state == 0 && (c == u'(' || c == u'/') && n == u'*') {
                state = 2;
                j = Search(s, c == u'(' ? u')' : u'/', i + 3);
                if (j < 0)
                    return;
                closeStar(j);
                i = j + 1;
                continue;
            }
            if (state == 2) {
                j = Search(s, u')', i + 1);
                if (j < 0)
                    return;
                closeStar(j);
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
}

int TVxHLEditorState::LongTokenEnd() const
{
    const H h = FHighlighter;
    const QString &s = FLine;
    int at = -1;
    if (SqlGroup(h) && FLong == 2) {
        const qsizetype k = s.indexOf(u"*/");
        at = k < 0 ? -1 : static_cast<int>(k) + 1;
    } else if (SqlGroup(h) && FLong == 4) {
        at = FirstUnescapedQuote(s);
    } else if (h == H::hlPascal && (FLong == 1 || FLong == 6)) {
        at = static_cast<int>(s.indexOf(u'}'));
    } else if (h == H::hlPascal && (FLong == 2 || FLong == 7)) {
        const qsizetype k = s.indexOf(u"*)");
        at = k < 0 ? -1 : static_cast<int>(k) + 1;
    } else if ((h == H::hlPython || h == H::hlPerl) && FLong == 4) {
        at = static_cast<int>(s.indexOf(u'"'));
    }
    return at < 0 ? static_cast<int>(s.size()) : at;
}

// ---- colouring

const TVxSymbolColor &TVxHLEditorState::Entry(TKind kind) const
{
    switch (kind) {
    case TKind::Comment: return FColors.Comment;
    case TKind::Number: return FColors.Number;
    case TKind::Strings: return FColors.Strings;
    case TKind::Symbol: return FColors.Symbol;
    case TKind::Reserved: return FColors.Reserved;
    case TKind::Identifier: return FColors.Identifier;
    case TKind::Preproc: return FColors.Preproc;
    case TKind::FunctionCall: return FColors.FunctionCall;
    case TKind::Declaration: return FColors.Declaration;
    case TKind::Statement: return FColors.Statement;
    case TKind::PlainText: return FColors.PlainText;
    }
    return FColors.PlainText;
}

// Entries from..to (entry k: column k - 1), only up to the widest drawn column.
void TVxHLEditorState::Paint(int from, int to, const TVxSymbolColor &color)
{
    // Both limits matter: columns past VxMaxCols are not drawn, and the array may be shorter
    // still. Entry 0 is not written, so callers may pass 0 as the start.
    to = std::min({to, VxMaxCols, static_cast<int>(LineAttrs.size()) - 1});
    for (int k = std::max(from, 1); k <= to; ++k)
        LineAttrs[k] = TLineAttr{color.ForeColor, color.BackColor, color.Style, clNone};
}

void TVxHLEditorState::FillLineAttrs(int y, int colBeg, int colEnd)
{
    if (!FSyntaxHighlighting)
        return;
    const H h = FHighlighter;
    // A row below the last line counts as empty and gets the editor's own colours across its
    // width.
    const QString s = y < Lines().Count() ? Lines()[y] : QString();
    const int len = static_cast<int>(s.size());
    if (LineAttrs.size() < VxMaxCols + 1)
        LineAttrs.resize(VxMaxCols + 1);
    // A reserved-word handler needs tokens even when no language is set, so plain drawing requires
    // that both are absent.
    const bool plainOnly = h == H::hlNone && !OnReservedWord;
    TKind c = TKind::PlainText;
    const QChar first = FirstNonBlank(s);
    if (!plainOnly) {
        // LongTokenEnd, ColorIni and Classify read the row from these fields, so they must be set
        // before any of them runs.
        FLine = s;
        FLineNum = y;
        FLong = LineState(y);
        if (h == H::hlSyntaxHighlighter && FSyntaxHighlighter) {
            // An attached highlighter colours the whole row itself, and neither the base colours
            // nor the token loop below run.
            FSyntaxHighlighter->ColorLine(*this, Lines(), LineAttrs, FLong, colBeg, colEnd, y);
            return;
        }
        Parser.SetProgram(s);
        // c becomes the colour laid under the whole row. Tokens are painted over it later, and
        // what the parser skips keeps it.
        if (len > 0 && ((OneOf(h, {H::hlCBuilder, H::hlNQC}) && ((first == u'#' && FLong == 0) || FLong == 6))))
            c = TKind::Preproc;
        else if (len > 0 && OneOf(h, {H::hlPython, H::hlPerl}) && first == u'#' && FLong == 0)
            c = TKind::Comment;
        else if (len > 0 && h == H::hlIni && (first == u'#' || first == u';'))
            c = TKind::Comment;
        // HTML is left out because its open tag is still split into tokens, with inTag starting as
        // true instead.
        if (FLong != 0 && h != H::hlHtml) {
            // The parser starts behind the closing character. When the token does not end in this
            // row, min keeps the position at len, so no tokens follow and the row stays in one
            // colour.
            Parser.SetPos(std::min(LongTokenEnd() + 1, len));
            if (h == H::hlPascal)
                c = FLong == 1 || FLong == 2 ? TKind::Comment : FLong == 6 || FLong == 7 ? TKind::Preproc : c;
            else if (OneOf(h, {H::hlCBuilder, H::hlPython, H::hlPerl, H::hlNQC, H::hlCSharp}))
                c = FLong == 1 || FLong == 2 ? TKind::Comment
                    : FLong == 4           ? TKind::Strings
                    : FLong == 6           ? TKind::Preproc
                                           : c;
            else
                c = TKind::Comment;
        }
    }
    // The base has to come first, since the tokens below overwrite parts of it.
    Paint(1, len, Entry(c));
    if (len < VxMaxCols)
        for (int k = len + 1; k <= VxMaxCols; ++k)
            LineAttrs[k] = TLineAttr{FontColor, Color, FontStyle, clNone};
    if (plainOnly)
        return;
    // Such a row is one directive or comment as a whole, and tokens would break up its colour.
    if (first == u'#' && OneOf(h, {H::hlCBuilder, H::hlPython, H::hlPerl, H::hlNQC}))
        return;
    if (h == H::hlIni) {
        if (first != u'#' && first != u';')
            ColorIni();
        return;
    }
    bool inTag = h == H::hlHtml && FLong == 5;
    QString prev, prev2;
    try {
        for (QString t = Parser.Token(); !t.isEmpty(); t = Parser.Token()) {
            // The begin position counts from 0 while entry k stands for column k - 1, hence the +
            // 1.
            const int beg = Parser.GetPosBeg(0);
            Paint(beg + 1, Parser.GetPosEnd(0), Entry(Classify(t, prev, prev2, inTag)));
            if (h == H::hlHtml)
                ColorEntities(t, beg);
            // Classify looks back two tokens, so prev has to move to prev2 before t replaces it.
            prev2 = prev;
            prev = t;
        }
    } catch (const std::exception &) {
        // A failing token loop keeps the colours given so far.
    }
    if (h == H::hlCocoR) {
        const qsizetype at = s.indexOf(u"-->Grammar<--");
        // The marker is 13 characters long and is painted last, over the colours its separate
        // tokens received.
        if (at >= 0)
            Paint(static_cast<int>(at) + 1, static_cast<int>(at) + 13, FColors.Preproc);
    }
}

void TVxHLEditorState::ColorIni()
{
    const QString &s = FLine;
    const int len = static_cast<int>(s.size());
    if (s.startsWith(u'[') && s.endsWith(u']')) {
        Paint(0, len, FColors.Declaration);
        return;
    }
    const qsizetype p = s.indexOf(u'=');
    if (p < 0)
        return;
    // For name=val, p is 4: entries 1 to 4 become Identifier, entry 5 Symbol and entries 6 to 8
    // Strings. Further equals signs belong to the value. A row without one keeps the plain colour
    // laid before.
    Paint(0, static_cast<int>(p), FColors.Identifier);
    Paint(static_cast<int>(p) + 1, static_cast<int>(p) + 1, FColors.Symbol);
    Paint(static_cast<int>(p) + 2, len, FColors.Strings);
}

bool TVxHLEditorState::IsKeyword(const QString &t) const
{
    using namespace VxHLWords;
    // The last argument sets whether letter case is ignored, as it is for Pascal, SQL, VB, HTML
    // tags and CocoR; the other tables need an exact match.
    switch (FHighlighter) {
    case H::hlPascal: return InWords(Pascal, t, true);
    case H::hlCBuilder: return InWords(Cpp, t, false);
    case H::hlSql: return InWords(Sql, t, true);
    case H::hlPython: return InWords(Python, t, false);
    case H::hlJava: return InWords(Java, t, false);
    case H::hlJScript: return InWords(JScript, t, false);
    case H::hlVB: return InWords(VBKeywords, t, true);
    case H::hlHtml: return InWords(HtmlTags, t, true);
    case H::hlPerl: return InWords(PerlKeywords, t, false);
    case H::hlCocoR: return InWords(CocoR, t, true);
    case H::hlPhp: return InWords(Php, t, false);
    case H::hlNQC: return InWords(NQC, t, false);
    case H::hlCSharp: return InWords(CSharp, t, false);
    case H::hlNone: case H::hlIni: case H::hlSyntaxHighlighter: return false;
    }
    return false;
}

bool TVxHLEditorState::IsComment(const QString &t) const
{
    const H h = FHighlighter;
    auto starts = [&](std::initializer_list<QStringView> openers) {
        return std::any_of(openers.begin(), openers.end(), [&](QStringView o) { return t.startsWith(o); });
    };
    // An opener standing alone as a token is settled here, which also means that a lone slash or
    // parenthesis is never taken for a comment.
    if (t.size() == 1)
        return (h == H::hlPascal && t == u"{") || (OneOf(h, {H::hlPython, H::hlPerl}) && t == u"#") ||
               (h == H::hlVB && t == u"'") || (h == H::hlIni && (t == u"#" || t == u";"));
    switch (h) {
    case H::hlSql: return starts({u"--", u"/*"});
    case H::hlPascal: return starts({u"{", u"(*", u"//"});
    case H::hlPython: case H::hlPerl: return starts({u"#"});
    case H::hlVB: return starts({u"'"});
    case H::hlHtml: return t.size() > 3 && t.startsWith(u"<!--");
    case H::hlIni: return starts({u"#", u";"});
    case H::hlCocoR: return starts({u"//", u"(*", u"/*"});
    case H::hlNone: case H::hlSyntaxHighlighter: return false;
    default: return starts({u"/*", u"//"});
    }
}

bool TVxHLEditorState::IsString(const QString &t) const
{
    switch (FHighlighter) {
    // In VB the apostrophe opens a comment, so just the double quote counts. HTML values are found
    // by Classify from the equals sign before them.
    case H::hlVB: return t.startsWith(u'"');
    case H::hlNone: case H::hlHtml: case H::hlIni: case H::hlSyntaxHighlighter: return false;
    default: return t.startsWith(u'\'') || t.startsWith(u'"');
    }
}

TVxHLEditorState::TKind TVxHLEditorState::GeneralRules(const QString &t, const QString &prev) const
{
    const H h = FHighlighter;
    // Directives must be tested before comments, because {$ also begins with the comment opener {.
    if (h == H::hlPascal && (t.startsWith(u"{$") || t.startsWith(u"(*$")))
        return TKind::Preproc;
    // Comments and strings come before symbols, since a single brace, hash sign or apostrophe is
    // also in the symbol set.
    if (IsComment(t))
        return TKind::Comment;
    if (IsString(t))
        return TKind::Strings;
    if (t.size() == 1 && IsSymbolChar(t[0]))
        return TKind::Symbol;
    if (LooksLikeInteger(t) || LooksLikeReal(t))
        return TKind::Number;
    // Covers a hexadecimal number that arrives as two tokens: for 0x1F the token 0 is already a
    // number, and x1F follows it with prev equal to 0.
    if (OneOf(h, {H::hlCBuilder, H::hlPython, H::hlJava, H::hlJScript, H::hlPhp, H::hlNQC, H::hlCSharp}) &&
        prev == u"0" && (t.startsWith(u'x') || t.startsWith(u'X')))
        return TKind::Number;
    return h == H::hlHtml ? TKind::PlainText : TKind::Identifier;
}

TVxHLEditorState::TKind TVxHLEditorState::Classify(const QString &t, const QString &prev,
                                                   const QString &prev2, bool &inTag)
{
    using namespace VxHLWords;
    const H h = FHighlighter;
    // A handler takes the place of all language tables. If it leaves the flag alone, the token
    // falls through to the general rules.
    if (OnReservedWord) {
        bool reserved = false;
        OnReservedWord(t, reserved);
        return reserved ? TKind::Reserved : GeneralRules(t, prev);
    }
    switch (h) {
    case H::hlPython: {
        // Keywords go first, so that a word such as if before a parenthesis is not taken for a
        // call.
        if (IsKeyword(t))
            return TKind::Reserved;
        if (t == u"None")
            return TKind::Number;
        if (prev == u"def" || prev == u"class")
            return TKind::Declaration;
        if (LooksLikeIdentifier(t)) {
            int p = Parser.Pos();
            const QString &s = FLine;
            // Blanks between a name and its parenthesis are skipped, so both f(x) and f (x) count
            // as calls.
            while (p < s.size() && (s[p] == u' ' || s[p] == u'\t' || s[p] == u'\r' || s[p] == u'\n'))
                ++p;
            if (p < s.size() && s[p] == u'(')
                return TKind::FunctionCall;
        }
        break;
    }
    case H::hlJava:
    case H::hlJScript:
        if (IsKeyword(t))
            return TKind::Reserved;
        if (prev == u"function")
            return TKind::Declaration;
        break;
    case H::hlVB:
        if (IsKeyword(t))
            return TKind::Reserved;
        if (InWords(VBFunctions, t, true))
            return TKind::Statement;
        if (prev.compare(u"function", Qt::CaseInsensitive) == 0 || prev.compare(u"sub", Qt::CaseInsensitive) == 0 ||
            prev.compare(u"class", Qt::CaseInsensitive) == 0)
            return TKind::Declaration;
        break;
    case H::hlPerl:
        if (IsKeyword(t))
            return TKind::Reserved;
        if (InWords(PerlFunctions, t, false))
            return TKind::Statement;
        if (t.startsWith(u'$') || t.startsWith(u'%') || t.startsWith(u'&') || t.startsWith(u'@'))
            return TKind::FunctionCall;
        break;
    case H::hlCocoR:
        if (IsKeyword(t))
            return TKind::Reserved;
        // A production's name is an identifier in column 0 below the recorded heading row; names
        // further in are uses and get the general colour.
        if (FLineNum > ProductionsLine && LooksLikeIdentifier(t) && Parser.GetPosBeg(0) == 0)
            return TKind::Declaration;
        break;
    case H::hlHtml: {
        // Text outside a tag is plain or general until a < arrives. inTag belongs to the caller,
        // so it lasts from token to token within the row.
        if (!inTag) {
            if (t == u"<") {
                inTag = true;
                return TKind::Reserved;
            }
            break;
        }
        if (t == u">") {
            inTag = false;
            return TKind::Reserved;
        }
        if (t == u"/" && prev == u"<")
            return TKind::Reserved;
        if (LooksLikeIdentifier(t)) {
            int p = Parser.Pos();
            const QString &s = FLine;
            while (p < s.size() && (s[p] == u' ' || s[p] == u'\t' || s[p] == u'\r' || s[p] == u'\n'))
                ++p;
            // A name followed by an equals sign is an attribute. This comes before the tag table,
            // so an attribute that shares its name with a tag is not coloured as reserved.
            if (p < s.size() && s[p] == u'=')
                return TKind::Identifier;
        }
        // The token behind the equals sign is the value, quoted or not: in width=100 the 100
        // becomes Strings, not Number.
        if (prev == u"=")
            return TKind::Strings;
        if (IsKeyword(t))
            return TKind::Reserved;
        // An unlisted tag name. The second test needs prev2, because in </name the slash stands
        // between the bracket and the name.
        if (prev == u"<" || (prev == u"/" && prev2 == u"<"))
            return TKind::Statement;
        break;
    }
    default:
        if (IsKeyword(t))
            return TKind::Reserved;
        break;
    }
    return GeneralRules(t, prev);
}

void TVxHLEditorState::ColorEntities(const QString &t, int beg)
{
    int from = 0;
    for (;;) {
        const qsizetype amp = t.indexOf(u'&', from);
        if (amp < 0)
            return;
        const qsizetype semi = t.indexOf(u';', amp + 1);
        if (semi < 0)
            return;
        // For the token a&lt;b at column 10, amp is 1 and semi is 4, so entries 12 to 15 are
        // painted if lt is in the table. Two adjacent characters &; enclose no name and are passed
        // over.
        if (semi > amp + 1 && InWords(VxHLWords::HtmlEntities, t.mid(amp + 1, semi - amp - 1), true)) {
            Paint(beg + static_cast<int>(amp) + 1, beg + static_cast<int>(semi) + 1, FColors.Preproc);
            from = static_cast<int>(semi) + 1;
        } else {
            // The search resumes right behind the ampersand, not behind the semicolon, so in &x
            // &lt; the second entity is still found.
            from = static_cast<int>(amp) + 1;
        }
    }
}

// ---- text changes

void TVxHLEditorState::NotifyTextChange(int x, int y, const QString &text, TTextChangeKind kind)
{
    // The base class handles the change first, whether or not the states are tracked.
    TVxCustomEditorState::NotifyTextChange(x, y, text, kind);
    if (!FLongTokens)
        return;
    const H h = FHighlighter;
    if (h == H::hlSyntaxHighlighter && FSyntaxHighlighter) {
        // RescanLong runs when the attached highlighter asks for it, and the repaint depends on a
        // state having changed.
        if (FSyntaxHighlighter->IsRescanNeeded(*this, kind) && RescanLong(y))
            Invalidate();
        return;
    }
    // Characters whose arrival or removal can open or close a token that spans rows. Other typing,
    // such as a letter in SQL, skips the rescan. Languages without an entry rescan on tckAll and
    // tckReplace alone.
    QString triggers;
    if (SqlGroup(h))
        // Quotes and the line comment's hyphen too: typed before a /* they close it.
        triggers = QStringLiteral("\r*/\\ '\"-");
    else if (h == H::hlPascal)
        triggers = QStringLiteral("\r{}*()/ ");
    else if (h == H::hlPython || h == H::hlPerl)
        triggers = QStringLiteral("\r#\"");
    else if (h == H::hlVB)
        triggers = QStringLiteral("\r'");
    else if (h == H::hlHtml)
        triggers = QStringLiteral("\r<>");
    else if (h == H::hlCocoR)
        triggers = QStringLiteral("\r*()/ ");
    if (kind == TTextChangeKind::tckAll || kind == TTextChangeKind::tckReplace ||
        std::any_of(triggers.begin(), triggers.end(), [&](QChar c) { return text.contains(c); })) {
        // A complete change discards the stored states with -1; other changes start from the row
        // they touch, whose own starting state is still good.
        if (RescanLong(kind == TTextChangeKind::tckAll ? -1 : y))
            Invalidate();
        return;
    }
    if (h != H::hlPascal || y < 0 || y >= static_cast<int>(FLongDesc.size()) || y >= Lines().Count())
        return;
    const QString &s = Lines()[y];
    // A dollar sign is no trigger, yet typed right behind { or (* it turns a comment into a
    // directive, state 1 into 6 or 2 into 7. The row is therefore checked for an opener one or two
    // columns before x: in {$x with x at 1, column 0 holds the brace and the row is scanned again.
    auto endsAt = [&](int i) {
        return i >= 0 && i < s.size() &&
               (s[i] == u'{' || (s[i] == u'*' && i > 0 && s[i - 1] == u'('));
    };
    if ((endsAt(x - 1) || endsAt(x - 2)) && RescanLong(y))
        Invalidate();
}

} // namespace tolvane
