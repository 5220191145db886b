// Feeds arbitrary bytes to the XML document parser under each option set, then reads every
// value and writes the document back, so that reading and writing of odd trees are covered.
// A reader stops at the first refusal: stopping there must not change which refusal it sees.
// Half the option sets refuse unresolved references, as the import does.
#include "common/src/xml/XmlTree.h"
#include "common/src/xml/xdStreams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tolvane;

namespace {

size_t Visit(const TXmlNode *node, int depth)
{
    size_t sum = size_t(node->GetValue().size()) + size_t(node->GetName().size());
    sum += size_t(node->GetValueWide().size());
    if (depth > 0)
        for (int i = 0; const TXmlNode *child = node->GetNodes(i); ++i)
            sum += Visit(child, depth - 1);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray refusal;
    bool raised = false;
    try {
        TXmlTree stopping;
        stopping.StopOnRefusal = true;
        stopping.RefuseUnresolvedReferences = true;
        stopping.LoadFromText(bytes);
        refusal = stopping.Refusal();
    } catch (const Exception &) {
        raised = true;
    }
    for (int options = 0; options < 4; ++options) {
        TXmlTree doc;
        doc.OnDebugOut = [](TxdObject *, TxdDebugLevel, const QByteArray &) {};
        doc.KeepWhiteSpace = options & 1;
        doc.DropCommentsOnParse = options & 2;
        doc.RepairStructure = options == 3;
        doc.RefuseUnresolvedReferences = !(options & 1);
        try {
            doc.LoadFromText(bytes);
        } catch (const Exception &) {
            continue; // a refused document is fine; a crash or a hang is not
        }
        if (options == 0 && !raised && doc.Refusal() != refusal)
            std::abort();
        size_t sum = 0;
        for (const TXmlNode *n = doc.Nodes().First(); n; n = n->Next())
            sum += Visit(n, 64);
        doc.OutputFormat = options & 1;
        sum += size_t(doc.SaveToText().size());
        doc.EncodingKind = options & 2 ? seUTF16LE : seUTF8;
        TxdStringStream out;
        doc.SaveToStream(out);
        if (sum == size_t(-1))
            return 1;
    }
    return 0;
}
