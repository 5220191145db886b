#pragma once
#include "data/memory/UDlParser.h"
#include "platform/UVariant.h"

#include <QString>
#include <memory>
#include <vector>

namespace tolvane {

class TData;
class TFieldDesc;

// Token codes of filter and constraint texts.
constexpr int fxEqual = 1, fxGreater = 2, fxLess = 3, fxGreaterEqual = 4, fxLessEqual = 5,
              fxNotEqual = 6, fxLeftParen = 7, fxRightParen = 8, fxMinus = 9, fxPlus = 10,
              fxLeftBracket = 11, fxRightBracket = 12, fxAND = 13, fxFALSE = 14, fxIS = 15,
              fxLIKE = 16, fxNOT = 17, fxNULL = 18, fxOR = 19, fxTRUE = 20, fxIN = 21,
              fxLOWER = 22, fxUPPER = 23, fxBETWEEN = 24;

// The filter lexer's lists, created by the record list unit's start-up and freed by its
// finalisation (UDlStartup.h).
const TLexemList &FilterSymbolLexems();
const TLexemList &FilterKeywordLexems();
void CreateFilterLexems();
void FreeFilterLexems();

// The lexer of filter and constraint expressions; quoted strings take doubled quotes.
class TBoolParser : public TParser
{
public:
    explicit TBoolParser(const QString &text);
    // Quote characters become ordinary characters (for names between "[" and "]").
    bool OmitStringQuote = false;

protected:
    bool IsStringQuote(QChar c) const override;
    bool DoubledQuotesEscape() const override { return true; }
};

// Node types of an expression tree.
enum TExpressionType : quint8 {
    ntEqual, ntMore, ntLess, ntMoreEqual, ntLessEqual, ntNoEqual, ntAnd, ntOr, ntNot, ntField,
    ntValue, ntTrue, ntFalse, ntLike, ntNotLike, ntIn, ntNotIn, ntLower, ntUpper
};

class TExpressionNode
{
public:
    TExpressionType NodeType = ntValue;
    TExpressionNode *LeftOperand = nullptr;
    TExpressionNode *RightOperand = nullptr;
    TFieldDesc *FieldDesc = nullptr;
    Variant Value;
    bool UseCalculatedFields = false;
};

// A boolean expression over the fields of a record, parsed from a text.
class TCondition
{
public:
    TCondition(TData *data, const QString &text);
    virtual ~TCondition();
    TCondition(const TCondition &) = delete;
    TCondition &operator=(const TCondition &) = delete;

    [[noreturn]] virtual void RaiseError() const = 0;
    virtual TFieldDesc *FindFieldDesc(const QString &name);
    virtual void Parse();
    virtual void ClearExpression();

    const QString &Text() const { return FText; }
    void SetText(const QString &text) { FText = text; }
    TExpressionNode *Expression() const { return FExpression; }

protected:
    TData *FData;
    QString FText;

private:
    TExpressionNode *NewNode(TExpressionType type, TExpressionNode *left = nullptr,
                             TExpressionNode *right = nullptr);
    [[noreturn]] void Illegal() const;
    void Next();
    void Expect(int code);
    TExpressionNode *OrExpression();
    TExpressionNode *AndExpression();
    TExpressionNode *Condition();
    TExpressionNode *Comparison(TExpressionNode *left);
    TExpressionNode *Operand();
    TExpressionNode *BoundOperand();
    TExpressionNode *ListOperand();
    TExpressionNode *FieldNode(const QString &name);
    Variant NumberValue(const QString &text, bool forceFloat);
    QString ReadName();

    TExpressionNode *FExpression = nullptr;
    std::vector<std::unique_ptr<TExpressionNode>> FNodes;
    std::unique_ptr<TBoolParser> FParser;
    int FCode = 0;
    QString FToken;
};

class TFilter : public TCondition
{
public:
    using TCondition::TCondition;
    [[noreturn]] void RaiseError() const override;
};

class TConstraint : public TCondition
{
public:
    TConstraint(TData *data, bool parseNow, const QString &errorMessage, const QString &text);
    [[noreturn]] void RaiseError() const override;
    void Parse() override;
    void ClearExpression() override;
    virtual void Clear();
    void SetConstraint(const QString &text, const QString &errorMessage);
    const QString &ErrorMessage() const { return FErrorMessage; }
    // The constraint refers to a field other than its own.
    bool Complex() const { return FComplex; }

protected:
    QString FErrorMessage;
    QString FAlias;
    bool FComplex = false;
};

// A constraint of one field; any name that is not a field stands for the field itself.
class TFieldConstraint : public TConstraint
{
public:
    TFieldConstraint(TData *data, bool parseNow, TFieldDesc *field, const QString &errorMessage,
                     const QString &text);
    TFieldDesc *FindFieldDesc(const QString &name) override;
    void Clear() override;
    void SetFieldConstraint(const QString &text, const QString &errorMessage, TFieldDesc *field);
    TFieldDesc *Field() const { return FField; }

private:
    TFieldDesc *FField;
};

// The whole text matches the whole pattern: "%" any run, "_" one character, "\_" an underscore;
// "*" is a run too unless noPartialCompare is on and it ends the pattern.
bool MatchLikePattern(const QString &text, const QString &pattern, bool noPartialCompare = false);

} // namespace tolvane
