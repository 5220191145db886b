#pragma once
// The SQL highlighter: comments, strings, numbers, symbols, variables, delimited identifiers
// and words, the words looked up in a keyword table built from the dialect's word lists and
// optional table and function names. Block comments and strings span lines.
#include "ui/editor/data/SxEditHighlighter.h"

#include <array>
#include <memory>

namespace tolvane {

enum TSQLDialect {
    sqlStandard,
    sqlInterbase6,
    sqlMSSQL7,
    sqlMySQL,
    sqlOracle,
    sqlSybase,
    sqlIngres,
    sqlMSSQL2K,
    sqlPostgres,
    sqlNexus
};
constexpr int SQLDialectCount = sqlNexus + 1;

// One keyword of the table; owns the rest of its chain.
class TSxHashEntry
{
public:
    TSxHashEntry(const QString &keyword, int kind);
    // Frees the chain without recursion (long chains of table names stay safe).
    ~TSxHashEntry();

    std::unique_ptr<TSxHashEntry> Next;
    int KeywordLen;
    QString Keyword; // lower case
    int Kind;
};

// The keywords in 256 buckets by hash; within a chain the shorter keywords come first.
class TSxHashEntryList
{
public:
    static constexpr int BucketCount = 256;

    void Clear();
    const TSxHashEntry *Bucket(int hash) const { return FBuckets[hash].get(); }
    // Inserts the entry after the entries not longer than it; raises "Keyword \"%s\" already
    // in list" when the chain holds the same keyword in any letter case.
    void Add(int hash, std::unique_ptr<TSxHashEntry> entry);

private:
    std::array<std::unique_ptr<TSxHashEntry>, BucketCount> FBuckets;
};

class TSxSQLSx : public TSxCustomHighlighter
{
public:
    enum TtkTokenKind {
        tkComment,
        tkDatatype,
        tkDefaultPackage,
        tkException,
        tkFunction,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkPLSQL,
        tkSQLPlus,
        tkString,
        tkSymbol,
        tkTableName,
        tkUnknown,
        tkVariable,
        tkConditionalComment,
        tkDelimitedIdentifier
    };
    static constexpr int TokenKindCount = tkDelimitedIdentifier + 1;

    enum TRangeState { rsUnknown, rsComment, rsString, rsConditionalComment };

    TSxSQLSx();

    static QString GetLanguageName();
    static QString GetFriendlyLanguageName();
    QString LanguageName() const override { return GetLanguageName(); }
    QString FriendlyLanguageName() const override { return GetFriendlyLanguageName(); }

    TSxHighlighterAttributes *DefaultAttribute(int index) const override;
    bool DefaultFilterStored() const override;
    QString SampleSource() const override;

    void ResetRangeState() override { FRange = rsUnknown; }
    void RestoreRange(TSxRange value) override { FRange = static_cast<TRangeState>(value); }
    TSxRange CurrentRange() const override { return FRange; }
    bool EndOfLine() const override { return FRun == FLineLength + 1; }
    void NextToken() override;
    int TokenKind() const override { return FTokenID; }
    TSxHighlighterAttributes *TokenAttribute() const override;
    QString KeywordList(int tokenKind) const override;
    // True when the whole text is a data type, default package, exception, function, reserved
    // word or PL/SQL word of the dialect.
    bool IsKeywordText(const QString &text) const override;
    bool IsIdentChar(QChar c) const override;

    // Takes the dialect of another SQL highlighter besides what the base takes.
    void Assign(const TSxCustomHighlighter &source) override;

    TSQLDialect SQLDialect() const { return FDialect; }
    void SetSQLDialect(TSQLDialect value);
    // Names drawn as table names or functions; a change rebuilds the keyword table.
    const TStringList &TableNames() const { return FTableNames; }
    void SetTableNames(const TStringList &value) { FTableNames.Assign(value); }
    const TStringList &FunctionNames() const { return FFunctionNames; }
    void SetFunctionNames(const TStringList &value) { FFunctionNames.Assign(value); }

    TSxHighlighterAttributes *CommentAttri;
    TSxHighlighterAttributes *ConditionalCommentAttri;
    TSxHighlighterAttributes *DataTypeAttri;
    TSxHighlighterAttributes *DefaultPackageAttri;
    TSxHighlighterAttributes *DelimitedIdentifierAttri;
    TSxHighlighterAttributes *ExceptionAttri;
    TSxHighlighterAttributes *FunctionAttri;
    TSxHighlighterAttributes *IdentifierAttri;
    TSxHighlighterAttributes *KeyAttri;
    TSxHighlighterAttributes *NumberAttri;
    TSxHighlighterAttributes *PLSQLAttri;
    TSxHighlighterAttributes *SpaceAttri;
    TSxHighlighterAttributes *SQLPlusAttri;
    TSxHighlighterAttributes *StringAttri;
    TSxHighlighterAttributes *SymbolAttri;
    TSxHighlighterAttributes *TableNameAttri;
    TSxHighlighterAttributes *VariableAttri;

private:
    // IsIdentChar without the virtual call, for the scanner's inner loops.
    bool IdentChar(QChar c) const { return c.unicode() < 128 && FIdentChars[c.unicode()]; }
    // The hash of the word at p and its length (the identifier characters, stopping before
    // "--").
    int HashKey(const QChar *p, int &length) const;
    // The kind of the word at p, identifier when it is no keyword; its length in length.
    int LookUp(const QChar *p, int &length) const;
    // LookUp for the scanner: sets ToIdent and StringLen.
    int IdentKind(const QChar *p);
    void AddKeyword(const QString &keyword, int kind);
    bool InTable(const QString &lowerKeyword) const;
    void AddNames(const TStringList &names, int kind);
    void RebuildKeywords();
    void SetDialectCharacters();

    // Rules of NextToken, one per construct.
    void SymbolWithFollower(const char16_t *followers);
    void LessThanProc();
    void MinusProc();
    void SlashProc();
    void CommentToLineEnd();
    void BlockCommentProc();
    void StringProc();
    void NumberProc();
    void VariableProc();
    void WordProc();
    void DelimitedIdentifierProc(QChar closing);

    TSQLDialect FDialect = sqlStandard;
    TRangeState FRange = rsUnknown;
    TtkTokenKind FTokenID = tkNull;
    TSxHashEntryList FKeywords;
    TStringList FTableNames;
    TStringList FFunctionNames;
    std::array<bool, 128> FIdentChars{};
    std::array<quint8, 128> FHashValues{};
    std::array<TSxHighlighterAttributes *, TokenKindCount> FKindAttributes{};
};

} // namespace tolvane
