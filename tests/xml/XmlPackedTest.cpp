// A parsed element keeps its attributes and its only text packed until they are asked for as
// nodes: the tree must read, edit and save as the tree of nodes made while parsing does. A
// document with a hook on every new node is parsed with nodes throughout, which is the tree
// each case is compared with.
#include "common/src/xml/XmlTree.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace tolvane;

namespace {

const char *const Documents[] = {
    "<r a=\"1\" b='two' c=\"x &amp; y\"/>",
    "<r><name>Ann &lt;Lee&gt;</name><city>Oslo</city><empty/></r>",
    "<r id=\"7\">text only</r>",
    "<r id=\"7\">before<c/>after</r>",
    "<r><c/>after</r>",
    "<r x='1'>one<!--note-->two</r>",
    "<r x='1'><![CDATA[a < b]]></r>",
    "<r x=\"1\">  padded  \n text </r>",
    "<r CharData=\"attribute\">text</r>",
    "<?xml version=\"1.0\"?>\n<orders>\n  <order id=\"1\" status=\"new\">\n"
    "    <customer><name>Ann 1</name><city>Oslo</city></customer>\n"
    "    <lines><line id=\"10\" sku=\"A-1\" qty=\"2\"/><line id=\"11\" sku='B-2'/></lines>\n"
    "  </order>\n</orders>\n",
    // More attributes than a packed run holds, and a repeated one that is refused.
    "<r a0=\"0\" a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\""
    " b0=\"0\" b1=\"1\" b2=\"2\" b3=\"3\" b4=\"4\" b5=\"5\" b6=\"6\" b7=\"7\" b8=\"8\" b9=\"9\""
    " c0=\"0\" c1=\"1\" c2=\"2\" c3=\"3\" c4=\"4\" c5=\"5\" c6=\"6\" c7=\"7\" c8=\"8\" c9=\"9\""
    " d0=\"0\" d1=\"1\" d2=\"2\" d3=\"3\" d4=\"4\">t</r>",
    "<r a=\"1\" a=\"2\">t</r>",
};

// The tree as its nodes show it: kinds, names, stored values, leading parts and value nodes.
void Describe(const TXmlNode *node, QByteArray &out)
{
    out += QByteArray::number(node->GetElementType()) + ':' + node->GetName() + '=' + node->GetValue();
    if (const auto *container = dynamic_cast<const TxdContainerNode *>(node))
        out += '[' + QByteArray::number(container->GetLeadingCount()) + ','
               + QByteArray::number(container->ValueIndex()) + ']';
    out += '(';
    for (int i = 0; i < node->GetNodeCount(); ++i)
        Describe(node->GetNodes(i), out);
    out += ')';
}

QByteArray Describe(const TXmlTree &doc)
{
    QByteArray out;
    for (const TXmlNode *n = doc.Nodes().First(); n; n = n->Next())
        Describe(n, out);
    return out;
}

// What the reader's way sees, without asking for any node of the leading part.
void ReadPacked(const TXmlNode *node, QByteArrayList &out)
{
    const auto *container = dynamic_cast<const TxdContainerNode *>(node);
    if (!container)
        return;
    out += node->GetName() + '=' + node->GetValueWide().toUtf8();
    container->ForEachAttributeText([&](const TxdAttributeText &attribute) {
        out += QByteArray(attribute.Name.data(), qsizetype(attribute.Name.size())) + '='
               + container->ValueWide(attribute).toUtf8();
    });
    for (const TXmlNode *n = container->FirstContent(); n; n = n->Next())
        ReadPacked(n, out);
}

// The same through the nodes.
void ReadNodes(const TXmlNode *node, QByteArrayList &out)
{
    if (!node->IsContainer())
        return;
    out += node->GetName() + '=' + node->GetValueWide().toUtf8();
    for (int i = 0; i < node->GetAttributeCount(); ++i)
        out += node->GetAttributeName(i) + '=' + node->GetAttributes(i)->GetValueWide().toUtf8();
    for (int i = node->GetLeadingCount(); i < node->GetNodeCount(); ++i)
        ReadNodes(node->GetNodes(i), out);
}

// Parsed with nodes throughout, as every tree was before packing.
void LoadWithNodes(TXmlTree &doc, const char *text)
{
    doc.OnNodeNew = [](TXmlTree *, TXmlNode *) {};
    doc.LoadFromText(text);
    doc.OnNodeNew = nullptr;
}

} // namespace

TEST(TxdPackedParts, ReadAndSavedAsTheTreeOfNodes)
{
    for (const char *text : Documents) {
        SCOPED_TRACE(text);
        TXmlTree nodes;
        LoadWithNodes(nodes, text);
        QByteArrayList expected;
        ReadNodes(nodes.GetRoot(), expected);

        TXmlTree packed;
        packed.LoadFromText(text);
        EXPECT_EQ(packed.Refusal(), nodes.Refusal());
        QByteArrayList read;
        ReadPacked(packed.GetRoot(), read);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(packed.SaveToText(), nodes.SaveToText());
        EXPECT_EQ(Describe(packed), Describe(nodes));

        TXmlTree viaNodes;
        viaNodes.LoadFromText(text);
        QByteArrayList readViaNodes;
        ReadNodes(viaNodes.GetRoot(), readViaNodes);
        EXPECT_EQ(readViaNodes, expected);
        EXPECT_EQ(Describe(viaNodes), Describe(nodes));
    }
}

TEST(TxdPackedParts, EditsSeeTheUnpackedTree)
{
    const char *text = "<r><e a=\"1\" b='2'>t</e><f a=\"1\"><g/></f></r>";
    const auto edit = [](TXmlTree &doc) {
        TXmlNode *e = doc.GetRoot()->FindChild("e");
        // A search by an attribute's name finds its node.
        EXPECT_EQ(e->FindChild("b")->GetElementType(), xeAttribute);
        e->SetAttributeValueByName("c", "3");
        e->AddChild("k")->SetValue("v");
        TXmlNode *f = doc.GetRoot()->FindChild("f");
        f->InsertNode(0, TXmlNode::Create<TxdCharData>(&doc, {}, "x"));
        f->SetValue("y");
        TXmlNode *copy = TXmlNode::Create<TxdElement>(&doc);
        copy->CopyFrom(f);
        copy->SetName("h");
        doc.GetRoot()->AddNode(copy);
    };
    TXmlTree nodes;
    LoadWithNodes(nodes, text);
    edit(nodes);
    TXmlTree packed;
    packed.LoadFromText(text);
    edit(packed);
    EXPECT_EQ(packed.SaveToText(), nodes.SaveToText());
    EXPECT_EQ(Describe(packed), Describe(nodes));
}

TEST(TxdPackedParts, ReadingKeepsThePartsPacked)
{
    // Records enough to fill more than the node store's first block, so that nodes made while
    // reading would show in the bytes held.
    QByteArray text = "<orders>";
    for (int id = 1; id <= 6000; ++id)
        text += "<order id=\"" + QByteArray::number(id)
                + "\" status='new'><name>Ann &amp; Lee</name><line sku=\"A-1\" qty=\"2\"/></order>";
    text += "</orders>";
    TXmlTree packed;
    packed.LoadFromText(text);
    TXmlTree nodes;
    LoadWithNodes(nodes, text);
    const int64_t held = packed.HeldBytes();
    EXPECT_LT(held, nodes.HeldBytes());
    QByteArrayList read;
    ReadPacked(packed.GetRoot(), read);
    EXPECT_EQ(packed.HeldBytes(), held);
    QByteArrayList expected;
    ReadNodes(nodes.GetRoot(), expected);
    EXPECT_EQ(read, expected);
}

// A document that several threads read is never changed under them: asking for its packed parts
// as nodes raises, while reading them where they are goes on.
TEST(TxdPackedParts, ASharedDocumentIsNeverUnpacked)
{
    TXmlTree doc;
    doc.LoadFromText("<r><rec id=\"1\">text</rec></r>");
    doc.MarkShared();
    const auto *record = static_cast<const TxdContainerNode *>(doc.GetRoot()->GetContainers(0));
    QByteArrayList read;
    ReadPacked(record, read);
    EXPECT_FALSE(read.isEmpty());
    EXPECT_THROW(record->GetNodeCount(), Exception);
    EXPECT_THROW(record->GetAttributeValueByName("id"), Exception);
}

// Nodes link each other within the node arena: documents freed give their chunks back, a chunk
// taken again starts empty, and a tree built after many others reads as it was built.
TEST(TxdNodeArena, ChunksGoBackAndComeAgainEmpty)
{
    char *chunk = TxdNodeArena::Take(false);
    ASSERT_NE(chunk, nullptr);
    chunk[0] = 'x';
    chunk[TxdNodeArena::ChunkSize - 1] = 'y';
    TxdNodeArena::Give(chunk);
    char *again = TxdNodeArena::Take(false);
    ASSERT_EQ(again, chunk); // the chunk given back last is taken first
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(again[TxdNodeArena::ChunkSize - 1], 0);
    TxdNodeArena::Give(again);

    for (int round = 0; round < 50; ++round) {
        TXmlTree doc;
        doc.LoadFromText("<r><a x=\"1\">one</a><b/></r>");
        EXPECT_EQ(doc.SaveToText(), "<r><a x=\"1\">one</a><b/></r>") << round;
    }
}

// A thread's remembered places in node lists do not outlive a document freed on another thread:
// the next document, cut from the same memory, has its lists at the same addresses.
TEST(TxdNodeArena, ADocumentFreedOnAnotherThreadLeavesNoPlaceBehind)
{
    auto first = std::make_unique<TXmlTree>();
    first->LoadFromText("<r><v><a/><!--1-->one<!--d--></v></r>");
    EXPECT_EQ(first->GetRoot()->GetContainers(0)->GetValueWide(), QStringLiteral("one"));
    std::unique_ptr<TXmlTree> second;
    std::thread([&] {
        first.reset();
        second = std::make_unique<TXmlTree>();
        second->LoadFromText("<r><v><s>WRONG<!--z--></s><!--k-->right<!--d--></v></r>");
    }).join();
    EXPECT_EQ(second->GetRoot()->GetContainers(0)->GetValueWide(), QStringLiteral("right"));
}
