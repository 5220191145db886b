#pragma once
#include "common/src/xml/XmlTree.h"
#include "common/src/xml/xdDebug.h"
#include "common/src/xml/xdEncodings.h"

#include <cstdint>
#include <string_view>

namespace tolvane {

class TxdStream;

// Reads an XML byte stream chunk by chunk, recognises its encoding, converts it to UTF-8 with
// line breaks normalised, and offers the reading steps from which the nodes build the grammar.
// The converted text ends with a 0 sentinel so that scanning loops need no bounds check; a 0
// before the end is an ordinary byte of the data. Text before the current chunk is dropped at
// every element start, so memory holds about one chunk whatever the size of the file.
// Views returned by the reading steps stay valid until the next reading step.
class TxdXmlParser : public TxdDebugPersistent
{
public:
    static constexpr int EndOfData = -1;

    TxdXmlParser(TxdStream &source, int chunkSize, TXmlTree *owner);
    ~TxdXmlParser() override;
    TxdXmlParser(const TxdXmlParser &) = delete;
    TxdXmlParser &operator=(const TxdXmlParser &) = delete;

    void DetectEncoding();
    // Applies the encoding a declaration names.
    void DeclareEncoding(const QByteArray &name);

    int NextByte();
    void MoveBack();
    std::string_view ReadUntilByte(char stop, bool *found = nullptr);
    // Reads up to the first of two bytes; the byte met (or EndOfData) goes to stopped.
    std::string_view ReadUntilEither(char first, char second, int *stopped);
    std::string_view ReadUntilText(std::string_view text);
    // Reads an attribute's name up to its "=": a "<", ">" or quote met first ends it too, as
    // a lost character must not make the name swallow the markup after it. The byte that
    // ended the name (or EndOfData) goes to stopped.
    std::string_view ReadAttributeName(int *stopped);
    std::string_view ReadName();
    int ReadWhiteSpace(std::string_view *white = nullptr);
    bool CheckText(std::string_view text);
    // Like CheckText, for the target of a processing instruction: the text must also end
    // the target (white space, "?" or the end of the data follow).
    bool CheckTarget(std::string_view text);
    int ReadTagKind();
    void DiscardConsumed();
    // Reports text read as UTF-8 that is not UTF-8; called once the document is read, as a
    // declaration may still name another encoding for the bytes at hand.
    void FinishDecoding();
    bool AtEnd();

    int64_t Position() const { return FBase + int64_t(FPos); }
    int64_t Line() const;
    // False when no hook would receive a message: frequent hints then cost nothing.
    bool Wants() const;
    TXmlTree *Document() const { return FDocument; }
    void Report(TxdDebugLevel level, const QByteArray &text) { DebugMessage(this, level, text); }
    // Reports a problem after which the tree is not the whole document: the document keeps
    // the first such message as its refusal, whatever the level and the wording.
    void Refuse(TxdDebugLevel level, const QByteArray &text);
    // The data ended inside a construct: the document is cut short.
    void ReportPrematureEnd(TxdDebugLevel level = dlWarn);

    TxdEncodingKind Kind() const { return FKind; }
    int CodePage() const { return FCodePage; }
    const QByteArray &ConverterName() const { return FConverterName; }
    int Depth = 0;

protected:
    TxdDebugComponent *DebugOwner() const override;

private:
    // Appends the text of the next chunk; false when no more text arrives.
    bool Fill();
    void Convert(const char *bytes, size_t count, bool final);
    void Reserve(size_t needed);
    void NoteInvalidUtf8(size_t from, size_t offset);
    void SetKind(TxdEncodingKind kind, int codePage, const QByteArray &converter,
                 TxdDecoder::TMethod method);

    TXmlTree *FDocument;
    TxdStream &FSource;
    int FChunkSize;
    QByteArray FRaw;         // bytes of the current chunk, for converting it again
    char *FText = nullptr;   // converted text, 0-terminated at FEnd
    size_t FCapacity = 0;
    size_t FPos = 0;
    size_t FEnd = 0;
    size_t FChunkStart = 0;  // where the current chunk's text begins
    int64_t FBase = 0;       // text dropped before FText
    int64_t FLineBase = 0;   // line feeds in the dropped text
    // The last line computed and where: messages in a row count only the text between them.
    mutable size_t FLinePos = 0;
    mutable int64_t FLineAtPos = 0;
    bool FEof = false;
    bool FPendingCR = false; // a CR at a chunk's end, held until the next byte is known
    bool FDecodeReported = false;
    bool FCheckUtf8 = false;     // the text is copied as UTF-8: check that it is
    int64_t FInvalidUtf8 = -1;   // where the first byte that is not UTF-8 stands
    TxdUtf8Check FUtf8;
    TxdEncodingKind FKind = seAnsi;
    int FCodePage = 0;
    QByteArray FConverterName;
    TxdDecoder FDecoder;
};

// Bytes 0 .. 32 removed from both ends.
std::string_view TrimView(std::string_view text);

} // namespace tolvane
