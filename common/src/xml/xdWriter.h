#pragma once
#include "common/src/xml/XmlTree.h"
#include "common/src/xml/xdStreams.h"

namespace tolvane {

// Turns the UTF-8 text that the nodes write into the document's encoding and passes it on in
// chunks to the destination stream.
class TxdXmlWriter : public TxdBufferWriter
{
public:
    TxdXmlWriter(TXmlTree *document, int chunkSize, TxdStream &destination);
    ~TxdXmlWriter() override;
    TxdXmlWriter(const TxdXmlWriter &) = delete;
    TxdXmlWriter &operator=(const TxdXmlWriter &) = delete;
    int64_t Write(const void *buffer, int64_t count) override;

    TxdEncodingKind EncodingKind = seUTF8;
    int CodePage = 0;
    QByteArray ConverterName;

private:
    // Opens the converter to the code page at the first write; false when there is none.
    bool OpenConverter();
    // Converts the text into FConverted; true when a character the code page cannot hold was
    // written as "?".
    bool ToCodePage(std::string_view text);

    TXmlTree *FDocument;
    QByteArray FConverted;
    void *FHandle = nullptr;
    bool FHandleOpen = false;
    bool FConverterTried = false;
};

} // namespace tolvane
