/*
 * Declares a scanner whose single step, NextToken, leaves its result in FTokenID and in the
 * inherited FTokenPos and FRun. TokenKind and TokenAttribute only read that result, so they
 * describe the latest token until the next step.
 */
#pragma once
// The INI-file highlighter: sections, key=value lines and ";" comments. No state between
// lines: a section, key or comment is recognised only at the start of a line.
#include "ui/editor/data/SxEditHighlighter.h"

namespace tolvane {

class TSxIniSx : public TSxCustomHighlighter
{
public:
    enum TtkTokenKind {
        tkComment,
        tkText,
        tkSection,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkString,
        tkSymbol
    };

    TSxIniSx();

    static QString GetLanguageName();
    static QString GetFriendlyLanguageName();
    QString LanguageName() const override { return GetLanguageName(); }
    QString FriendlyLanguageName() const override { return GetFriendlyLanguageName(); }

    TSxHighlighterAttributes *DefaultAttribute(int index) const override;
    bool DefaultFilterStored() const override;
    QString SampleSource() const override;

    // The terminating zero is a token too, so the end comes one step later: for a line of 13
    // characters, at FRun 14.
    bool EndOfLine() const override { return FRun == FLineLength + 1; }
    void NextToken() override;
    int TokenKind() const override { return FTokenID; }
    TSxHighlighterAttributes *TokenAttribute() const override;

    // Plain pointers set by the constructor; the objects themselves are handed over to
    // AddAttribute.
    TSxHighlighterAttributes *CommentAttri;
    TSxHighlighterAttributes *TextAttri;
    TSxHighlighterAttributes *SectionAttri;
    TSxHighlighterAttributes *KeyAttri;
    TSxHighlighterAttributes *NumberAttri;
    TSxHighlighterAttributes *SpaceAttri;
    TSxHighlighterAttributes *StringAttri;
    TSxHighlighterAttributes *SymbolAttri;

private:
    void SectionProc();
    void KeyProc();
    void NumberProc();
    void TextProc();
    void StringProc(QChar quote);

    TtkTokenKind FTokenID = tkNull;
};

} // namespace tolvane
