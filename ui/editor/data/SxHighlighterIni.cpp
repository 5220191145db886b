/*
 * Cuts a line of INI text into coloured tokens, one per NextToken call, each reaching from
 * FTokenPos to FRun. Whether the token begins at index 0 decides much of the choice: there a
 * bracket, a semicolon or other text opens a section, a comment or a key, while further on the
 * same characters are plain text or part of a value. For "Number=123456" the calls give a key, a
 * symbol, a number and the end token.
 */
#include "ui/editor/data/SxHighlighterIni.h"

#include "ui/editor/data/SxHighlighterScan.h"

namespace tolvane {

using namespace sxscan;

namespace {

const QString IniFilter = QStringLiteral("INI Files (*.ini)|*.ini");

bool IsLetterOrDigit(QChar c)
{
    return IsAsciiLetter(c) || IsDigit(c);
}

} // namespace

TSxIniSx::TSxIniSx()
{
    const auto add = [this](const char *name) {
        return AddAttribute(std::make_unique<TSxHighlighterAttributes>(
            QString::fromLatin1(name), QString::fromLatin1(name)));
    };
    CommentAttri = add("Comment");
    CommentAttri->SetForeground(clGreen);
    CommentAttri->SetStyle(fsItalic);
    TextAttri = add("Text");
    SectionAttri = add("Section");
    SectionAttri->SetStyle(fsBold);
    KeyAttri = add("Key");
    NumberAttri = add("Number");
    SpaceAttri = add("Space");
    StringAttri = add("String");
    SymbolAttri = add("Symbol");
    HookAttributesChange();
    FDefaultFilter = IniFilter;
}

QString TSxIniSx::GetLanguageName()
{
    return QStringLiteral("INI");
}

QString TSxIniSx::GetFriendlyLanguageName()
{
    return QStringLiteral("INI");
}

TSxHighlighterAttributes *TSxIniSx::DefaultAttribute(int index) const
{
    // INI text has no identifier attribute here, so that place in the list is null.
    return DefaultAttributeOf(
        {CommentAttri, nullptr, KeyAttri, StringAttri, SpaceAttri, SymbolAttri}, index);
}

bool TSxIniSx::DefaultFilterStored() const
{
    return FDefaultFilter != IniFilter;
}

QString TSxIniSx::SampleSource() const
{
    return QStringLiteral("; Syntax highlighting\r\n"
                          "[Section]\r\n"
                          "Key=value\r\n"
                          "String=\"Arial\"\r\n"
                          "Number=123456");
}

TSxHighlighterAttributes *TSxIniSx::TokenAttribute() const
{
    switch (FTokenID) {
    case tkComment:
        return CommentAttri;
    case tkText:
        return TextAttri;
    case tkSection:
        return SectionAttri;
    case tkKey:
        return KeyAttri;
    case tkNumber:
        return NumberAttri;
    case tkSpace:
        return SpaceAttri;
    case tkString:
        return StringAttri;
    case tkSymbol:
        return SymbolAttri;
    case tkNull:
        break;
    }
    return nullptr;
}

void TSxIniSx::NextToken()
{
    FTokenPos = FRun;
    const QChar c = FLine[FRun];
    // Leading blanks form a token of their own, so after them this is false and an indented "[" or
    // ";" counts as text.
    const bool lineStart = FRun == 0;
    switch (c.unicode()) {
    case 0:
        FTokenID = tkNull;
        // Moves past the terminating zero; EndOfLine needs this extra step to become true.
        ++FRun;
        break;
    case 10:
    case 13:
        FTokenID = tkSpace;
        FRun = SkipLineBreak(FLine, FRun);
        break;
    case u'[':
        if (lineStart)
            SectionProc();
        else {
            FTokenID = tkText;
            ++FRun;
        }
        break;
    case u';':
        if (lineStart) {
            FTokenID = tkComment;
            FRun = SkipToLineEnd(FLine, FRun);
        } else {
            FTokenID = tkText;
            ++FRun;
        }
        break;
    case u'=':
        FTokenID = tkSymbol;
        ++FRun;
        break;
    case u'"':
    case u'\'':
        StringProc(c);
        break;
    default:
        // The line-start test comes before the digit test, so a key such as "1st" is not taken for
        // a number.
        if (c.unicode() <= 32) {
            FTokenID = tkSpace;
            FRun = SkipBlanks(FLine, FRun);
        } else if (lineStart)
            KeyProc();
        else if (IsDigit(c))
            NumberProc();
        else
            TextProc();
        break;
    }
    TSxCustomHighlighter::NextToken();
}

void TSxIniSx::SectionProc()
{
    FTokenID = tkSection;
    ++FRun;
    while (!IsLineEnd(FLine[FRun])) {
        // The closing bracket belongs to the token; without one the section reaches to the line
        // end.
        if (FLine[FRun++] == u']')
            return;
    }
}

void TSxIniSx::KeyProc()
{
    FTokenID = tkKey;
    ++FRun;
    // Blanks do not stop a key: in "a b = c" the key is "a b " with its trailing blank.
    while (!IsLineEnd(FLine[FRun]) && FLine[FRun] != u'=')
        ++FRun;
}

// Digits, "." and exponent letters; a letter after them makes the whole token text.
void TSxIniSx::NumberProc()
{
    FTokenID = tkNumber;
    ++FRun;
    for (QChar c = FLine[FRun]; IsDigit(c) || c == u'.' || c == u'E' || c == u'e';
         c = FLine[FRun])
        ++FRun;
    // With "12abc" the loop stops at "a" and TextProc extends the same token to all five
    // characters, since FTokenPos is unchanged.
    if (IsAsciiLetter(FLine[FRun]))
        TextProc();
}

void TSxIniSx::TextProc()
{
    FTokenID = tkText;
    // The first character is taken unseen, so punctuation also moves the scan forward.
    ++FRun;
    while (IsLetterOrDigit(FLine[FRun]))
        ++FRun;
}

void TSxIniSx::StringProc(QChar quote)
{
    FTokenID = tkString;
    // Three quotes in a row open the string together, so that the second is not taken for its end:
    // """a" is one token of five characters. An empty pair "" stays a token of two.
    if (FLine[FRun + 1] == quote && FLine[FRun + 2] == quote)
        FRun += 2;
    do
        ++FRun;
    while (!IsLineEnd(FLine[FRun]) && FLine[FRun] != quote);
    if (!IsLineEnd(FLine[FRun]))
        ++FRun;
}

} // namespace tolvane
