#pragma once
// The batch-file highlighter: keywords (in any letter case, found through a perfect hash of 25
// slots), variables, numbers, labels and rem or "::" comments. No state between lines.
#include "ui/editor/data/SxEditHighlighter.h"

#include <array>

namespace tolvane {

class TSxBatSx : public TSxCustomHighlighter
{
public:
    enum TtkTokenKind {
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkUnknown,
        tkVariable
    };

    static constexpr int KeywordSlotCount = 25;

    TSxBatSx();

    static QString GetLanguageName();
    static QString GetFriendlyLanguageName();
    QString LanguageName() const override { return GetLanguageName(); }
    QString FriendlyLanguageName() const override { return GetFriendlyLanguageName(); }

    TSxHighlighterAttributes *DefaultAttribute(int index) const override;
    bool DefaultFilterStored() const override;
    QString SampleSource() const override;

    bool EndOfLine() const override { return FRun == FLineLength + 1; }
    void NextToken() override;
    int TokenKind() const override { return FTokenID; }
    TSxHighlighterAttributes *TokenAttribute() const override;

    // The slot of the word at p (its hash modulo 25); its length in length.
    static int HashKey(const QChar *p, int &length);
    // The keyword of a slot, empty for an empty slot.
    static QStringView SlotKeyword(int slot);

    TSxHighlighterAttributes *CommentAttri;
    TSxHighlighterAttributes *IdentifierAttri;
    TSxHighlighterAttributes *KeyAttri;
    TSxHighlighterAttributes *NumberAttri;
    TSxHighlighterAttributes *SpaceAttri;
    TSxHighlighterAttributes *VariableAttri;

private:
    void WordProc();
    void VariableProc();
    void NumberProc();
    void ColonProc();
    bool AtRemComment() const;

    TtkTokenKind FTokenID = tkNull;
};

} // namespace tolvane
