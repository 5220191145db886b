#pragma once
// A small forward tokenizer over a text in one of ten language styles: it skips white space and
// comments (or returns comments as tokens) and keeps a ring of the latest tokens with their end
// positions, so that a caller can look back and roll the position back.
#include <QString>

#include <cstdint>
#include <vector>

namespace tolvane {

enum class TIParserStyle { psNone, psPascal, psCpp, psPython, psVB, psHtml, psPerl, psCocoR, psPhp, psSql };

class EVxIParserError : public std::exception
{
public:
    EVxIParserError(int errCode, uint32_t position) : ErrCode(errCode), Position(position) {}
    const char *what() const noexcept override { return "tokenizer error"; }
    int ErrCode;
    uint32_t Position;
};

class TVxIParser
{
public:
    TVxIParser();

    // The text ends at its first NUL; the position goes back to its start.
    void SetProgram(const QString &text);
    const QString &Program() const { return FProgram; }
    int Pos() const { return FPos; }
    void SetPos(int pos) { FPos = pos; }
    int HistorySize() const { return FHistorySize; }
    // Appends empty entries or drops the oldest from the front; the ring pointer goes to 0.
    void SetHistorySize(int size);
    TIParserStyle Style = TIParserStyle::psPascal;
    bool ReturnComments = false;

    // The next token after white space and comments; empty at the end of the text.
    QString Token();
    // Start and one-past-end of the token read index tokens ago (0: the last one).
    int GetPosBeg(int index) const;
    int GetPosEnd(int index) const;
    // The next token read is the one that followed the token read index tokens ago.
    void RollBack(int index);

private:
    struct TEntry
    {
        QString Token;
        int End = 0;     // index of the token's last character
        int Reduced = 0; // doubled quotes given back as one
    };
    QChar At(int i) const { return i < FProgram.size() ? FProgram[i] : QChar(0); }
    int Find(QStringView what, int from) const;
    int LineCommentEnd(int from) const;
    // Past one comment at p, or p when none starts there.
    int SkipComment(int p) const;
    int SkipWhite(int p) const;
    int Slot(int index) const;
    void Record(const QString &token, int end, int reduced = 0);

    QString FProgram;
    int FPos = 0;
    std::vector<TEntry> FHistory;
    int FHistorySize = 10;
    int FHistoryPtr = 0;
};

bool LooksLikeReal(const QString &s);
bool LooksLikeInteger(const QString &s);
bool LooksLikeIdentifier(const QString &s);

} // namespace tolvane
