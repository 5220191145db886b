/*
 * Writes a document tree out as XML text, in UTF-8, UTF-16 or a code page. SaveToStream puts out
 * any byte order mark, sets the encoding fields of a TxdXmlWriter and calls WriteNodes, which has
 * each top-level node write itself; containers call WriteTo on their children in turn. The nodes
 * hand over UTF-8 pieces, and the writer converts each one before passing it to its buffering base
 * class. SaveToText gives WriteNodes no writer, so the nodes' UTF-8 goes straight into its string
 * stream.
 */
#include "common/src/xml/xdWriter.h"

#include "common/src/xml/xdEncodings.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace tolvane {

namespace {

void Put(TxdStream &stream, std::string_view text)
{
    WriteString(stream, text);
}

// The length is found by searching for the terminating zero, so text must not be null.
void Put(TxdStream &stream, const char *text)
{
    WriteString(stream, std::string_view(text));
}

void Put(TxdStream &stream, const QByteArray &text)
{
    WriteString(stream, std::string_view(text.constData(), size_t(text.size())));
}

// Length of the UTF-8 sequence that starts at p (1 for a stray byte).
size_t SequenceLength(const unsigned char *p, size_t left)
{
    const unsigned char b = p[0];
    // The first byte gives the length: 0xC3 means 2, 0xE2 means 3, 0xF0 means 4. Below 0xC0 are
    // ASCII and continuation bytes, taken singly.
    const size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text counts as one byte, so a caller that steps by the
    // result cannot run past the end.
    if (n > left)
        return 1;
    // Without this check a broken sequence would swallow the character after it: for E2 82 41 the
    // result is 1, and the 41 is still seen as an "A".
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 1;
    return n;
}

// Without a converter for the code page only ASCII is known to stand for itself in it: every
// other character becomes "?". True when one did.
bool SubstituteBeyondAscii(std::string_view text, QByteArray &out)
{
    out.clear();
    bool substituted = false;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t left = text.size(); left > 0;) {
        const bool ascii = *p < 0x80;
        // Stepping over the whole sequence gives one "?" for each character, not for each byte:
        // "é" is C3 A9 and becomes a single "?".
        const size_t n = ascii ? 1 : SequenceLength(p, left);
        out += ascii ? char(*p) : '?';
        substituted = substituted || !ascii;
        p += n;
        left -= n;
    }
    return substituted;
}

} // namespace

TxdXmlWriter::TxdXmlWriter(TXmlTree *document, int chunkSize, TxdStream &destination)
    : TxdBufferWriter(destination, chunkSize), FDocument(document)
{
}

TxdXmlWriter::~TxdXmlWriter()
{
    if (FHandleOpen)
        iconv_close(static_cast<iconv_t>(FHandle));
}

// The result counts the caller's UTF-8 bytes, not the converted ones: 3 bytes that become 2 in a
// code page still return 3. An unsupported encoding writes nothing and returns 0.
int64_t TxdXmlWriter::Write(const void *buffer, int64_t count)
{
    const std::string_view text(static_cast<const char *>(buffer), size_t(count));
    switch (EncodingKind) {
    case seUTF8:
        return TxdBufferWriter::Write(buffer, count);
    case seUTF16BE:
    case seUTF16LE:
        FConverted.clear();
        TxdDecoder::Utf8ToUtf16(text, EncodingKind == seUTF16BE, FConverted);
        TxdBufferWriter::Write(FConverted.constData(), FConverted.size());
        return count;
    case seAnsi: {
        // Either branch leaves its output in FConverted and tells whether a "?" was put in, so the
        // warning comes once for each call, however many characters were replaced.
        const bool substituted =
            OpenConverter() ? ToCodePage(text) : SubstituteBeyondAscii(text, FConverted);
        TxdBufferWriter::Write(FConverted.constData(), FConverted.size());
        if (substituted)
            FDocument->DebugMessage(FDocument, dlWarn, "default char used for codepage substitution");
        return count;
    }
    default:
        FDocument->DebugMessage(FDocument, dlFail,
                                FormatMessage("unsupported encoding (%s)", EncodingKindName(EncodingKind)));
        return 0;
    }
}

// Opens the converter at the first write that needs it, as ConverterName and CodePage are set only
// after construction. Changing them after that has no effect.
bool TxdXmlWriter::OpenConverter()
{
    if (!FConverterTried) {
        // Set before the attempt, so a failed open is not repeated for each piece of text.
        FConverterTried = true;
        QByteArray target = ConverterName.isEmpty() ? QByteArray(ConverterOfCodePage(CodePage))
                                                    : ConverterName;
        if (target.isEmpty() && CodePage == 0)
            target = "UTF-8"; // the system's own code page
        // iconv_open takes the target encoding first and reports failure as -1; an empty name is
        // treated as the same failure.
        const iconv_t cd = target.isEmpty() ? iconv_t(-1) : iconv_open(target.constData(), "UTF-8");
        if (cd != iconv_t(-1)) {
            FHandle = cd;
            FHandleOpen = true;
        }
    }
    return FHandleOpen;
}

bool TxdXmlWriter::ToCodePage(std::string_view text)
{
    const auto cd = static_cast<iconv_t>(FHandle);
    FConverted.resize(qsizetype(text.size()) * 4 + 16);
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    char *out = FConverted.data();
    size_t outLeft = size_t(FConverted.size());
    bool substituted = false;
    while (inLeft > 0) {
        // On an error iconv has already converted what came before the offending character and
        // left in pointing at it, so the loop replaces that one character and carries on from
        // there.
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: four bytes out per byte in is always enough
        // A character the code page cannot hold is written as "?".
        const size_t skip = SequenceLength(reinterpret_cast<unsigned char *>(in), inLeft);
        in += skip;
        inLeft -= skip;
        *out++ = '?';
        --outLeft;
        substituted = true;
    }
    // Cuts off the unused room. "aé" is 3 bytes and gets 28; if the code page lacks "é", "a?" uses
    // 2, outLeft is 26 and 2 bytes remain.
    FConverted.resize(FConverted.size() - qsizetype(outLeft));
    return substituted;
}

// ---- node writing

void TxdCharData::WriteTo(TxdStream &stream) const
{
    Put(stream, StoredView());
}

void TxdQuotedText::WriteTo(TxdStream &stream) const
{
    stream.Write(&FQuote, 1);
    Put(stream, StoredView());
    stream.Write(&FQuote, 1);
    // The position is taken after the closing quote, so it covers the whole text. WriteTo is
    // const, hence the cast.
    const_cast<TxdQuotedText *>(this)->Progress(stream.Position());
}

void TxdAttribute::WriteTo(TxdStream &stream) const
{
    Put(stream, NameView());
    Put(stream, "=");
    // FHasNode tells which form FValue holds. A value node writes all that follows the "=", so no
    // quotes are added here.
    if (FHasNode) {
        FValue.Node->WriteTo(stream);
        return;
    }
    const char quote = FValue.Inline.Quote;
    stream.Write(&quote, 1);
    Put(stream, StoredValue());
    stream.Write(&quote, 1);
}

void TxdComment::WriteTo(TxdStream &stream) const
{
    Put(stream, "<!--");
    Put(stream, StoredView());
    Put(stream, "-->");
}

void TxdCData::WriteTo(TxdStream &stream) const
{
    Put(stream, "<![CDATA[");
    Put(stream, StoredView());
    Put(stream, "]]>");
}

void TxdInstruction::WriteTo(TxdStream &stream) const
{
    Put(stream, GetIndent());
    Put(stream, "<?");
    Put(stream, GetValue());
    Put(stream, "?>");
    Put(stream, GetLineEnd());
}

void TxdStyleSheet::WriteTo(TxdStream &stream) const
{
    Put(stream, GetIndent());
    // Nothing is put between the name and the value, so a blank there has to come from the value
    // itself.
    Put(stream, "<?xml-stylesheet");
    Put(stream, GetValue());
    Put(stream, "?>");
    Put(stream, GetLineEnd());
}

void TxdContainerNode::WriteAttributes(TxdStream &stream, int count) const
{
    Unpack();
    int i = 0;
    const TXmlNode *previous = nullptr;
    for (const TXmlNode *n = FNodes.First(); n && i < count; n = n->Next(), ++i) {
        if (n->GetElementType() == xeAttribute) {
            // A blank is added only where no white space node precedes the attribute, the first
            // one included; otherwise the stored white space already separates them and would grow
            // with an extra blank.
            if (!previous || previous->GetElementType() != xeWhiteSpace)
                Put(stream, " ");
            n->WriteTo(stream);
        } else {
            n->WriteTo(stream);
        }
        previous = n;
    }
}

void TxdElement::WriteTo(TxdStream &stream) const
{
    Unpack();
    Put(stream, GetIndent());
    Put(stream, "<");
    Put(stream, NameView());
    WriteAttributes(stream, int(FLeadingCount));
    const QByteArray lineEnd = GetLineEnd();
    // The first FLeadingCount nodes belong to the start tag. The short form needs both no nodes
    // after them and closing style 2; an empty element of another style gets a separate end tag.
    if (FNodes.Count() <= int(FLeadingCount) && GetClosingStyle() == 2) {
        Put(stream, Owner()->ShortCloseText);
        Put(stream, lineEnd);
        return;
    }
    Put(stream, ">");
    // Decides the layout. When false, text stays directly between the tags, as in <a>text</a>, so
    // no blanks join the value. When true, each text is followed by a line end and the end tag
    // gets its own indent.
    const bool containers = HasContainers();
    int i = 0;
    bool first = true;
    for (const TXmlNode *n = FNodes.First(); n; n = n->Next(), ++i) {
        if (i < int(FLeadingCount))
            continue;
        const bool charData = n->IsCharData();
        // Text that comes first stays right behind the ">"; any other first node starts on a new
        // line.
        if (first && !charData)
            Put(stream, lineEnd);
        if (!first && charData && containers)
            Put(stream, n->GetIndent());
        const int kind = n->GetElementType();
        // Other kinds of node among the content are not written.
        if (charData || kind == xeElement || kind == xeDocType)
            n->WriteTo(stream);
        if (charData && containers)
            Put(stream, lineEnd);
        first = false;
    }
    if (containers)
        Put(stream, GetIndent());
    Put(stream, "</");
    Put(stream, NameView());
    Put(stream, ">");
    Put(stream, lineEnd);
    const_cast<TxdElement *>(this)->Progress(stream.Position());
}

void TxdDeclaration::WriteTo(TxdStream &stream) const
{
    Put(stream, GetIndent());
    Put(stream, "<?xml");
    int i = 0;
    // The count runs over all leading nodes, but only attributes are written, each behind one
    // blank; stored white space is not repeated.
    for (const TXmlNode *n = FNodes.First(); n && i < int(FLeadingCount); n = n->Next(), ++i) {
        if (n->GetElementType() == xeAttribute) {
            Put(stream, " ");
            n->WriteTo(stream);
        }
    }
    Put(stream, "?>");
    Put(stream, GetLineEnd());
}

void TxdDocType::WriteTo(TxdStream &stream) const
{
    Put(stream, GetIndent());
    Put(stream, "<!DOCTYPE ");
    Put(stream, NameView());
    // The keyword decides which literals follow: the system one for SYSTEM, the public then the
    // system one for PUBLIC, none otherwise.
    const std::string_view keyword = FExternalId.StoredView();
    if (keyword == "SYSTEM") {
        Put(stream, " SYSTEM ");
        FSystemLiteral.WriteTo(stream);
    } else if (keyword == "PUBLIC") {
        Put(stream, " PUBLIC ");
        FPublicLiteral.WriteTo(stream);
        Put(stream, " ");
        FSystemLiteral.WriteTo(stream);
    }
    // Written in every case, so a bare type named a comes out as <!DOCTYPE a >.
    Put(stream, " ");
    if (FNodes.Count() > 0) {
        Put(stream, "[ ");
        Put(stream, GetLineEnd());
        for (const TXmlNode *n = FNodes.First(); n; n = n->Next())
            n->WriteTo(stream);
        Put(stream, "]");
    }
    Put(stream, ">");
    Put(stream, GetLineEnd());
}

void TxdDtdElement::WriteContent(TxdStream &stream) const
{
    for (const TXmlNode *n = FNodes.First(); n; n = n->Next())
        n->WriteTo(stream);
}

void TxdDtdElement::WriteTo(TxdStream &stream) const
{
    // Indexed by the distance of the element type from xeDtdElement, so the order must match that
    // of the type constants, and only those four types may reach this line.
    static const char *const keywords[] = {"ELEMENT", "ATTLIST", "ENTITY", "NOTATION"};
    Put(stream, "<!");
    Put(stream, keywords[GetElementType() - xeDtdElement]);
    Put(stream, " ");
    Put(stream, NameView());
    Put(stream, " ");
    WriteContent(stream);
    Put(stream, ">");
    Put(stream, GetLineEnd());
}

// ---- saving the document

void TXmlTree::WriteNodes(TxdStream &destination, TxdXmlWriter *writer)
{
    if (RequireRoot && !GetRoot())
        throw Exception(QStringLiteral("XML root element not defined."));
    if (OnProgress)
        OnProgress(this, 0);
    TxdStream &stream = writer ? static_cast<TxdStream &>(*writer) : destination;
    TxdNodeList &nodes = FNodes;
    TXmlNode *first = nodes.First();
    // The declaration's encoding is only reported here; the bytes written follow the writer's
    // EncodingKind.
    if (writer && first && first->GetElementType() == xeDeclaration)
        DebugMessage(this, dlInfo,
                     FormatMessage("writing declaration with encoding \"%s\" and codepage %d",
                                   first->GetAttributeValueByName("encoding").constData(), CodePage));
    for (TXmlNode *n = first; n; n = n->Next())
        n->WriteTo(stream);
    if (writer)
        writer->Flush(); // the size reported is the whole text's; errors of the stream propagate
    if (OnProgress)
        OnProgress(this, destination.Size());
}

void TXmlTree::SaveToStream(TxdStream &stream)
{
    // Relies on the order of the encoding kinds: those after seUTF16LE are refused before anything
    // is written.
    if (EncodingKind > seUTF16LE) {
        DebugMessage(this, dlFail, FormatMessage("unsupported encoding (%s)", EncodingKindName(EncodingKind)));
        return;
    }
    // Detection is set anew to describe the text being saved, its byte order mark included.
    Detection = {};
    Detection.Kind = EncodingKind;
    if (EncodingKind == seUTF16BE || EncodingKind == seUTF16LE) {
        const uint8_t mark[2] = {uint8_t(EncodingKind == seUTF16BE ? 0xFE : 0xFF),
                                 uint8_t(EncodingKind == seUTF16BE ? 0xFF : 0xFE)};
        std::memcpy(Detection.Pattern, mark, 2);
        Detection.Length = 2;
        Detection.Mark = true;
        // The mark goes directly to the stream, ahead of the writer, which would take its two
        // bytes for UTF-8 text and convert them.
        stream.Write(mark, 2);
    }
    TxdXmlWriter writer(this, 256, stream);
    writer.EncodingKind = EncodingKind;
    writer.CodePage = CodePage;
    writer.ConverterName = EncodingName;
    WriteNodes(stream, &writer);
}

void TXmlTree::SaveToFile(const QString &fileName)
{
    TxdFileStream stream(fileName, TxdFileStream::fmCreate);
    SaveToStream(stream);
}

QString TXmlTree::SaveToWideText()
{
    TxdStringStream stream;
    SaveToStream(stream);
    return QString::fromUtf8(stream.DataString());
}

QByteArray TXmlTree::SaveToText()
{
    TxdStringStream stream;
    // With no writer there is no byte order mark, EncodingKind plays no part, and Detection stays
    // as it was.
    WriteNodes(stream, nullptr);
    return stream.DataString();
}

} // namespace tolvane
