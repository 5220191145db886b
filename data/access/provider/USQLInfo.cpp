/*
 * Applies a dialect's naming rules to quote, fold and split names, and reads from a SELECT the
 * tables of its FROM list and the columns of its select list. Both readers get a parser from
 * CreateParser, move it behind the outer SELECT with FindSelect and then walk the lexems, holding
 * the current one in code. Names go through NormalizeName before they are stored, so the virtual
 * quote and case methods shape the results. The tables land in a TDlTablesInfo, which keeps name
 * and alias indexes except while an update is open.
 */
#include "data/access/provider/USQLInfo.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"
#include "platform/UScopeGuard.h"

#include <QRegularExpression>

namespace tolvane {

namespace {

bool IsJoinWord(int code)
{
    return code == lxFULL || code == lxINNER || code == lxJOIN || code == lxLEFT ||
           code == lxOUTER || code == lxRIGHT;
}

// Codes from 100 up count as words too, so a keyword used as a table name or as part of a dotted
// name is still read.
bool IsWord(int code)
{
    return code == lcIdent || code >= 100;
}

// Reads up to the ")" that closes the "(" just read.
void SkipToClosingBracket(TSQLParser &parser)
{
    // The opening bracket is already read, so counting starts at 1. On return the parser stands on
    // the closing bracket, or at the end of the text if there is none.
    int depth = 1;
    for (int code = parser.GetNextCode(); code != lcEnd; code = parser.GetNextCode()) {
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket && --depth == 0)
            return;
    }
}

// Positions the parser after the SELECT that starts the statement's outer query.
bool FindSelect(TSQLParser &parser)
{
    // Only a SELECT outside brackets counts; in "INSERT INTO t (a) SELECT b FROM u" everything
    // before it is passed over. After WITH the search is left to ToLexem.
    int depth = 0;
    for (int code = parser.GetNextCode(); code != lcEnd; code = parser.GetNextCode()) {
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket)
            --depth;
        else if (depth == 0 && code == lxSELECT)
            return true;
        else if (depth == 0 && code == lxWITH)
            return parser.ToLexem(lxSELECT, true) == lxSELECT;
    }
    return false;
}

} // namespace

// --- TDlTableInfo -------------------------------------------------------------------------

void TDlTableInfo::SetTableName(const QString &name)
{
    FTableName = name;
    // Outside an update, each name or alias set on an owned table rebuilds both indexes in full,
    // so a series of changes belongs between BeginUpdate and EndUpdate.
    if (FOwner)
        FOwner->Changed();
}

void TDlTableInfo::SetTableAlias(const QString &alias)
{
    FTableAlias = alias;
    if (FOwner)
        FOwner->Changed();
}

// --- TDlTablesInfo ------------------------------------------------------------------------

TDlTablesInfo::TDlTablesInfo(TDlTableInfoClass tableInfoClass) : FTableInfoClass(tableInfoClass)
{
}

void TDlTablesInfo::EndUpdate()
{
    --FUpdateCount;
    // Updates may nest: while an outer one is open RebuildIndexes only clears the indexes, and the
    // last EndUpdate fills them.
    RebuildIndexes();
}

int TDlTablesInfo::Add(std::unique_ptr<TDlTableInfo> info)
{
    info->FOwner = this;
    // The index equals the place in FItems. This holds because tables are only appended or all
    // removed at once.
    info->FIndex = Count();
    FItems.push_back(std::move(info));
    Changed();
    return FItems.back()->FIndex;
}

TDlTableInfo *TDlTablesInfo::AddNew()
{
    std::unique_ptr<TDlTableInfo> info = FTableInfoClass(this);
    TDlTableInfo *result = info.get();
    Add(std::move(info));
    return result;
}

void TDlTablesInfo::Clear()
{
    FItems.clear();
    RebuildIndexes();
}

TDlTableInfo *TDlTablesInfo::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[index].get();
}

void TDlTablesInfo::SetCaseSensitive(bool value)
{
    FCaseSensitive = value;
    RebuildIndexes();
}

QString TDlTablesInfo::Key(const QString &text) const
{
    return FCaseSensitive ? text : text.toUpper();
}

bool TDlTablesInfo::Same(const QString &a, const QString &b) const
{
    return a.compare(b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void TDlTablesInfo::Changed()
{
    if (FUpdateCount == 0)
        RebuildIndexes();
}

void TDlTablesInfo::RebuildIndexes()
{
    FNameIndex.clear();
    FAliasIndex.clear();
    if (FUpdateCount > 0)
        return;
    for (const auto &item : FItems) {
        FNameIndex.emplace(Key(item->FTableName), item->FIndex);
        FAliasIndex.emplace(Key(item->FTableAlias), item->FIndex);
    }
}

int TDlTablesInfo::Search(const TIndex &index, const QString &text, bool byAlias) const
{
    // The indexes are empty during an update, so the items themselves are searched.
    if (FUpdateCount > 0) {
        for (const auto &item : FItems)
            if (Same(byAlias ? item->FTableAlias : item->FTableName, text))
                return item->FIndex;
        return -1;
    }
    const auto it = index.find(Key(text));
    return it == index.end() ? -1 : it->second;
}

int TDlTablesInfo::IndexByName(const QString &name) const
{
    return Search(FNameIndex, name, false);
}

int TDlTablesInfo::IndexByAlias(const QString &alias) const
{
    return Search(FAliasIndex, alias, true);
}

TDlTableInfo *TDlTablesInfo::FindByNameAndAlias(const QString &name, const QString &alias) const
{
    // A listed table without an alias fits any alias, but one with an alias fits only that alias.
    // EMP listed bare is found for EMP with alias E, while EMP listed as E is not found for EMP
    // without an alias. The scan does not use the indexes, so it also works during an update.
    for (const auto &item : FItems)
        if (Same(item->FTableName, name) &&
            (item->FTableAlias.isEmpty() || Same(item->FTableAlias, alias)))
            return item.get();
    return nullptr;
}

// --- TSQLInfo -----------------------------------------------------------------------------

bool TSQLInfo::StartCharNeedsQuote(QChar c, int identCase) const
{
    const bool upper = c >= u'A' && c <= u'Z';
    const bool lower = c >= u'a' && c <= u'z';
    // A bare letter must already be in the case the server folds to: with sicUpper a small "a"
    // needs quotes, since unquoted it would become "A". Digits, "_" and letters outside A to Z
    // need quotes in first place whatever the case rule.
    switch (identCase) {
    case sicUpper: return !upper;
    case sicLower: return !lower;
    default: return !upper && !lower;
    }
}

bool TSQLInfo::InnerCharNeedsQuote(QChar c, int identCase) const
{
    if (c == u'$' || c == u'_' || (c >= u'0' && c <= u'9'))
        return false;
    return StartCharNeedsQuote(c, identCase);
}

QString TSQLInfo::Quote(const QString &name, QChar left, QChar right) const
{
    if (IsQuoted(name))
        return name;
    QString result;
    result.reserve(name.size() + 2);
    result += left;
    for (const QChar c : name) {
        result += c;
        if (c == right)
            result += c;
    }
    result += right;
    return result;
}

bool TSQLInfo::IsQuoted(const QString &name) const
{
    const QChar left = LeftQuote();
    const QChar right = RightQuote();
    if (name.size() < 2 || name.front() != left || name.back() != right)
        return false;
    // A quote inside must be one of a doubled pair; "a"."b" is two names, not one.
    const qsizetype last = name.size() - 1;
    for (qsizetype i = 1; i < last; ++i) {
        if (name[i] != right)
            continue;
        // The closing quote may not serve as the second of a pair, so "a"" is not a quoted name,
        // while "a""b" is.
        if (i + 1 < last && name[i + 1] == right)
            ++i;
        else
            return false;
    }
    return true;
}

QString TSQLInfo::UnQuote(const QString &name) const
{
    if (!IsQuoted(name))
        return name;
    const QChar right = RightQuote();
    QString result;
    result.reserve(name.size() - 2);
    for (qsizetype i = 1; i < name.size() - 1; ++i) {
        result += name[i];
        if (name[i] == right)
            ++i; // the second of a doubled pair
    }
    return result;
}

bool TSQLInfo::QuotesNeeded(const QString &name) const
{
    if (name.isEmpty())
        return false;
    const int identCase = IdentCase();
    // A name that still has its quotes gives true, because the quote character itself needs
    // quoting. NormalizeNameWith relies on this to keep written quotes.
    if (StartCharNeedsQuote(name.front(), identCase))
        return true;
    for (qsizetype i = 1; i < name.size(); ++i)
        if (InnerCharNeedsQuote(name[i], identCase))
            return true;
    return false;
}

QString TSQLInfo::NormalizeName(const QString &name, bool keepAsWritten, bool unquote) const
{
    // The two flags change places in this call; both are bool, so the compiler would not notice a
    // mix-up.
    return NormalizeNameWith(name, LeftQuote(), RightQuote(), unquote, keepAsWritten);
}

QString TSQLInfo::NormalizeNameWith(const QString &name, QChar left, QChar right, bool unquote,
                                    bool keepAsWritten) const
{
    if (name.isEmpty())
        return QString();
    qsizetype split = -1;
    if (name.front() == left) {
        // The quoted first part ends at the first quote that is not doubled.
        for (qsizetype i = 1; i < name.size(); ++i) {
            if (name[i] != right)
                continue;
            if (i + 1 < name.size() && name[i + 1] == right) {
                ++i;
                continue;
            }
            if (i + 1 < name.size() && name[i + 1] == u'.')
                split = i + 1;
            break;
        }
    } else {
        split = name.indexOf(QLatin1Char('.'));
    }
    // Each part is treated on its own, so "a.b".c gives the parts "a.b" and c. The first part has
    // no separating dot left, which ends its recursion.
    if (split >= 0)
        return NormalizeNameWith(name.left(split), left, right, unquote, keepAsWritten) +
               QLatin1Char('.') +
               NormalizeNameWith(name.mid(split + 1), left, right, unquote, keepAsWritten);

    QString result = name;
    if (!keepAsWritten && !IsQuoted(result)) {
        if (IdentCase() == sicUpper)
            result = result.toUpper();
        else if (IdentCase() == sicLower)
            result = result.toLower();
    }
    // With sicUpper and both flags false, emp becomes EMP, my col becomes "MY COL", and a quoted
    // "emp" stays as it is. keepAsWritten alone quotes the name without folding it. unquote alone
    // gives the bare name, and together with keepAsWritten it puts quotes back where they are
    // needed.
    if (unquote || (!keepAsWritten && !QuotesNeeded(result))) {
        result = UnQuote(result);
        if (keepAsWritten && QuotesNeeded(result))
            result = Quote(result, left, right);
    } else {
        result = Quote(result, left, right);
    }
    return result;
}

std::array<QString, 4> TSQLInfo::SplitObjectName(const QString &name) const
{
    std::array<QString, 4> parts;
    const QChar left = LeftQuote();
    const QChar right = RightQuote();
    bool inQuotes = false;
    int part = 0;
    qsizetype end = name.size();
    // The name is read from its end, so a right quote opens a quoted part and a left quote closes
    // it. The extra step at -1 acts as a dot before the first part: s.t gives t in part 0 at the
    // dot and s in part 1 at -1. Beyond three parts the leading ones are counted but not stored.
    for (qsizetype i = name.size() - 1; i >= -1; --i) {
        if (i >= 0) {
            const QChar c = name[i];
            if (!inQuotes && c == right) {
                inQuotes = true;
                // Without this continue, equal quote characters would open and close the part on
                // the same character.
                continue;
            }
            if (inQuotes && c == left) {
                inQuotes = false;
                continue;
            }
            if (inQuotes || c != u'.')
                continue;
        }
        if (part < 3)
            parts[part] = name.mid(i + 1, end - i - 1);
        ++part;
        end = i;
    }
    return parts;
}

QString TSQLInfo::NamesToText(const QStringList &names, bool normalize,
                              const QString &separator) const
{
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += separator;
        text += normalize ? NormalizeName(names[i]) : names[i];
    }
    return text;
}

QStringList TSQLInfo::TextToNames(const QString &text, bool normalize) const
{
    QStringList names;
    const QStringList pieces = text.trimmed().split(QRegularExpression(QStringLiteral("[,;]")));
    for (const QString &piece : pieces) {
        QString name = piece.trimmed();
        if (normalize)
            name = NormalizeName(name, false, true);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

std::unique_ptr<TSQLParser> TSQLInfo::CreateParser(const QString &sql) const
{
    if (!FParserClass)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    auto parser = FParserClass(sql);
    // The readers compare neighbouring lexems, so no blank or comment may come between a name and
    // its alias.
    parser->SkipBlanks = true;
    parser->SkipComments = true;
    return parser;
}

void TSQLInfo::ParseTablesInfo(const QString &sql, TDlTablesInfo &tablesInfo) const
{
    // The parser is made before the update opens, so a raised assertion leaves the update count
    // alone. After that the scope guard closes the update on every way out.
    auto parser = CreateParser(sql);
    tablesInfo.BeginUpdate();
    const TScopeExit unlock([&] { tablesInfo.EndUpdate(); });
    if (!FindSelect(*parser) || parser->ToLexem(lxFROM, true) != lxFROM)
        return;
    ParseFromList(*parser, tablesInfo);
}

// Reads items until the clause ends and leaves the ending lexem as the parser's current one, which
// the bracket case checks after calling itself. Tables already in the list are kept.
void TSQLInfo::ParseFromList(TSQLParser &parser, TDlTablesInfo &tablesInfo) const
{
    auto endsClause = [&](int code) {
        return code == lcEnd || code == lxRightBracket || code == lxSemicolon ||
               parser.IsClauseLexem(code);
    };
    int code = parser.GetNextCode();
    while (!endsClause(code)) {
        if (IsJoinWord(code) || code == lxComma) {
            code = parser.GetNextCode();
            continue;
        }
        if (code == lxLeftBracket) {
            const int next = parser.GetNextCode();
            if (next == lxSELECT || next == lxWITH) {
                // A derived table, with its alias and join condition, names no table here.
                SkipToClosingBracket(parser);
                code = parser.GetNextCode();
                while (!endsClause(code) && code != lxComma && !IsJoinWord(code)) {
                    if (code == lxLeftBracket)
                        SkipToClosingBracket(parser);
                    code = parser.GetNextCode();
                }
                continue;
            } else {
                // The lexem is handed back because the inner call starts by reading one. In "(a
                // JOIN b ON a.x = b.x)" the inner call adds both tables and stops on ")". Any
                // other ending means the bracket is not closed, so reading stops.
                parser.Back();
                ParseFromList(parser, tablesInfo);
                if (parser.Code() != lxRightBracket)
                    return;
            }
            code = parser.GetNextCode();
            continue;
        }
        if (!IsWord(code)) {
            code = parser.GetNextCode();
            continue;
        }
        if (HasTablePrefixKeyword() && code == 133)
            code = parser.GetNextCode();
        QString name = parser.Token();
        code = parser.GetNextCode();
        while (code == lxPoint) {
            code = parser.GetNextCode();
            if (!IsWord(code))
                break;
            name += QLatin1Char('.') + parser.Token();
            code = parser.GetNextCode();
        }
        QString text = parser.Token();
        if (code == lxAS && SkipAsBeforeAlias()) {
            code = parser.GetNextCode();
            text = parser.Token();
        }
        // An override gets code, name and text by reference, so it can read further lexems and
        // change the name before the alias is looked for.
        ParseTableNameTail(parser, code, name, text);
        QString alias;
        // A keyword can be an alias unless it carries the statement on: in "emp LEFT JOIN dept"
        // LEFT starts a join, and emp gets no alias.
        if (code == lcIdent ||
            (code >= 100 && !IsJoinWord(code) && code != lxON && !endsClause(code))) {
            alias = parser.Token();
            code = parser.GetNextCode();
        }
        if (code != lxLeftBracket) { // a table function is no table
            const QString tableName = NormalizeName(name);
            const QString tableAlias = NormalizeName(alias);
            if (!tablesInfo.FindByNameAndAlias(tableName, tableAlias)) {
                TDlTableInfo *info = tablesInfo.AddNew();
                info->SetTableName(tableName);
                info->SetTableAlias(tableAlias);
            }
        }
        // The rest of the item (a join condition, a function's arguments) up to the next one.
        while (!endsClause(code) && code != lxComma && !IsJoinWord(code)) {
            if (code == lxLeftBracket)
                SkipToClosingBracket(parser);
            code = parser.GetNextCode();
        }
    }
}

void TSQLInfo::ParseColumnsInfo(const QString &sql, TDlColumnsInfo &columns) const
{
    auto parser = CreateParser(sql);
    if (!FindSelect(*parser))
        return;
    int code = parser->GetNextCode();
    while (code != lcEnd && code != lxFROM) {
        while (parser->IsSelectModifier(code))
            code = parser->GetNextCode();
        const qint64 itemStart = parser->TokenStart();
        QStringList parts;
        QString alias;
        bool expression = false;
        if (code == lcIdent || code == 10 /* "*" */ || (code >= 100 && code != lxFROM)) {
            parts.append(parser->Token());
            code = parser->GetNextCode();
            // At most four parts are read; a further point makes the item an expression below.
            // Whatever follows a point is taken as a part, so t.* gives t and *.
            while (code == lxPoint && parts.size() < 4) {
                code = parser->GetNextCode();
                parts.append(parser->Token());
                code = parser->GetNextCode();
            }
            QString written = parts.join(QLatin1Char('.'));
            ParseColumnNameTail(*parser, code, written);
            if (code == lxAS) {
                code = parser->GetNextCode();
                alias = parser->Token();
                code = parser->GetNextCode();
            } else if (code == lcIdent || (code >= 100 && code != lxFROM)) {
                alias = parser->Token();
                code = parser->GetNextCode();
            }
        }
        // Anything further makes the item an expression; a word after a word or after ")"
        // is its alias.
        qint64 itemEnd = parser->TokenStart();
        int depth = 0;
        int previous = 0;
        bool readMore = code != lcEnd && code != lxComma && code != lxFROM;
        if (readMore) {
            expression = true;
            // More text follows what looked like an alias, so that word belongs to the expression,
            // as WHEN does in "CASE WHEN x".
            if (!alias.isEmpty()) {
                alias.clear();
                itemEnd = parser->TokenStart();
            }
        }
        while (readMore) {
            const bool word = code == lcIdent || code >= 100 || code == lcNumber ||
                              code == lcString;
            // In "sum(x) total" the x stands inside brackets and extends the expression, while
            // total follows ")" at depth 0 and becomes the alias. itemEnd stays behind ")", so
            // Expr is "sum(x)".
            if (depth == 0 && word &&
                (previous == lcIdent || previous >= 100 || previous == lcNumber ||
                 previous == lcString || previous == lxRightBracket)) {
                alias = parser->Token();
            } else {
                if (code == lxLeftBracket)
                    ++depth;
                else if (code == lxRightBracket)
                    --depth;
                itemEnd = parser->CurrentPosition();
            }
            previous = code;
            code = parser->GetNextCode();
            // A comma or FROM inside brackets belongs to the item, as in "substring(a FROM 2)".
            readMore = code != lcEnd && !(depth <= 0 && (code == lxComma || code == lxFROM));
        }
        if (!expression)
            itemEnd = parser->TokenStart();
        auto column = std::make_unique<TDlColumnInfo>();
        // An item with no name at all ("SELECT a,,b", "SELECT ALL FROM t") is an empty
        // expression: the server has its own word on such a list.
        if (parts.isEmpty()
            || (!expression && parts.size() == 1 && TSQLParser::IsNullWord(parts.front().toUpper())))
            expression = true;
        if (expression) {
            column->Expr = sql.mid(itemStart, itemEnd - itemStart).trimmed();
        } else {
            // Of s.t.c the column is c and the table t; s is dropped. Both are stored without
            // quotes.
            column->Name = NormalizeName(parts.back(), false, true);
            if (parts.size() >= 2)
                column->Table = NormalizeName(parts[parts.size() - 2], false, true);
        }
        column->Alias = NormalizeName(alias, false, true);
        columns.push_back(std::move(column));
        // Here code is a comma, FROM or the end, so the loop always moves on. "a,,b" gives three
        // items with an empty one in the middle, while a comma right before FROM adds none.
        if (code == lxComma)
            code = parser->GetNextCode();
    }
}

const TSQLInfo &DefaultSQLInfo()
{
    // Made without a parser class, so ParseTablesInfo and ParseColumnsInfo raise EAssertionFailed
    // on it; the name methods work.
    static const TSQLInfo info;
    return info;
}

} // namespace tolvane
