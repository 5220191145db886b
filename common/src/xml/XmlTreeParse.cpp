// How each kind of node reads itself from the parser.
#include "common/src/xml/XmlTree.h"

#include "common/src/xml/xdParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace tolvane {

namespace {

constexpr uint32_t KindSet(std::initializer_list<int> kinds)
{
    uint32_t set = 0;
    for (int k : kinds)
        set |= 1u << k;
    return set;
}

constexpr uint32_t ElementChildKinds = KindSet({0, 1, 2, 3, 12, 13, 14, 15, 16, 17});
constexpr uint32_t SubsetKinds = KindSet({2, 8, 9, 10, 11, 12, 13});

QByteArray Bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray ByteText(int c)
{
    return c == TxdXmlParser::EndOfData ? QByteArray() : QByteArray(1, char(c));
}

// The bytes that end the attribute part of a tag.
bool IsTagEnd(int c)
{
    return c == '!' || c == '/' || c == '>' || c == '?';
}

bool IsWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The start of a text that may be long, for a message.
QByteArray Excerpt(std::string_view text)
{
    constexpr size_t MaxLength = 64;
    return text.size() <= MaxLength ? Bytes(text) : Bytes(text.substr(0, MaxLength)) + "...";
}

// Reads a quoted text: white space, the quote (double or single) and the text up to the same
// quote. Without a quote the text stays empty and the quote is 0; the caller says how bad
// that is, with QuoteExpected. closed tells whether the closing quote was found before the
// data ended.
std::string_view ReadQuoted(TxdXmlParser &parser, char &quote, bool *closed = nullptr)
{
    const int q = parser.ReadWhiteSpace();
    if (q == '"' || q == '\'') {
        quote = char(q);
        return parser.ReadUntilByte(quote, closed);
    }
    quote = 0;
    return {};
}

QByteArray QuoteExpected(const TxdXmlParser &parser)
{
    return FormatMessage("quote char expected at pos %lld", (long long)parser.Position());
}

// Bytes that no element name holds: met in one, they show that the markup around it was lost
// (a ">" missing before the next tag, a name cut off by a blank).
inline constexpr auto ElementNameRefusedBytes = ByteSet("<&\"'=");

bool IsElementName(std::string_view name)
{
    return !name.empty()
           && std::none_of(name.begin(), name.end(), [](char c) {
                  return ElementNameRefusedBytes[static_cast<unsigned char>(c)];
              });
}

// The parts of a declaration in the only order they may come, each with the check of its
// value: a declaration that does not say what it means cannot tell how the file was written.
bool IsVersionNumber(const QByteArray &value)
{
    return value.size() > 2 && value.startsWith("1.")
           && std::all_of(value.begin() + 2, value.end(),
                          [](char c) { return c >= '0' && c <= '9'; });
}

bool IsEncodingName(const QByteArray &value)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return !value.isEmpty() && letter(value[0])
           && std::all_of(value.begin() + 1, value.end(), [&](char c) {
                  return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
              });
}

bool IsStandaloneValue(const QByteArray &value)
{
    return value == "yes" || value == "no";
}

constexpr struct
{
    const char *Name;
    bool (*Valid)(const QByteArray &value);
    bool Required;
} DeclarationParts[] = {
    {"version", IsVersionNumber, true},
    {"encoding", IsEncodingName, false},
    {"standalone", IsStandaloneValue, false},
};

// Refuses a declaration whose parts are missing, unknown, out of order or of a wrong value.
// position is where the declaration begins, for a part that is missing.
void CheckDeclaration(TxdXmlParser &parser, const TXmlNode &declaration, int64_t position)
{
    const int count = declaration.GetAttributeCount();
    int index = 0;
    const char *wrong = nullptr;
    for (const auto &part : DeclarationParts) {
        const bool given = index < count && declaration.GetAttributeName(index) == part.Name;
        if (given && part.Valid(declaration.GetAttributes(index)->GetValue())) {
            ++index;
        } else if (given || part.Required) {
            wrong = part.Name;
            break;
        }
    }
    if (!wrong && index == count)
        return;
    QByteArray name = wrong;
    if (index < count) { // the part at hand is there, with a wrong value, unknown or misplaced
        const auto *attribute = static_cast<const TxdAttribute *>(declaration.GetAttributes(index));
        name = attribute->GetName();
        position = attribute->SourcePos();
    }
    parser.Refuse(dlFail, FormatMessage("illegal declaration (\"%s\") at pos %lld",
                                        name.constData(), (long long)position),
                  position);
}

// Reads the white space between the parts of a tag and returns the byte after it. Anything
// but one blank is hinted at, as the writer will not give it back.
inline int ReadSeparator(TxdXmlParser &parser, std::string_view &white)
{
    const int c = parser.ReadWhiteSpace(&white);
    if (!white.empty() && white != " " && parser.Wants())
        parser.Report(dlHint, FormatMessage("non-default chardata at line %lld (pos %lld)",
                                            (long long)parser.Line(), (long long)parser.Position()));
    return c;
}

// The name after the keyword of a document type or DTD declaration, with the white space
// around it skipped; returns the byte after that white space. The name is a copy: reading on
// may move the parser's text.
int ReadDeclaredName(TxdXmlParser &parser, QByteArray &name)
{
    if (parser.ReadWhiteSpace() != TxdXmlParser::EndOfData)
        parser.MoveBack();
    name = Bytes(TrimView(parser.ReadName()));
    return parser.ReadWhiteSpace();
}

// Skips a parenthesised group of a DTD declaration (a content model or an enumeration, which
// hold "?", "*", "|" and the like) up to its matching ")", with nested groups and quoted
// texts; false when the data ends first.
bool SkipGroup(TxdXmlParser &parser)
{
    int depth = 1;
    for (;;) {
        const int c = parser.NextByte();
        if (c == TxdXmlParser::EndOfData)
            return false;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return true;
        } else if (c == '"' || c == '\'') {
            bool found = false;
            parser.ReadUntilByte(char(c), &found);
            if (!found)
                return false;
        }
    }
}

// Skips a name, keyword or parameter-entity reference of a DTD declaration whose first byte
// has been read, up to white space or the next part.
void SkipWord(TxdXmlParser &parser)
{
    for (;;) {
        const int c = parser.NextByte();
        if (c == TxdXmlParser::EndOfData)
            return;
        if (c == '>' || c == '(' || c == '"' || c == '\'' || IsWhite(c)) {
            parser.MoveBack();
            return;
        }
    }
}

// A reference that reading the text keeps as written would reach the table as "&name;"
// instead of what the document means by it. position is where the text starts.
void CheckReferences(TxdXmlParser &parser, std::string_view text, int64_t position)
{
    if (!parser.Document()->RefuseUnresolvedReferences
        || !std::memchr(text.data(), '&', text.size()))
        return;
    const std::string_view ref = FindUnresolvedReference(text);
    if (!ref.empty()) {
        const int64_t at = position + (ref.data() - text.data());
        parser.Refuse(dlFail, FormatMessage("unresolved reference (\"%s\") at pos %lld",
                                            Excerpt(ref).constData(), (long long)at),
                      at);
    }
}

// The names of a start tag's attributes, to refuse one given twice: which of its values a
// reader took would be chance. A tag has few attributes, looked through; many go in a set, so a
// tag with thousands costs no more than their count.
class TAttributeNames
{
public:
    // False when the name was there already.
    bool Add(int nameId)
    {
        if (!FMany) {
            const auto end = FFew.begin() + FCount;
            if (std::find(FFew.begin(), end, nameId) != end)
                return false;
            if (FCount < FFew.size()) {
                FFew[FCount++] = nameId;
                return true;
            }
            FMany = std::make_unique<std::unordered_set<int>>(FFew.begin(), FFew.end());
        }
        return FMany->insert(nameId).second;
    }

private:
    // Kept without an allocation: every start tag with attributes has one of these.
    std::array<int, 16> FFew;
    size_t FCount = 0;
    // Made only for a tag with many: an empty set still costs every tag its set-up and
    // clearing.
    std::unique_ptr<std::unordered_set<int>> FMany;
};

void RefuseTwice(TxdXmlParser &parser, std::string_view name, int64_t position)
{
    parser.Refuse(dlFail,
                  FormatMessage("attribute \"%s\" given twice at pos %lld",
                                Bytes(name).constData(), (long long)position),
                  position);
}

struct TDepthGuard
{
    explicit TDepthGuard(TxdXmlParser &parser) : FParser(parser) { ++FParser.Depth; }
    ~TDepthGuard() { --FParser.Depth; }
    TxdXmlParser &FParser;
};

} // namespace

TXmlNode *TxdQuotedText::Parse(TxdXmlParser &parser)
{
    char quote;
    const std::string_view text = ReadQuoted(parser, quote);
    if (quote) {
        SetStoredText(text);
        FQuote = quote;
    } else {
        // A literal of a document type without its quotes: the rest of it is read as markup.
        parser.Refuse(dlWarn, QuoteExpected(parser));
    }
    return this;
}

namespace {

// The parts of an attribute as its start tag gives them; the value's id is written to *ValueId,
// maybe later (see TxdStringTable::AddStringLater).
struct TAttributeParts
{
    int64_t SourcePos = 0;
    int NameId = 0;
    int *ValueId = nullptr;
    char Quote = '"';
};

// Reads an attribute, for its node or packed.
void ReadAttribute(TxdXmlParser &parser, TxdStringTable &strings, TAttributeParts &parts)
{
    parts.SourcePos = parser.Position();
    int stopped = 0;
    // A view into the parser's text, which reading the value may move: past that, the name is
    // taken from the table.
    const std::string_view name = TrimView(parser.ReadAttributeName(&stopped));
    parts.NameId = strings.AddString(name);
    if (stopped == TxdXmlParser::EndOfData) {
        parser.ReportPrematureEnd();
        return;
    }
    if (stopped != '=' || name.empty() || std::any_of(name.begin(), name.end(), IsWhite)) {
        // A quote or ">" was lost before this: read on to the next "=", the name would
        // swallow the markup between, and the elements in it would be lost.
        parser.Refuse(dlFail,
                      FormatMessage("illegal attribute name (\"%s\") at pos %lld",
                                    Excerpt(name).constData(), (long long)parts.SourcePos),
                      parts.SourcePos);
        if (stopped == '>')
            parser.MoveBack(); // the start tag ends here
        return;
    }
    char quote;
    std::string_view value;
    if (parser.ReadPlainQuoted(&value, &quote)) {
        CheckReferences(parser, value, parser.Position() - 1 - int64_t(value.size()));
        strings.AddStringLater(value, parts.ValueId);
        parts.Quote = quote;
        return;
    }
    bool closed = false;
    value = ReadQuoted(parser, quote, &closed);
    if (quote) {
        strings.AddStringLater(value, parts.ValueId);
        parts.Quote = quote;
        const auto *less = static_cast<const char *>(std::memchr(value.data(), '<', value.size()));
        if (!closed) {
            parser.ReportPrematureEnd();
        } else if (!less) {
            CheckReferences(parser, value, parser.Position() - 1 - int64_t(value.size()));
        } else {
            // A closing quote was lost: the value runs on into the markup after it.
            const int64_t at =
                parser.Position() - 1 - int64_t(value.size()) + (less - value.data());
            parser.Refuse(dlFail,
                          FormatMessage("illegal \"<\" in attribute value (\"%s\") at pos %lld",
                                        Excerpt(strings.GetStringView(parts.NameId)).constData(),
                                        (long long)at),
                          at);
        }
    } else {
        // The value's first character is gone and the rest is read as further names: the
        // element has lost a value.
        parser.Report(dlWarn, QuoteExpected(parser));
        parser.Refuse(dlFail, FormatMessage("attribute value without quotes (\"%s\") at pos %lld",
                                            Bytes(strings.GetStringView(parts.NameId)).constData(),
                                            (long long)parser.Position()));
    }
}

} // namespace

TXmlNode *TxdAttribute::Parse(TxdXmlParser &parser)
{
    TAttributeParts parts;
    parts.ValueId = &FValue.Inline.Id;
    ReadAttribute(parser, Owner()->StringTable(), parts);
    FSourcePos = parts.SourcePos;
    FNameId = parts.NameId;
    FValue.Inline.Quote = parts.Quote;
    return this;
}

TXmlNode *TxdComment::Parse(TxdXmlParser &parser)
{
    SetStoredText(parser.ReadUntilText("-->"));
    return this;
}

TXmlNode *TxdCData::Parse(TxdXmlParser &parser)
{
    SetStoredText(parser.ReadUntilText("]]>"));
    return this;
}

TXmlNode *TxdInstruction::Parse(TxdXmlParser &parser)
{
    // The target follows the "<?" right away; without one, no reader knows what the
    // instruction is for.
    const int first = parser.NextByte();
    if (first != TxdXmlParser::EndOfData) {
        parser.MoveBack();
        if (first == '?' || IsWhite(first))
            parser.Refuse(dlFail, FormatMessage("instruction without target at pos %lld",
                                                (long long)parser.Position()));
    }
    SetStoredText(parser.ReadUntilText("?>"));
    return this;
}

TXmlNode *TxdStyleSheet::Parse(TxdXmlParser &parser)
{
    SetValue(Bytes(parser.ReadUntilText("?>")));
    return this;
}

char TxdContainerNode::ParseAttributes(TxdXmlParser &parser, bool pack)
{
    TXmlTree *doc = Owner();
    TAttributeNames names;
    uint32_t packedCount = 0;
    for (;;) {
        std::string_view white;
        const int c = ReadSeparator(parser, white);
        if (doc->KeepWhiteSpace && !white.empty() && white != " ") {
            auto *space = Create<TxdWhiteSpace>(doc);
            space->SetStoredText(white);
            AddNode(space);
        }
        if (c == TxdXmlParser::EndOfData)
            return 0;
        if (IsTagEnd(c))
            return char(c);
        parser.MoveBack();
        if (white.empty())
            // Two parts run together: a quote or a blank was lost, or the name went on.
            parser.Refuse(dlFail, FormatMessage("white space missing before attribute at pos %lld",
                                                (long long)parser.Position()));
        if (pack) {
            TAttributeParts parts;
            if (TPackedAttribute *packed = AddPacked(packedCount)) {
                ++packedCount;
                parts.ValueId = &packed->ValueId;
                ReadAttribute(parser, doc->StringTable(), parts);
                if (uint32_t(parts.NameId) > PackedIdMask)
                    throw Exception(QStringLiteral("too many texts"));
                packed->NameId |= uint32_t(parts.NameId) | (parts.Quote == '\'' ? PackedSingleQuote : 0);
                if (!names.Add(parts.NameId))
                    RefuseTwice(parser, doc->StringTable().GetStringView(parts.NameId),
                                parts.SourcePos);
                continue;
            }
            // The run cannot grow where it stands: this element's attributes become nodes.
            pack = false;
            Unpack();
        }
        auto *attribute = Create<TxdAttribute>(doc);
        if (int(FLeadingCount) == FNodes.Count()) {
            AppendParsed(attribute); // the usual case: the attributes of a new start tag
            ++FLeadingCount;
        } else {
            AddNode(attribute);
        }
        attribute->NodeCreated();
        attribute->TxdAttribute::Parse(parser);
        if (!names.Add(attribute->NameId()))
            RefuseTwice(parser, attribute->NameView(), attribute->SourcePos());
        attribute->NodeLoaded();
    }
}

char TxdContainerNode::ParseQuotedTexts(TxdXmlParser &parser)
{
    // The declaration is read by its own syntax up to its closing ">": quoted literals become
    // sub-nodes, while names, keywords and groups are passed over, so that the "?", "*" or "|"
    // of a content model never end it early.
    for (;;) {
        std::string_view white;
        const int c = ReadSeparator(parser, white);
        if (c == TxdXmlParser::EndOfData)
            return 0;
        if (c == '>')
            return '>';
        if (c == '"' || c == '\'') {
            parser.MoveBack();
            auto *text = Create<TxdQuotedText>(Owner());
            AddNode(text);
            text->Parse(parser);
        } else if (c == '(') {
            if (!SkipGroup(parser))
                return 0;
        } else {
            SkipWord(parser);
        }
    }
}

TXmlNode *TxdElement::Parse(TxdXmlParser &parser)
{
    TDepthGuard depth(parser);
    parser.DiscardConsumed();
    FValueIndex = -1;
    const int64_t position = parser.Position();
    if (parser.Depth > TXmlTree::MaxDepth) {
        // Deeper nesting would exhaust the stack of the recursive descent.
        parser.Refuse(dlFail, FormatMessage("elements nested too deep at line %lld (pos %lld)",
                                            (long long)parser.Line(),
                                            (long long)parser.Position()));
        Owner()->Stop = true;
        return this;
    }
    if (Owner()->MaxMemory > 0 && Owner()->HeldBytes() > Owner()->MaxMemory) [[unlikely]] {
        Owner()->RefuseMemory(parser);
        return this;
    }
    const std::string_view name = TrimView(parser.ReadName());
    if (!IsElementName(name))
        parser.Refuse(dlFail, FormatMessage("illegal element name (\"%s\") at pos %lld",
                                            Excerpt(name).constData(), (long long)position),
                      position);
    FNameId = AddId(name);
    NodeCreated();
    const char c = ParseAttributes(parser, MayPack());
    // Packed attributes are no nodes of the leading part until they are made into nodes.
    if (!FPackedAttributes)
        FLeadingCount = uint32_t(FNodes.Count());
    TXmlNode *result = this;
    if (c == 0)
        parser.ReportPrematureEnd(); // the data ends inside the start tag
    if (c == '/') {
        const int d = parser.NextByte();
        if (d == TxdXmlParser::EndOfData)
            parser.ReportPrematureEnd();
        if (d != '>')
            parser.Refuse(dlWarn, FormatMessage("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                                ByteText(d).constData(), (long long)parser.Line(),
                                                (long long)parser.Position()));
        else
            FClosingStyle = 2;
    } else if (c != '>') {
        parser.Refuse(dlWarn, FormatMessage("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                            ByteText(c ? c : TxdXmlParser::EndOfData).constData(),
                                            (long long)parser.Line(), (long long)parser.Position()));
    } else {
        result = ParseChildren(parser, ElementChildKinds);
    }
    Progress(parser.Position());
    return result;
}

void TxdElement::ParseText(TxdXmlParser &parser)
{
    const int64_t position = parser.Position();
    bool found = false;
    std::string_view text = parser.ReadUntilByte('<', &found);
    CheckReferences(parser, text, position);
    if (!Owner()->KeepWhiteSpace)
        text = TrimView(text);
    if (!text.empty() && FNodes.Count() == 0 && FValueIndex < 0 && !FInlineText && MayPack()) {
        // The element's first sub-node: kept as an id while it is the only one.
        FInlineText = 1;
        Owner()->StringTable().AddStringLater(text, &FValueIndex);
    } else if (!text.empty()) {
        auto *node = Create<TxdCharData>(Owner());
        node->SetStoredTextLater(text);
        const int index = AppendParsed(node);
        if (FValueIndex < 0)
            FValueIndex = index;
        node->NodeCreated();
        node->NodeLoaded();
    }
    if (found)
        parser.MoveBack();
}

void TxdElement::ParseSubset(TxdXmlParser &parser)
{
    // Text between declarations is not kept: white space is hinted at, words are dropped.
    for (;;) {
        std::string_view white;
        const int c = ReadSeparator(parser, white);
        if (c == '<' || c == ']' || c == TxdXmlParser::EndOfData) {
            if (c != TxdXmlParser::EndOfData)
                parser.MoveBack();
            return;
        }
        int stopped = 0;
        parser.ReadUntilEither('<', ']', &stopped);
        if (stopped == TxdXmlParser::EndOfData)
            return;
        parser.MoveBack();
    }
}

TXmlNode *TxdElement::EndTag(TxdXmlParser &parser)
{
    if (parser.CheckEndTag(IdView(FNameId))) {
        FClosingStyle = 1;
        return this;
    }
    bool closed = false;
    // Compared as views: a copy of every end tag's name would cost an allocation per element.
    const std::string_view endView = TrimView(parser.ReadUntilByte('>', &closed));
    if (!closed)
        parser.ReportPrematureEnd();
    FClosingStyle = 1;
    TXmlNode *result = this;
    if (endView != NameView()) {
        const QByteArray endName = Bytes(endView);
        parser.Refuse(dlWarn,
                      FormatMessage("begin and end tag mismatch: \"%s\" and \"%s\" at line %lld (pos %lld)",
                                    GetName().constData(), endName.constData(),
                                    (long long)parser.Line(), (long long)parser.Position()));
        if (Owner()->RepairStructure)
            Repair(endName);
        // The end tag closes an element further up: that element's reading goes on.
        result = FParent;
    }
    return result;
}

void TxdElement::Repair(const QByteArray &endName)
{
    for (int counter = 0;; ++counter) {
        const QByteArray parentName = FParent ? FParent->GetName() : QByteArray();
        if (parentName == endName) {
            DebugMessage(this, dlHint,
                         FormatMessage("parent%d = \"%s\", this endtag = \"%s\": maybe \"%s\" should be closed",
                                       counter, parentName.constData(), endName.constData(),
                                       GetName().constData()));
            return;
        }
        TXmlNode *parent = FParent;
        TXmlNode *grandparent = parent ? parent->Parent() : nullptr;
        if (!grandparent)
            return;
        DebugMessage(this, dlInfo,
                     FormatMessage("moving node \"%s\" from parent \"%s\" to grandparent \"%s\"",
                                   GetName().constData(), parent->GetName().constData(),
                                   grandparent->GetName().constData()));
        parent->DetachNode(this);
        grandparent->AddNode(this);
        if (parentName.isEmpty())
            return;
    }
}

TXmlNode *TxdElement::ParseChildren(TxdXmlParser &parser, uint32_t allowedKinds)
{
    TXmlTree *doc = Owner();
    const bool subset = allowedKinds == SubsetKinds;
    while (!doc->Stop) {
        int c;
        if (subset) {
            ParseSubset(parser);
            c = parser.NextByte();
            if (c == ']')
                return nullptr;
        } else {
            if (doc->KeepWhiteSpace || !parser.SkipBlankBeforeTag())
                ParseText(parser);
            c = parser.NextByte();
        }
        if (c == TxdXmlParser::EndOfData) {
            parser.ReportPrematureEnd(dlFail);
            return nullptr;
        }
        const int kind = parser.ReadTagKind();
        if (!(allowedKinds & (1u << kind))) {
            parser.Refuse(dlWarn, FormatMessage("illegal tag (\"%s\") at pos %lld",
                                                NodeKindName(kind), (long long)parser.Position()));
            return nullptr;
        }
        if (kind == xeEndTag)
            return EndTag(parser);
        if (kind == xeElement) {
            // The usual child: made and read without the class table and virtual calls.
            auto *element = Create<TxdElement>(doc);
            AppendParsed(element);
            TXmlNode *result = element->TxdElement::Parse(parser);
            if (result != element)
                return ChildEndedElsewhere(parser, element, result);
            element->NodeLoaded();
            continue;
        }
        TXmlNode *node = CreateOfKind(kind, doc);
        if (!node)
            throw Exception(QString::fromUtf8(FormatMessage("unsupported tag (\"%s\") at pos %lld",
                                                            NodeKindName(kind),
                                                            (long long)parser.Position())));
        const int index = AppendParsed(node);
        node->NodeCreated();
        TXmlNode *result = node->Parse(parser);
        if (result != node)
            return ChildEndedElsewhere(parser, node, result);
        if (kind == xeCData && FValueIndex < 0)
            FValueIndex = index;
        node->NodeLoaded();
    }
    return this;
}

TXmlNode *TxdElement::ChildEndedElsewhere(TxdXmlParser &parser, TXmlNode *child, TXmlNode *result)
{
    if (!Owner()->Stop)
        parser.Refuse(dlWarn,
                      FormatMessage("level mismatch between subnode \"%s\" and endnode \"%s\" at line %lld (pos %lld)",
                                    child->GetName().constData(),
                                    result ? result->GetName().constData() : "nil",
                                    (long long)parser.Line(), (long long)parser.Position()));
    return result;
}

TXmlNode *TxdDeclaration::Parse(TxdXmlParser &parser)
{
    const char c = ParseAttributes(parser);
    FLeadingCount = uint32_t(FNodes.Count());
    const int d = c == '?' ? parser.NextByte() : TxdXmlParser::EndOfData;
    if (c == 0 || (c == '?' && d == TxdXmlParser::EndOfData))
        parser.ReportPrematureEnd();
    if (c != '?' || d != '>') {
        const int bad = c != '?' ? (c ? c : TxdXmlParser::EndOfData) : d;
        parser.Refuse(dlWarn, FormatMessage("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                                            ByteText(bad).constData(), (long long)parser.Line(),
                                            (long long)parser.Position()));
    }
    return this;
}

TXmlNode *TxdDocType::Parse(TxdXmlParser &parser)
{
    QByteArray name;
    int c = ReadDeclaredName(parser, name);
    SetName(name);
    if (name.isEmpty())
        // The root element it names is what the document type is about.
        parser.Refuse(dlFail, FormatMessage("document type without name at pos %lld",
                                            (long long)parser.Position()));
    if (c != '>' && c != '[' && c != TxdXmlParser::EndOfData) {
        parser.MoveBack();
        if (parser.CheckText("SYSTEM")) {
            FExternalId.SetStoredText("SYSTEM");
            FSystemLiteral.Parse(parser);
        } else if (parser.CheckText("PUBLIC")) {
            FExternalId.SetStoredText("PUBLIC");
            FPublicLiteral.Parse(parser);
            FSystemLiteral.Parse(parser);
        } else {
            parser.Refuse(dlWarn, FormatMessage("illegal tag (\"%s\") at pos %lld",
                                                ByteText(c).constData(), (long long)parser.Position()));
            return this;
        }
        c = parser.ReadWhiteSpace();
    }
    if (c == '[') {
        ParseChildren(parser, SubsetKinds);
        c = parser.ReadWhiteSpace();
    }
    if (c != '>')
        parser.Refuse(dlWarn, FormatMessage("illegal tag (\"%s\") at pos %lld",
                                            ByteText(c).constData(), (long long)parser.Position()));
    return this;
}

TXmlNode *TxdDtdElement::Parse(TxdXmlParser &parser)
{
    QByteArray name;
    const int c = ReadDeclaredName(parser, name);
    SetName(name);
    if (c != TxdXmlParser::EndOfData)
        parser.MoveBack();
    const char end = ParseQuotedTexts(parser);
    FLeadingCount = 0;
    if (end != '>')
        throw Exception(QString::fromUtf8(
            FormatMessage("illegal end tag (\"%s\") at line %lld (streampos %lld)",
                          ByteText(end ? end : TxdXmlParser::EndOfData).constData(),
                          (long long)parser.Line(), (long long)parser.Position())));
    return this;
}

void TXmlTree::RefuseMemory(TxdXmlParser &parser)
{
    // The parse ends here whatever StopOnRefusal says: going on would only take more.
    FMemoryExceeded = true;
    parser.Refuse(dlFail, FormatMessage("document needs more than %lld bytes at pos %lld",
                                        (long long)MaxMemory, (long long)parser.Position()));
    Stop = true;
}

void TXmlTree::ParseDocument(TxdXmlParser &parser)
{
    Stop = false;
    FRefusal.clear();
    FRefusedAsNoDocument = false;
    FMemoryExceeded = false;
    parser.DetectEncoding();
    bool rootRead = false;
    bool docTypeRead = false;
    bool textRead = false; // text outside the root, which no reader sees
    bool atStart = true;   // nothing but white space read so far
    while (!Stop) {
        const int64_t position = parser.Position();
        bool found = false;
        std::string_view text = parser.ReadUntilByte('<', &found);
        const bool blank = TrimView(text).empty();
        atStart = atStart && blank;
        textRead = textRead || !blank;
        if (rootRead && !blank)
            parser.Refuse(dlFail, FormatMessage("text after the root element at pos %lld",
                                                (long long)position),
                          position);
        if (!KeepWhiteSpace)
            text = TrimView(text);
        if (!text.empty()) {
            auto *node = TXmlNode::Create<TxdCharData>(this);
            node->SetValue(QByteArray(text.data(), qsizetype(text.size())));
                FNodes.Append(node);
            node->NodeCreated();
            node->NodeLoaded();
        }
        if (!found)
            break;
        const int kind = parser.ReadTagKind();
        if (kind == xeError) {
            parser.Refuse(dlWarn, FormatMessage("illegal tag (\"%s\") at pos %lld", "<",
                                                (long long)parser.Position()));
            break;
        }
        if (kind == xeElement && rootRead)
            // A document has one root: the records of a second one would not be read.
            parser.Refuse(dlFail, FormatMessage("element after the root element at pos %lld",
                                                (long long)parser.Position()));
        else if (kind == xeElement && textRead)
            parser.Refuse(dlFail, FormatMessage("text before the root element at pos %lld",
                                                (long long)parser.Position()));
        // Only the document's start declares its encoding: a declaration further on would
        // have the text read so far taken one way and the rest another.
        const bool declaresEncoding = kind == xeDeclaration && atStart;
        if (kind == xeDeclaration && !atStart)
            parser.Refuse(dlFail, FormatMessage("misplaced declaration at pos %lld",
                                                (long long)parser.Position()));
        // Content belongs in the root and declarations in the one document type before it.
        const bool misplaced = kind == xeCData
                               || (kind >= xeDtdElement && kind <= xeDtdNotation)
                               || (kind == xeDocType && (rootRead || docTypeRead));
        if (misplaced)
            parser.Refuse(dlFail, FormatMessage("misplaced tag (\"%s\") at pos %lld",
                                                NodeKindName(kind), (long long)parser.Position()));
        docTypeRead = docTypeRead || kind == xeDocType;
        const int64_t tagPosition = parser.Position();
        atStart = false;
        if (Stop)
            break;
        rootRead = rootRead || kind == xeElement;
        TXmlNode *node = TXmlNode::CreateOfKind(kind, this);
        if (!node) {
            // A stray end tag: what follows it would be dropped.
            parser.Refuse(dlWarn, FormatMessage("unsupported tag (\"%s\") at pos %lld",
                                                NodeKindName(kind), (long long)parser.Position()));
            break;
        }
        FNodes.Append(node);
        if (kind != xeElement)
            node->NodeCreated();
        node->Parse(parser);
        node->NodeLoaded();
        if (declaresEncoding) {
            FStrings.Flush();
            CheckDeclaration(parser, *node, tagPosition);
            parser.DeclareEncoding(node->GetAttributeValueByName("encoding"));
        }
        if (kind == xeComment && DropCommentsOnParse) {
            parser.Report(dlInfo, "option DropCommentsOnParse is true, deleting comment");
            FNodes.Extract(FNodes.IndexOf(node));
            TXmlNode::Destroy(node);
        }
    }
    FStrings.Flush();
    parser.FinishDecoding();
    if (!rootRead && !Stop && FRefusal.isEmpty())
        // Nothing to read is not an empty table: the file was cut, or is not the one meant.
        parser.RefuseNoDocument(FormatMessage("document ends before its root element at pos %lld",
                                              (long long)parser.Position()));
}

} // namespace tolvane
