/*
 * Pulls nodes one at a time out of an XML stream and inserts attributes into XML text being
 * written. Read chooses the kind of the next node from the bytes after "<" and calls one routine
 * per kind, which fills the shared name, value and attribute fields and moves the cursor past the
 * node. The buffer grows by blocks while a delimiter is sought, and offsets into it hold until the
 * next Read, which may drop the consumed front. Text is reported only right after a start tag, so
 * the node type left by one Read steers the next.
 */
#include "data/memory/UDlXml.h"

#include <QIODevice>

namespace tolvane {

namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative and
// count as blank.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

QString TrimmedText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// The caller must rule out surrogates and codes above 0x10FFFF. For 0xE9 the second branch gives
// 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void AppendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// "&#65;" or "&#x41;" at text[at]: appends the character and answers the length of the
// reference, or 0 when it is none or names no character (then it stays as written).
qsizetype DecodeNumericRef(const QByteArray &text, qsizetype at, QByteArray &out)
{
    qsizetype i = at + 2;
    // With "&" as the last byte, i is already size + 1, so the size test must come first to keep
    // text[at + 1] in range.
    if (i > text.size() || text[at + 1] != '#')
        return 0;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const qsizetype firstDigit = i;
    char32_t code = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        code = code * (hex ? 16 : 10) + char32_t(digit);
        // Tested after each digit, so code stays far below the 32-bit limit however many digits
        // follow.
        if (code > 0x10FFFF)
            return 0;
    }
    // At least one digit and the closing semicolon are required: "&#;", "&#x;" and "&#65" all stay
    // as written.
    if (i == firstDigit || i >= text.size() || text[i] != ';')
        return 0;
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // Windows writers refer to their right quote and dash by the code page's numbers, which
    // name control characters here: both are read as an apostrophe, as files of this kind were
    // always read.
    // Likewise "&#x39;" is an apostrophe's decimal number 39 written behind the hexadecimal
    // marker, and is read as the apostrophe (the decimal "&#57;" stays a nine).
    if (code == 0x92 || code == 0x96 || (hex && code == 0x39))
        code = U'\'';
    AppendUtf8(out, code);
    // i stands on the semicolon: for "&#65;" at 0 it is 4, and the answer is 5.
    return i + 1 - at;
}

// Matches case and semicolon exactly; appends the one character and answers the length of the
// reference, or 0 with nothing appended.
qsizetype DecodeNamedRef(const QByteArray &text, qsizetype at, QByteArray &out)
{
    static const struct
    {
        const char *name;
        char c;
    } entities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}};
    for (const auto &e : entities) {
        const qsizetype length = qsizetype(qstrlen(e.name));
        if (text.size() - at >= length && memcmp(text.constData() + at, e.name, size_t(length)) == 0) {
            out += e.c;
            return length;
        }
    }
    return 0;
}

// Numeric references are used throughout, so a reader with named entities switched off still gets
// the value back. Both quotes are escaped, so the result fits whichever quote character the writer
// uses.
QString EscapeAttributeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&#x26;"); break;
        case u'\'': out += QLatin1String("&#x27;"); break;
        case u'"': out += QLatin1String("&#x22;"); break;
        case u'<': out += QLatin1String("&#x3c;"); break;
        case u'>': out += QLatin1String("&#x3e;"); break;
        // A reader that normalises attribute values would turn these into blanks.
        case u'\r': out += QLatin1String("&#13;"); break;
        case u'\n': out += QLatin1String("&#10;"); break;
        case u'\t': out += QLatin1String("&#9;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QByteArray DecodeXmlCharRefs(const QByteArray &text, bool namedEntities)
{
    if (!text.contains('&'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == '&') {
            qsizetype used = DecodeNumericRef(text, i, out);
            if (used == 0 && namedEntities)
                used = DecodeNamedRef(text, i, out);
            // The scan goes on behind the reference and never looks at the decoded character
            // again: with named entities "&amp;lt;" becomes "&lt;", not "<".
            if (used > 0) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// XmlTextReader ----------------------------------------------------------------------------------

XmlTextReader::XmlTextReader(QIODevice *stream, bool decodeNamedEntities)
    : FStream(stream), FDecodeNamedEntities(decodeNamedEntities)
{
    if (!FStream->seek(0))
        throw XmlException(QStringLiteral("Cannot read the XML stream from its start"));
    Fill();
}

// Only appends, so offsets already taken into FBuffer stay valid. An empty read counts as the end
// of the stream for good.
bool XmlTextReader::Fill()
{
    if (FStreamEnd)
        return false;
    const QByteArray block = FStream->read(BlockSize);
    if (block.isEmpty()) {
        FStreamEnd = true;
        return false;
    }
    FBuffer += block;
    return true;
}

// Counts from the cursor; false means the stream ended with fewer than count bytes left.
bool XmlTextReader::Ensure(qsizetype count)
{
    while (FBuffer.size() - FPos < count)
        if (!Fill())
            return false;
    return true;
}

// Answers an offset into FBuffer and leaves the cursor alone. A delimiter that never comes pulls
// the whole rest of the stream into the buffer before -1 is answered.
qsizetype XmlTextReader::Find(const char *delimiter, qsizetype from)
{
    const qsizetype length = qsizetype(qstrlen(delimiter));
    // After a miss the search resumes length - 1 bytes before the old end: for "-->" in 8192 bytes
    // that is 8190, so a "--" at the end can still be completed by the next block.
    qsizetype searchFrom = from;
    for (;;) {
        const qsizetype found = FBuffer.indexOf(delimiter, searchFrom);
        if (found >= 0)
            return found;
        // A delimiter may straddle the end of what is read so far.
        searchFrom = std::max(from, FBuffer.size() - length + 1);
        if (!Fill())
            return -1;
    }
}

// The ">" that closes a tag; one inside a quoted attribute value does not.
qsizetype XmlTextReader::FindTagEnd(qsizetype from)
{
    // Holds the quote that is open, or 0. Only the same character closes it, so the apostrophe in
    // "it's" does not end a double-quoted value.
    char quote = 0;
    for (qsizetype i = from;; ++i) {
        if (i >= FBuffer.size() && !Fill())
            return -1;
        const char c = FBuffer[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
}

// Compares at the cursor without moving it; Read skips the matched bytes itself.
bool XmlTextReader::StartsWith(const char *text)
{
    const qsizetype length = qsizetype(qstrlen(text));
    return Ensure(length) && memcmp(FBuffer.constData() + FPos, text, size_t(length)) == 0;
}

// The state is set before the throw, so a later Read answers false instead of parsing on from the
// middle of a broken node.
void XmlTextReader::Fail(const char *message)
{
    FState = rsError;
    throw XmlException(QString::fromLatin1(message));
}

// Blanks after the last tag keep this false until a Read has run over them.
bool XmlTextReader::IsEOF() const
{
    return FPos >= FBuffer.size() && (FStreamEnd || FStream->atEnd());
}

bool XmlTextReader::Read()
{
    FAttributes.clear();
    if (FState == rsError)
        return false;
    // Waiting for a full block of consumed bytes avoids shifting the buffer for every small node.
    // This has to happen before any offset is taken below.
    if (FPos >= BlockSize) {
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    const bool afterStartTag = FNodeType == xnElement;
    FPrefix.clear();
    FLocalName.clear();
    FValue.clear();
    if (afterStartTag) {
        // Looks ahead with its own index, so text keeps its leading blanks in FValue. If only
        // blanks precede the next "<", they are skipped and no text node is reported.
        qsizetype i = FPos;
        while ((i < FBuffer.size() || Fill()) && IsBlank(FBuffer[i]))
            ++i;
        if (i < FBuffer.size() && FBuffer[i] != '<') {
            FState = rsInteractive;
            ReadText();
            return true;
        }
    }
    // Anything before the next "<" is passed over, so text following an end tag or an empty
    // element is not reported: in "<a><b/>y</a>" the "y" is skipped.
    const qsizetype open = Find("<", FPos);
    // No tag is left. Blanks are a normal end, anything else is an error; moving the cursor to the
    // end makes IsEOF true.
    if (open < 0) {
        for (qsizetype i = FPos; i < FBuffer.size(); ++i)
            if (!IsBlank(FBuffer[i]))
                Fail("Root element missing");
        FPos = FBuffer.size();
        FNodeType = xnNone;
        return false;
    }
    FPos = open + 1;
    FState = rsInteractive;
    if (StartsWith("?")) {
        FPos += 1;
        ReadDeclaration();
    } else if (StartsWith("!--")) {
        FPos += 3;
        ReadComment();
    } else if (StartsWith("!DOCTYPE")) {
        FPos += 8;
        ReadDocumentType();
    } else if (StartsWith("/")) {
        FPos += 1;
        return ReadEndElement();
    } else {
        return ReadElement();
    }
    return true;
}

bool XmlTextReader::ReadElement()
{
    const qsizetype end = FindTagEnd(FPos);
    // A tag cut off by the end of the stream ends the document quietly, without an exception.
    if (end < 0) {
        FPos = FBuffer.size();
        FNodeType = xnNone;
        return false;
    }
    QByteArray tag = FBuffer.mid(FPos, end - FPos);
    FPos = end + 1;
    FNodeType = xnElement;
    // The slash is removed before the name is taken, so "<row/>" yields "row". The separate node
    // type also keeps the next Read from looking for text.
    if (tag.endsWith('/')) {
        FNodeType = xnEmptyElement;
        tag.chop(1);
    }
    qsizetype blank = 0;
    while (blank < tag.size() && !IsBlank(tag[blank]))
        ++blank;
    // Kept whole, prefix included, because ReadText builds the closing tag from it.
    FElementName = tag.left(blank);
    SplitName(FElementName);
    if (blank < tag.size())
        SplitAttributes(tag.mid(blank));
    return true;
}

// The name is not compared with the open start tag; matching tags is left to the caller.
bool XmlTextReader::ReadEndElement()
{
    const qsizetype end = Find(">", FPos);
    if (end < 0) {
        FPos = FBuffer.size();
        FNodeType = xnNone;
        return false;
    }
    SplitName(FBuffer.mid(FPos, end - FPos));
    FNodeType = xnEndElement;
    FPos = end + 1;
    return true;
}

void XmlTextReader::ReadComment()
{
    FNodeType = xnComment;
    const qsizetype end = Find("-->", FPos);
    if (end < 0)
        Fail("Invalid comment tag");
    FValue = FBuffer.mid(FPos, end - FPos);
    FPos = end + 3;
}

// For "<?xml version="1.0"?>" the name is "xml" and the value is the rest as one string; it is not
// split into attributes.
void XmlTextReader::ReadDeclaration()
{
    FNodeType = xnDeclaration;
    const qsizetype end = Find("?>", FPos);
    if (end < 0)
        Fail("Invalid declaration tag");
    const QByteArray inner = FBuffer.mid(FPos, end - FPos);
    qsizetype blank = 0;
    while (blank < inner.size() && !IsBlank(inner[blank]))
        ++blank;
    FLocalName = inner.left(blank);
    FValue = inner.mid(blank);
    FPos = end + 2;
}

// Only a document type with an internal subset "[<...>]" is taken; its value is the subset.
void XmlTextReader::ReadDocumentType()
{
    FNodeType = xnDocumentType;
    const qsizetype subset = Find("[<", FPos);
    const qsizetype tagEnd = Find(">", FPos);
    // A ">" ahead of "[<" means the tag closed without a subset, and the "[<" found belongs to
    // later content.
    if (subset < 0 || (tagEnd >= 0 && tagEnd < subset))
        Fail("Invalid Document type tag");
    const qsizetype subsetEnd = Find(">]", subset);
    if (subsetEnd < 0)
        Fail("Invalid Document type tag");
    FLocalName = FBuffer.mid(FPos, subset - FPos);
    // The count takes in both the first "<" and the last ">": "[<!ELEMENT a ANY>]" gives
    // "<!ELEMENT a ANY>".
    FValue = FBuffer.mid(subset + 1, subsetEnd - subset);
    FPos = subsetEnd + 2;
    const qsizetype end = Find(">", FPos);
    if (end >= 0)
        FPos = end + 1;
}

// The content of the last start tag up to its closing tag, child tags included; without a
// closing tag of that name, up to the next tag.
void XmlTextReader::ReadText()
{
    FNodeType = xnText;
    const QByteArray closing = "</" + FElementName + ">";
    // The first match wins, even for a nested element of the same name: "<a>x<a>y</a>z</a>" gives
    // "x<a>y".
    qsizetype end = Find(closing.constData(), FPos);
    if (end < 0)
        end = Find("<", FPos);
    if (end < 0)
        end = FBuffer.size();
    FValue = DecodeXmlCharRefs(FBuffer.mid(FPos, end - FPos), FDecodeNamedEntities);
    // The cursor stays on the "<", so the next Read reports the tag that ended the text.
    FPos = end;
}

// Splits at the first colon: "rs:data" gives "rs" and "data", "a:b:c" gives "a" and "b:c".
void XmlTextReader::SplitName(const QByteArray &name)
{
    const qsizetype colon = name.indexOf(':');
    if (colon < 0) {
        FPrefix.clear();
        FLocalName = name;
    } else {
        FPrefix = name.left(colon);
        FLocalName = name.mid(colon + 1);
    }
}

// The attributes of a start tag from the text after its name. A token ends at a blank, "/",
// ":", "<", "=" or ">" outside quotes; the character that ends it says what the token was: ":"
// a prefix, "=" a name, anything else a value, and "/", "<", ">" or the end also end the list.
void XmlTextReader::SplitAttributes(const QByteArray &text)
{
    QByteArray prefix, name;
    bool haveName = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // For ` rs:name="a b"` the rounds yield "rs" ended by ":", "name" ended by "=", then the
    // quoted value, which is stored with both.
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            return;
        QByteArray token;
        char quote = 0;
        for (; i < n; ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (IsBlank(c) || c == '/' || c == ':' || c == '<' || c == '=' || c == '>') {
                break;
            }
            token += c;
        }
        // The end of the text acts as ">", so a last value is stored by the same branch as the
        // others and then ends the list.
        char end = i < n ? text[i] : '>';
        if (i < n)
            ++i;
        if (IsBlank(end)) {
            // Blanks around "=" (and ":") are allowed.
            qsizetype next = i;
            while (next < n && IsBlank(text[next]))
                ++next;
            if (next < n && (text[next] == '=' || text[next] == ':')) {
                end = text[next];
                i = next + 1;
            }
        }
        // Only a matching pair is removed; the size test keeps a lone quote from counting as both
        // ends.
        if (token.size() >= 2 && (token.front() == '"' || token.front() == '\'')
            && token.back() == token.front())
            token = token.mid(1, token.size() - 2);
        if (end == ':') {
            prefix = token;
        } else if (end == '=') {
            name = token;
            haveName = true;
        } else {
            // A word without "=" before it, such as "checked", is dropped, while name="" is stored
            // with an empty value.
            if (haveName && !name.isEmpty())
                FAttributes.push_back({prefix, name, DecodeXmlCharRefs(token, FDecodeNamedEntities)});
            prefix.clear();
            name.clear();
            haveName = false;
            if (!IsBlank(end))
                return;
        }
    }
}

// The reference points into FAttributes, which the next Read clears.
const XmlTextReader::TAttribute &XmlTextReader::Attribute(int index) const
{
    if (index < 0 || index >= GetAttributeCount())
        throw XmlException(QStringLiteral("Attribute not found (%1)").arg(index));
    return FAttributes[size_t(index)];
}

QString XmlTextReader::GetName() const
{
    if (FPrefix.isEmpty())
        return TrimmedText(FLocalName);
    return TrimmedText(FPrefix) + u':' + TrimmedText(FLocalName);
}

QString XmlTextReader::GetValue() const { return TrimmedText(FValue); }

QString XmlTextReader::GetAttributeValue(int index) const
{
    return QString::fromUtf8(Attribute(index).Value);
}

// The element's own name is overwritten, so take it first. The attribute list, node type and
// FElementName stay, so other attributes can still be visited and the next Read still finds the
// element's text.
void XmlTextReader::MoveToAttribute(int index)
{
    const TAttribute attribute = Attribute(index);
    FPrefix = attribute.Prefix;
    FLocalName = attribute.Name;
    FValue = attribute.Value;
}

// Writer routines ----------------------------------------------------------------------------------

void WriteXmlAttributeString(TXmlWriterState &writer, const QString &prefix,
                             const QString &localName, const QString &value)
{
    // Refuses once content has been written, or when no start tag has a valid insert position;
    // nothing is changed before the throw.
    if ((writer.State != 0 && writer.State != 3) || writer.InsertPositions.empty()
        || writer.InsertPositions.back() < 0
        || writer.InsertPositions.back() > writer.Text.Length())
        throw XmlException(QStringLiteral(
            "Token WriteAttributeString in state Content would result in an invalid XML document"));
    const qsizetype position = writer.InsertPositions.back();
    QString text = QStringLiteral(" ");
    if (!prefix.isEmpty())
        text += prefix + u':';
    text += localName + u'=' + writer.QuoteChar + EscapeAttributeValue(value) + writer.QuoteChar;
    writer.Text.Insert(position, text);
    // Moves on so that attributes keep the order of the calls: at position 2 of "<a></a>", `
    // x="1"` takes 6 characters and the next one goes in at 8.
    writer.InsertPositions.back() = position + text.size();
    writer.State = 0;
}

void WriteXmlAttribute(TXmlWriterState &writer, const QString &localName, const QString &value)
{
    WriteXmlAttributeString(writer, QString(), localName, value);
}

} // namespace tolvane
