#pragma once
// The JavaScript highlighter. Identifiers are classified through a fixed table of 399 words
// (reserved words, built-in objects and browser properties, event-handler names) found by a
// hash of 5153 slots; only block comments span lines.
#include "ui/editor/data/SxEditHighlighter.h"

#include <vector>

namespace tolvane {

enum TtkJSTokenKind {
    jsComment,
    jsIdentifier,
    jsKey,
    jsNull,
    jsNumber,
    jsSpace,
    jsString,
    jsSymbol,
    jsUnknown,
    jsNonReservedKey,
    jsEvent
};

class TSxJScriptSx : public TSxCustomHighlighter
{
public:
    enum TRangeState { rsUnknown, rsANSI };

    static constexpr int KeywordCount = 399;
    static constexpr int SlotCount = 5153;

    TSxJScriptSx();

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

    // The slot of the identifier at p (its hash modulo 5153); its length in length.
    static int HashKey(const QChar *p, int &length);

    TSxHighlighterAttributes *CommentAttri;
    TSxHighlighterAttributes *IdentifierAttri;
    TSxHighlighterAttributes *KeyAttri;
    TSxHighlighterAttributes *NonReservedKeyAttri;
    TSxHighlighterAttributes *EventAttri;
    TSxHighlighterAttributes *NumberAttri;
    TSxHighlighterAttributes *SpaceAttri;
    TSxHighlighterAttributes *StringAttri;
    TSxHighlighterAttributes *SymbolAttri;

private:
    using TIdentFunc = TtkJSTokenKind (TSxJScriptSx::*)(int slot) const;
    // An empty slot: every identifier there is a plain one.
    TtkJSTokenKind AltFunc(int slot) const;
    // The slot's word: its kind when the identifier is that word.
    TtkJSTokenKind KeyWordFunc(int slot) const;

    void SymbolWithFollowers(const char16_t *followers);
    void IdentProc();
    void NumberProc();
    void StringProc();
    void SlashProc();
    // Scans from Run for the closing "*/" of a block comment.
    void BlockCommentProc();

    TRangeState FRange = rsUnknown;
    TtkJSTokenKind FTokenID = jsNull;
    std::vector<TIdentFunc> FIdentFuncTable;
};

} // namespace tolvane
