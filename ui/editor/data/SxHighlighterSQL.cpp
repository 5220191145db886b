/*
 * Splits SQL text into tokens for highlighting, with rules that vary by dialect. NextToken chooses
 * a rule by the first character, or by the range still open in FRange; the rule moves FRun past
 * the token and sets FTokenID, from which TokenAttribute finds the attribute. Words are looked up
 * in a hash table that RebuildKeywords fills from the dialect's lists, then from the table names
 * and the function names. Filling, hashing and scanning share the character tables made by
 * SetDialectCharacters, so a dialect change must set those before it rebuilds the keywords.
 */
#include "ui/editor/data/SxHighlighterSQL.h"

#include "ui/editor/data/SxEditMiscProcs.h"
#include "ui/editor/data/SxHighlighterSQLWords.h"
#include "ui/editor/data/SxHighlighterScan.h"

namespace tolvane {

using namespace sxscan;

namespace {

const QString SQLFilter = QStringLiteral("SQL Files (*.sql)|*.sql");

// The word kinds that IsKeywordText accepts.
bool IsKeywordKind(int kind)
{
    switch (kind) {
    case TSxSQLSx::tkDatatype:
    case TSxSQLSx::tkDefaultPackage:
    case TSxSQLSx::tkException:
    case TSxSQLSx::tkFunction:
    case TSxSQLSx::tkKey:
    case TSxSQLSx::tkPLSQL:
        return true;
    // Table names and SQL*Plus words can be in the keyword table too, but they do not count here.
    // Names given through SetFunctionNames do count, because they are entered as tkFunction.
    default:
        return false;
    }
}

// Decides whether square brackets delimit names and whether "@@" starts a word. Sybase is not
// included, so there '[' is a plain symbol.
bool IsMSSQL(TSQLDialect dialect)
{
    return dialect == sqlMSSQL7 || dialect == sqlMSSQL2K;
}

const char AnsiSample[] =
    "-- ANSI SQL sample source\r\n"
    "SELECT e.name, COUNT(*) AS orders\r\n"
    "  FROM employee e INNER JOIN orders o ON o.employee_id = e.id\r\n"
    " WHERE o.placed >= DATE '2001-01-01' AND e.name <> 'Smith'\r\n"
    " GROUP BY e.name\r\n"
    "/* totals per employee */\r\n"
    "HAVING COUNT(*) > 10;";

// The texts must stay within Latin-1, since SampleSource converts them with fromLatin1. The switch
// has no default, and the return after it covers a value outside the enumeration.
const char *DialectSample(TSQLDialect dialect)
{
    switch (dialect) {
    case sqlStandard:
    case sqlPostgres:
        return AnsiSample;
    case sqlInterbase6:
        return "/* InterBase sample source */\r\n"
               "CREATE GENERATOR gen_customer;\r\n"
               "SET TERM ^ ;\r\n"
               "CREATE TRIGGER customer_bi FOR customer BEFORE INSERT AS\r\n"
               "BEGIN\r\n"
               "  NEW.id = GEN_ID(gen_customer, 1);\r\n"
               "END^";
    case sqlMSSQL7:
    case sqlMSSQL2K:
        return "-- Microsoft SQL Server sample source\r\n"
               "DECLARE @count int\r\n"
               "SELECT @count = COUNT(*) FROM [Order Details] WHERE Quantity > 10\r\n"
               "IF @@ERROR <> 0\r\n"
               "  PRINT 'failed: ' + CONVERT(varchar(12), @@ROWCOUNT)\r\n"
               "/* done */";
    case sqlMySQL:
        return "# MySQL sample source\r\n"
               "SELECT `name`, CONCAT(first, ' ', last) AS full_name\r\n"
               "  FROM customer WHERE note <> 'it\\'s' /* block */\r\n"
               "/*!40101 SET NAMES utf8 */;";
    case sqlOracle:
        return "REM Oracle sample source\r\n"
               "SET SERVEROUTPUT ON\r\n"
               "DECLARE\r\n"
               "  v_total NUMBER(10);\r\n"
               "BEGIN\r\n"
               "  SELECT COUNT(*) INTO v_total FROM emp WHERE hiredate < SYSDATE;\r\n"
               "  DBMS_OUTPUT.PUT_LINE('Total: ' || v_total);\r\n"
               "EXCEPTION\r\n"
               "  WHEN NO_DATA_FOUND THEN NULL;\r\n"
               "END;\r\n"
               "/";
    case sqlSybase:
        return "-- Sybase sample source\r\n"
               "BEGIN TRANSACTION\r\n"
               "UPDATE titles SET price = price * 1.1 WHERE type = 'business'\r\n"
               "COMMIT TRANSACTION";
    case sqlIngres:
        return "/* Ingres sample source */\r\n"
               "SELECT dbmsinfo('username'), :host_var\r\n"
               "  FROM iitables WHERE table_owner = 'ingres';";
    case sqlNexus:
        return "";
    }
    return "";
}

} // namespace

// ---- Keyword table -------------------------------------------------------------------------

TSxHashEntry::TSxHashEntry(const QString &keyword, int kind)
    : KeywordLen(static_cast<int>(keyword.size())), Keyword(keyword), Kind(kind)
{
}

TSxHashEntry::~TSxHashEntry()
{
    std::unique_ptr<TSxHashEntry> next = std::move(Next);
    // The move assignment takes next->Next out before it deletes the old entry, so each entry dies
    // with an empty Next and its own destructor finds nothing to walk.
    while (next)
        next = std::move(next->Next);
}

void TSxHashEntryList::Clear()
{
    for (std::unique_ptr<TSxHashEntry> &bucket : FBuckets)
        bucket.reset();
}

// The hash indexes the array unchecked and must be from 0 to BucketCount - 1, as HashKey returns
// it.
void TSxHashEntryList::Add(int hash, std::unique_ptr<TSxHashEntry> entry)
{
    // Points at the link rather than at the entry, so that inserting at the head, in the middle or
    // at the end is the same step.
    std::unique_ptr<TSxHashEntry> *slot = &FBuckets[hash];
    // Passing every entry of equal length lets the duplicate check see all candidates. With
    // lengths 2, 4, 4, 7 in the chain, a new word of length 4 is compared with both fours and goes
    // in before the 7.
    while (*slot && (*slot)->KeywordLen <= entry->KeywordLen) {
        if ((*slot)->KeywordLen == entry->KeywordLen
            && (*slot)->Keyword.compare(entry->Keyword, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Keyword \"%1\" already in list").arg(entry->Keyword));
        slot = &(*slot)->Next;
    }
    // The new entry must take over the rest of the chain before the link is overwritten; in the
    // other order the rest would be lost.
    entry->Next = std::move(*slot);
    *slot = std::move(entry);
}

// ---- Highlighter ---------------------------------------------------------------------------

TSxSQLSx::TSxSQLSx()
{
    FCaseSensitive = false;
    const auto add = [this](const char *storageName, const char *friendlyName,
                            TFontStyles style) {
        auto attribute = std::make_unique<TSxHighlighterAttributes>(
            QString::fromLatin1(storageName), QString::fromLatin1(friendlyName));
        attribute->SetStyle(style);
        // Ownership passes to AddAttribute; the attribute members filled below are plain pointers
        // that must not be deleted here.
        return AddAttribute(std::move(attribute));
    };
    CommentAttri = add("Comment", "Comment", fsItalic);
    ConditionalCommentAttri = add("ConditionalComment", "Conditional Comment", fsItalic);
    DataTypeAttri = add("DataType", "Data Type", fsBold);
    DefaultPackageAttri = add("DefaultPackages", "Default Packages", fsBold);
    DelimitedIdentifierAttri = add("DelimitedIdentifier", "Delimited Identifier", {});
    ExceptionAttri = add("Exception", "Exception", fsItalic);
    FunctionAttri = add("Function", "Function", fsBold);
    IdentifierAttri = add("Identifier", "Identifier", {});
    KeyAttri = add("ReservedWord", "Reserved Word", fsBold);
    NumberAttri = add("Number", "Number", {});
    PLSQLAttri = add("PLSQL-ReservedWord", "PL/SQL Reserved Word", fsBold);
    SpaceAttri = add("Space", "Space", {});
    SQLPlusAttri = add("SQLPlus-Command", "SQL*Plus Command", fsBold);
    StringAttri = add("String", "String", {});
    SymbolAttri = add("Symbol", "Symbol", {});
    TableNameAttri = add("TableName", "Table Name", {});
    VariableAttri = add("Variable", "Variable", {});
    HookAttributesChange();
    FDefaultFilter = SQLFilter;

    // Indexed by TtkTokenKind, so the order must follow that enumeration and a new kind needs its
    // entry at the same position. tkNull has no attribute, and tkUnknown shares the one for
    // identifiers.
    FKindAttributes = {CommentAttri,  DataTypeAttri,   DefaultPackageAttri,
                       ExceptionAttri, FunctionAttri,  IdentifierAttri,
                       KeyAttri,       nullptr,        NumberAttri,
                       SpaceAttri,     PLSQLAttri,     SQLPlusAttri,
                       StringAttri,    SymbolAttri,    TableNameAttri,
                       IdentifierAttri, VariableAttri, ConditionalCommentAttri,
                       DelimitedIdentifierAttri};

    // Set before the first rebuild, so that later changes to either list reach the keyword table
    // without a call from the owner.
    FTableNames.OnChange = [this] { RebuildKeywords(); };
    FFunctionNames.OnChange = [this] { RebuildKeywords(); };
    // Must come before RebuildKeywords, which splits and hashes the words with these tables; with
    // the tables still empty no character would count as part of a word.
    SetDialectCharacters();
    RebuildKeywords();
}

QString TSxSQLSx::GetLanguageName()
{
    return QStringLiteral("SQL");
}

QString TSxSQLSx::GetFriendlyLanguageName()
{
    return QStringLiteral("SQL");
}

TSxHighlighterAttributes *TSxSQLSx::DefaultAttribute(int index) const
{
    return DefaultAttributeOf(
        {CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri}, index);
}

bool TSxSQLSx::DefaultFilterStored() const
{
    return FDefaultFilter != SQLFilter;
}

QString TSxSQLSx::SampleSource() const
{
    return QString::fromLatin1(DialectSample(FDialect));
}

// Gives a null pointer for the tkNull token at the line end, so callers must be ready for it.
TSxHighlighterAttributes *TSxSQLSx::TokenAttribute() const
{
    return FKindAttributes[FTokenID];
}

QString TSxSQLSx::KeywordList(int tokenKind) const
{
    QString words;
    for (const char *part : sqlwords::DialectWords(FDialect, tokenKind).Parts) {
        // The first null pointer ends the parts of a kind.
        if (!part)
            break;
        // The comma keeps the last word of one part from running into the first word of the next
        // when RebuildKeywords splits the list.
        if (!words.isEmpty())
            words += u',';
        words += QLatin1StringView(part);
    }
    return words;
}

bool TSxSQLSx::IsIdentChar(QChar c) const
{
    return IdentChar(c);
}

void TSxSQLSx::Assign(const TSxCustomHighlighter &source)
{
    TSxCustomHighlighter::Assign(source);
    // A highlighter of another class leaves the dialect alone. If the dialect does change, the
    // table is rebuilt with the names this object already holds.
    if (const auto *sql = dynamic_cast<const TSxSQLSx *>(&source))
        SetSQLDialect(sql->SQLDialect());
}

void TSxSQLSx::SetSQLDialect(TSQLDialect value)
{
    // Setting the same dialect again costs no rebuild and sends no change notification.
    if (value == FDialect)
        return;
    FDialect = value;
    SetDialectCharacters();
    RebuildKeywords();
}

void TSxSQLSx::SetDialectCharacters()
{
    // Both tables start empty, because characters allowed by the former dialect must not linger.
    FIdentChars.fill(false);
    FHashValues.fill(0);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        FIdentChars[c] = true;
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        // In ASCII a capital is 32 below its small letter. Both get the same value, from 2 for a
        // to 27 for z, so the hash does not depend on letter case.
        FIdentChars[c] = FIdentChars[c - 32] = true;
        FHashValues[c] = FHashValues[c - 32] = static_cast<quint8>(c - u'a' + 2);
    }
    FIdentChars[u'_'] = true;
    FHashValues[u'_'] = 1;
    // Characters allowed here keep the hash value 0, like the digits, unless one is set
    // separately. They still count in the hash by doubling what came before them.
    const auto allow = [this](const char16_t *characters) {
        for (const char16_t *c = characters; *c; ++c)
            FIdentChars[*c] = true;
    };
    switch (FDialect) {
    case sqlStandard:
        // With '-' as an identifier character, loops over a word must also stop at "--", or they
        // would swallow the start of a comment.
        allow(u"-");
        break;
    case sqlMSSQL7:
    case sqlMSSQL2K:
        allow(u"@");
        FHashValues[u'@'] = 24;
        break;
    case sqlOracle:
        allow(u"#$");
        break;
    case sqlNexus:
        allow(u"#$!^{}~");
        break;
    default:
        break;
    }
}

// The text at p must end in a character that is no identifier character, such as the terminating
// null, since no length is passed in.
int TSxSQLSx::HashKey(const QChar *p, int &length) const
{
    const QChar *start = p;
    unsigned hash = 0;
    while (IdentChar(*p) && !(p[0] == u'-' && p[1] == u'-')) {
        // For "in", i is 10 and n is 15, which gives 2 * 10 + 15 = 35.
        hash = 2 * hash + FHashValues[p->unicode()];
        ++p;
    }
    length = static_cast<int>(p - start);
    // With 256 buckets only the last eight characters decide the bucket: an earlier one has been
    // doubled at least eight times and adds a multiple of 256. Unsigned wrap-around in long words
    // therefore changes nothing.
    return static_cast<int>(hash % TSxHashEntryList::BucketCount);
}

int TSxSQLSx::LookUp(const QChar *p, int &length) const
{
    const int hash = HashKey(p, length);
    for (const TSxHashEntry *entry = FKeywords.Bucket(hash); entry; entry = entry->Next.get()) {
        // Chains are ordered by length, so no later entry can match.
        if (entry->KeywordLen > length)
            break;
        // The comparison is exact and the stored keywords are lower case, so the text at p has to
        // be lower case to match.
        if (entry->KeywordLen == length && QStringView(p, length) == entry->Keyword)
            return entry->Kind;
    }
    return tkIdentifier;
}

int TSxSQLSx::IdentKind(const QChar *p)
{
    FToIdent = p;
    return LookUp(p, FStringLen);
}

bool TSxSQLSx::IsKeywordText(const QString &text) const
{
    const QString lower = LowerCaseText(text);
    int length = 0;
    const int kind = LookUp(lower.constData(), length);
    // LookUp sees only the leading word, so the length check rejects "select x", where 6 of 8
    // characters were read. Empty text finds no entry and gives false.
    return length == lower.size() && IsKeywordKind(kind);
}

bool TSxSQLSx::InTable(const QString &lowerKeyword) const
{
    int length = 0;
    const int hash = HashKey(lowerKeyword.constData(), length);
    for (const TSxHashEntry *entry = FKeywords.Bucket(hash); entry; entry = entry->Next.get())
        if (entry->Keyword == lowerKeyword)
            return true;
    return false;
}

// Does not look for the word first, so a word already in the table makes Add throw. AddNames
// checks with InTable beforehand.
void TSxSQLSx::AddKeyword(const QString &keyword, int kind)
{
    const QString lower = LowerCaseText(keyword);
    int length = 0;
    const int hash = HashKey(lower.constData(), length);
    FKeywords.Add(hash, std::make_unique<TSxHashEntry>(lower, kind));
}

void TSxSQLSx::AddNames(const TStringList &names, int kind)
{
    for (int i = 0; i < names.Count(); ++i) {
        // Skipping known words lets the dialect's own words win over table names, and table names
        // over function names. It also drops names repeated within a list.
        if (!InTable(LowerCaseText(names[i])))
            AddKeyword(names[i], kind);
    }
}

void TSxSQLSx::RebuildKeywords()
{
    FKeywords.Clear();
    // Stops before tkDelimitedIdentifier, which is recognised by its quotes and has no words. A
    // dialect must not list a word twice, even under two kinds.
    for (int kind = 0; kind <= tkConditionalComment; ++kind) {
        const QString list = KeywordList(kind);
        const QChar *p = list.constData();
        const QChar *end = p + list.size();
        while (p < end) {
            // Whatever is no identifier character in the current dialect separates words, so
            // commas and blanks both work.
            if (!IdentChar(*p)) {
                ++p;
                continue;
            }
            const QChar *start = p;
            while (p < end && IdentChar(*p))
                ++p;
            AddKeyword(QString(start, p - start), kind);
        }
    }
    AddNames(FTableNames, tkTableName);
    AddNames(FFunctionNames, tkFunction);
    NotifyAttributesChanged(this);
}

// ---- Scanning ------------------------------------------------------------------------------

void TSxSQLSx::NextToken()
{
    FTokenPos = FRun;
    // An open range goes before the choice by character, otherwise a quote or a keyword inside a
    // comment would start a token of its own.
    if (FRange == rsComment || FRange == rsConditionalComment)
        BlockCommentProc();
    else if (FRange == rsString)
        StringProc();
    else {
        const QChar c = FLine[FRun];
        const char16_t u = c.unicode();
        switch (u) {
        case 0:
            FTokenID = tkNull;
            // Stepping past the terminating null brings FRun to FLineLength + 1, the value
            // EndOfLine waits for.
            ++FRun;
            break;
        case 10:
        case 13:
            FTokenID = tkSpace;
            FRun = SkipLineBreak(FLine, FRun);
            break;
        // These end up here only at the start of a token. Inside an Oracle word '$' is an
        // identifier character, so v$session stays one word.
        case u'$':
        case u'\\':
            FTokenID = tkUnknown;
            ++FRun;
            break;
        case u'(':
        case u')':
        case u',':
        case u'.':
        case u';':
        case u'?':
        case u']':
        case u'{':
        case u'}':
        case u'~':
            FTokenID = tkSymbol;
            ++FRun;
            break;
        case u'!':
        case u'%':
        case u'*':
        case u'^':
            SymbolWithFollower(u"=");
            break;
        case u'&':
            SymbolWithFollower(u"&=");
            break;
        case u'+':
            SymbolWithFollower(u"+=");
            break;
        case u'=':
        case u'>':
            SymbolWithFollower(u"=>");
            break;
        case u'|':
            SymbolWithFollower(u"=|");
            break;
        case u'<':
            LessThanProc();
            break;
        case u'-':
            MinusProc();
            break;
        case u'/':
            SlashProc();
            break;
        case u'#':
            if (FDialect == sqlMySQL)
                CommentToLineEnd();
            else {
                FTokenID = tkUnknown;
                ++FRun;
            }
            break;
        case u'`':
            if (FDialect == sqlMySQL)
                DelimitedIdentifierProc(u'`');
            else {
                FTokenID = tkUnknown;
                ++FRun;
            }
            break;
        case u'[':
            if (IsMSSQL(FDialect))
                DelimitedIdentifierProc(u']');
            else {
                FTokenID = tkSymbol;
                ++FRun;
            }
            break;
        case u'"':
            DelimitedIdentifierProc(u'"');
            break;
        case u'\'':
            StringProc();
            break;
        case u':':
        case u'@':
            VariableProc();
            break;
        // Of the ASCII characters, only blanks and other control characters, digits, letters, the
        // underscore and 127 get here. A word thus has at least one identifier character, and
        // WordProc moves forward.
        default:
            if (u <= 32) {
                FTokenID = tkSpace;
                FRun = SkipBlanks(FLine, FRun);
            } else if (IsDigit(c))
                NumberProc();
            else if (u > 126) {
                // IdentChar rejects these characters, so WordProc would read a word of length 0
                // and never advance. Each becomes a token by itself.
                FTokenID = tkUnknown;
                ++FRun;
            } else
                WordProc();
            break;
        }
    }
    TSxCustomHighlighter::NextToken();
}

// Takes at most one follower, so with "&=" as the list, "&&=" yields "&&" and then "=".
void TSxSQLSx::SymbolWithFollower(const char16_t *followers)
{
    FTokenID = tkSymbol;
    ++FRun;
    for (const char16_t *f = followers; *f; ++f) {
        if (FLine[FRun] == *f) {
            ++FRun;
            return;
        }
    }
}

// Takes "<", "<=", "<<" and "<<=" as single tokens, while "<>" yields "<" and then ">".
void TSxSQLSx::LessThanProc()
{
    FTokenID = tkSymbol;
    ++FRun;
    if (FLine[FRun] == u'=')
        ++FRun;
    else if (FLine[FRun] == u'<') {
        ++FRun;
        if (FLine[FRun] == u'=')
            ++FRun;
    }
}

void TSxSQLSx::MinusProc()
{
    if (FLine[FRun + 1] == u'-')
        CommentToLineEnd();
    else {
        FTokenID = tkSymbol;
        ++FRun;
    }
}

void TSxSQLSx::SlashProc()
{
    const QChar next = FLine[FRun + 1];
    if (next == u'*') {
        const bool conditional = FDialect == sqlMySQL && FLine[FRun + 2] == u'!';
        // Must be set before BlockCommentProc runs, which takes the token kind from it.
        FRange = conditional ? rsConditionalComment : rsComment;
        FRun += 2; // the closing "*/" is looked for after the opening star
        BlockCommentProc();
    } else if (next == u'/' && FDialect == sqlNexus)
        CommentToLineEnd();
    else if (next == u'=') {
        FTokenID = tkSymbol;
        FRun += 2;
    } else {
        FTokenID = tkSymbol;
        ++FRun;
    }
}

void TSxSQLSx::CommentToLineEnd()
{
    FTokenID = tkComment;
    FRun = SkipToLineEnd(FLine, FRun);
}

// Continues a block comment from Run: up to and including "*/", which ends the range, or to
// the line end. A comment that is continued on a new line yields the line end and line
// breaks as their own tokens.
void TSxSQLSx::BlockCommentProc()
{
    const bool continued = FRun == FTokenPos;
    if (continued && IsLineEnd(FLine[FRun])) {
        if (FLine[FRun].unicode() == 0) {
            FTokenID = tkNull;
            ++FRun;
        } else {
            FTokenID = tkSpace;
            FRun = SkipLineBreak(FLine, FRun);
        }
        return;
    }
    FTokenID = FRange == rsConditionalComment ? tkConditionalComment : tkComment;
    while (!IsLineEnd(FLine[FRun])) {
        if (FLine[FRun] == u'*' && FLine[FRun + 1] == u'/') {
            FRange = rsUnknown;
            FRun += 2;
            return;
        }
        ++FRun;
    }
}

void TSxSQLSx::StringProc()
{
    // Only an open string leads here at the null, since a new one starts at its quote.
    if (FLine[FRun].unicode() == 0) {
        FTokenID = tkNull;
        ++FRun;
        return;
    }
    FTokenID = tkString;
    // A quote that opens a continued line closes the string. It needs its own test because the
    // scan below starts one character further on.
    if (FRange == rsString && FRun == 0 && FLine[0] == u'\'') {
        FRange = rsUnknown;
        ++FRun;
        return;
    }
    // Stays set when the loop stops at the line end, so the next line goes on as a string.
    FRange = rsString;
    // Steps over the opening quote, or over the first character of a continued part, so FRun - 1
    // is a valid index in the loop.
    ++FRun;
    while (!IsLineEnd(FLine[FRun])) {
        // A doubled quote needs no rule: 'it''s' becomes two adjoining string tokens. In MySQL a
        // quote after a backslash does not close the string.
        if (FLine[FRun] == u'\'' && !(FDialect == sqlMySQL && FLine[FRun - 1] == u'\\')) {
            FRange = rsUnknown;
            ++FRun;
            return;
        }
        ++FRun;
    }
}

void TSxSQLSx::NumberProc()
{
    FTokenID = tkNumber;
    ++FRun;
    for (;;) {
        const QChar c = FLine[FRun];
        // Two dots do not belong to the number, so 1..10 gives 1, two dot symbols and 10.
        if (c == u'.' && FLine[FRun + 1] == u'.')
            break;
        if (!IsDigit(c) && c != u'.' && c != u'-')
            break;
        ++FRun;
    }
}

void TSxSQLSx::VariableProc()
{
    const QChar c = FLine[FRun];
    // In these dialects '@' is an identifier character, so the whole of @@ERROR is looked up as a
    // word and can be a keyword.
    if (c == u'@' && IsMSSQL(FDialect) && FLine[FRun + 1] == u'@') {
        WordProc();
        return;
    }
    // '@' is a symbol in MySQL and Oracle and starts a variable elsewhere. ':' starts a variable
    // in Oracle and Ingres only, so :host_var is one token in Ingres but a symbol and a word in
    // MySQL.
    const bool symbol = c == u'@' ? FDialect == sqlMySQL || FDialect == sqlOracle
                                  : FDialect != sqlOracle && FDialect != sqlIngres;
    if (symbol) {
        FTokenID = tkSymbol;
        ++FRun;
        return;
    }
    FTokenID = tkVariable;
    ++FRun;
    while (IdentChar(FLine[FRun]) && !(FLine[FRun] == u'-' && FLine[FRun + 1] == u'-'))
        ++FRun;
}

void TSxSQLSx::WordProc()
{
    FTokenID = static_cast<TtkTokenKind>(IdentKind(FLine + FRun));
    FRun += FStringLen;
    // A word listed as tkComment turns the rest of its line into a comment.
    if (FTokenID == tkComment)
        FRun = SkipToLineEnd(FLine, FRun);
}

void TSxSQLSx::DelimitedIdentifierProc(QChar closing)
{
    FTokenID = tkDelimitedIdentifier;
    ++FRun;
    // An unclosed name ends with the line and sets no range, so it does not run on into the next
    // one.
    while (!IsLineEnd(FLine[FRun])) {
        if (FLine[FRun] == closing) {
            ++FRun;
            // A doubled closing character stands for itself within the name: [a]]b] is one token,
            // as the second bracket is stepped over and the scan goes on to the last.
            if (FLine[FRun] != closing)
                return;
        }
        ++FRun;
    }
}

} // namespace tolvane
