/*
 * Cuts a program text into tokens by the rules of the chosen Style. After SetProgram, each Token
 * call skips blanks and comments from FPos, picks the token's shape from its first character and
 * ends in Record, which moves FPos and stores the token in a ring of recent ones. GetPosBeg,
 * GetPosEnd and RollBack read that ring by age, 0 being the newest. An empty token means the text
 * is used up.
 */
#include "ui/vxeditor/data/VxIParser.h"

namespace tolvane {

namespace {

// A tab is not white here, so outside HTML it comes back as a token of its own.
bool IsWhite(QChar c) { return c == QChar(10) || c == QChar(13) || c == QChar(32); }
// ASCII letters only: an accented letter ends an identifier and becomes a separate token.
bool IsIdentStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsIdentChar(QChar c) { return IsIdentStart(c) || IsDigit(c); }
bool IsHexDigit(QChar c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

} // namespace

// FHistorySize has to agree with this slot count, because Record wraps by it.
TVxIParser::TVxIParser() : FHistory(10) {}

void TVxIParser::SetProgram(const QString &text)
{
    // A null character ends the program, so nothing behind it is ever tokenized.
    const qsizetype nul = text.indexOf(QChar(0));
    FProgram = nul < 0 ? text : text.left(nul);
    FPos = 0;
}

// Call it before reading tokens whose positions are needed. The write position restarts at 0, so
// ages need not match earlier tokens: growing from 10 to 12 makes slot 11, a blank entry, the
// newest.
void TVxIParser::SetHistorySize(int size)
{
    size = std::max(size, 1);
    while (static_cast<int>(FHistory.size()) < size)
        FHistory.emplace_back();
    while (static_cast<int>(FHistory.size()) > size)
        FHistory.erase(FHistory.begin());
    FHistorySize = size;
    FHistoryPtr = 0;
}

int TVxIParser::Find(QStringView what, int from) const
{
    // Callers search from just past an opening mark, so from may equal the size; that is valid and
    // finds nothing.
    if (from > FProgram.size())
        return -1;
    return static_cast<int>(FProgram.indexOf(what, from));
}

// Stops before the carriage return, which stays outside the comment. A line feed alone does not
// end it.
int TVxIParser::LineCommentEnd(int from) const
{
    const int cr = Find(u"\r", from);
    return cr < 0 ? static_cast<int>(FProgram.size()) : cr;
}

int TVxIParser::SkipWhite(int p) const
{
    while (p < FProgram.size() && IsWhite(FProgram[p]))
        ++p;
    return p;
}

// Returns p unchanged when no comment starts there, which Token uses as its test, and the end of
// the text when a comment is never closed.
int TVxIParser::SkipComment(int p) const
{
    const int end = static_cast<int>(FProgram.size());
    const QChar c = At(p);
    const QChar n = At(p + 1);
    // A block comment runs past its closing mark, searched after the opening one.
    auto block = [&](QStringView close, int from) {
        const int i = Find(close, from);
        return i < 0 ? end : i + static_cast<int>(close.size());
    };
    switch (Style) {
    case TIParserStyle::psNone:
        return p;
    case TIParserStyle::psPascal:
        if (c == u'{')
            return block(u"}", p + 1);
        if (c == u'(' && n == u'*')
            return block(u"*)", p + 2);
        if (c == u'/' && n == u'/')
            return LineCommentEnd(p + 2);
        // A closing mark met outside a comment turns the rest of the text into comment.
        if (c == u'}' || (c == u'*' && n == u')'))
            return end;
        return p;
    case TIParserStyle::psCpp:
    case TIParserStyle::psPhp:
        if (c == u'/' && n == u'/')
            return LineCommentEnd(p + 2);
        if (c == u'/' && n == u'*')
            return block(u"*/", p + 2);
        if (c == u'*' && n == u'/')
            return end;
        return p;
    case TIParserStyle::psPython:
    case TIParserStyle::psPerl:
        return c == u'#' ? LineCommentEnd(p + 1) : p;
    case TIParserStyle::psVB:
        return c == u'\'' ? LineCommentEnd(p + 1) : p;
    case TIParserStyle::psHtml:
        if (c != u'<' || n != u'!')
            return p;
        if (p + 3 >= end || (At(p + 2) != u'-' && At(p + 3) != u'-'))
            return end;
        // The search starts at the second dash, so that dash may already belong to the closing
        // mark.
        return block(u"-->", p + 3);
    case TIParserStyle::psCocoR:
        if (c == u'(' && n == u'*')
            return block(u"*)", p + 2);
        if (c == u'/' && n == u'/')
            return LineCommentEnd(p + 2);
        if (c == u'/' && n == u'*')
            return block(u"*/", p + 2);
        return p;
    case TIParserStyle::psSql:
        if (c == u'-' && n == u'-')
            return LineCommentEnd(p + 2);
        if (c == u'/' && n == u'*')
            return block(u"*/", p + 2);
        return p;
    }
    return p;
}

QString TVxIParser::Token()
{
    const int end = static_cast<int>(FProgram.size());
    const int callStart = FPos;
    int p = FPos;
    // Blanks and comments can alternate, so passes repeat until one moves nothing.
    for (;;) {
        p = SkipWhite(p);
        const int b = p;
        p = SkipComment(p);
        if (ReturnComments && p != b) {
            const QString comment = FProgram.mid(b, p - b);
            Record(comment, p);
            return comment;
        }
        p = SkipWhite(p);
        if (p == b)
            break;
    }
    const int f = p;
    const QChar c = At(f);
    const bool html = Style == TIParserStyle::psHtml;
    // Up to and including the next double quote, or to the end of the text.
    auto toQuote = [&]() {
        const int i = Find(u"\"", f + 1);
        return i < 0 ? end : i + 1;
    };
    QString token;
    if (html && (c == u'<' || c == u'=' || c == u'>' || (c == u'/' && f > 0 && At(f - 1) == u'<'))) {
        p = f + 1;
    } else if (html && c == u'"') {
        p = toQuote();
    } else if (html) {
        // Only a blank or one of these three marks ends the word, so an entity stays inside it, as
        // in a&amp;b.
        while (p < end && FProgram[p] != u' ' && FProgram[p] != u'<' && FProgram[p] != u'=' &&
               FProgram[p] != u'>')
            ++p;
    } else if (IsIdentStart(c)) {
        while (++p < end && IsIdentChar(FProgram[p])) {}
    } else if (IsDigit(c)) {
        // Takes any number of points, so 1.2.3 is one token, which LooksLikeReal refuses; 1e5
        // splits into 1 and e5.
        while (++p < end && (IsDigit(FProgram[p]) || FProgram[p] == u'.')) {}
    } else if (Style == TIParserStyle::psPascal && c == u'$' && IsHexDigit(At(f + 1))) {
        while (++p < end && IsHexDigit(FProgram[p])) {}
    } else if (Style == TIParserStyle::psPerl && (c == u'$' || c == u'%' || c == u'@')) {
        // A sign with no name behind it is returned alone.
        while (++p < end && IsIdentChar(FProgram[p])) {}
    } else if (c == u'\'') {
        // Two quotes in a row stand for one quote inside the string.
        token = QStringLiteral("'");
        // Counts the dropped quotes, since the token is now shorter than its source and GetPosBeg
        // needs the difference.
        int reduced = 0;
        ++p;
        while (p < end) {
            if (FProgram[p] == u'\'') {
                if (At(p + 1) == u'\'') {
                    token += u'\'';
                    ++reduced;
                    p += 2;
                    continue;
                }
                token += u'\'';
                ++p;
                break;
            }
            token += FProgram[p++];
        }
        Record(token, p, reduced);
        return token;
    } else if (c == u'"' && (Style == TIParserStyle::psCpp || Style == TIParserStyle::psCocoR)) {
        // Ends at a quote preceded by an even number of backslashes.
        ++p;
        while (p < end) {
            if (FProgram[p] == u'"') {
                int slashes = 0;
                // An odd run means the last backslash escapes the quote; an even run is made of
                // escaped backslashes only.
                for (int k = p - 1; k > f && FProgram[k] == u'\\'; --k)
                    ++slashes;
                if (slashes % 2 == 0) {
                    ++p;
                    break;
                }
            }
            ++p;
        }
    } else if (c == u'"' && (Style == TIParserStyle::psPython || Style == TIParserStyle::psVB)) {
        p = toQuote();
    } else if (c == u'"' && (Style == TIParserStyle::psPerl || Style == TIParserStyle::psPhp) &&
               !(f != callStart && At(f - 1) == u'/')) {
        p = toQuote();
    } else if (f < end) {
        // Operators come out one character at a time, := as : and =. At the end of the text
        // nothing is taken and the token stays empty.
        p = f + 1;
    }
    token = FProgram.mid(f, p - f);
    Record(token, p);
    return token;
}

// The stored End is the token's last character, while FPos is the one after it.
void TVxIParser::Record(const QString &token, int end, int reduced)
{
    FPos = end;
    FHistory[FHistoryPtr] = TEntry{token, end - 1, reduced};
    FHistoryPtr = FHistoryPtr + 1 >= FHistorySize ? 0 : FHistoryPtr + 1;
}

// Valid for ages below FHistorySize, as it wraps once: with FHistoryPtr 2 and size 10, age 3 gives
// -2 and so slot 8.
int TVxIParser::Slot(int index) const
{
    int slot = FHistoryPtr - index - 1;
    if (slot < 0)
        slot += FHistorySize;
    return slot;
}

int TVxIParser::GetPosEnd(int index) const { return FHistory.at(Slot(index)).End + 1; }

int TVxIParser::GetPosBeg(int index) const
{
    // For 'it''s' starting at 4, End is 10, the token has 6 characters and Reduced is 1: 10 - 6 +
    // 1 - 1 = 4.
    const TEntry &e = FHistory.at(Slot(index));
    // A quoted string was returned with its doubled quotes reduced to one; a token that merely
    // holds quotes (an HTML word) was not.
    return e.End - static_cast<int>(e.Token.size()) + 1 - e.Reduced;
}

// Undoes the newest index tokens, so after RollBack(1) Token reads the last one again. The token
// of that age must still be in the ring.
void TVxIParser::RollBack(int index)
{
    // Must come before FHistoryPtr moves, since Slot counts ages from it.
    FPos = GetPosEnd(index);
    FHistoryPtr -= index;
    if (FHistoryPtr < 0)
        FHistoryPtr += FHistorySize;
}

// Accepts whole numbers, 5. and .5 as well, but no plus sign and no exponent.
bool LooksLikeReal(const QString &s)
{
    if (s.isEmpty() || s == u".")
        return false;
    int i = 0;
    if (s[0] == u'-') {
        if (s.size() == 1)
            return false;
        i = 1;
    }
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] == u'.' && !point)
            point = true;
        else if (!IsDigit(s[i]))
            return false;
    }
    return true;
}

// Takes decimal digits with an optional minus, or $ and hex digits as in $1F; the two signs cannot
// be combined.
bool LooksLikeInteger(const QString &s)
{
    if (s.isEmpty() || s == u"$")
        return false;
    const bool hex = s[0] == u'$';
    int i = 0;
    if (hex || s[0] == u'-') {
        if (s.size() == 1)
            return false;
        i = 1;
    }
    for (; i < s.size(); ++i)
        if (!(hex ? IsHexDigit(s[i]) : IsDigit(s[i])))
            return false;
    return true;
}

// Uses the same character tests as Token, so the two agree on what an identifier is.
bool LooksLikeIdentifier(const QString &s)
{
    if (s.isEmpty() || !IsIdentStart(s[0]))
        return false;
    for (QChar c : s)
        if (!IsIdentChar(c))
            return false;
    return true;
}

} // namespace tolvane
