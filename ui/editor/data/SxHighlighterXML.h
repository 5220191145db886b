#pragma once
// The XML highlighter: a state machine over the characters of a line. The range records where
// inside the markup the previous line ended (tag, attribute value, comment, CDATA section,
// processing instruction, DOCTYPE declaration or text). The line is scanned as written.
#include "ui/editor/data/SxEditHighlighter.h"

#include <array>

namespace tolvane {

class TSxXMLSx : public TSxCustomHighlighter
{
public:
    enum TtkTokenKind {
        tkAposAttrValue,
        tkAposEntityRef,
        tkAttribute,
        tkCDATA,
        tkComment,
        tkElement,
        tkEntityRef,
        tkEqual,
        tkNull,
        tkProcessingInstruction,
        tkQuoteAttrValue,
        tkQuoteEntityRef,
        tkSpace,
        tkSymbol,
        tkText,
        tknsAposAttrValue,
        tknsAposEntityRef,
        tknsAttribute,
        tknsEqual,
        tknsQuoteAttrValue,
        tknsQuoteEntityRef,
        tkDocType
    };
    static constexpr int TokenKindCount = tkDocType + 1;

    enum TRangeState {
        rsAposAttrValue,
        rsAPosEntityRef,
        rsAttribute,
        rsCDATA,
        rsComment,
        rsElement,
        rsEntityRef,
        rsEqual,
        rsProcessingInstruction,
        rsQuoteAttrValue,
        rsQuoteEntityRef,
        rsText,
        rsnsAposAttrValue,
        rsnsAPosEntityRef,
        rsnsEqual,
        rsnsQuoteAttrValue,
        rsnsQuoteEntityRef,
        rsDocType,
        rsDocTypeSquareBraces
    };

    TSxXMLSx();

    static QString GetLanguageName();
    static QString GetFriendlyLanguageName();
    QString LanguageName() const override { return GetLanguageName(); }
    QString FriendlyLanguageName() const override { return GetFriendlyLanguageName(); }

    TSxHighlighterAttributes *DefaultAttribute(int index) const override;
    bool DefaultFilterStored() const override;
    QString SampleSource() const override;

    void ResetRangeState() override { FRange = rsText; }
    void RestoreRange(TSxRange value) override { FRange = static_cast<TRangeState>(value); }
    TSxRange CurrentRange() const override { return FRange; }
    bool EndOfLine() const override { return FRun == FLineLength + 1; }
    void NextToken() override;
    int TokenKind() const override { return FTokenID; }
    TSxHighlighterAttributes *TokenAttribute() const override;
    // True for the character at Run: "-", ".", digits, ":" and everything above "?".
    virtual bool IsNameChar() const;

    // Accepted from forms; it does not change the scanning.
    bool WantBracesParsed() const { return FWantBracesParsed; }
    void SetWantBracesParsed(bool value) { FWantBracesParsed = value; }

    TSxHighlighterAttributes *ElementAttri;
    TSxHighlighterAttributes *AttributeAttri;
    TSxHighlighterAttributes *NamespaceAttributeAttri;
    TSxHighlighterAttributes *AttributeValueAttri;
    TSxHighlighterAttributes *NamespaceAttributeValueAttri;
    TSxHighlighterAttributes *TextAttri;
    TSxHighlighterAttributes *CDATAAttri;
    TSxHighlighterAttributes *EntityRefAttri;
    TSxHighlighterAttributes *ProcessingInstructionAttri;
    TSxHighlighterAttributes *CommentAttri;
    TSxHighlighterAttributes *DocTypeAttri;
    TSxHighlighterAttributes *SpaceAttri;
    TSxHighlighterAttributes *SymbolAttri;

private:
    // One token from Run by the range; may leave an empty token when only the range changed.
    void ScanToken();
    // By the character at Run; other characters go to the current range's handler.
    void CharacterDispatch();
    void RangeHandler();
    void LessThanProc();
    void ElementProc();
    void AttributeProc();
    void EqualProc();
    void AttributeValueProc(QChar quote);
    void EntityRefProc();
    void TextProc();
    void CommentProc();
    // Processing instructions and CDATA sections: up to the line end or through a ">" after
    // the given character.
    void SectionProc(QChar beforeClose, TtkTokenKind kind);
    void DocTypeProc();
    bool LineStartsWith(int position, const char16_t *text) const;

    TRangeState FRange = rsText;
    TtkTokenKind FTokenID = tkNull;
    bool FWantBracesParsed = true;
    std::array<TSxHighlighterAttributes *, TokenKindCount> FKindAttributes{};
};

} // namespace tolvane
