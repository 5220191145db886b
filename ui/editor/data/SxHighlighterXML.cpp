/*
 * Splits XML text into tokens for highlighting with a small state machine. FRun is the scan
 * position in FLine, and FRange records what the scanner is inside, such as a comment, a tag or a
 * quoted value. Each scan step moves FRun, sets FTokenID and may set FRange for the step after it,
 * so the handlers pass control to one another through FRange. A line end leaves FRange alone, so
 * an open section goes on in the text that follows. TokenAttribute then maps the token kind to its
 * attribute through a table filled by the constructor.
 */
#include "ui/editor/data/SxHighlighterXML.h"

#include "ui/editor/data/SxHighlighterScan.h"

namespace tolvane {

using namespace sxscan;

namespace {

const QString XMLFilter =
    QStringLiteral("XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");

} // namespace

TSxXMLSx::TSxXMLSx()
{
    FCaseSensitive = true;
    // Ownership goes to AddAttribute with the unique_ptr; the members assigned below are plain
    // pointers to the same objects and must not be deleted here.
    const auto add = [this](const char *storageName, const char *friendlyName, TColor foreground,
                            TFontStyles style) {
        auto attribute = std::make_unique<TSxHighlighterAttributes>(
            QString::fromLatin1(storageName), QString::fromLatin1(friendlyName));
        attribute->SetForeground(foreground);
        attribute->SetStyle(style);
        return AddAttribute(std::move(attribute));
    };
    ElementAttri = add("ElementName", "Element Name", clMaroon, fsBold);
    AttributeAttri = add("AttributeName", "Attribute Name", clMaroon, {});
    NamespaceAttributeAttri =
        add("NamespaceAttributeName", "Namespace Attribute Name", clRed, {});
    AttributeValueAttri = add("AttributeValue", "Attribute Value", clNavy, fsBold);
    NamespaceAttributeValueAttri =
        add("NamespaceAttributeValue", "Namespace Attribute Value", clRed, fsBold);
    TextAttri = add("Text", "Text", clBlack, fsBold);
    CDATAAttri = add("CDATA-Section", "CDATA Section", clOlive, fsItalic);
    EntityRefAttri = add("EntityReference", "Entity Reference", clBlue, fsBold);
    ProcessingInstructionAttri =
        add("ProcessingInstruction", "Processing Instruction", clBlue, {});
    CommentAttri = add("Comment", "Comment", clGray, fsBold | fsItalic);
    CommentAttri->SetBackground(clSilver);
    DocTypeAttri = add("DOCTYPE-Section", "DOCTYPE Section", clBlue, fsItalic);
    SpaceAttri = add("Whitespace", "Whitespace", clNone, {});
    SymbolAttri = add("Symbol", "Symbol", clBlue, {});
    HookAttributesChange();
    FDefaultFilter = XMLFilter;

    // TokenAttribute indexes this table with FTokenID, so the entries must stay in the order of
    // the token kinds; a kind added or moved needs the same change here. Kinds that look alike
    // share one attribute. The entry at index 8 is null, so TokenAttribute returns null for that
    // kind.
    FKindAttributes = {AttributeValueAttri,
                       EntityRefAttri,
                       AttributeAttri,
                       CDATAAttri,
                       CommentAttri,
                       ElementAttri,
                       EntityRefAttri,
                       SymbolAttri,
                       nullptr,
                       ProcessingInstructionAttri,
                       AttributeValueAttri,
                       EntityRefAttri,
                       SpaceAttri,
                       SymbolAttri,
                       TextAttri,
                       NamespaceAttributeValueAttri,
                       EntityRefAttri,
                       NamespaceAttributeAttri,
                       SymbolAttri,
                       NamespaceAttributeValueAttri,
                       EntityRefAttri,
                       DocTypeAttri};
}

QString TSxXMLSx::GetLanguageName()
{
    return QStringLiteral("XML");
}

QString TSxXMLSx::GetFriendlyLanguageName()
{
    return QStringLiteral("XML");
}

TSxHighlighterAttributes *TSxXMLSx::DefaultAttribute(int index) const
{
    return DefaultAttributeOf(
        {CommentAttri, AttributeAttri, ElementAttri, nullptr, SpaceAttri, SymbolAttri}, index);
}

// Compares with the constant that the constructor assigns, so the result is false until the filter
// is given another value.
bool TSxXMLSx::DefaultFilterStored() const
{
    return FDefaultFilter != XMLFilter;
}

QString TSxXMLSx::SampleSource() const
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE orders []>\r\n"
        "<!-- Syntax highlighting -->\r\n"
        "<orders xmlns:o=\"urn:example:orders\">\r\n"
        "  <order id=\"1\" customer=\"Smith &amp; Sons\">Spare parts</order>\r\n"
        "  <note><![CDATA[Delivery <b>before</b> noon]]></note>\r\n"
        "</orders>");
}

TSxHighlighterAttributes *TSxXMLSx::TokenAttribute() const
{
    return FKindAttributes[FTokenID];
}

// Everything above '?' counts, which takes in letters, the underscore and all non-ASCII
// characters. The characters that end a name, '/', '<', '=', '>', '?', quotes and blanks, lie at
// or below it, as does the closing zero, so loops over this test stop at the line end.
bool TSxXMLSx::IsNameChar() const
{
    const char16_t c = FLine[FRun].unicode();
    return c == u'-' || c == u'.' || c == u':' || (c >= u'0' && c <= u'9') || c > u'?';
}

bool TSxXMLSx::LineStartsWith(int position, const char16_t *text) const
{
    for (; *text; ++text, ++position)
        if (FLine[position] != *text)
            return false; // the zero at the line end differs from every character sought
    return true;
}

void TSxXMLSx::NextToken()
{
    // Set before the scan because AttributeProc reads the name it has just passed from FTokenPos
    // up to FRun.
    FTokenPos = FRun;
    ScanToken();
    // A handler that only changed the range leaves an empty token; at the start of a line (or
    // anywhere, when scanning for painting) the scan runs once more from the same position, so
    // that such a token is not reported. A second empty one is reported as it is.
    if (FRun == FOldRun && !AtLineEnd(FRun)) {
        FTokenPos = FRun;
        ScanToken();
    }
    TSxCustomHighlighter::NextToken();
}

// In the ranges listed, blanks, '<' and '>' can be plain content, so their handler sees the
// character first. In the others, which lie within tags, values and entity references, the
// character is dispatched first and the range handler gets what is left over.
void TSxXMLSx::ScanToken()
{
    switch (FRange) {
    case rsCDATA:
    case rsComment:
    case rsProcessingInstruction:
    case rsText:
    case rsDocType:
    case rsDocTypeSquareBraces:
        RangeHandler();
        break;
    default:
        CharacterDispatch();
        break;
    }
}

// This method and RangeHandler call each other. The recursion ends because handlers pass back only
// line ends, '<' and characters below 32, which are all dealt with here before the call to
// RangeHandler at the bottom.
void TSxXMLSx::CharacterDispatch()
{
    const char16_t c = FLine[FRun].unicode();
    switch (c) {
    case 0:
        FTokenID = tkNull;
        // Steps past the zero, so the end token is not taken for an empty one in NextToken.
        ++FRun;
        return;
    case 10:
    case 13:
        FTokenID = tkSpace;
        FRun = SkipLineBreak(FLine, FRun);
        return;
    case u'<':
        LessThanProc();
        return;
    case u'>':
        FTokenID = tkSymbol;
        ++FRun;
        FRange = rsText;
        return;
    default:
        break;
    }
    if (c <= 32) {
        // A tab ends a run of blanks, so that it is drawn on its own.
        FTokenID = tkSpace;
        ++FRun;
        while (FLine[FRun].unicode() <= 32 && FLine[FRun] != u'\t' && !IsLineEnd(FLine[FRun]))
            ++FRun;
        return;
    }
    RangeHandler();
}

void TSxXMLSx::RangeHandler()
{
    switch (FRange) {
    case rsElement:
        ElementProc();
        break;
    case rsAttribute:
        AttributeProc();
        break;
    case rsEqual:
    case rsnsEqual:
        EqualProc();
        break;
    case rsQuoteAttrValue:
    case rsnsQuoteAttrValue:
        AttributeValueProc(u'"');
        break;
    case rsAposAttrValue:
    case rsnsAposAttrValue:
        AttributeValueProc(u'\'');
        break;
    case rsAPosEntityRef:
    case rsnsAPosEntityRef:
    case rsQuoteEntityRef:
    case rsnsQuoteEntityRef:
    case rsEntityRef:
        EntityRefProc();
        break;
    case rsText:
        TextProc();
        break;
    case rsComment:
        CommentProc();
        break;
    case rsProcessingInstruction:
        SectionProc(u'?', tkProcessingInstruction);
        break;
    case rsCDATA:
        SectionProc(u']', tkCDATA);
        break;
    case rsDocType:
    case rsDocTypeSquareBraces:
        DocTypeProc();
        break;
    }
}

// Takes the opening mark and picks the range for what follows it. For "</order>" the token is "</"
// and the name is left to ElementProc.
void TSxXMLSx::LessThanProc()
{
    ++FRun;
    if (FLine[FRun] == u'/')
        ++FRun;
    if (FLine[FRun] == u'!') {
        if (LineStartsWith(FRun + 1, u"--")) {
            FTokenID = tkSymbol;
            FRun += 3;
            FRange = rsComment;
        } else if (LineStartsWith(FRun + 1, u"DOCTYPE")) {
            FTokenID = tkDocType;
            FRun += 7;
            FRange = rsDocType;
        } else if (LineStartsWith(FRun + 1, u"[CDATA[")) {
            FTokenID = tkCDATA;
            FRun += 7;
            FRange = rsCDATA;
        } else {
            // Other declarations are scanned like tags: "<!ELEMENT" gives the symbol "<!" and then
            // the element name "ELEMENT".
            FTokenID = tkSymbol;
            ++FRun;
            FRange = rsElement;
        }
    } else if (FLine[FRun] == u'?') {
        FTokenID = tkProcessingInstruction;
        ++FRun;
        FRange = rsProcessingInstruction;
    } else {
        FTokenID = tkSymbol;
        FRange = rsElement;
    }
}

void TSxXMLSx::ElementProc()
{
    if (FLine[FRun] == u'/')
        ++FRun;
    while (IsNameChar())
        ++FRun;
    FTokenID = tkElement;
    FRange = rsAttribute;
}

// Also takes the quote that closes a value, since AttributeValueProc stops in front of it. In
// "<br/>" the '/' is no name character, so the token is empty and the range becomes rsEqual; the
// second scan in NextToken then lets EqualProc take the '/' as a symbol.
void TSxXMLSx::AttributeProc()
{
    if (FLine[FRun] == u'"' || FLine[FRun] == u'\'') {
        FTokenID = tkSymbol;
        ++FRun;
        return;
    }
    while (IsNameChar())
        ++FRun;
    // The text is sought anywhere in the name, so "xmlns:o" counts as well as a bare "xmlns". The
    // choice made here carries on through the equal sign, the value and its entity references.
    if (QStringView(FLine + FTokenPos, FRun - FTokenPos).contains(u"xmlns")) {
        FTokenID = tknsAttribute;
        FRange = rsnsEqual;
    } else {
        FTokenID = tkAttribute;
        FRange = rsEqual;
    }
}

// One token runs from the equal sign through the opening quote, including blanks between them. If
// the line ends before a quote, the range stays and the search goes on in the following text.
void TSxXMLSx::EqualProc()
{
    const bool ns = FRange == rsnsEqual;
    FTokenID = ns ? tknsEqual : tkEqual;
    while (!IsLineEnd(FLine[FRun])) {
        const QChar c = FLine[FRun];
        if (c == u'/') {
            FTokenID = tkSymbol;
            ++FRun;
            FRange = rsElement;
            return;
        }
        if (c == u'"' || c == u'\'') {
            ++FRun;
            if (c == u'"')
                FRange = ns ? rsnsQuoteAttrValue : rsQuoteAttrValue;
            else
                FRange = ns ? rsnsAposAttrValue : rsAposAttrValue;
            return;
        }
        ++FRun;
    }
}

// Stops in front of '&' or the closing quote. The value "Smith &amp; Sons" gives "Smith ", the
// reference "&amp;", a blank, "Sons" and then the quote as a symbol. An empty value gives an empty
// token, which NextToken scans again.
void TSxXMLSx::AttributeValueProc(QChar quote)
{
    const bool ns = FRange == rsnsQuoteAttrValue || FRange == rsnsAposAttrValue;
    const bool apos = quote == u'\'';
    if (apos)
        FTokenID = ns ? tknsAposAttrValue : tkAposAttrValue;
    else
        FTokenID = ns ? tknsQuoteAttrValue : tkQuoteAttrValue;
    while (!IsLineEnd(FLine[FRun])) {
        const QChar c = FLine[FRun];
        if (c == u'&') {
            if (apos)
                FRange = ns ? rsnsAPosEntityRef : rsAPosEntityRef;
            else
                FRange = ns ? rsnsQuoteEntityRef : rsQuoteEntityRef;
            return;
        }
        if (c == quote) {
            FRange = rsAttribute;
            return;
        }
        ++FRun;
    }
}

// The range tells where the reference stood, and the scan returns to that same kind of value or to
// text. Without a ';' the reference ends at the first blank or line end, so a lone '&' before a
// blank is a token by itself.
void TSxXMLSx::EntityRefProc()
{
    while (FLine[FRun].unicode() > 32 && FLine[FRun] != u';')
        ++FRun;
    if (FLine[FRun] == u';')
        ++FRun;
    switch (FRange) {
    case rsAPosEntityRef:
        FTokenID = tkAposEntityRef;
        FRange = rsAposAttrValue;
        break;
    case rsnsAPosEntityRef:
        FTokenID = tknsAposEntityRef;
        FRange = rsnsAposAttrValue;
        break;
    case rsQuoteEntityRef:
        FTokenID = tkQuoteEntityRef;
        FRange = rsQuoteAttrValue;
        break;
    case rsnsQuoteEntityRef:
        FTokenID = tknsQuoteEntityRef;
        FRange = rsnsQuoteAttrValue;
        break;
    default:
        FTokenID = tkEntityRef;
        FRange = rsText;
        break;
    }
}

void TSxXMLSx::TextProc()
{
    const QChar first = FLine[FRun];
    // A space is not below 32, so it stays part of the text and "Spare parts" is one token; a tab
    // or a line break goes to the dispatcher.
    if (first.unicode() < 32 || first == u'<') {
        CharacterDispatch();
        return;
    }
    FTokenID = tkText;
    while (FLine[FRun].unicode() >= 32 && FLine[FRun] != u'<') {
        // Leaves the '&' for EntityRefProc. When it is the first character, the token is empty and
        // NextToken scans again in the new range.
        if (FLine[FRun] == u'&') {
            FRange = rsEntityRef;
            return;
        }
        ++FRun;
    }
}

// The closing mark is a symbol of its own: the body stops in front of "-->", and the next call,
// starting there, takes the three characters and returns to text.
void TSxXMLSx::CommentProc()
{
    if (LineStartsWith(FRun, u"-->")) {
        FTokenID = tkSymbol;
        FRun += 3;
        FRange = rsText;
        return;
    }
    if (IsLineEnd(FLine[FRun])) {
        CharacterDispatch();
        return;
    }
    FTokenID = tkComment;
    while (!IsLineEnd(FLine[FRun]) && !LineStartsWith(FRun, u"-->"))
        ++FRun;
}

void TSxXMLSx::SectionProc(QChar beforeClose, TtkTokenKind kind)
{
    if (IsLineEnd(FLine[FRun])) {
        CharacterDispatch();
        return;
    }
    FTokenID = kind;
    while (!IsLineEnd(FLine[FRun])) {
        // Looks back one character, and FRun > 0 keeps that inside the line. In "<b>before" within
        // CDATA the '>' follows a 'b', so the section goes on. Unlike in a comment, the closing
        // mark belongs to the section's own token.
        if (FLine[FRun] == u'>' && FRun > 0 && FLine[FRun - 1] == beforeClose) {
            ++FRun;
            FRange = rsText;
            return;
        }
        ++FRun;
    }
}

void TSxXMLSx::DocTypeProc()
{
    if (IsLineEnd(FLine[FRun])) {
        CharacterDispatch();
        return;
    }
    FTokenID = tkDocType;
    // Resumes an internal subset left open at a line end. A '>' in it, as after an entity
    // declaration, does not close the DOCTYPE; only after the ']' does rsDocType look for the
    // closing '>' again.
    if (FRange == rsDocTypeSquareBraces) {
        while (!IsLineEnd(FLine[FRun])) {
            if (FLine[FRun++] == u']') {
                FRange = rsDocType;
                return;
            }
        }
        return;
    }
    while (!IsLineEnd(FLine[FRun])) {
        const QChar c = FLine[FRun++];
        if (c == u'>') {
            FRange = rsAttribute;
            return;
        }
        if (c == u'[') {
            // The internal subset: the token goes on after its "]", or the subset continues
            // on the next line.
            while (!IsLineEnd(FLine[FRun]) && FLine[FRun] != u']')
                ++FRun;
            if (IsLineEnd(FLine[FRun])) {
                FRange = rsDocTypeSquareBraces;
                return;
            }
            ++FRun;
        }
    }
}

} // namespace tolvane
