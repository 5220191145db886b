#pragma once
// A small forward-only reader of XML text and the attribute routines of an XML writer, made for
// the rowset documents that datasets save and load. The reader is no validating parser: it takes
// start, end and empty-element tags, comments, declarations and processing instructions, a
// document type with an internal subset, and text, and decodes character references.
#include "data/memory/UDlEncoding.h"
#include "platform/UException.h"

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace tolvane {

class XmlException : public Exception
{
public:
    using Exception::Exception;
};

// Node kinds of XmlTextReader::NodeType.
enum TXmlNodeType : int {
    xnNone = 0,
    xnElement = 1,
    xnEndElement = 2,
    xnEmptyElement = 3,
    xnComment = 5,
    xnDeclaration = 6, // the XML declaration and other processing instructions
    xnDocumentType = 7,
    xnText = 8,
};

// Copies UTF-8 text and replaces its character references: every numeric one ("&#65;",
// "&#x41;") that names a character, and with namedEntities also "&amp;", "&quot;", "&apos;",
// "&gt;" and "&lt;". Any other ampersand stays as it is.
QByteArray DecodeXmlCharRefs(const QByteArray &text, bool namedEntities);

class XmlTextReader
{
public:
    static constexpr qsizetype BlockSize = 8192;

    // Reads the stream from its start; the stream must stay open and unchanged while the reader
    // lives. It is read a block at a time, and what lies before the current node is dropped, so
    // memory is bounded by the largest node plus a block.
    XmlTextReader(QIODevice *stream, bool decodeNamedEntities);
    XmlTextReader(const XmlTextReader &) = delete;
    XmlTextReader &operator=(const XmlTextReader &) = delete;

    // Moves to the next node; false when the document has no further node.
    bool Read();
    TXmlNodeType NodeType() const { return FNodeType; }
    // "prefix:local" or "local", trimmed of blanks and control characters.
    QString GetName() const;
    // The node's value, trimmed.
    QString GetValue() const;
    int GetAttributeCount() const { return int(FAttributes.size()); }
    // The attribute's value as written, less its quotes; not trimmed.
    QString GetAttributeValue(int index) const;
    // Makes the attribute the current node for GetName and GetValue.
    void MoveToAttribute(int index);
    bool IsEOF() const;

private:
    struct TAttribute
    {
        QByteArray Prefix, Name, Value;
    };
    enum TState { rsInitial, rsInteractive, rsError };

    bool Fill();
    bool Ensure(qsizetype count);
    qsizetype Find(const char *delimiter, qsizetype from);
    qsizetype FindTagEnd(qsizetype from);
    bool StartsWith(const char *text);
    [[noreturn]] void Fail(const char *message);
    bool ReadElement();
    bool ReadEndElement();
    void ReadComment();
    void ReadDeclaration();
    void ReadDocumentType();
    void ReadText();
    void SplitName(const QByteArray &name);
    void SplitAttributes(const QByteArray &text);
    const TAttribute &Attribute(int index) const;

    QIODevice *FStream;
    bool FDecodeNamedEntities;
    QByteArray FBuffer;   // the stream from the current node on
    qsizetype FPos = 0;   // the read cursor in FBuffer
    bool FStreamEnd = false;
    TState FState = rsInitial;
    TXmlNodeType FNodeType = xnNone;
    QByteArray FPrefix, FLocalName, FValue;
    QByteArray FElementName;
    std::vector<TAttribute> FAttributes;
};

// The part of an XML writer that adding an attribute needs: the text so far, the quote of
// attribute values, the state (0 or 3 while a start tag is open, anything else once content
// has been written) and the stack of places where the open start tag takes its next attribute.
struct TXmlWriterState
{
    WideStringBuilder Text{256};
    QChar QuoteChar = u'"';
    quint8 State = 0;
    std::vector<qsizetype> InsertPositions;
};

// Adds ' prefix:name="value"' to the open start tag, escaping "&", the quotes, "<", ">" and the
// line-break and tab characters of the value as character references.
void WriteXmlAttributeString(TXmlWriterState &writer, const QString &prefix,
                             const QString &localName, const QString &value);
void WriteXmlAttribute(TXmlWriterState &writer, const QString &localName, const QString &value);

} // namespace tolvane
