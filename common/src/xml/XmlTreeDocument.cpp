// The document object: the store its nodes live in, its options, and loading.
#include "common/src/xml/XmlTree.h"

#include "common/src/xml/xdParser.h"
#include "common/src/xml/xdStreams.h"
#include "platform/UScopeGuard.h"

#include <QUrl>

#include <cstring>
#include <exception>
#include <utility>

namespace tolvane {

TXmlTree::TXmlTree(TxdDebugComponent *owner, bool withDeclaration, bool withRoot)
    : TxdDebugComponent(owner), FStrings(owner)
{
    Reset();
    RepairStructure = false;
    if (withDeclaration) {
        TXmlNode *declaration = TXmlNode::Create<TxdDeclaration>(this);
        declaration->SetAttributeValueByName("version", "1.0");
        declaration->SetAttributeValueByName("encoding", "UTF-8");
        FNodes.Append(declaration);
    }
    if (withRoot)
        FNodes.Append(GetRootClass()(this));
}

TXmlTree::TxdNodeClass TXmlTree::GetRootClass() const
{
    return [](TXmlTree *owner) -> TXmlNode * { return TXmlNode::Create<TxdElement>(owner); };
}

TXmlTree::~TXmlTree()
{
    FNodes.Reset();
    TxdNodeList::ForgetAll();
    GiveNodeChunks();
}

void TXmlTree::AddNodeBlock()
{
    // A document's first chunk keeps small pages, so that small documents stay small; the
    // chunks after it are marked for huge pages, which saves most page faults of a big one.
    char *chunk = TxdNodeArena::Take(!FNodeChunks.empty());
    if (!chunk)
        throw Exception(QStringLiteral("The XML documents open take all of the %1 GB of addresses "
                                       "set aside for their nodes")
                            .arg(qint64(TxdNodeArena::Capacity() >> 30)));
    FNodeChunks.push_back(chunk);
    FNodeFree = FNodePageEnd = chunk;
    FNodeBlockEnd = chunk + TxdNodeArena::ChunkSize;
}

void TXmlTree::NextNodePage(size_t size)
{
    // Each page starts with its document, which is how a node finds its owner. The header is
    // written when the page comes into use, so no page of a chunk is touched before it is needed.
    constexpr size_t PageHeader = 16;
    Q_ASSERT(size + PageHeader <= TXmlNode::NodePageSize);
    Q_UNUSED(size);
    if (FNodePageEnd == FNodeBlockEnd)
        AddNodeBlock();
    TXmlTree *owner = this;
    std::memcpy(FNodePageEnd, &owner, sizeof owner);
    FNodeFree = FNodePageEnd + PageHeader;
    FNodePageEnd += TXmlNode::NodePageSize;
    FNodeBytes += int64_t(TXmlNode::NodePageSize);
}

void TXmlTree::GiveNodeChunks()
{
    for (char *chunk : FNodeChunks)
        TxdNodeArena::Give(chunk);
    FNodeChunks.clear();
    FNodeBytes = 0;
    FNodeFree = FNodePageEnd = FNodeBlockEnd = nullptr;
}

void TXmlTree::ClearNodes()
{
    // Nodes hold no resources of their own: dropping the store ends them all at once.
    FNodes.Reset();
    TxdNodeList::ForgetAll();
    GiveNodeChunks();
    FStrings.Clear();
}

TXmlNode *TXmlTree::GetRoot() const
{
    return FNodes.FindKind(xeElement);
}

TXmlNode *TXmlTree::GetRootContainers(int index) const
{
    if (index < 0)
        return nullptr;
    int count = 0;
    for (TXmlNode *n = FNodes.First(); n; n = n->Next())
        if (n->IsContainer() && count++ == index)
            return n;
    return nullptr;
}

int TXmlTree::GetRootContainerCount() const
{
    int count = 0;
    for (TXmlNode *n = FNodes.First(); n; n = n->Next())
        if (n->IsContainer())
            ++count;
    return count;
}

void TXmlTree::Notify(const TxdNodeEvent &event, TXmlNode *node)
{
    FStrings.Flush();
    event(this, node);
}

void TXmlTree::NotifyProgress(int64_t position)
{
    FStrings.Flush();
    OnProgress(this, position);
}

void TXmlTree::DebugMessage(TxdObject *sender, TxdDebugLevel level, const QByteArray &text)
{
    FStrings.Flush();
    TxdDebugComponent::DebugMessage(sender, level, text);
}

void TXmlTree::Reset()
{
    ClearNodes();
    DropCommentsOnParse = false;
    KeepWhiteSpace = false;
    LineBreakStyle = 1;
    RawLineBreaks = false;
    ClosingStyle = 2;
    ShortCloseText = "/>";
    OutputFormat = 0;
    IndentText = "\t";
    FloatDigits = 6;
    FloatScientific = true;
    DateWithZone = false;
    WriteDefaults = true;
    RequireRoot = false;
    EncodingKind = seUTF8;
    CodePage = 0;
    EncodingName.clear();
}

void TXmlTree::NewDocument()
{
    Reset();
    TXmlNode *declaration = TXmlNode::Create<TxdDeclaration>(this);
    declaration->SetAttributeValueByName("version", "1.0");
    declaration->SetAttributeValueByName("encoding", "UTF-8");
    FNodes.Append(declaration);
    FNodes.Append(GetRootClass()(this));
}

void TXmlTree::LoadFromFile(const QString &fileName)
{
    TxdFileStream stream(fileName, TxdFileStream::fmOpenRead);
    LoadFromStream(stream);
}

void TXmlTree::LoadFromText(const QByteArray &text)
{
    TxdStringStream stream(text);
    LoadFromStream(stream);
}

void TXmlTree::LoadFromStream(TxdStream &stream)
{
    ClearNodes();
    Detection = {};
    // Chunks are large: the text is scanned with memchr and dropped once per chunk. A small
    // document is read in one chunk of its own size.
    constexpr int64_t ChunkSize = 64 * 1024;
    const int64_t left = stream.Size() - stream.Position();
    const int chunkSize = int(left >= 0 && left < ChunkSize ? std::max<int64_t>(left + 1, 256) : ChunkSize);
    // Documents hold about one distinct text per 128 bytes; a table sized for that at once
    // does not grow through a dozen copies of itself.
    constexpr int64_t BytesPerText = 128;
    if (left > 0)
        FStrings.Reserve(size_t(left / BytesPerText));
    {
        TxdXmlParser parser(stream, chunkSize, this);
        // On failure the nodes read so far keep their values; a flush that fails itself drops
        // the texts that still wait for their ids.
        const TScopeFail flushStrings([&] {
            try {
                FStrings.Flush();
            } catch (...) {
                FStrings.DiscardPending();
            }
        });
        // What the parser found out about the encoding is kept also when the text is refused.
        const TScopeExit keepEncoding([&] {
            EncodingKind = parser.Kind();
            CodePage = parser.CodePage();
            EncodingName = parser.ConverterName();
        });
        ParseDocument(parser);
    }
    if (OnProgress)
        OnProgress(this, stream.Size());
}

namespace {

TxdUrlFetcher &XmlUrlFetcher()
{
    static TxdUrlFetcher fetcher;
    return fetcher;
}

} // namespace

void TXmlTree::SetUrlFetcher(TxdUrlFetcher fetcher)
{
    XmlUrlFetcher() = std::move(fetcher);
}

int64_t TXmlTree::LoadFromUrl(const QString &url)
{
    const TxdUrlFetcher fetch = XmlUrlFetcher();
    if (!fetch) {
        DebugMessage(this, dlFail, "Unable to initialize WinInet");
        return 0;
    }
    QByteArray body;
    try {
        body = fetch(url);
    } catch (const std::exception &) {
        DebugMessage(this, dlFail,
                     FormatMessage("Cannot open URL %s",
                                   QUrl(url).toDisplayString().toUtf8().constData()));
        return 0;
    }
    TxdStringStream stream(body);
    LoadFromStream(stream);
    return body.size();
}

} // namespace tolvane
