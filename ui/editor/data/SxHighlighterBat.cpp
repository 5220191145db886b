/*
 * Splits a line of batch text into coloured tokens, one per NextToken call, over a zero-terminated
 * buffer in which each token runs from FTokenPos up to FRun. The first character selects the scan.
 * A word is hashed to one table slot and compared with that slot's keyword alone; a miss makes it
 * an identifier. TokenAttribute then turns the kind left in FTokenID into a display attribute.
 */
#include "ui/editor/data/SxHighlighterBat.h"

#include "ui/editor/data/SxHighlighterScan.h"

namespace tolvane {

using namespace sxscan;

namespace {

const QString BatFilter = QStringLiteral("MS-DOS Batch Files (*.bat;*.cmd)|*.bat;*.cmd");

// Each keyword in the slot its hash selects; no two keywords share a slot.
constexpr std::array<const char16_t *, TSxBatSx::KeywordSlotCount> KeywordSlots = {
    u"off",   u"del",  u"",      u"echo", u"set",   u"in",    u"exist",      u"shift", u"start",
    u"on",    u"",     u"",      u"goto", u"copy",  u"not",   u"call",       u"cd",    u"if",
    u"title", u"errorlevel", u"cls", u"do", u"",   u"pause", u"for"};

// The zero at the end of the line is not among these characters, so loops over this test stop
// there without a length check.
bool IsBatIdentChar(QChar c)
{
    return IsAsciiLetter(c) || IsDigit(c) || c == u'_';
}

} // namespace

TSxBatSx::TSxBatSx()
{
    // The keyword table and the rem test are written in lower case, so matching ECHO or REM
    // depends on this flag being off.
    FCaseSensitive = false;
    const auto add = [this](const char *name, TColor foreground, TFontStyles style) {
        auto attribute = std::make_unique<TSxHighlighterAttributes>(QString::fromLatin1(name),
                                                                    QString::fromLatin1(name));
        attribute->SetForeground(foreground);
        attribute->SetStyle(style);
        return AddAttribute(std::move(attribute));
    };
    CommentAttri = add("Comment", clNavy, fsItalic);
    IdentifierAttri = add("Identifier", clNone, {});
    KeyAttri = add("Key", clNone, fsBold);
    NumberAttri = add("Number", clBlue, {});
    SpaceAttri = add("Space", clNone, {});
    VariableAttri = add("Variable", clGreen, {});
    HookAttributesChange();
    FDefaultFilter = BatFilter;
}

QString TSxBatSx::GetLanguageName()
{
    return QStringLiteral("MS-DOS Batch");
}

QString TSxBatSx::GetFriendlyLanguageName()
{
    return QStringLiteral("MS-DOS_Batch");
}

TSxHighlighterAttributes *TSxBatSx::DefaultAttribute(int index) const
{
    // The two null entries hold the places of the string and symbol attributes, which this
    // highlighter does not define.
    return DefaultAttributeOf(
        {CommentAttri, IdentifierAttri, KeyAttri, nullptr, SpaceAttri, nullptr}, index);
}

bool TSxBatSx::DefaultFilterStored() const
{
    return FDefaultFilter != BatFilter;
}

QString TSxBatSx::SampleSource() const
{
    return QStringLiteral("rem MS-DOS batch file\r\n"
                          "@echo off\r\n"
                          "cls\r\n"
                          "if not exist %1 goto usage\r\n"
                          "copy %1 %TEMP%\\backup 1>nul\r\n"
                          "goto end\r\n"
                          ":usage\r\n"
                          "echo Usage: %0 file\r\n"
                          ":end");
}

TSxHighlighterAttributes *TSxBatSx::TokenAttribute() const
{
    switch (FTokenID) {
    case tkComment:
        return CommentAttri;
    case tkIdentifier:
    case tkUnknown:
        return IdentifierAttri;
    case tkKey:
        return KeyAttri;
    case tkNumber:
        return NumberAttri;
    case tkSpace:
        return SpaceAttri;
    case tkVariable:
        return VariableAttri;
    case tkNull:
        break;
    }
    return nullptr;
}

int TSxBatSx::HashKey(const QChar *p, int &length)
{
    // Must agree with the order of KeywordSlots: another factor, character set or slot count moves
    // words to other slots. For "in", 105 * 61 = 6405, then 6405 * 869 + 110 * 61 = 5572655, which
    // modulo 25 is 5, the slot that holds "in".
    quint32 hash = 0;
    const QChar *start = p;
    for (; IsBatIdentChar(*p); ++p)
        hash = hash * 869 + p->unicode() * 61;
    length = static_cast<int>(p - start);
    return static_cast<int>(hash % KeywordSlotCount);
}

QStringView TSxBatSx::SlotKeyword(int slot)
{
    return QStringView(KeywordSlots[slot]);
}

void TSxBatSx::NextToken()
{
    FTokenPos = FRun;
    const QChar c = FLine[FRun];
    switch (c.unicode()) {
    case 0:
        FTokenID = tkNull;
        // Stepping past the terminating zero is what makes EndOfLine true, since it waits for FRun
        // to be FLineLength + 1.
        ++FRun;
        break;
    case 10:
    case 13:
        FTokenID = tkSpace;
        FRun = SkipLineBreak(FLine, FRun);
        break;
    case u'%':
        VariableProc();
        break;
    case u':':
        ColonProc();
        break;
    default:
        if (c.unicode() <= 32) {
            FTokenID = tkSpace;
            FRun = SkipBlanks(FLine, FRun);
        } else if (IsDigit(c))
            NumberProc();
        else if (c == u'r' && AtRemComment()) {
            // Tested before WordProc because rem is not in the keyword table; "remove" fails the
            // test and goes on as a word.
            FTokenID = tkComment;
            FRun = SkipToLineEnd(FLine, FRun);
        } else if (IsAsciiLetter(c) || c == u'_')
            WordProc();
        else {
            FTokenID = tkUnknown;
            ++FRun;
        }
        break;
    }
    TSxCustomHighlighter::NextToken();
}

// "rem" followed by a blank, a control character or the line end (the line is lower case).
bool TSxBatSx::AtRemComment() const
{
    // Each character is read only if the one before it matched, so the test cannot run past the
    // terminating zero.
    return FLine[FRun + 1] == u'e' && FLine[FRun + 2] == u'm' && FLine[FRun + 3].unicode() < 33;
}

void TSxBatSx::WordProc()
{
    FToIdent = FLine + FRun;
    const int slot = HashKey(FToIdent, FStringLen);
    FTokenID = TokenEquals(SlotKeyword(slot)) ? tkKey : tkIdentifier;
    FRun += FStringLen;
}

void TSxBatSx::VariableProc()
{
    FTokenID = tkVariable;
    ++FRun;
    while (IsBatIdentChar(FLine[FRun]))
        ++FRun;
    // The closing percent sign is optional: "%TEMP%" is one token of six characters, while "%1"
    // before a blank ends after the digit.
    if (FLine[FRun] == u'%')
        ++FRun;
}

void TSxBatSx::NumberProc()
{
    FTokenID = tkNumber;
    ++FRun;
    while (IsDigit(FLine[FRun]) || FLine[FRun] == u'.')
        ++FRun;
}

void TSxBatSx::ColonProc()
{
    if (FLine[FRun + 1] == u':') {
        FTokenID = tkComment;
        FRun = SkipToLineEnd(FLine, FRun);
    } else {
        FTokenID = tkIdentifier;
        // Takes the colon alone, so ":usage" gives two tokens, the second scanned as an ordinary
        // word.
        ++FRun;
    }
}

} // namespace tolvane
