#pragma once
#include "data/memory/UDlClasses.h"
#include <QString>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;

namespace tolvane {

class Encoding;

// Token codes every lexer answers besides the codes of its symbol and keyword lists.
constexpr int lcEnd = 0;
constexpr int lxSymbol = -102;     // a symbol character no list entry matches
constexpr int lcIdent = -103;      // identifier, also a quoted identifier
constexpr int lcNumber = -105;
constexpr int lcString = -106;
constexpr int lcBlank = -107;
constexpr int lcComment = -108;

// Symbol codes shared by the base and SQL lists.
constexpr int lxLeftBracket = 8;
constexpr int lxRightBracket = 9;
constexpr int lxComma = 12;
constexpr int lxPoint = 14;
constexpr int lxColon = 16;
constexpr int lxSemicolon = 17;
constexpr int lxEqual = 19;
constexpr int lxAt = 22;

// SQL keyword codes.
constexpr int lxALL = 100, lxAND = 101, lxAS = 102, lxBEGIN = 103, lxBY = 104, lxCASE = 105,
              lxCOMMIT = 106, lxDELETE = 108, lxDESC = 109, lxDISTINCT = 110, lxELSE = 111,
              lxEND = 112, lxEXECUTE = 113, lxFETCH = 114, lxFOR = 115, lxFROM = 116,
              lxFULL = 117, lxGROUP = 118, lxHAVING = 119, lxINNER = 120, lxINSERT = 121,
              lxINTO = 123, lxIS = 124, lxJOIN = 125, lxLEFT = 126, lxLIMIT = 127,
              lxLOCK = 128, lxMINUS = 129, lxNOT = 130, lxOFFSET = 131, lxON = 132, lxOR = 134,
              lxORDER = 135, lxOUTER = 137, lxRELEASE = 142, lxRETURNING = 143,
              lxRIGHT = 144, lxROLLBACK = 145, lxSAVEPOINT = 146, lxSELECT = 147, lxSET = 148,
              lxTHEN = 149, lxTO = 150, lxTRANSACTION = 151, lxUNION = 152, lxUPDATE = 153,
              lxWHEN = 154, lxWHERE = 155, lxWITH = 156, lxVALUES = 157;

// A sorted list of upper-case lexemes and their codes with an index by key length, built on
// first use under the list's own lock and dropped whenever the list changes.
class TLexemList : public TIntValueStringList
{
public:
    TLexemList() = default;
    ~TLexemList() override;
    // Positions of the keys of a length, in list order.
    const std::vector<int> &GetIndex(qsizetype length) const;
    qsizetype MaxLength() const;
    // The code of the key equal to the text with "a"-"z" upper-cased, or 0.
    int FindLexem(const QChar *text, qsizetype length) const;

protected:
    void Changed() override;

private:
    struct TLengthIndex
    {
        std::vector<std::vector<int>> Positions;
        qsizetype MaxLength = 0;
    };
    const TLengthIndex &Index() const;
    mutable std::mutex FLock;
    mutable std::atomic<TLengthIndex *> FIndex{nullptr};
};

// The process-wide lexeme lists, made on first use.
const TLexemList &BaseSymbolLexems();
const TLexemList &BaseKeywordLexems();
const TLexemList &SqlSymbolLexems();
const TLexemList &SqlKeywordLexems();
const TClauseList &SqlClauses();

// The general lexer: cuts a text, or a stream read window by window, into tokens with codes,
// texts and positions.
class TParser
{
public:
    explicit TParser(const QString &text);
    // Reads from the stream's current position; byteCount -1 reads to its end. No encoding
    // means the ANSI encoding.
    TParser(QIODevice *stream, const Encoding *encoding, qint64 byteCount = -1);
    virtual ~TParser();
    TParser(const TParser &) = delete;
    TParser &operator=(const TParser &) = delete;

    // Options, set after construction.
    bool SkipBlanks = true;
    bool SkipComments = false;
    bool LineCommentsOff = false;
    bool UpperCaseKeywords = true;
    bool KeepQuotes = false;
    bool CountLinesInQuotes = false;
    bool AllowQQuotes = false;
    bool AllowDollarQuotes = false;
    bool KeywordLookupOff = false;

    // Dialect settings.
    QChar DecimalMark;
    QString BlockCommentStart = QStringLiteral("/*");
    QString BlockCommentEnd = QStringLiteral("*/");
    const TLexemList *SymbolLexems;
    const TLexemList *KeywordLexems;

    void SetText(const QString &text);
    void Restart();
    int GetNextCode();
    virtual int GetNext(QString &text);
    void Back();
    int ToLexem(int code, bool atDepthZero = false);
    int ToLexems(std::initializer_list<int> codes, bool stopOnClosingBracket = false);
    bool ContainsLexem(const QString &word);
    // The character at a 1-based index, #0 beyond the end.
    QChar GetChar(qint64 index);

    int Code() const { return FCode; }
    const QString &Token() const { return FToken; }
    qint64 CurrentPosition() const { return FOffset + FPos; }
    qint64 TokenStart() const { return FOffset + FTokenStart; }
    qint64 PreviousTokenStart() const { return FPrevTokenStart; }
    qint64 CurrentLine() const { return FLine; }
    qint64 PreviousLine() const { return FSavedLine; }
    qint64 CurrentColumn() const { return FPos - FLineStart; }
    qint64 PreviousColumn() const { return FTokenStart - FSavedLineStart; }

protected:
    virtual bool IsSymbol(QChar c) const;
    virtual bool IsAlpha(QChar c) const;
    virtual bool IsNumber(QChar c) const;
    virtual bool IsStringQuote(QChar c) const;
    virtual bool IsIdentQuote(QChar c) const;
    virtual bool IsInlineComment(QChar c, qsizetype index);
    // True when two quote characters in a row stand for one inside a string.
    virtual bool DoubledQuotesEscape() const { return false; }
    void ToRight(QChar c);
    void FindChar(QChar c);
    // The character at a 0-based internal index; null beyond the end (see HasChar).
    QChar CharAt(qsizetype index);
    bool HasChar(qsizetype index);

private:
    int Scan();
    void SkipLineBreak();
    int ReadSymbol(qsizetype start);
    int ReadQuoted(qsizetype start, bool identifier);
    bool ReadQQuote(qsizetype start);
    bool ReadDollarQuote(qsizetype start);
    bool ReadWindow();
    void DropRetained();
    QString Text(qsizetype from, qsizetype to);
    [[noreturn]] void RaiseUnknownSymbol(QChar c);

    QString FText;            // in stream mode: the characters from FOffset on
    qint64 FOffset = 0;       // characters dropped from the front (stream mode)
    qsizetype FPos = 0;
    qsizetype FTokenStart = 0;
    qint64 FPrevTokenStart = 0;
    qint64 FLine = 0;
    qsizetype FLineStart = 0;
    qint64 FSavedLine = 0;
    qsizetype FSavedLineStart = 0;
    int FCode = lcBlank;
    QString FToken;
    // Stream mode.
    QIODevice *FStream = nullptr;
    const Encoding *FEncoding = nullptr;
    qint64 FBytesLeft = -1;
    QByteArray FCarry;
    bool FStreamEnd = true;
};

// The SQL lexer: SQL symbols and keywords, "--" comments, double-quoted identifiers.
class TSQLParser : public TParser
{
public:
    explicit TSQLParser(const QString &text);
    TSQLParser(QIODevice *stream, const Encoding *encoding, qint64 byteCount = -1);

    const TClauseList *Clauses;

    virtual bool IsMacroAllowed(int code) const { return code != lcString; }
    virtual bool IsSelectModifier(int code) const { return code == lxALL || code == lxDISTINCT; }
    // Dialect tests: no lexer of this system answers true.
    virtual bool MacroMayStartWithNumber() const { return false; }
    virtual bool HasDialectExtension() const { return false; }
    static bool IsNullWord(const QString &text) { return text == QLatin1String("NULL"); }
    static bool IsSymbolCode(int code) { return code >= 1 && code <= 28; }
    bool IsClauseLexem(int code) const;
    // -2 when either is no clause keyword, else 1, -1 or 0 by their places in the clause list.
    int CompareClauseOrder(int first, int second) const;

protected:
    bool IsAlpha(QChar c) const override;
    bool IsStringQuote(QChar c) const override;
    bool IsIdentQuote(QChar c) const override;
    bool IsInlineComment(QChar c, qsizetype index) override;

private:
    void InitSql();
};

// Creates a lexer of a SQL dialect over a text; the clause routines take one of these.
using TSQLParserClass = std::unique_ptr<TSQLParser> (*)(const QString &text);
std::unique_ptr<TSQLParser> CreateSQLParser(const QString &text);

} // namespace tolvane
