/*
 * Cuts text or a byte stream into tokens, for a common lexer and an SQL one. GetNextCode has Scan
 * read the next token and then looks identifiers up in a keyword list; TSQLParser shapes the same
 * scan through virtual character tests and its own lists. Those lists are shared tables, built
 * before a parser is made, and they must outlive it because the parser keeps pointers to them.
 * Scan indexes count within FText, and FOffset adds the stream text already dropped in front of
 * it.
 */
#include "data/memory/UDlParser.h"

#include "data/memory/UDlEncoding.h"
#include "data/memory/UDlStartup.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"
#include "platform/UFormatSettings.h"

#include <QIODevice>

namespace tolvane {

namespace {

// Counted in bytes of the stream, while the threshold below counts UTF-16 units of decoded text.
constexpr qsizetype WindowBytes = 65536;
// Stream text before the current read is dropped once this much has piled up.
constexpr qsizetype DropThreshold = 65536;

// Folds a to z and leaves other characters alone, so "é" and "É" stay different in a lookup.
inline char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

// The entries may be given in any order: the sort puts them into the order that the binary search
// in FindLexem relies on.
std::unique_ptr<TLexemList> MakeList(std::initializer_list<std::pair<const char *, int>> entries)
{
    auto list = std::make_unique<TLexemList>();
    for (const auto &[key, code] : entries)
        list->Add(QString::fromLatin1(key), code);
    list->Sort();
    return list;
}

} // namespace

// Lexeme lists -----------------------------------------------------------------------------------

TLexemList::~TLexemList() { delete FIndex.load(); }

// Drops the cached index so that the next lookup builds a new one. A vector obtained from GetIndex
// earlier is gone after this, so a list must not change while another thread searches it.
void TLexemList::Changed()
{
    std::lock_guard guard(FLock);
    delete FIndex.exchange(nullptr);
}

// Builds the index on first use. The acquire load pairs with the release store at the end, so a
// thread that sees the pointer also sees the filled index, and later lookups take no lock.
const TLexemList::TLengthIndex &TLexemList::Index() const
{
    if (TLengthIndex *index = FIndex.load(std::memory_order_acquire))
        return *index;
    std::lock_guard guard(FLock);
    // Another thread may have built the index while this one waited for the lock; without this
    // second look it would be built twice and one copy leaked.
    if (TLengthIndex *index = FIndex.load(std::memory_order_acquire))
        return *index;
    auto *index = new TLengthIndex;
    for (qsizetype i = 0; i < Count(); ++i)
        index->MaxLength = std::max(index->MaxLength, GetKey(i).size());
    // One slot for each length from 0 to MaxLength. Positions are added in list order, so a slot
    // of a sorted list is sorted too: for ALL, AS, BY slot 2 holds 1 and 2, and slot 3 holds 0.
    index->Positions.resize(size_t(index->MaxLength + 1));
    for (qsizetype i = 0; i < Count(); ++i)
        index->Positions[size_t(GetKey(i).size())].push_back(int(i));
    FIndex.store(index, std::memory_order_release);
    return *index;
}

const std::vector<int> &TLexemList::GetIndex(qsizetype length) const
{
    static const std::vector<int> none;
    const TLengthIndex &index = Index();
    if (length < 0 || length > index.MaxLength)
        return none;
    return index.Positions[size_t(length)];
}

qsizetype TLexemList::MaxLength() const { return Index().MaxLength; }

// Binary search among the keys of the same length. Only the text is folded to upper case, so a key
// with small letters would not be found. Zero means no match and therefore cannot serve as a
// lexeme code. Example: "by" among AS, BY, IS, ON, OR, TO tries IS, then AS, then BY and gives
// 104.
int TLexemList::FindLexem(const QChar *text, qsizetype length) const
{
    const std::vector<int> &positions = GetIndex(length);
    qsizetype low = 0, high = qsizetype(positions.size()) - 1;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        const QString &key = GetKey(positions[size_t(mid)]);
        int c = 0;
        for (qsizetype i = 0; i < length && c == 0; ++i) {
            const char16_t a = key[i].unicode();
            const char16_t b = FoldAscii(text[i].unicode());
            c = a < b ? -1 : (a > b ? 1 : 0);
        }
        if (c < 0)
            low = mid + 1;
        else if (c > 0)
            high = mid - 1;
        else
            return GetValue(positions[size_t(mid)]);
    }
    return 0;
}

namespace {

// The lists of the common and the SQL lexer, from the unit's start-up to its finalisation.
struct TParserTables
{
    std::unique_ptr<TLexemList> CommonSymbols, CommonKeywords, SqlSymbols, SqlKeywords;
    TClauseList Clauses;
};

// Null before the start-up and again after the finalisation.
std::atomic<TParserTables *> ParserTables{nullptr};

const TParserTables &Tables()
{
    const TParserTables *tables = ParserTables.load(std::memory_order_acquire);
    if (!tables) {
        // A parser may be made before the start-up has run; this call is relied on to reach
        // DlParserInitialization, which fills the pointer.
        InitializeDataLayer();
        tables = ParserTables.load(std::memory_order_acquire);
    }
    Q_ASSERT(tables);
    return *tables;
}

} // namespace

void DlParserInitialization()
{
    // A repeated call must keep the present tables, since parsers may already point into them.
    if (ParserTables.load(std::memory_order_acquire))
        return;
    auto tables = std::make_unique<TParserTables>();
    // The ASCII punctuation from "!" to the grave accent, without digits and capitals, in
    // code-point order: codes 1 to 28.
    tables->CommonSymbols = std::make_unique<TLexemList>();
    int code = 1;
    // Skipping digits and capitals keeps the codes dense: "/" gets 15, ":" follows with 16, "@" is
    // 22, "[" is 23 and the grave accent ends at 28.
    for (char16_t c = u'!'; c <= u'`'; ++c) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            continue;
        tables->CommonSymbols->Add(QString(QChar(c)), code++);
    }
    tables->CommonSymbols->Sort();
    tables->CommonKeywords = MakeList({{"AND", 29}, {"NOT", 30}, {"OR", 31}});
    // The codes equal those of the common list, so "(" is 8 in both lexers. Symbols left out here,
    // such as "<" or "+", come back from ReadSymbol as lxSymbol.
    tables->SqlSymbols = MakeList({{"*", 10}, {",", 12}, {".", 14}, {"/", 15}, {":", 16},
                                   {";", 17}, {"=", 19}, {"(", 8}, {")", 9}, {"@", 22}, {"?", 21}});
    // Keyword codes, unlike symbol codes, differ between the lexers: AND is 29 in the common list
    // and 101 here. A code is meaningful only together with the list it came from.
    tables->SqlKeywords = MakeList({
        {"ALL", 100}, {"AND", 101}, {"AS", 102}, {"BEGIN", 103}, {"BY", 104}, {"CASE", 105},
        {"COMMIT", 106}, {"DELETE", 108}, {"DESC", 109}, {"DISTINCT", 110}, {"ELSE", 111},
        {"END", 112}, {"EXECUTE", 113}, {"FETCH", 114}, {"FOR", 115}, {"FROM", 116},
        {"FULL", 117}, {"GROUP", 118}, {"HAVING", 119}, {"INNER", 120}, {"INSERT", 121},
        {"INTO", 123}, {"IS", 124}, {"JOIN", 125}, {"LEFT", 126}, {"LIMIT", 127}, {"LOCK", 128},
        {"MINUS", 129}, {"NOT", 130}, {"OFFSET", 131}, {"ON", 132}, {"OR", 134}, {"ORDER", 135},
        {"OUTER", 137}, {"RELEASE", 142}, {"RETURNING", 143}, {"RIGHT", 144},
        {"ROLLBACK", 145}, {"SAVEPOINT", 146}, {"SELECT", 147}, {"SET", 148}, {"THEN", 149},
        {"TO", 150}, {"TRANSACTION", 151}, {"UNION", 152}, {"UPDATE", 153}, {"WHEN", 154},
        {"WHERE", 155}, {"WITH", 156}, {"VALUES", 157}});
    // Not sorted: the order is the order of the clauses in a statement.
    tables->Clauses = {lxWHERE, lxGROUP, lxHAVING, lxUNION, 122, lxMINUS, lxORDER};
    // Published last, so that another thread sees either null or complete tables.
    ParserTables.store(tables.release(), std::memory_order_release);
}

// Parsers must be gone by now, as their list pointers dangle afterwards.
void DlParserFinalization() { delete ParserTables.exchange(nullptr); }

const TLexemList &BaseSymbolLexems() { return *Tables().CommonSymbols; }
const TLexemList &BaseKeywordLexems() { return *Tables().CommonKeywords; }
const TLexemList &SqlSymbolLexems() { return *Tables().SqlSymbols; }
const TLexemList &SqlKeywordLexems() { return *Tables().SqlKeywords; }
const TClauseList &SqlClauses() { return Tables().Clauses; }

// TParser --------------------------------------------------------------------------------------

TParser::TParser(const QString &text)
    : DecimalMark(FormatSettings().DecimalSeparator), SymbolLexems(&BaseSymbolLexems()),
      KeywordLexems(&BaseKeywordLexems()), FText(text)
{
    Restart();
}

// A null encoding selects the default one. A negative byteCount reads to the end of the stream;
// otherwise no more than that many bytes are taken, which lets a parser work on a section of a
// larger stream. The stream is not owned.
TParser::TParser(QIODevice *stream, const Encoding *encoding, qint64 byteCount)
    : DecimalMark(FormatSettings().DecimalSeparator), SymbolLexems(&BaseSymbolLexems()),
      KeywordLexems(&BaseKeywordLexems()), FStream(stream),
      FEncoding(encoding ? encoding : &Encoding::Default()), FBytesLeft(byteCount)
{
    Restart();
}

TParser::~TParser() = default;

void TParser::SetText(const QString &text)
{
    FText = text;
    // Must come before Restart, which clears FText while a stream is set and would throw the new
    // text away.
    FStream = nullptr;
    Restart();
}

// The saved line values are reset along with the scan index, so that Back before the first token
// stays at the start.
void TParser::Restart()
{
    if (FStream) {
        FText.clear();
        FStreamEnd = false;
    }
    FOffset = 0;
    FPos = FTokenStart = 0;
    FPrevTokenStart = 0;
    FLine = FSavedLine = 0;
    FLineStart = FSavedLineStart = 0;
    FCode = lcBlank;
    FToken.clear();
}

// Reads the next window of the stream; a multi-byte sequence or a UTF-16 unit cut at the end of
// the bytes read waits for the next window.
bool TParser::ReadWindow()
{
    if (!FStream || FStreamEnd)
        return false;
    qint64 want = WindowBytes;
    if (FBytesLeft >= 0)
        want = std::min<qint64>(want, FBytesLeft);
    // Bytes held back last time go in front. In UTF-8 a window ending in C3 leaves that byte in
    // FCarry, and the next one starting with A9 then decodes both as "é".
    QByteArray bytes = FCarry;
    FCarry.clear();
    if (want > 0) {
        const QByteArray read = FStream->read(want);
        if (FBytesLeft >= 0)
            FBytesLeft -= read.size();
        if (read.isEmpty())
            FStreamEnd = true;
        bytes += read;
    } else {
        FStreamEnd = true;
    }
    // Reaching the byte limit ends the text even if the stream has more. A negative, unlimited
    // count does not become zero, because it is not counted down.
    if (FBytesLeft == 0)
        FStreamEnd = true;
    // At the end nothing is held back: no later window could complete a cut sequence, so the
    // decoder gets the bytes as they are.
    if (!FStreamEnd) {
        qsizetype keep;
        if (FEncoding == &Encoding::Unicode() || FEncoding == &Encoding::BigEndianUnicode())
            keep = bytes.size() % 2;
        else
            keep = Utf8IncompleteTail(bytes.constData(), bytes.size());
        FCarry = bytes.right(keep);
        bytes.chop(keep);
    }
    // A read may bring nothing but the start of a sequence. That is not the end of the text, so
    // the next window is tried at once.
    if (bytes.isEmpty())
        return !FStreamEnd && ReadWindow();
    FText += FEncoding->GetString(bytes);
    return true;
}

// Lookahead goes through here, reading windows until the index exists. A read appends to FText and
// may move its buffer: indexes stay valid across this call, pointers and references into the text
// do not. A negative index gives false.
bool TParser::HasChar(qsizetype index)
{
    while (index >= FText.size())
        if (!ReadWindow())
            return false;
    return index >= 0;
}

// Past the end this gives a null character, which matches no quote or comment mark, so callers can
// compare without a test of their own.
QChar TParser::CharAt(qsizetype index) { return HasChar(index) ? FText[index] : QChar(); }

// The index is 1-based and counts from the start of the whole source. With FOffset at 70000, index
// 70001 is the first character held; text already dropped gives a null character.
QChar TParser::GetChar(qint64 index) { return CharAt(qsizetype(index - 1 - FOffset)); }

// Text the current read has passed over no longer needs to be kept.
void TParser::DropRetained()
{
    // Called from Scan only, before the new token start is set, so the text of the last token
    // remains available for Back until the next read.
    if (!FStream || FPos < DropThreshold)
        return;
    const qsizetype drop = FPos;
    FText.remove(0, drop);
    // Indexes and offset move by the same amount, so absolute positions and columns hold. With
    // FPos 70000 and FLineStart 69990 they become 0 and -10: the line start may be negative, yet
    // the distance is still 10.
    FOffset += drop;
    FPos -= drop;
    FTokenStart -= drop;
    FLineStart -= drop;
    FSavedLineStart -= drop;
}

QString TParser::Text(qsizetype from, qsizetype to) { return FText.mid(from, to - from); }

bool TParser::IsSymbol(QChar c) const
{
    // ASCII punctuation without the underscore, 95, which IsAlpha takes. Quotes count as symbols
    // too, which is why Scan tests for them before it calls ReadSymbol.
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96
        || (u >= 123 && u <= 127);
}

bool TParser::IsAlpha(QChar c) const
{
    const char16_t u = c.unicode();
    // Units above 127 count as letters, so both halves of a surrogate pair stay within one
    // identifier.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u > 127;
}

bool TParser::IsNumber(QChar c) const { return c >= u'0' && c <= u'9'; }

bool TParser::IsStringQuote(QChar c) const { return c == u'\'' || c == u'"'; }

// The common lexer takes both quote characters as strings; a dialect with quoted names overrides
// this pair of tests.
bool TParser::IsIdentQuote(QChar) const { return false; }

bool TParser::IsInlineComment(QChar c, qsizetype index)
{
    return c == u'/' && CharAt(index + 1) == u'/';
}

// Steps over the line break at the scan index (CR LF counts once) and starts a new line.
void TParser::SkipLineBreak()
{
    // CR LF moves the index by two but the line count by one; a lone CR or LF counts as a line as
    // well.
    if (CharAt(FPos) == u'\r' && CharAt(FPos + 1) == u'\n')
        ++FPos;
    ++FPos;
    ++FLine;
    FLineStart = FPos;
}

// Stops on the character without consuming it, or at the end of the text if it does not occur.
void TParser::ToRight(QChar c)
{
    while (HasChar(FPos) && FText[FPos] != c) {
        const QChar x = FText[FPos];
        if (x == u'\r' || x == u'\n')
            SkipLineBreak();
        else
            ++FPos;
    }
}

void TParser::FindChar(QChar c)
{
    // When lines are not counted, a break inside quotes is passed like any other character and
    // FLine stays as it was.
    const bool countLines = CountLinesInQuotes || FStream;
    while (HasChar(FPos) && FText[FPos] != c) {
        const QChar x = FText[FPos];
        if (countLines && (x == u'\r' || x == u'\n'))
            SkipLineBreak();
        else
            ++FPos;
    }
}

void TParser::RaiseUnknownSymbol(QChar c)
{
    // With the character classes in this unit, control characters other than tab, CR and LF end up
    // here; code 1 is shown as $0001.
    throw Exception(QStringLiteral("Parser: The unknown symbol $%1  '%2'")
                        .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'))
                        .arg(c));
}

// Takes the longest listed symbol: if a list had both "<" and "<=", the text "<=5" would give
// "<=". The lists built here hold single characters, so under SQL the same text gives "<" as
// lxSymbol and then "=".
int TParser::ReadSymbol(qsizetype start)
{
    const qsizetype maxLength = SymbolLexems->MaxLength();
    int code = 0;
    qsizetype matched = 0;
    for (qsizetype length = 1; length <= maxLength; ++length) {
        if (length > 1 && !(HasChar(start + length - 1) && IsSymbol(FText[start + length - 1])))
            break;
        // The pointer is fetched anew in each round because HasChar may have moved the buffer.
        if (const int found = SymbolLexems->FindLexem(FText.constData() + start, length)) {
            code = found;
            matched = length;
        }
    }
    if (code == 0) {
        FPos = start + 1;
        FToken = Text(start, FPos);
        return lxSymbol;
    }
    FPos = start + matched;
    FToken = Text(start, FPos);
    return code;
}

// Handles strings and quoted names. A name keeps its quotes, so "SELECT" in quotes does not match
// the keyword afterwards; a string keeps them only with KeepQuotes. Doubled quotes stay doubled in
// the token. Without a closing quote the token runs to the end of the text and no error is raised.
int TParser::ReadQuoted(qsizetype start, bool identifier)
{
    const QChar quote = FText[start];
    FPos = start + 1;
    FindChar(quote);
    // A doubled quote belongs to a quoted identifier ("a""b" is one name, not a name and its
    // alias); to a string only where the dialect says so.
    while ((identifier || DoubledQuotesEscape()) && HasChar(FPos + 1)
           && FText[FPos + 1] == quote) {
        FPos += 2;
        FindChar(quote);
    }
    const bool closed = HasChar(FPos);
    if (closed)
        ++FPos;
    if (identifier || KeepQuotes)
        FToken = Text(start, FPos);
    else
        FToken = Text(start + 1, closed ? FPos - 1 : FPos);
    return identifier ? lcIdent : lcString;
}

// q'<text>' strings: q, a quote, an opening delimiter, the text, the closing delimiter, the
// quote.
bool TParser::ReadQQuote(qsizetype start)
{
    const QChar quote = CharAt(start + 1);
    // False leaves FPos alone, and Scan goes on to read the q as the start of an ordinary
    // identifier.
    if (!HasChar(start + 2) || !IsStringQuote(quote))
        return false;
    const QChar open = FText[start + 2];
    // A delimiter that is not an opening bracket closes itself, as in q'!text!'.
    QChar close = open;
    if (open == u'(') close = u')';
    else if (open == u'<') close = u'>';
    else if (open == u'[') close = u']';
    else if (open == u'{') close = u'}';
    FPos = start + 3;
    // The closing delimiter counts only with the quote right behind it, so q'[a]b]' has the text
    // a]b.
    while (HasChar(FPos) && !(FText[FPos] == close && CharAt(FPos + 1) == quote)) {
        if (FText[FPos] == u'\r' || FText[FPos] == u'\n')
            SkipLineBreak();
        else
            ++FPos;
    }
    if (HasChar(FPos))
        FPos += HasChar(FPos + 1) ? 2 : 1;
    const QString form = Text(start, FPos);
    // Three characters in front and two behind are the frame: q'[ab]' has 7 characters, so 2 are
    // taken from index 3.
    FToken = KeepQuotes ? form : (form.size() <= 5 ? QString() : form.mid(3, form.size() - 5));
    return true;
}

// $tag$ body $tag$ strings.
bool TParser::ReadDollarQuote(qsizetype start)
{
    // A digit after the dollar sign, as in $1, is not a tag. FPos is not moved before a complete
    // opening marker is found, so after false the scan can go on from the same place.
    if (!HasChar(start + 1) || IsNumber(FText[start + 1]))
        return false;
    qsizetype tagEnd = start + 1;
    while (HasChar(tagEnd) && FText[tagEnd] != u'$')
        ++tagEnd;
    if (!HasChar(tagEnd))
        return false;
    const QString marker = Text(start, tagEnd + 1);
    const qsizetype bodyStart = tagEnd + 1;
    qsizetype at = bodyStart;
    // A single dollar sign in the body does not end it; the whole marker must match. For $$a$b$$
    // the sign at index 3 is passed, the marker is found at 5 and the text is a$b.
    for (;; ++at) {
        if (!HasChar(at))
            break;
        if (FText[at] == u'$' && HasChar(at + marker.size() - 1)
            && QStringView(FText).mid(at, marker.size()) == marker)
            break;
    }
    const bool closed = HasChar(at);
    FPos = closed ? at + marker.size() : at;
    FToken = KeepQuotes ? Text(start, FPos) : Text(bodyStart, at);
    return true;
}

// Reads one token from the scan index; the keyword mapping is left to GetNextCode.
int TParser::Scan()
{
    FPrevTokenStart = FOffset + FTokenStart;
    DropRetained();
    // The saved start lies before leading blanks and comments, so Back makes the next read pass
    // over them again and count their lines again, from the line values saved here.
    FTokenStart = FPos;
    FSavedLine = FLine;
    FSavedLineStart = FLineStart;
    for (;;) {
        if (!HasChar(FPos)) {
            FToken.clear();
            return lcEnd;
        }
        const qsizetype blankStart = FPos;
        while (HasChar(FPos)) {
            const QChar c = FText[FPos];
            if (c == u'\r' || c == u'\n')
                SkipLineBreak();
            else if (c == u' ' || c == u'\t')
                ++FPos;
            else
                break;
        }
        // With SkipBlanks off, a whole run of spaces, tabs and line breaks is one token.
        if (FPos > blankStart && !SkipBlanks) {
            FToken = Text(blankStart, FPos);
            return lcBlank;
        }
        if (!HasChar(FPos)) {
            FToken.clear();
            return lcEnd;
        }
        const qsizetype start = FPos;
        const QChar c = FText[start];
        bool comment = false;
        if (!LineCommentsOff && IsInlineComment(c, start)) {
            // Stops in front of the line break, which the blank loop then passes and counts.
            while (HasChar(FPos) && FText[FPos] != u'\r' && FText[FPos] != u'\n')
                ++FPos;
            comment = true;
        } else if (!BlockCommentStart.isEmpty() && c == BlockCommentStart[0]
                   && HasChar(start + BlockCommentStart.size() - 1)
                   && QStringView(FText).mid(start, BlockCommentStart.size()) == BlockCommentStart) {
            // The end marker is searched from the first character of the start marker on.
            FPos = start;
            // BlockCommentEnd must not be empty when a start marker is set, since its first
            // character is read here. Comments do not nest, and one without an end marker runs to
            // the end of the text.
            for (;;) {
                if (!HasChar(FPos))
                    break;
                if (FText[FPos] == BlockCommentEnd[0] && HasChar(FPos + BlockCommentEnd.size() - 1)
                    && QStringView(FText).mid(FPos, BlockCommentEnd.size()) == BlockCommentEnd) {
                    FPos += BlockCommentEnd.size();
                    break;
                }
                if (FText[FPos] == u'\r' || FText[FPos] == u'\n')
                    SkipLineBreak();
                else
                    ++FPos;
            }
            comment = true;
        }
        if (comment) {
            if (!SkipComments) {
                FToken = Text(start, FPos);
                return lcComment;
            }
            // Back to the blank loop, as more blanks and comments may follow.
            continue;
        }

        if (IsAlpha(c)) {
            // Has to come before the identifier loop, because q is itself a letter.
            if (AllowQQuotes && (c == u'q' || c == u'Q') && ReadQQuote(start))
                return lcString;
            FPos = start + 1;
            // Digits and the dollar sign may continue a name, so v$session is one token.
            while (HasChar(FPos)
                   && (IsAlpha(FText[FPos]) || IsNumber(FText[FPos]) || FText[FPos] == u'$'))
                ++FPos;
            FToken = Text(start, FPos);
            return lcIdent;
        }
        if (IsNumber(c)) {
            FPos = start + 1;
            while (HasChar(FPos) && IsNumber(FText[FPos]))
                ++FPos;
            // The mark belongs to the number only if a digit follows: 12.5 is one token, while
            // "12." gives 12 and then the point. Signs and exponents are not part of a number.
            if (HasChar(FPos + 1) && FText[FPos] == DecimalMark && IsNumber(FText[FPos + 1])) {
                FPos += 2;
                while (HasChar(FPos) && IsNumber(FText[FPos]))
                    ++FPos;
            }
            FToken = Text(start, FPos);
            return lcNumber;
        }
        if (!IsSymbol(c))
            RaiseUnknownSymbol(c);
        if (IsStringQuote(c))
            return ReadQuoted(start, false);
        if (IsIdentQuote(c))
            return ReadQuoted(start, true);
        if (AllowDollarQuotes && c == u'$' && ReadDollarQuote(start))
            return lcString;
        return ReadSymbol(start);
    }
}

// Raises an identifier to a keyword when the list has it: "Select" becomes 147 in the SQL lexer,
// and with UpperCaseKeywords its token reads SELECT. Other identifiers keep their spelling.
int TParser::GetNextCode()
{
    FCode = Scan();
    if (FCode == lcIdent && !KeywordLookupOff) {
        if (const int keyword = KeywordLexems->FindLexem(FToken.constData(), FToken.size())) {
            FCode = keyword;
            if (UpperCaseKeywords)
                FToken = FToken.toUpper();
        }
    }
    return FCode;
}

int TParser::GetNext(QString &text)
{
    const int code = GetNextCode();
    text = FToken;
    return code;
}

// Goes back one token; a second call in a row changes nothing. FCode and FToken keep the values of
// the token stepped back over until the next read.
void TParser::Back()
{
    FPos = FTokenStart;
    FLine = FSavedLine;
    FLineStart = FSavedLineStart;
}

// Reads on until the code is found and leaves the scan behind it. Depth counts from where the call
// starts: in "(SELECT a FROM b) FROM c" a search for FROM at depth zero passes the inner one and
// stops at the second.
int TParser::ToLexem(int code, bool atDepthZero)
{
    int depth = 0;
    for (;;) {
        const int c = GetNextCode();
        if (c == lcEnd)
            return lcEnd;
        if (c == lxLeftBracket)
            ++depth;
        else if (c == lxRightBracket)
            --depth;
        // Depth is updated before this test, so a closing bracket that returns to zero can match,
        // whereas an opening one is already at depth one.
        if (c == code && (!atDepthZero || depth == 0))
            return c;
    }
}

int TParser::ToLexems(std::initializer_list<int> codes, bool stopOnClosingBracket)
{
    int depth = 0;
    for (;;) {
        const int c = GetNextCode();
        if (c == lcEnd)
            return lcEnd;
        if (c == lxLeftBracket) {
            ++depth;
        } else if (c == lxRightBracket) {
            --depth;
            // A negative depth means the bracket around the starting point has closed, so a search
            // within a subquery ends with it: from "a, b) x" it returns the bracket.
            if (stopOnClosingBracket && depth < 0)
                return lxRightBracket;
        }
        if (depth == 0 && std::find(codes.begin(), codes.end(), c) != codes.end())
            return c;
    }
}

bool TParser::ContainsLexem(const QString &word)
{
    const QString wanted = word.toUpper();
    for (;;) {
        // Scan is called directly so that keywords arrive as plain identifiers and the word can be
        // found whether or not it is listed.
        const int code = Scan();
        FCode = code;
        if (code == lcEnd)
            return false;
        bool match = false;
        if (code > 0 || code == lxSymbol) {
            match = FToken == wanted;
        } else if (code == lcIdent || code == lcNumber) {
            match = FToken.size() <= wanted.size();
            for (qsizetype i = 0; match && i < FToken.size(); ++i)
                match = FoldAscii(FToken[i].unicode()) == wanted[i].unicode();
        }
        if (match)
            return true;
    }
}

// TSQLParser -----------------------------------------------------------------------------------

TSQLParser::TSQLParser(const QString &text) : TParser(text) { InitSql(); }

TSQLParser::TSQLParser(QIODevice *stream, const Encoding *encoding, qint64 byteCount)
    : TParser(stream, encoding, byteCount)
{
    InitSql();
}

// Runs after the base constructor has put in the common lists and the locale's decimal mark. SQL
// numbers use a point whatever the locale is.
void TSQLParser::InitSql()
{
    KeywordLexems = &SqlKeywordLexems();
    SymbolLexems = &SqlSymbolLexems();
    Clauses = &SqlClauses();
    DecimalMark = u'.';
}

bool TSQLParser::IsAlpha(QChar c) const
{
    // Besides the base letters this admits "#" and "$", codes 35 and 36, so a name may also begin
    // with them.
    const char16_t u = c.unicode();
    return !(u <= 34 || (u >= 37 && u <= 64) || (u >= 91 && u <= 94) || u == 96
             || (u >= 123 && u <= 127));
}

bool TSQLParser::IsStringQuote(QChar c) const { return c == u'\''; }

bool TSQLParser::IsIdentQuote(QChar c) const { return c == u'"'; }

bool TSQLParser::IsInlineComment(QChar c, qsizetype index)
{
    // A single minus remains a symbol, as in a-1.
    return c == u'-' && CharAt(index + 1) == u'-';
}

bool TSQLParser::IsClauseLexem(int code) const
{
    return std::find(Clauses->begin(), Clauses->end(), code) != Clauses->end();
}

// Gives -1 when the first clause stands earlier, 1 when later and 0 for the same one: WHERE
// against ORDER is -1, ORDER against GROUP is 1. If either code is not a clause the result is -2,
// so callers must not take every negative value as "earlier".
int TSQLParser::CompareClauseOrder(int first, int second) const
{
    const auto a = std::find(Clauses->begin(), Clauses->end(), first);
    const auto b = std::find(Clauses->begin(), Clauses->end(), second);
    if (a == Clauses->end() || b == Clauses->end())
        return -2;
    return b < a ? 1 : (a < b ? -1 : 0);
}

std::unique_ptr<TSQLParser> CreateSQLParser(const QString &text)
{
    return std::make_unique<TSQLParser>(text);
}

} // namespace tolvane
