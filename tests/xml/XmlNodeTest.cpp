/*
 * Exercises the XML tree, its string table, node lists and memory streams, with each test building
 * the objects it needs. Tree tests load a short text, or start from the root that a new TXmlTree
 * already has, change nodes and then compare values, paths or the text that SaveToText gives.
 * Attributes, texts and elements stand in one node list, so an index for GetNodes counts them
 * together. Names and values are interned in the document's TxdStringTable, whose ids follow first
 * appearance although values are interned later than names.
 */
#include "XmlTestSupport.h"

#include "common/src/xml/xdStreams.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

TEST(TXmlNode, ValueNodeAndLeadingPart)
{
    TXmlTree doc;
    doc.LoadFromText("<a x=\"1\"> hello <b/> world </a>");
    TXmlNode *a = doc.GetRoot();
    EXPECT_EQ(a->GetLeadingCount(), 1);
    // The four nodes are the attribute x, the text "hello", the element b and the text "world".
    // GetContainers skips attributes and texts, so its index 0 is b, while b has index 2 for
    // GetNodes.
    EXPECT_EQ(a->GetNodeCount(), 4);
    EXPECT_EQ(a->GetValue(), "hello");
    EXPECT_EQ(a->GetContainerCount(), 1);
    EXPECT_EQ(a->GetContainers(0)->GetName(), "b");
    EXPECT_EQ(a->GetNodes(3)->GetValue(), "world");

    // An attribute added in front keeps the value on its text.
    a->SetAttributeValueByName("y", "2");
    EXPECT_EQ(a->GetLeadingCount(), 2);
    EXPECT_EQ(a->GetValue(), "hello");
    a->DeleteAttributes();
    EXPECT_EQ(a->GetAttributeCount(), 0);
    EXPECT_EQ(a->GetValue(), "hello");
    // An empty value removes the text node instead of leaving an empty one: text, b, text goes
    // from three nodes to two. The value then reads as empty although "world" still follows b, so
    // a text behind an element is not taken for the value.
    a->SetValue("");
    EXPECT_EQ(a->GetValue(), "");
    EXPECT_EQ(a->GetNodeCount(), 2);
}

TEST(TXmlNode, ElementValuesHaveOneCrLfForEachLineBreak)
{
    // In the second case CR LF is one break and the LF after it another, so the value has two
    // pairs. A CR written as a character reference joins a following LF into one pair, not CR CR
    // LF. A CR without an LF after it stays alone, as before c in the last case.
    const struct
    {
        const char *text;
        const char *value;
    } cases[] = {
        {"<r>a\nb</r>", "a\r\nb"},
        {"<r>a\r\n\nb</r>", "a\r\n\r\nb"},
        {"<r>a&#13;\nb</r>", "a\r\nb"},
        {"<r>a&#13;&#10;b</r>", "a\r\nb"},
        {"<r>a&#10;b&#13;c</r>", "a\r\nb\rc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TXmlTree doc;
        doc.LoadFromText(c.text);
        EXPECT_EQ(doc.GetRoot()->GetValue(), c.value);
        EXPECT_EQ(doc.GetRoot()->GetValueWide(), QString::fromUtf8(c.value));
    }
}

TEST(TXmlNode, SettingValuesEscapesAndReadsBack)
{
    TXmlTree doc;
    TXmlNode *root = doc.GetRoot();
    root->SetName("r");
    root->SetValue("a < b & \"c\"\r\nd");
    EXPECT_EQ(root->GetValue(), "a < b & \"c\"\r\nd");
    // The node holds the escaped form with CR LF reduced to LF, and GetValue undoes both. The cast
    // relies on the text being node 0, which holds only because no attribute has been set yet.
    EXPECT_EQ(static_cast<TxdCharData *>(root->GetNodes(0))->GetStoredText(),
              "a &lt; b &amp; &quot;c&quot;\nd");
    root->SetAttributeValueByName("k", "'x'>");
    EXPECT_EQ(root->GetAttributeValueByName("K"), "'x'>");
    EXPECT_EQ(doc.SaveToText(), "<r k=\"&apos;x&apos;&gt;\">a &lt; b &amp; &quot;c&quot;\nd</r>");
}

TEST(TXmlNode, LookupsByNameIgnoreCase)
{
    TXmlTree doc;
    doc.LoadFromText("<r item=\"1\"><Item>2</Item><other/><ÄPFEL>3</ÄPFEL></r>");
    TXmlNode *r = doc.GetRoot();
    std::vector<TXmlNode *> list;
    // The search covers attributes as well as elements and fills the list in node order: first the
    // attribute item, then the element Item.
    TXmlNode::GetNodesByName(r, "ITEM", &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetElementType(), xeAttribute);
    EXPECT_EQ(list[1]->GetValue(), "2");
    // The attribute takes index 0 and Item index 1, so other is at 2.
    EXPECT_EQ(r->IndexOfName("other"), 2);
    EXPECT_EQ(r->FindChild("äpfel")->GetValue(), "3");
    EXPECT_TRUE(r->HasAttribute("item"));
    // HasAttribute compares case exactly, so it can deny a name that GetAttributeValueByName,
    // which ignores case, would find.
    EXPECT_FALSE(r->HasAttribute("ITEM"));
    // An index out of range gives null, not an exception, so a caller has to check the result.
    EXPECT_EQ(r->GetAttributes(5), nullptr);
    // The path names the root itself first, even though the search is started on the root.
    EXPECT_EQ(r->FindNode("/r/other")->GetName(), "other");
    EXPECT_EQ(r->FindChild("missing"), nullptr);
}

TEST(TXmlNode, NodesWithoutSubNodesRefuseChanges)
{
    TXmlTree doc;
    TXmlNode *attribute = TXmlNode::Create<TxdAttribute>(&doc, "a");
    TXmlNode *text = TXmlNode::Create<TxdCharData>(&doc);
    // The calls are kept as lambdas so that they throw inside the try below and not while the
    // table is built. The message shows which check refused: deleting index 0 of a text without
    // nodes is refused for the node type, not for the index.
    const struct
    {
        const char *label;
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {"add to attribute", [&] { attribute->AddNode(text); }, "cannot add node to this type of element"},
        {"insert into text", [&] { text->InsertNode(0, attribute); }, "cannot add node to this type of element"},
        {"delete in text", [&] { text->DeleteNode(0); }, "cannot manipulate nodes in this type of element"},
        {"name a declaration", [&] { TXmlNode::Create<TxdDeclaration>(&doc)->SetName("x"); }, "cannot set name on this type of element"},
        {"value of a declaration", [&] { TXmlNode::Create<TxdDeclaration>(&doc)->SetValue("x"); }, "cannot set value on this type of element"},
        {"no owner", [&] { TXmlNode::Create<TxdElement>(nullptr); }, "XML owner is not assigned"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            // Reached only when the call returns normally; without it, a call that no longer
            // throws would pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(TXmlNode, TreeEditingKeepsStructure)
{
    TXmlTree doc;
    doc.LoadFromText("<r><a>1</a><b>2</b><c><d/></c></r>");
    TXmlNode *r = doc.GetRoot();
    r->ExchangeNodes(0, 1);
    EXPECT_EQ(r->GetNodes(0)->GetName(), "b");
    TXmlNode *c = r->GetNodes(2);
    TXmlNode *d = c->GetNodes(0);
    // The node has to leave the list of c first, because AddNode refuses a node that is still in a
    // list.
    c->DetachNode(d);
    r->AddNode(d);
    EXPECT_EQ(d->Parent(), r);
    EXPECT_EQ(d->GetPath(), "/r/d");
    EXPECT_EQ(d->GetDepth(), 1);
    r->InsertChild(0, "first");
    EXPECT_EQ(r->GetNodes(0)->GetName(), "first");
    // The elements first, c and d hold no text and no nodes at this point; c became empty when d
    // was moved out. Only b and a remain.
    r->DeleteEmptyNodes();
    EXPECT_EQ(doc.SaveToText(), "<r><b>2</b><a>1</a></r>");
    // The child a exists and is changed in place; z does not, so the next call appends it.
    r->SetChildValue("a", "9");
    r->SetChildValue("z", "new");
    EXPECT_EQ(doc.SaveToText(), "<r><b>2</b><a>9</a><z>new</z></r>");

    TXmlTree copy;
    // Assign copies the name and content of a node from another document, where AddNode would
    // refuse the node itself.
    copy.GetRoot()->Assign(r);
    EXPECT_EQ(copy.SaveToText(), doc.SaveToText());
}

TEST(TXmlNode, AttributesAreCountedWhereverTheyStand)
{
    // Each move starts from x, t, b. Inserting at 2 gives x, t, y, b, and exchanging 0 and 2 gives
    // b, t, x. An attribute can thus stand behind a text or an element and must still be counted,
    // in list order.
    const struct
    {
        const char *label;
        std::function<void(TXmlNode *)> move;
        QByteArrayList names;
    } cases[] = {
        {"as read", [](TXmlNode *) {}, {"x"}},
        {"inserted before the leading part",
         [](TXmlNode *a) { a->InsertNode(0, TXmlNode::Create<TxdAttribute>(a->Owner(), "y")); },
         {"y", "x"}},
        {"inserted after the text",
         [](TXmlNode *a) { a->InsertNode(2, TXmlNode::Create<TxdAttribute>(a->Owner(), "y")); },
         {"x", "y"}},
        {"exchanged with the last text", [](TXmlNode *a) { a->ExchangeNodes(0, 2); }, {"x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TXmlTree doc;
        doc.LoadFromText("<a x=\"1\">t<b/></a>");
        TXmlNode *a = doc.GetRoot();
        c.move(a);
        QByteArrayList names;
        for (int i = 0; i < a->GetAttributeCount(); ++i)
            names << a->GetAttributeName(i);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(a->GetAttributes(a->GetAttributeCount()), nullptr);
    }
}

TEST(TXmlNode, AddingRefusesNodesThatAreNotFree)
{
    TXmlTree doc;
    doc.LoadFromText("<?xml version=\"1.0\"?><r a=\"1\"><c><d/></c><e/></r>");
    TXmlTree other;
    other.LoadFromText("<o><p/></o>");
    TXmlNode *r = doc.GetRoot();
    TXmlNode *c = r->FindChild("c");
    TXmlNode *d = c->GetNodes(0);
    TXmlNode *e = r->FindChild("e");
    auto *attribute = static_cast<TxdAttribute *>(r->GetAttributes(0));
    // This node belongs to doc but is in no list, so the last two cases pass the document and list
    // checks and reach the one against a node under itself.
    TXmlNode *detached = TXmlNode::Create<TxdElement>(&doc, "x");
    TXmlNode *inside = detached->AddChild("y");
    // Some cases break two rules, and the message fixes the order of the checks. The child p is in
    // a list too, but its document is reported first; r under e would also close a loop, but the
    // list is reported first.
    const struct
    {
        const char *label;
        TXmlNode *target;
        TXmlNode *node;
        const char *message;
    } cases[] = {
        {"root of another document", r, other.GetRoot(), "cannot add a node that belongs to another document"},
        {"child of another document", e, other.GetRoot()->GetNodes(0), "cannot add a node that belongs to another document"},
        {"child of another element", e, d, "cannot add a node that is still in a list"},
        {"own child", r, c, "cannot add a node that is still in a list"},
        {"top-level declaration", e, doc.Nodes().First(), "cannot add a node that is still in a list"},
        {"last top-level node", e, r, "cannot add a node that is still in a list"},
        {"value of an attribute", e, attribute->ValueNode(), "cannot add a node that is still in a list"},
        {"itself", detached, detached, "cannot add a node under itself"},
        {"under its own sub-node", inside, detached, "cannot add a node under itself"},
    };
    const QByteArray before = doc.SaveToText(), otherBefore = other.SaveToText();
    for (const auto &c : cases) {
        for (const bool insert : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (insert ? " (insert)" : " (add)"));
            const int count = c.target->GetNodeCount();
            try {
                if (insert)
                    c.target->InsertNode(0, c.node);
                else
                    c.target->AddNode(c.node);
                ADD_FAILURE() << "no exception";
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
            }
            // A refusal must come before any link is changed, so the target keeps its count here
            // and both documents save as before.
            EXPECT_EQ(c.target->GetNodeCount(), count);
        }
    }
    EXPECT_EQ(doc.SaveToText(), before);
    EXPECT_EQ(other.SaveToText(), otherBefore);
    // The detached pair is in neither saved text, so its link is checked directly.
    EXPECT_EQ(inside->Parent(), detached);

    // Once detached, a node is free again.
    c->DetachNode(d);
    e->AddNode(d);
    EXPECT_EQ(d->GetPath(), "/r/e/d");
    r->AddNode(detached);
    EXPECT_EQ(inside->GetPath(), "/r/x/y");
}

TEST(TxdStringTable, IdsFollowFirstAppearance)
{
    TxdStringTable table;
    // The empty text has the fixed id 0 and uses up no number, so the first real text gets 1.
    EXPECT_EQ(table.AddString(""), 0);
    EXPECT_EQ(table.AddString("b"), 1);
    EXPECT_EQ(table.AddString("a"), 2);
    EXPECT_EQ(table.AddString("B"), 3);
    EXPECT_EQ(table.AddString("b"), 1);
    EXPECT_EQ(table.GetString(0), "");
    EXPECT_EQ(table.GetString(3), "B");
    // Ids 0 to 3 are taken, so the number i gets i + 4; 3999 is therefore found at 4003.
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(table.AddString(QByteArray::number(i)), i + 4);
    EXPECT_EQ(table.GetString(4003), "3999");
    QByteArray message;
    TxdDebugComponent owner;
    owner.OnDebugOut = [&](TxdObject *, TxdDebugLevel, const QByteArray &text) { message = text; };
    TxdStringTable owned(&owner);
    // The table is empty, so id 1 is unknown: the call raises and also reports through the owner's
    // OnDebugOut.
    EXPECT_THROW(owned.GetString(1), Exception);
    EXPECT_EQ(message, "string ID not found");
}

TEST(TxdStringTable, ManyAndLongTextsKeepTheirIds)
{
    // Enough texts to fill many storage blocks and grow the lookup several times, also by a
    // reservation halfway, and texts longer than a block, which are stored apart.
    TxdStringTable table;
    std::vector<QByteArray> texts;
    // The number in front makes each text distinct whatever filler of 0 to 40 letters follows. A
    // repeated text would get its old id and shift the expected ones.
    for (int i = 0; i < 120000; ++i)
        texts.push_back(QByteArray::number(i) + QByteArray(i % 41, char('a' + i % 26)));
    // Inserted at index 1000, this text gets id 1001 and moves the later ones up by one.
    texts.insert(texts.begin() + 1000, QByteArray(3 * 1024 * 1024, 'L'));
    texts.push_back(QByteArray(5 * 1024 * 1024 + 3, 'M'));
    texts.push_back("after the long ones");
    const std::string_view first = [&] { table.AddString(texts[0]); return table.GetStringView(1); }();
    for (size_t i = 1; i < texts.size(); ++i) {
        if (i == 50000)
            table.Reserve(300000);
        ASSERT_EQ(table.AddString(texts[i]), int(i + 1)) << i;
    }
    EXPECT_EQ(table.Count(), int(texts.size()));
    EXPECT_EQ(first, "0"); // views stay valid while texts are added
    for (size_t i = 0; i < texts.size(); i += 997) {
        EXPECT_EQ(table.AddString(texts[i]), int(i + 1)) << i;
        EXPECT_EQ(table.GetString(int(i + 1)), texts[i]) << i;
    }
    EXPECT_EQ(table.GetString(1001), texts[1000]);
    // Ids start at 1 without gaps, so the count is also the last id given.
    EXPECT_EQ(table.GetString(table.Count()), "after the long ones");
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.AddString("again"), 1);
    EXPECT_EQ(table.AddString(texts[5]), 2);
}

TEST(TxdStringTable, DeferredTextsGetTheIdsOfImmediateOnes)
{
    // Texts added for later id wait in a queue, mixed with texts added at once: every id must
    // be the one the same texts added at once in the same order get. The mix covers a new text
    // added at once while texts wait (one of them equal to it), repeats, empty texts, texts
    // short enough to be remembered among the recent ones and long texts. A waiting text is
    // not copied, so the texts live until the end.
    TxdStringTable deferred, direct;
    // Both vectors have their full size from the start because AddStringLater is given the address
    // of ids[i], which growth would move. The value -1 marks an id not yet written.
    std::vector<int> ids(4000, -1), expected(4000, -1);
    std::vector<QByteArray> texts(ids.size());
    // A fixed seed gives the same mix on each run. The product wraps at 32 bits, which is defined
    // for unsigned numbers, and the low eight bits are dropped because they repeat after short
    // periods.
    uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (size_t i = 0; i < ids.size(); ++i) {
        const uint32_t r = next();
        QByteArray &text = texts[i];
        switch (r % 6) {
        case 0: text = "name" + QByteArray::number(r % 50); break;
        case 1: text = QByteArray(); break;
        case 2: text = QByteArray(57 + r % 40, char('a' + r % 26)); break;
        default: text = "value" + QByteArray::number(r % 700); break;
        }
        expected[i] = direct.AddString(text);
        if (r % 5 == 0)
            ids[i] = deferred.AddString(text);
        else
            deferred.AddStringLater(std::string_view(text.constData(), size_t(text.size())), &ids[i]);
        // Only the part up to i is compared, since later ids are still -1 in both vectors.
        if (i % 1000 == 999) {
            deferred.Flush();
            ASSERT_EQ(std::vector<int>(ids.begin(), ids.begin() + i + 1),
                      std::vector<int>(expected.begin(), expected.begin() + i + 1));
        }
    }
    deferred.Flush();
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(deferred.Count(), direct.Count());

    // Reading the count lets every waiting text in first.
    TxdStringTable table;
    int a = -1, b = -1;
    table.AddStringLater("first", &a);
    table.AddStringLater("second", &b);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Clearing drops waiting texts: their targets are never written.
    table.AddStringLater("gone", &b);
    table.Clear();
    table.Flush();
    EXPECT_EQ(b, 2);
    EXPECT_EQ(table.AddString("new"), 1);
    // Nor is a text remembered from before the clearing: it gets a new id.
    EXPECT_EQ(table.AddString("first"), 2);
    int c = -1;
    table.AddStringLater("second", &c);
    table.Flush();
    EXPECT_EQ(c, 3);
}

TEST(TXmlTree, ValuesKeepFirstAppearanceIdsAndHooksSeeThem)
{
    // Values are interned late during a parse; names at once. Ids must still follow the
    // document, also where a new element name arrives while values wait.
    QByteArray text = "<r>";
    QByteArrayList order = {"r"};
    for (int i = 0; i < 60; ++i) {
        const QByteArray name = i == 30 ? "late" : "e";
        // From i = 40 on the texts t0 to t19 come again and get no new id. The table ends with 105
        // entries: r, e, a, late, x, 60 values and 40 texts. The text of x is "e", already known
        // as a name.
        const QByteArray v = "v" + QByteArray::number(i), t = "t" + QByteArray::number(i % 40);
        text += "<" + name + " a=\"" + v + "\">" + t + "</" + name + ">";
        for (const QByteArray &s : {name, QByteArray("a"), v, t})
            if (!order.contains(s))
                order << s;
    }
    text += "<x>e</x></r>";
    order << "x";
    {
        TXmlTree doc;
        doc.LoadFromText(text);
        TxdStringTable &table = doc.StringTable();
        EXPECT_EQ(table.Count(), order.size());
        // Adding a text that is present returns its id, so AddString serves as a lookup here.
        for (qsizetype i = 0; i < order.size(); ++i)
            EXPECT_EQ(table.AddString(order[i]), int(i + 1)) << order[i].constData();
        EXPECT_EQ(doc.GetRoot()->GetNodes(30)->GetAttributeValueByName("a"), "v30");
        EXPECT_EQ(doc.GetRoot()->GetNodes(59)->GetValue(), "t19");
    }
    {
        // A hook reads the values of the nodes as they are loaded.
        TXmlTree doc;
        QByteArrayList loaded;
        doc.OnNodeLoaded = [&](TXmlTree *, TXmlNode *node) {
            if (node->GetElementType() == xeAttribute || node->GetElementType() == xeCharData)
                loaded << node->GetValue();
        };
        doc.LoadFromText("<r><e a=\"one\">two</e><e a=\"three\">four</e></r>");
        EXPECT_EQ(loaded, (QByteArrayList{"one", "two", "three", "four"}));
    }
    {
        // A message hook reads values read before the message.
        TXmlTree doc;
        QByteArrayList seen;
        doc.OnDebugOut = [&](TxdObject *, TxdDebugLevel level, const QByteArray &) {
            // The root is checked first, as a message could arrive before there is one.
            TXmlNode *first = doc.GetRoot() ? doc.GetRoot()->GetNodes(0) : nullptr;
            if (level == dlFail && first)
                seen << first->GetAttributeValueByName("a") << first->GetValue();
        };
        doc.LoadFromText("<r><e a=\"one\">two</e><e a=\"x<\">five</e></r>");
        // The bare less-than sign in the second attribute raises one failure message. The first
        // element is complete by then, so its waiting values must already be readable.
        EXPECT_EQ(seen, (QByteArrayList{"one", "two"}));
    }
}

TEST(TXmlTree, NodesOfALargeDocumentKnowTheirDocument)
{
    // Nodes are kept in pages of blocks of growing size; every node must still find its
    // document and keep its text, on every page of every block.
    QByteArray text = "<r>";
    for (int i = 0; i < 40000; ++i)
        text += "<e a=\"" + QByteArray::number(i) + "\">v" + QByteArray::number(i) + "</e>";
    text += "</r>";
    // The second round builds its tree after the first has been freed, so it may be given the same
    // memory again.
    for (int round = 0; round < 2; ++round) {
        TXmlTree doc;
        doc.LoadFromText(text);
        int i = 0;
        for (TXmlNode *e = doc.GetRoot()->GetNodes(0); e; e = e->Next(), ++i) {
            ASSERT_EQ(e->Owner(), &doc);
            ASSERT_EQ(e->GetAttributes(0)->Owner(), &doc);
            ASSERT_EQ(e->GetValue(), "v" + QByteArray::number(i));
            ASSERT_EQ(e->ReadAttributeInteger("a", -1), i);
        }
        EXPECT_EQ(i, 40000);
    }
}

TEST(TxdStreams, GrowthAndChunking)
{
    TxdFastMemStream memory(3);
    EXPECT_EQ(memory.Capacity(), 4);
    EXPECT_EQ(memory.FibonacciTerm(), 4);
    memory.Write("0123456789", 10);
    EXPECT_EQ(memory.Capacity(), 12);
    char buffer[8];
    // Writing leaves the position at the end, so nothing can be read until the seek, and then just
    // the last 3 bytes.
    EXPECT_EQ(memory.Read(buffer, 8), 0);
    memory.Seek(-3, TxdStream::soEnd);
    EXPECT_EQ(memory.Read(buffer, 8), 3);

    TxdStringStream destination;
    {
        // Of 600 bytes, two full buffers of 256 go on at once, which makes 512. The other 88 wait
        // until the writer is destroyed, so the inner scope must end before the final size is
        // checked.
        TxdBufferWriter writer(destination, 256);
        const QByteArray data(600, 'x');
        writer.Write(data.constData(), data.size());
        EXPECT_EQ(destination.Size(), 512);
        EXPECT_THROW(writer.Read(buffer, 1), Exception);
    }
    EXPECT_EQ(destination.Size(), 600);
}

TEST(TxdNodeList, IndexAccessAfterADocumentIsReplaced)
{
    // Remembered positions must not outlive the nodes they point at.
    for (int round = 0; round < 3; ++round) {
        auto doc = std::make_unique<TXmlTree>();
        doc->LoadFromText("<r><a/><b/><c/><d/></r>");
        // This access gives the list a position to remember; the same index after the second load
        // must lead to the new node.
        EXPECT_EQ(doc->GetRoot()->GetNodes(3)->GetName(), "d");
        doc->LoadFromText("<r><x/><y/><z/><w/></r>");
        EXPECT_EQ(doc->GetRoot()->GetNodes(3)->GetName(), "w");
    }
}
