/*
 * Turns filter and constraint texts into expression trees and evaluates them against a record.
 * Parsing is a recursive descent from OrExpression down to Operand with one token of lookahead in
 * FCode and FToken; field names are resolved on the way through the virtual FindFieldDesc.
 * TData::EvaluateExpression then interprets the tree, reading stored field values through
 * FFilterRecBuf, which has to point at the record before the call. The lexeme lists behind the
 * lexer are shared and must exist before a TBoolParser is built.
 */
#include "data/memory/UCondition.h"

#include "data/memory/UData.h"
#include "data/memory/UDlStartup.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <QVarLengthArray>

#include <atomic>
#include <cstring>

namespace tolvane {

namespace {

std::unique_ptr<TLexemList> MakeLexems(std::initializer_list<std::pair<const char *, int>> entries)
{
    auto list = std::make_unique<TLexemList>();
    for (const auto &[key, code] : entries)
        list->Add(QString::fromLatin1(key), code);
    list->Sort();
    return list;
}

bool IsText(const Variant &v) { return v.IsStr(); }

} // namespace

namespace {

struct TFilterLexems
{
    std::unique_ptr<TLexemList> Symbols, Keywords;
};

std::atomic<TFilterLexems *> FilterLexems{nullptr};

// Starts the data layer when nothing has published the lists yet; the second load and the
// assertion rely on that start having run CreateFilterLexems. The acquire load pairs with the
// release store there, so whoever sees the pointer also sees filled lists.
const TFilterLexems &Lexems()
{
    const TFilterLexems *lexems = FilterLexems.load(std::memory_order_acquire);
    if (!lexems) {
        InitializeDataLayer();
        lexems = FilterLexems.load(std::memory_order_acquire);
    }
    Q_ASSERT(lexems);
    return *lexems;
}

} // namespace

// Does nothing while the lists exist. The numbers must equal the fx constants of the header,
// because the parser switches on them: LIKE is 16 and NOT is 17, whatever their place in the list.
void CreateFilterLexems()
{
    if (FilterLexems.load(std::memory_order_acquire))
        return;
    auto lexems = std::make_unique<TFilterLexems>();
    lexems->Symbols = MakeLexems({{"=", 1}, {">", 2}, {"<", 3}, {">=", 4}, {"<=", 5}, {"<>", 6},
                                  {"(", 7}, {")", 8}, {"-", 9}, {"+", 10}, {"[", 11}, {"]", 12}});
    lexems->Keywords = MakeLexems({{"AND", 13}, {"FALSE", 14}, {"IS", 15}, {"NOT", 17},
                                   {"NULL", 18}, {"OR", 19}, {"TRUE", 20}, {"LIKE", 16},
                                   {"IN", 21}, {"LOWER", 22}, {"UPPER", 23}, {"BETWEEN", 24}});
    FilterLexems.store(lexems.release(), std::memory_order_release);
}

// The pointer becomes null before the delete, so a repeated call deletes null and has no effect.
// Parsers built earlier must be gone by then, since TBoolParser keeps plain pointers to these
// lists.
void FreeFilterLexems() { delete FilterLexems.exchange(nullptr); }

const TLexemList &FilterSymbolLexems() { return *Lexems().Symbols; }
const TLexemList &FilterKeywordLexems() { return *Lexems().Keywords; }

TBoolParser::TBoolParser(const QString &text) : TParser(text)
{
    SymbolLexems = &FilterSymbolLexems();
    KeywordLexems = &FilterKeywordLexems();
}

bool TBoolParser::IsStringQuote(QChar c) const
{
    return !OmitStringQuote && TParser::IsStringQuote(c);
}

// Parsing ----------------------------------------------------------------------------------------

TCondition::TCondition(TData *data, const QString &text) : FData(data), FText(text) {}

TCondition::~TCondition() = default;

TFieldDesc *TCondition::FindFieldDesc(const QString &name) { return FData->FindField(name); }

void TCondition::ClearExpression()
{
    FExpression = nullptr;
    FNodes.clear();
}

// FNodes owns the node and the operand links are plain pointers, so one node may hang under two
// parents, as BETWEEN does with its left side. Each node is allocated on its own, hence addresses
// stay valid while the vector grows.
TExpressionNode *TCondition::NewNode(TExpressionType type, TExpressionNode *left,
                                     TExpressionNode *right)
{
    FNodes.push_back(std::make_unique<TExpressionNode>());
    TExpressionNode *node = FNodes.back().get();
    node->NodeType = type;
    node->LeftOperand = left;
    node->RightOperand = right;
    return node;
}

void TCondition::Illegal() const
{
    RaiseError();
    Q_UNREACHABLE();
}

void TCondition::Next() { FCode = FParser->GetNext(FToken); }

// Checks the current token without consuming it. Callers move on with Next() themselves, except
// before ListOperand, which has to start at the "(".
void TCondition::Expect(int code)
{
    if (FCode != code)
        RaiseError();
}

// Blank text leaves a null expression, which EvaluateExpression takes as true, so an empty filter
// or constraint accepts any record.
void TCondition::Parse()
{
    ClearExpression();
    if (FText.trimmed().isEmpty())
        return;
    // The parser lives only while parsing; a failed parse leaves no half-built expression.
    TScopeFail dropExpression([this] { ClearExpression(); });
    // The guards run in reverse order: the parser goes first, then, on failure, the nodes.
    // ClearExpression is virtual, so a constraint that fails to parse also loses its alias and its
    // complex flag.
    TScopeExit dropParser([this] { FParser.reset(); });
    FParser = std::make_unique<TBoolParser>(FText);
    Next();
    TExpressionNode *root = OrExpression();
    if (FCode != lcEnd)
        RaiseError();
    for (const auto &node : FNodes)
        if (node->NodeType == ntField && node->FieldDesc
            && node->FieldDesc->FieldDescKind == TFieldDesc::fkCalculatedArea)
            root->UseCalculatedFields = true;
    FExpression = root;
}

// Each operand of OR is a whole chain of ANDs, which makes AND bind tighter: "A=1 OR B=2 AND C=3"
// becomes Or(A=1, And(B=2, C=3)).
TExpressionNode *TCondition::OrExpression()
{
    TExpressionNode *left = AndExpression();
    while (FCode == fxOR) {
        Next();
        left = NewNode(ntOr, left, AndExpression());
    }
    return left;
}

TExpressionNode *TCondition::AndExpression()
{
    TExpressionNode *left = Condition();
    while (FCode == fxAND) {
        Next();
        left = NewNode(ntAnd, left, Condition());
    }
    return left;
}

// NOT takes just the next condition, so "NOT A=1 AND B=2" is And(Not(A=1), B=2). A "(" at this
// point opens a nested condition, not a value list, and a leading TRUE or FALSE is a full
// condition, so "TRUE = A" fails at the "=".
TExpressionNode *TCondition::Condition()
{
    switch (FCode) {
    case fxLeftParen: {
        Next();
        TExpressionNode *inner = OrExpression();
        Expect(fxRightParen);
        Next();
        return inner;
    }
    case fxNOT:
        Next();
        return NewNode(ntNot, Condition());
    case fxTRUE:
        Next();
        return NewNode(ntTrue);
    case fxFALSE:
        Next();
        return NewNode(ntFalse);
    default:
        return Comparison(Operand());
    }
}

TExpressionNode *TCondition::Comparison(TExpressionNode *left)
{
    static const TExpressionType operators[] = {ntEqual, ntMore, ntLess, ntMoreEqual,
                                                ntLessEqual, ntNoEqual};
    if (FCode >= fxEqual && FCode <= fxNotEqual) {
        // The table follows the order of the fx codes: ">=" has code 4, so index 4 - 1 = 3 picks
        // ntMoreEqual.
        const TExpressionType type = operators[FCode - fxEqual];
        Next();
        return NewNode(type, left, Operand());
    }
    switch (FCode) {
    case fxLIKE:
        Next();
        return NewNode(ntLike, left, Operand());
    case fxIS: {
        Next();
        TExpressionType type = ntEqual;
        if (FCode == fxNOT) {
            type = ntNoEqual;
            Next();
        }
        Expect(fxNULL);
        Next();
        // IS NULL becomes an ordinary comparison with a Null value; it holds for a null field
        // because ValuesEqual counts two nulls as equal.
        TExpressionNode *null = NewNode(ntValue);
        null->Value = Variant::Null();
        return NewNode(type, left, null);
    }
    case fxIN:
        Next();
        Expect(fxLeftParen);
        return NewNode(ntIn, left, ListOperand());
    case fxBETWEEN: {
        Next();
        TExpressionNode *low = Operand();
        Expect(fxAND);
        Next();
        TExpressionNode *high = BoundOperand();
        // Both bounds are included: "A BETWEEN 2 AND 5" is And(A >= 2, A <= 5), with the same left
        // node under both comparisons.
        return NewNode(ntAnd, NewNode(ntMoreEqual, left, low), NewNode(ntLessEqual, left, high));
    }
    case fxNOT:
        Next();
        if (FCode == fxLIKE) {
            Next();
            return NewNode(ntNotLike, left, Operand());
        }
        if (FCode == fxIN) {
            Next();
            Expect(fxLeftParen);
            return NewNode(ntNotIn, left, ListOperand());
        }
        if (FCode == fxBETWEEN) {
            Next();
            TExpressionNode *low = BoundOperand();
            Expect(fxAND);
            Next();
            TExpressionNode *high = BoundOperand();
            // For bounds 2 and 5 this is Or(A < 2, A > 5). A null A makes it false, since ordered
            // comparisons with null fail, whereas "NOT (A BETWEEN 2 AND 5)" is then true.
            return NewNode(ntOr, NewNode(ntLess, left, low), NewNode(ntMore, left, high));
        }
        Illegal();
    default:
        Illegal();
    }
}

// A bound of BETWEEN: a number or a string.
TExpressionNode *TCondition::BoundOperand()
{
    if (FCode != lcNumber && FCode != lcString && FCode != fxMinus && FCode != fxPlus)
        RaiseError();
    return Operand();
}

// Prefers a 64-bit integer and falls back to a double, unless forceFloat asks for a double at
// once. The separator is the lexer's DecimalMark, so a number is converted under the mark it was
// scanned with. FParser must exist, which holds only during Parse.
Variant TCondition::NumberValue(const QString &text, bool forceFloat)
{
    qint64 integer = 0;
    if (!forceFloat && TryParseInt64(text, integer))
        return Variant(static_cast<long long>(integer));
    double value = 0;
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = FParser->DecimalMark;
    if (!TryStrToFloat(text, value, settings))
        RaiseError();
    return Variant(value);
}

// Joins dotted parts, so the tokens Orders, "." and Id give "Orders.Id". On return the current
// token is the one after the name.
QString TCondition::ReadName()
{
    QString name = FToken;
    Next();
    while (FCode == lxSymbol && FToken == QLatin1String(".")) {
        Next();
        if (FCode != lcIdent)
            RaiseError();
        name += u'.' + FToken;
        Next();
    }
    return name;
}

TExpressionNode *TCondition::FieldNode(const QString &name)
{
    TFieldDesc *field = FindFieldDesc(name);
    if (!field)
        throw Exception(QStringLiteral("Field %1 not found").arg(name));
    TExpressionNode *node = NewNode(ntField);
    node->FieldDesc = field;
    return node;
}

TExpressionNode *TCondition::ListOperand()
{
    // At "(": items are numbers or strings, written with "." as the decimal mark.
    std::vector<Variant> items;
    {
        // Under a decimal comma, "(1,5)" could be scanned as one number instead of two items. The
        // mark therefore changes before the first item is read, and the block ends before the
        // token after ")" is read, so that one follows the old mark again.
        const QChar mark = FParser->DecimalMark;
        FParser->DecimalMark = u'.';
        TScopeExit restoreMark([&] { FParser->DecimalMark = mark; });
        Next();
        for (;;) {
            int sign = 0;
            if (FCode == fxMinus || FCode == fxPlus) {
                sign = FCode == fxMinus ? -1 : 1;
                Next();
            }
            if (FCode == lcNumber) {
                Variant v = NumberValue(FToken, false);
                // Negated in its own type, so -3 stays an integer here, while a signed number in
                // Operand becomes a double.
                if (sign < 0)
                    v = v.VarType() == varInt64 ? Variant(static_cast<long long>(-v.AsInt64()))
                                                : Variant(-v.AsDouble());
                items.push_back(v);
            } else if (FCode == lcString && sign == 0) {
                items.push_back(Variant(QString(FToken).replace(QStringLiteral("''"),
                                                                 QStringLiteral("'"))));
            } else {
                RaiseError();
            }
            Next();
            if (FCode == fxRightParen)
                break;
            if (!(FCode == lxSymbol && FToken == QLatin1String(",")))
                RaiseError();
            Next();
        }
    }
    Next();
    TExpressionNode *node = NewNode(ntValue);
    node->Value = Variant::ArrayOf(items);
    return node;
}

TExpressionNode *TCondition::Operand()
{
    switch (FCode) {
    case fxLeftParen:
        return ListOperand();
    case fxMinus:
    case fxPlus: {
        const bool negative = FCode == fxMinus;
        Next();
        if (FCode != lcNumber)
            RaiseError();
        const double value = NumberValue(FToken, true).AsDouble();
        Next();
        TExpressionNode *node = NewNode(ntValue);
        node->Value = Variant(negative ? -value : value);
        return node;
    }
    case fxLeftBracket: {
        QString name;
        {
            // A bracketed name is read token by token with its blanks and quotes.
            FParser->SkipBlanks = false;
            FParser->OmitStringQuote = true;
            // The flags are set before the first Next(), so the token right after "[" already
            // obeys them. They are reset when the block ends, before the Next() that reads the
            // token after "]".
            TScopeExit restoreParser([this] {
                FParser->SkipBlanks = true;
                FParser->OmitStringQuote = false;
            });
            for (Next(); FCode != fxRightBracket; Next()) {
                if (FCode == lcEnd)
                    RaiseError();
                name += FToken;
            }
        }
        Next();
        return FieldNode(name);
    }
    case fxTRUE:
    case fxFALSE:
    case fxNULL: {
        TExpressionNode *node = NewNode(ntValue);
        node->Value = FCode == fxNULL ? Variant::Null() : Variant(FCode == fxTRUE);
        Next();
        return node;
    }
    case fxLOWER:
    case fxUPPER: {
        const TExpressionType function = FCode == fxLOWER ? ntLower : ntUpper;
        Next();
        Expect(fxLeftParen);
        Next();
        TExpressionNode *operand = nullptr;
        if (FCode == lcString) {
            operand = NewNode(ntValue);
            operand->Value = Variant(QString(FToken).replace(QStringLiteral("''"),
                                                              QStringLiteral("'")));
            Next();
        } else if (FCode == lcIdent) {
            operand = FieldNode(ReadName());
        } else {
            RaiseError();
        }
        Expect(fxRightParen);
        Next();
        // The function hangs under the operand instead of above it. The node thus keeps its type
        // ntField or ntValue, its value is fetched as usual, and ApplyFunction looks for the
        // function afterwards.
        operand->LeftOperand = NewNode(function);
        return operand;
    }
    case lcString: {
        TExpressionNode *node = NewNode(ntValue);
        node->Value = Variant(QString(FToken).replace(QStringLiteral("''"), QStringLiteral("'")));
        Next();
        return node;
    }
    case lcNumber: {
        TExpressionNode *node = NewNode(ntValue);
        node->Value = NumberValue(FToken, false);
        Next();
        return node;
    }
    case lcIdent:
        return FieldNode(ReadName());
    default:
        Illegal();
    }
}

void TFilter::RaiseError() const
{
    throw Exception(QStringLiteral("Illegal filter expression"));
}

TConstraint::TConstraint(TData *data, bool parseNow, const QString &errorMessage,
                         const QString &text)
    : TCondition(data, text), FErrorMessage(errorMessage)
{
    if (parseNow)
        TConstraint::Parse();
}

void TConstraint::RaiseError() const
{
    throw Exception(QStringLiteral("Illegal constraint expression"));
}

void TConstraint::Parse()
{
    FComplex = false;
    TCondition::Parse();
}

// FComplex and FAlias are results of a parse, as the nodes are. TCondition::Parse calls this
// first, so an alias from the old text cannot bind names in the new one.
void TConstraint::ClearExpression()
{
    TCondition::ClearExpression();
    FComplex = false;
    FAlias.clear();
}

void TConstraint::Clear()
{
    ClearExpression();
    FErrorMessage.clear();
    FText.clear();
}

void TConstraint::SetConstraint(const QString &text, const QString &errorMessage)
{
    FText = text;
    FErrorMessage = errorMessage;
    Parse();
}

TFieldConstraint::TFieldConstraint(TData *data, bool parseNow, TFieldDesc *field,
                                   const QString &errorMessage, const QString &text)
    : TConstraint(data, false, errorMessage, text), FField(field)
{
    // Parsing waits until here because FField is now set and this class's FindFieldDesc is in
    // force; inside the base constructor neither would hold.
    if (parseNow)
        Parse();
}

// A real field wins over the alias, and one other than FField marks the constraint as complex. The
// first unknown name becomes the alias of FField: on a field Price, "Value > 0 AND Value < 100"
// tests Price twice, provided no field is called Value. A second, different unknown name gives
// null, which FieldNode reports as not found.
TFieldDesc *TFieldConstraint::FindFieldDesc(const QString &name)
{
    if (TFieldDesc *field = FData->FindField(name)) {
        if (!FField || LocaleCompareTextW(field->Name, FField->Name) != 0)
            FComplex = true;
        return field;
    }
    if (FAlias.isEmpty()) {
        FAlias = name;
        return FField;
    }
    return LocaleCompareTextW(FAlias, name) == 0 ? FField : nullptr;
}

void TFieldConstraint::Clear()
{
    TConstraint::Clear();
    FField = nullptr;
}

void TFieldConstraint::SetFieldConstraint(const QString &text, const QString &errorMessage,
                                          TFieldDesc *field)
{
    FField = field;
    SetConstraint(text, errorMessage);
}

// Patterns ---------------------------------------------------------------------------------------

bool MatchLikePattern(const QString &text, const QString &pattern, bool noPartialCompare)
{
    // The pattern as elements: -1 a run, -2 one character, else a literal character.
    QVarLengthArray<int, 128> elements;
    elements.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // With noPartialCompare a closing "*" is literal, so "ab*" matches just the text "ab*"; a
        // "*" further in is still a run.
        if (c == u'%' || (c == u'*' && !(noPartialCompare && i == pattern.size() - 1)))
            elements.push_back(-1);
        else if (c == u'_')
            elements.push_back(-2);
        else if (c == u'\\' && i + 1 < pattern.size() && pattern[i + 1] == u'_')
            elements.push_back(u'_'), ++i;
        else
            elements.push_back(c.unicode());
    }
    // Shortest runs first, widening the last run when the rest fails.
    size_t t = 0, p = 0, runAt = SIZE_MAX, runText = 0;
    const size_t n = size_t(text.size());
    const size_t count = size_t(elements.size());
    // Matching "abcbd" against "%bd": the run grows to "a", then "b" fits but "c" is not "d", so
    // it widens on to "abc", after which "bd" fits and the text ends.
    while (t < n) {
        if (p < count && elements[p] == -1) {
            runAt = p++;
            runText = t;
        } else if (p < count && (elements[p] == -2 || elements[p] == text[t].unicode())) {
            ++p;
            ++t;
        } else if (runAt != SIZE_MAX) {
            // Going back to the latest run is enough: the elements before it matched as early as
            // possible, and a longer older run would only leave less text for the rest.
            p = runAt + 1;
            t = ++runText;
        } else {
            return false;
        }
    }
    // The text is used up, and only runs can match nothing: "ab" fits "ab%" but not "ab_".
    while (p < count && elements[p] == -1)
        ++p;
    return p == count;
}

// Evaluation -------------------------------------------------------------------------------------

namespace {

// The value of a field given in the dataset's buffer form, as a Variant.
Variant ExternalValue(TData &data, const TFieldDesc *field, const void *buffer)
{
    quint16 type = field->GetDataType();
    if (type == dtVariant)
        return *static_cast<const Variant *>(buffer);
    double dt = 0;
    if (type == dtDate || type == dtTime || type == dtDateTime) {
        data.NativeToDateTime(&dt, buffer, type == dtDate ? dkDate : type == dtTime ? dkTime
                                                                                    : dkDateTime);
        buffer = &dt;
    }
    if (type == dtExtString)
        type = dtString;
    else if (type == dtExtWideString)
        type = dtWideString;
    else if (type == dtExtVarBytes)
        type = dtVarBytes;
    return data.GetDataAsVariant(buffer, type, false, field->Fixed, false,
                                 type == dtString || type == dtWideString ? 0 : field->Length,
                                 field->SubDataType());
}

bool IsDateField(const TExpressionNode *node)
{
    if (!node || node->NodeType != ntField || !node->FieldDesc)
        return false;
    const quint16 t = node->FieldDesc->GetDataType();
    return t == dtDate || t == dtTime || t == dtDateTime;
}

bool IsBooleanField(const TExpressionNode *node)
{
    return node && node->NodeType == ntField && node->FieldDesc
        && node->FieldDesc->GetDataType() == dtBoolean;
}

// Lets a date field be compared with a date written as text. TryStrToDateTime goes first and the
// variant's own conversion second; values that are not text pass unchanged.
Variant ToDate(const Variant &v)
{
    if (!IsText(v))
        return v;
    TDateTime value = 0;
    if (TryStrToDateTime(v.AsString(), value))
        return Variant::FromDateTime(value);
    return Variant::FromDateTime(v.AsDateTime());
}

Variant Upper(const Variant &v) { return IsText(v) ? Variant(v.AsString().toUpper()) : v; }

// Values other than null and empty ones become text, so UPPER of a number yields its digits as a
// string. Null stays null and can still be tested as such.
Variant ApplyFunction(const TExpressionNode *node, const Variant &v)
{
    if (!node->LeftOperand || v.IsNull())
        return v;
    if (node->LeftOperand->NodeType == ntLower)
        return IsText(v) || !v.IsEmpty() ? Variant(v.AsString().toLower()) : v;
    if (node->LeftOperand->NodeType == ntUpper)
        return IsText(v) || !v.IsEmpty() ? Variant(v.AsString().toUpper()) : v;
    return v;
}

// Null equals just null, and values that cannot be compared count as unequal instead of ending the
// evaluation with an exception.
bool ValuesEqual(const Variant &a, const Variant &b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    try {
        return VarCompareValue(a, b) == vrEqual;
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

// AND and OR stop at the first side that settles them, and a null tree is true. When value is
// given, it replaces the stored content of field wherever that field occurs, so a value can be
// checked without being in the record; the other fields still come from FFilterRecBuf.
bool TData::EvaluateExpression(TExpressionNode *node, const TFieldDesc *field, const void *value)
{
    if (!node)
        return true;
    switch (node->NodeType) {
    case ntAnd:
        return EvaluateExpression(node->LeftOperand, field, value)
            && EvaluateExpression(node->RightOperand, field, value);
    case ntOr:
        return EvaluateExpression(node->LeftOperand, field, value)
            || EvaluateExpression(node->RightOperand, field, value);
    case ntNot:
        return !EvaluateExpression(node->LeftOperand, field, value);
    case ntTrue:
        return true;
    case ntFalse:
        return false;
    default:
        break;
    }
    if (!node->LeftOperand || !node->RightOperand)
        return false;

    auto operandValue = [&](TExpressionNode *operand) -> Variant {
        if (operand->NodeType == ntValue)
            return operand->Value;
        if (operand->NodeType != ntField || !operand->FieldDesc)
            return Variant::Null();
        if (operand->FieldDesc == field && value)
            return ExternalValue(*this, field, value);
        return GetMappedFieldAsVariant(operand->FieldDesc, FFilterRecBuf, true);
    };
    TExpressionNode *leftNode = node->LeftOperand;
    TExpressionNode *rightNode = node->RightOperand;
    Variant left = operandValue(leftNode);
    Variant right = operandValue(rightNode);
    if (IsDateField(leftNode) && !right.IsArray())
        right = ToDate(right);
    if (IsDateField(rightNode))
        left = ToDate(left);
    // Holds one element for a plain comparison and one per item for a list, so the same loop
    // serves both.
    QVarLengthArray<Variant, 1> elements;
    const bool isList = node->NodeType == ntIn || node->NodeType == ntNotIn;
    if (isList && right.IsArray())
        for (int i = right.ArrayLowBound(); i <= right.ArrayHighBound(); ++i)
            elements.push_back(right.GetElement(i));
    else
        elements.push_back(right);
    if (FilterCaseInsensitive) {
        left = Upper(left);
        for (Variant &e : elements)
            e = Upper(e);
    }
    left = ApplyFunction(leftNode, left);
    for (Variant &e : elements)
        e = ApplyFunction(rightNode, e);

    switch (node->NodeType) {
    case ntMore:
    case ntLess:
    case ntMoreEqual:
    case ntLessEqual: {
        const Variant &r = elements.front();
        // An ordered comparison is false for null and for values that cannot be compared, so
        // neither "A < 5" nor "A >= 5" holds for a null A.
        if (left.IsNull() || r.IsNull())
            return false;
        TVariantRelationship relation;
        try {
            relation = VarCompareValue(left, r);
        } catch (const Exception &) {
            return false;
        }
        switch (node->NodeType) {
        case ntMore: return relation == vrGreaterThan;
        case ntLess: return relation == vrLessThan;
        case ntMoreEqual: return relation == vrGreaterThan || relation == vrEqual;
        default: return relation == vrLessThan || relation == vrEqual;
        }
    }
    default:
        break;
    }

    const bool like = node->NodeType == ntLike || node->NodeType == ntNotLike;
    const bool booleanField = IsBooleanField(leftNode) || IsBooleanField(rightNode);
    bool found = false;
    for (const Variant &element : elements) {
        bool equal;
        // Text on the left is matched as a pattern even under "=", so 'Ab*' finds "Abc"; with
        // FilterNoPartialCompare only LIKE and NOT LIKE use patterns. Text on the right alone also
        // leads here, except under "=": a numeric field holding 15 fits LIKE '1%' through its
        // string form.
        if ((!FilterNoPartialCompare || like)
            && (IsText(left) || (IsText(element) && node->NodeType != ntEqual))) {
            equal = MatchLikePattern(VarToStr(left), VarToStr(element), FilterNoPartialCompare);
        } else if (booleanField && !left.IsNull() && !element.IsNull()) {
            // Both sides are read as booleans, so "Active = 1" holds for a true Active. A value
            // that cannot be read as one is unequal.
            try {
                equal = left.AsBoolean() == element.AsBoolean();
            } catch (const Exception &) {
                equal = false;
            }
        } else {
            equal = ValuesEqual(left, element);
        }
        if (equal) {
            found = true;
            break;
        }
    }
    // Negation comes after the search, so NOT IN needs every element to differ. Null differs from
    // a number, hence "Qty <> 5" holds for a null Qty, unlike in SQL.
    const bool negate = node->NodeType == ntNoEqual || node->NodeType == ntNotLike
                     || node->NodeType == ntNotIn;
    return negate ? !found : found;
}

bool TData::CheckFieldConstraint(TFieldDesc *field, void *record, TFieldConstraint *constraint,
                                 const void *value)
{
    bool ok;
    {
        void *saved = FFilterRecBuf;
        // EvaluateExpression reads the record through this shared member, so the former pointer is
        // put back even when the evaluation throws, and before the violation is raised below.
        FFilterRecBuf = record;
        TScopeExit restore([&] { FFilterRecBuf = saved; });
        ok = EvaluateExpression(constraint->Expression(), field, value);
    }
    if (!ok)
        throw Exception(constraint->ErrorMessage());
    return true;
}

// Null entries are skipped, and the first violated constraint throws its own message, leaving
// later ones untested. Fields are read from the record alone, as no separate value is passed.
void TData::CheckConstraints(void *record, TDlObjectList<TConstraint> &constraints)
{
    void *saved = FFilterRecBuf;
    FFilterRecBuf = record;
    TScopeExit restore([&] { FFilterRecBuf = saved; });
    for (const auto &constraint : constraints)
        if (constraint && !EvaluateExpression(constraint->Expression(), nullptr, nullptr))
            throw Exception(constraint->ErrorMessage());
}

} // namespace tolvane
