// The nodes of a parsed document: their lists, names, values and tree editing.
#include "common/src/xml/XmlTree.h"

#include "common/src/xml/xdParser.h"
#include "common/src/xml/xdStreams.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tolvane {

namespace {

// Holds a parsed document as nodes in singly linked lists and reads, searches, edits and copies
// them. Texts and names are kept as ids in the document's string table, in escaped form: reading a
// value replaces the references, setting one escapes it. An element may keep its attributes and
// its text packed, without node objects; editing it, or searching for a name that a packed part
// bears, first turns them into real nodes. Containers track where the leading attributes end and
// which node is the value, so a change to their list has to adjust both positions.
const char *const KindNames[] = {
    "Element", "Attribute", "Comment", "CData", "ConditionalSection", "Declaration",
    "Stylesheet", "DocType", "DtdElement", "DtdAttList", "DtdEntity", "DtdNotation",
    "Instruction", "CharData", "WhiteSpace", "QuotedText", "Unknown", "EndTag", "Error"};

// EncodingKindName indexes this table by the encoding constant, so the order here has to follow
// the constants up to seEBCDIC.
const char *const EncodingNames[] = {"ansi", "utf-8", "unicodeFFFE", "utf-16", "utf-32BE",
                                     "utf-32", "ucs4_2143", "ucs4_3412", "ebcdic"};

// Remembered positions of sequential index access, per thread (a document is used by one
// thread). Several lists are remembered at once so that nested walks by index (a node's
// sub-nodes inside a walk over its parent's) stay linear; any change to a list forgets it.
struct TListCursor
{
    // Compared by address alone to recognise a list; null marks a free slot.
    const TxdNodeList *List = nullptr;
    int Index = 0;
    TXmlNode *Node = nullptr;
    // The clock at the last seek. A free slot has 0 and a used one at least 1, so free slots are
    // taken before a remembered position is given up.
    unsigned Used = 0;
};
struct TListCursors
{
    TListCursor Items[8];
    unsigned Clock = 0;
    int Last = 0;     // the cursor used last, tried first
    int Previous = 0; // the one used before it: a walk by index returns to its list from a child
    uint64_t Freeings = 0; // the count of freed node stores these cursors were made after
};
// One thread-local object, so that a lookup finds the thread's cursors once.
thread_local TListCursors Cursors;
// Node stores freed so far in the process. A freed store's memory may hold another document's
// lists at the very same addresses, on any thread: a thread's cursors made before a freeing are
// dropped at its next seek.
std::atomic<uint64_t> NodeStoresFreed{0};

// An empty text counts as ASCII. The cast matters where char is signed: bytes from 0x80 up would
// otherwise be negative and pass.
bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Names compare without regard to case: ASCII directly, anything else by Unicode case folding.
bool SameName(std::string_view a, std::string_view b)
{
    if (SameTextAscii(a, b))
        return true;
    // With two ASCII names the first comparison has already decided. If just one is ASCII they may
    // still match: the Kelvin sign U+212A folds to the letter k.
    if (IsAscii(a) && IsAscii(b))
        return false;
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
           == 0;
}

// The view owns nothing: it is valid as long as the byte array lives and stays unchanged. For a
// temporary, as in View(n->GetPath()), that is until the end of the full expression.
std::string_view View(const QByteArray &text)
{
    return {text.constData(), size_t(text.size())};
}

// The sub-nodes that a search by name looks through.
TXmlNode *SearchFirst(const TXmlNode *node, const QByteArray &name)
{
    // A container may have to turn packed parts into nodes before a walk along its list can find
    // them; SearchStart decides that by the name.
    return node->IsContainer()
               ? static_cast<const TxdContainerNode *>(node)->SearchStart(View(name), SameName)
               : node->GetNodes(0);
}

} // namespace

// A kind outside the table gives an empty name, not null, so the result can be used as a string at
// once.
const char *NodeKindName(int kind)
{
    return kind >= 0 && kind <= xeError ? KindNames[kind] : "";
}

const char *EncodingKindName(int kind)
{
    return kind >= 0 && kind <= seEBCDIC ? EncodingNames[kind] : "";
}

namespace {

// The end of the reference that starts with the "&" at i: its ";", searched up to the next "&"
// or the end; npos when the "&" is no reference.
size_t ReferenceEnd(std::string_view text, size_t i)
{
    // In "&amp;" from 0 the result is 4. In "a & b &lt;" from 2 the search stops at the second "&"
    // and gives npos, so a stray ampersand cannot swallow the reference behind it.
    size_t j = i + 1;
    while (j < text.size() && text[j] != ';' && text[j] != '&')
        ++j;
    return j < text.size() && text[j] == ';' ? j : std::string_view::npos;
}

// The replacement of a predefined entity reference ("&amp;" with its "&" and ";"), or null.
const char *PredefinedEntity(std::string_view ref)
{
    // The comparisons are exact, including case: "&AMP;" is not a predefined entity.
    if (ref == "&amp;")
        return "&";
    if (ref == "&lt;")
        return "<";
    if (ref == "&gt;")
        return ">";
    if (ref == "&apos;")
        return "'";
    if (ref == "&quot;")
        return "\"";
    return nullptr;
}

// The character of a numeric character reference ("&#65;", "&#x41;"); -1 when the reference
// is not one or stands for no character a text may hold (0 and the other control characters
// but tab and line breaks, a surrogate, U+FFFE and U+FFFF, beyond Unicode).
int32_t ReferencedCharacter(std::string_view ref)
{
    // "&#;" has three characters and no digit; the shortest usable form is like "&#9;", with four.
    if (ref.size() <= 3 || ref[1] != '#')
        return -1;
    const bool hex = ref[2] == 'x';
    // Cuts off the prefix and the ";": "&#65;" has 5 characters and gives 2 from position 2,
    // "&#x41;" has 6 and gives 2 from position 3.
    const std::string_view digits = ref.substr(hex ? 3 : 2, ref.size() - (hex ? 4 : 3));
    // This catches "&#x;", which is long enough for the size test but has no digit.
    if (digits.empty())
        return -1;
    // Any number of leading zeros; the range check keeps the code from overflowing whatever
    // the count of digits.
    uint32_t code = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return -1;
        // Before this step the code is at most 0x10FFFF, so the result is at most 0x10FFFFF and
        // fits in 32 bits.
        code = code * (hex ? 16 : 10) + uint32_t(v);
        if (code > 0x10FFFF)
            return -1;
    }
    // Zero is refused here too, so an accepted code is positive and cannot be confused with the -1
    // of a refusal.
    if ((code < 0x20 && code != 0x9 && code != 0xA && code != 0xD)
        || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return -1;
    return int32_t(code);
}

// Whether a text from "&" to ";" is written as a reference: a name or "#" between them, not
// words that happen to stand between an ampersand and a semicolon.
bool LooksLikeReference(std::string_view ref)
{
    if (ref.size() < 3)
        return false;
    // The cast keeps bytes of multi-byte characters above 32, so a name with non-ASCII letters
    // still counts as a reference, while "& b;" fails at its space.
    for (char c : ref.substr(1, ref.size() - 2))
        if (static_cast<unsigned char>(c) <= 32 || c == '<' || c == '>' || c == '"' || c == '\'')
            return false;
    return true;
}

} // namespace

// Replaces references in one pass from left to right and does not look at its own output again:
// "&amp;lt;" becomes "&lt;" and not "<". A reference that is neither predefined nor a valid
// character number is kept as written.
QByteArray ReplaceEntities(std::string_view text)
{
    // An empty view may hold a null pointer, which must not reach memchr.
    if (text.empty())
        return {};
    const char *amp = static_cast<const char *>(std::memchr(text.data(), '&', text.size()));
    if (!amp)
        return QByteArray(text.data(), qsizetype(text.size()));
    QByteArray out;
    // A replacement is never longer than its reference (at most 4 bytes for "&#x10FFFF;"), so this
    // one reservation is enough.
    out.reserve(qsizetype(text.size()));
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        if (text[i] != '&') {
            const char *next = static_cast<const char *>(std::memchr(text.data() + i, '&', n - i));
            const size_t stop = next ? size_t(next - text.data()) : n;
            out.append(text.data() + i, qsizetype(stop - i));
            i = stop;
            continue;
        }
        const size_t j = ReferenceEnd(text, i);
        if (j == std::string_view::npos) {
            // Just the "&" is consumed, so that a reference starting further on is still
            // recognised.
            out.append('&');
            ++i;
            continue;
        }
        const std::string_view ref = text.substr(i, j - i + 1);
        if (const char *replacement = PredefinedEntity(ref))
            out.append(replacement);
        else if (const int32_t code = ReferencedCharacter(ref); code > 0)
            AppendUtf8(out, uint32_t(code));
        else
            out.append(ref.data(), qsizetype(ref.size()));
        i = j + 1;
    }
    return out;
}

// Finds the first reference that ReplaceEntities would leave standing, such as "&copy;" or "&#0;".
// A stray ampersand is passed over. The result points into the caller's text and is empty when
// nothing is found.
std::string_view FindUnresolvedReference(std::string_view text)
{
    for (size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
        const size_t j = ReferenceEnd(text, i);
        if (j == std::string_view::npos)
            continue;
        const std::string_view ref = text.substr(i, j - i + 1);
        if (!PredefinedEntity(ref) && ReferencedCharacter(ref) < 0 && LooksLikeReference(ref))
            return ref;
    }
    return {};
}

// The counterpart of ReplaceEntities, for plain text: an input that is already escaped is escaped
// again, "&amp;" becoming "&amp;amp;". Both kinds of quote are replaced, so the result fits
// between either. Bytes of multi-byte characters pass unchanged.
QByteArray EscapeText(std::string_view text)
{
    QByteArray out;
    out.reserve(qsizetype(text.size()));
    for (char c : text) {
        switch (c) {
        case '"': out.append("&quot;"); break;
        case '&': out.append("&amp;"); break;
        case '\'': out.append("&apos;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        default: out.append(c); break;
        }
    }
    return out;
}

// ---- TxdNodeList

void TxdNodeList::Forget() const
{
    // This reaches the cursors of the calling thread alone, which is enough while a document is
    // used by one thread. More than one slot is checked, so the loop does not stop at a match.
    for (auto &cursor : Cursors.Items)
        if (cursor.List == this)
            cursor = TListCursor{};
}

void TxdNodeList::ForgetAll()
{
    // The cursors of other threads cannot be reached from here, so the freeing is just counted.
    // Seek compares the count with the one its thread last saw.
    NodeStoresFreed.fetch_add(1, std::memory_order_acq_rel);
}

// Finds the node at an index by stepping on from a remembered position when that is not behind the
// wanted one. After a seek to 5, index 6 costs one step, while index 4 starts again at the first
// node. The index must not lie beyond the end of the list, because the steps do not test for null.
TXmlNode *TxdNodeList::Seek(int index) const
{
    // A walk by index asks the same list again and again, or comes back to it from a walk over
    // a child's sub-nodes: those two cursors are tried first.
    TListCursors &cursors = Cursors;
    if (const uint64_t freeings = NodeStoresFreed.load(std::memory_order_acquire);
        freeings != cursors.Freeings) [[unlikely]] {
        std::fill(std::begin(cursors.Items), std::end(cursors.Items), TListCursor{});
        cursors.Freeings = freeings;
    }
    TListCursor *slot = &cursors.Items[cursors.Last];
    if (slot->List != this) {
        const int previous = cursors.Previous;
        if (cursors.Items[previous].List == this) {
            slot = &cursors.Items[previous];
        } else {
            // Neither recent cursor fits: look for one of this list, and failing that choose the
            // slot with the lowest Used, the one idle longest.
            slot = &cursors.Items[0];
            for (auto &cursor : cursors.Items) {
                if (cursor.List == this) {
                    slot = &cursor;
                    break;
                }
                if (cursor.Used < slot->Used)
                    slot = &cursor;
            }
        }
        // The two recent slots change places, so a walk that alternates between a parent's list
        // and a child's finds both without scanning.
        cursors.Previous = cursors.Last;
        cursors.Last = int(slot - cursors.Items);
    }
    int i = 0;
    TXmlNode *node = FFirst;
    // The slot may be one taken over from another list, hence the test of the owner. The links
    // lead forward only, so a position past the index is of no help.
    if (slot->List == this && slot->Index <= index) {
        i = slot->Index;
        node = slot->Node;
    }
    for (; i < index; ++i)
        node = node->FNext;
    *slot = TListCursor{this, index, node, ++cursors.Clock};
    return node;
}

TXmlNode *TxdNodeList::FindKind(int kind) const
{
    for (TXmlNode *n = FFirst; n; n = n->FNext)
        if (n->GetElementType() == kind)
            return n;
    return nullptr;
}

int TxdNodeList::IndexOf(const TXmlNode *node) const
{
    int i = 0;
    for (TXmlNode *n = FFirst; n; n = n->FNext, ++i)
        if (n == node)
            return i;
    return -1;
}

// Links the node in and leaves its FParent to the caller. An index out of range appends.
void TxdNodeList::Insert(int index, TXmlNode *node)
{
    // Past this test a node already stands at the index, so the insertion is never at the end and
    // FLast stays right.
    if (index >= FCount || index < 0) {
        Append(node);
        return;
    }
    Forget();
    if (index == 0) {
        node->FNext = FFirst;
        FFirst = node;
    } else {
        TXmlNode *before = GetItems(index - 1);
        node->FNext = before->FNext;
        before->FNext = node;
    }
    ++FCount;
    // The lookup of the preceding node may have remembered a position in this list again, and
    // positions from the index on have now moved.
    Forget();
}

// Takes a node out without destroying it or touching its FParent; null when the index is out of
// range.
TXmlNode *TxdNodeList::Extract(int index)
{
    if (index < 0 || index >= FCount)
        return nullptr;
    TXmlNode *before = index > 0 ? GetItems(index - 1) : nullptr;
    // Dropped after the lookup above, which may itself have left a cursor, and before the links
    // change.
    Forget();
    TXmlNode *node = before ? before->FNext : FFirst;
    if (before)
        before->FNext = node->FNext;
    else
        FFirst = node->FNext;
    // When the only node goes, before is null and FLast becomes null together with FFirst.
    if (FLast == node)
        FLast = before;
    // CheckFree refuses a node with a successor, so a node taken out could not be added again if
    // this link stayed.
    node->FNext = nullptr;
    --FCount;
    return node;
}

void TxdNodeList::Exchange(int i, int j)
{
    if (i == j || i < 0 || j < 0 || i >= FCount || j >= FCount)
        return;
    // With i below j, taking j out first leaves i valid, and putting i back first makes j valid
    // again. Exchanging 1 and 3 in a b c d leaves a c, then a d c, then a d c b.
    if (i > j)
        std::swap(i, j);
    TXmlNode *b = Extract(j);
    TXmlNode *a = Extract(i);
    Insert(i, b);
    Insert(j, a);
}

// Forgets the nodes without destroying them; whoever calls this has to deal with the nodes
// themselves.
void TxdNodeList::Reset()
{
    Forget();
    FFirst = FLast = nullptr;
    FCount = 0;
}

// ---- TXmlNode

TxdDebugComponent *TXmlNode::DebugOwner() const
{
    return Owner();
}

// Kinds without a node class of their own give null, so callers test the result before using it.
TXmlNode *TXmlNode::CreateOfKind(int kind, TXmlTree *owner)
{
    switch (kind) {
    case xeElement: return Create<TxdElement>(owner);
    case xeAttribute: return Create<TxdAttribute>(owner);
    case xeComment: return Create<TxdComment>(owner);
    case xeCData: return Create<TxdCData>(owner);
    case xeCondSection: return Create<TxdConditionalSection>(owner);
    case xeDeclaration: return Create<TxdDeclaration>(owner);
    case xeStyleSheet: return Create<TxdStyleSheet>(owner);
    case xeDocType: return Create<TxdDocType>(owner);
    case xeDtdElement: return Create<TxdDtdElement>(owner);
    case xeDtdAttList: return Create<TxdDtdAttList>(owner);
    case xeDtdEntity: return Create<TxdDtdEntity>(owner);
    case xeDtdNotation: return Create<TxdDtdNotation>(owner);
    case xeInstruction: return Create<TxdInstruction>(owner);
    case xeCharData: return Create<TxdCharData>(owner);
    case xeWhiteSpace: return Create<TxdWhiteSpace>(owner);
    case xeQuotedText: return Create<TxdQuotedText>(owner);
    default: return nullptr;
    }
}

void TXmlNode::Destroy(TXmlNode *node)
{
    if (!node)
        return;
    // Clear has to run while the object is still complete, as a virtual call from a base
    // destructor would no longer reach the derived class. After that the destructor alone runs:
    // the memory belongs to the document's node store and is not released here.
    node->Clear();
    node->~TXmlNode();
}



void TXmlNode::SetName(const QByteArray &)
{
    throw Exception(QStringLiteral("cannot set name on this type of element"));
}

void TXmlNode::SetValue(const QByteArray &)
{
    throw Exception(QStringLiteral("cannot set value on this type of element"));
}

QByteArray TXmlNode::GetContentText() const
{
    TxdStringStream stream;
    WriteContent(stream);
    return stream.DataString();
}

int TXmlNode::GetAttributeCount() const
{
    // Attributes are counted wherever they stand: a node inserted at an index or exchanged may
    // leave the leading part, and GetAttributes finds it there too.
    int count = 0;
    for (TXmlNode *n = GetNodes(0); n; n = n->FNext)
        if (n->GetElementType() == xeAttribute)
            ++count;
    return count;
}

// Indentation is written in output format 1 alone. A node without a parent has depth 0 and gets
// none; one two levels below it gets IndentText twice.
QByteArray TXmlNode::GetIndent() const
{
    if (Owner()->OutputFormat != 1)
        return {};
    return Owner()->IndentText.repeated(GetDepth());
}

QByteArray TXmlNode::GetLineEnd() const
{
    return Owner()->OutputFormat == 1 ? GetLineBreak() : QByteArray();
}

QByteArray TXmlNode::GetLineBreak() const
{
    return Owner()->LineBreakStyle == 1 ? QByteArray("\r\n") : QByteArray("\n");
}

// The index counts all sub-nodes, attributes included, so it suits GetNodes and DeleteNode but not
// GetAttributes.
int TXmlNode::IndexOfName(const QByteArray &name) const
{
    int i = 0;
    for (TXmlNode *n = GetNodes(0); n; n = n->FNext, ++i)
        if (SameName(n->NameView(), View(name)))
            return i;
    return -1;
}

// Like IndexOfName, but the search ends with the leading part, so a later sub-node of the same
// name is not found.
int TXmlNode::IndexOfLeadingName(const QByteArray &name) const
{
    int i = 0;
    for (TXmlNode *n = GetNodes(0); n && i < GetLeadingCount(); n = n->FNext, ++i)
        if (SameName(n->NameView(), View(name)))
            return i;
    return -1;
}

// Creates the child when there is none. Where no node of this kind can be created, the value is
// dropped silently.
void TXmlNode::SetChildValue(const QByteArray &name, const QByteArray &value)
{
    if (TXmlNode *child = FindOrAddChild(name))
        child->SetValue(value);
}

// The shared first step of copying: it empties this node. Derived versions call it before they
// take anything over from the source.
void TXmlNode::CopyFrom(const TXmlNode *)
{
    Clear();
}

void TXmlNode::DeleteEmptyNodes()
{
    // Backwards, so that a deletion does not shift the indexes still to come. Sub-nodes are
    // handled before their parent is tested, so a parent that loses its last content here can go
    // in the same pass.
    for (int i = GetNodeCount() - 1; i >= 0; --i) {
        TXmlNode *node = GetNodes(i);
        node->DeleteEmptyNodes();
        if (node->IsEmpty())
            DeleteNode(i);
    }
}

// The parent destroys the node, so it must not be used afterwards. A node without a parent is left
// alone.
void TXmlNode::Delete()
{
    if (FParent)
        FParent->RemoveNode(this);
}

void TXmlNode::DeleteAttributes()
{
    // The first attribute is fetched anew each time, as the others move up after a removal.
    while (TXmlNode *attribute = GetAttributes(0))
        RemoveNode(attribute);
}

// The editing methods throw here for nodes that hold no sub-nodes; TxdContainerNode overrides them
// with working ones.
int TXmlNode::AddNode(TXmlNode *)
{
    throw Exception(QStringLiteral("cannot add node to this type of element"));
}

void TXmlNode::DeleteNode(int)
{
    throw Exception(QStringLiteral("cannot manipulate nodes in this type of element"));
}

void TXmlNode::DetachNode(TXmlNode *)
{
    throw Exception(QStringLiteral("cannot manipulate nodes in this type of element"));
}

void TXmlNode::RemoveNode(TXmlNode *node)
{
    const int index = IndexOfNode(node);
    if (index >= 0)
        DeleteNode(index);
}

void TXmlNode::InsertNode(int, TXmlNode *)
{
    throw Exception(QStringLiteral("cannot add node to this type of element"));
}

void TXmlNode::ExchangeNodes(int, int)
{
    throw Exception(QStringLiteral("cannot manipulate nodes in this type of element"));
}

void TXmlNode::ClearNodes()
{
    throw Exception(QStringLiteral("cannot manipulate nodes in this type of element"));
}

TXmlNode *TXmlNode::FindOrAddChild(const QByteArray &name)
{
    if (TXmlNode *child = FindChild(name))
        return child;
    return AddChild(name);
}

// The child gets the kind of this node: an element gets an element. It is named before it is
// added.
TXmlNode *TXmlNode::AddChild(const QByteArray &name)
{
    TXmlNode *node = CreateOfKind(GetElementType(), Owner());
    if (!node)
        return nullptr;
    node->SetName(name);
    AddNode(node);
    return node;
}

// The index counts attributes and white space too, so 0 places the child before the attributes.
TXmlNode *TXmlNode::InsertChild(int index, const QByteArray &name)
{
    TXmlNode *node = CreateOfKind(GetElementType(), Owner());
    if (!node)
        return nullptr;
    node->SetName(name);
    InsertNode(index, node);
    return node;
}

// Searches depth first and returns the first match. A name starting with "/" is compared with full
// paths, which begin at the topmost ancestor and not at this node: "/a/b" matches a b whose parent
// a has no parent.
TXmlNode *TXmlNode::FindNode(const QByteArray &name) const
{
    const bool byPath = name.startsWith('/');
    for (TXmlNode *n = GetNodes(0); n; n = n->FNext) {
        if (byPath ? SameName(View(n->GetPath()), View(name)) : SameName(n->NameView(), View(name)))
            return n;
        if (TXmlNode *found = n->FindNode(name))
            return found;
    }
    return nullptr;
}

namespace {

// Depth first, each node before its sub-nodes, sub-nodes in order.
void CollectMatches(const TXmlNode *node, const QByteArray &name, bool byPath,
                    std::vector<TXmlNode *> &list)
{
    for (TXmlNode *n = node->GetNodes(0); n; n = n->Next()) {
        if (byPath ? SameName(View(n->GetPath()), View(name)) : SameName(n->NameView(), View(name)))
            list.push_back(n);
        CollectMatches(n, name, byPath, list);
    }
}

} // namespace

// Collects in the order in which FindNode searches. This node itself is not tested, and what the
// list held before is dropped.
void TXmlNode::FindNodes(const QByteArray &name, std::vector<TXmlNode *> &list) const
{
    list.clear();
    CollectMatches(this, name, name.startsWith('/'), list);
}

bool TXmlNode::HasAttribute(const QByteArray &name) const
{
    // This comparison is exact, while GetAttributeByName ignores case: for an attribute "ID",
    // asking for "id" gives false here but finds it there.
    for (int i = 0; TXmlNode *a = GetAttributes(i); ++i)
        if (a->NameView() == View(name))
            return true;
    return false;
}

TXmlNode *TXmlNode::GetAttributes(int index) const
{
    if (index < 0)
        return nullptr;
    int i = 0;
    for (TXmlNode *n = GetNodes(0); n; n = n->FNext) {
        // The counter moves at attributes alone, because && tests the kind first. In a list of
        // attribute, text, attribute, index 1 is the third node.
        if (n->GetElementType() == xeAttribute && i++ == index)
            return n;
    }
    return nullptr;
}

QByteArray TXmlNode::GetAttributeName(int index) const
{
    const TXmlNode *attribute = GetAttributes(index);
    return attribute ? attribute->GetName() : QByteArray();
}

TXmlNode *TXmlNode::GetAttributeByName(const QByteArray &name) const
{
    for (TXmlNode *n = GetNodes(0); n; n = n->FNext)
        if (n->GetElementType() == xeAttribute && SameName(n->NameView(), View(name)))
            return n;
    return nullptr;
}

QByteArray TXmlNode::GetAttributeValueByName(const QByteArray &name) const
{
    const TXmlNode *attribute = GetAttributeByName(name);
    // A missing attribute and an empty value both come out empty here; GetAttributeByName tells
    // them apart.
    return attribute ? attribute->GetValue() : QByteArray();
}

void TXmlNode::SetAttributeValueByName(const QByteArray &name, const QByteArray &value)
{
    TXmlNode *attribute = GetAttributeByName(name);
    if (!attribute) {
        attribute = Create<TxdAttribute>(Owner(), name);
        // In a container AddNode puts it behind the attributes already there and ahead of the
        // content.
        AddNode(attribute);
    }
    attribute->SetValue(value);
}

// Looks at direct sub-nodes only. With a null node or list nothing is done, and an existing list
// keeps its contents.
void TXmlNode::GetNodesByName(const TXmlNode *node, const QByteArray &name,
                              std::vector<TXmlNode *> *list)
{
    if (!node || !list)
        return;
    list->clear();
    for (TXmlNode *n = SearchFirst(node, name); n; n = n->FNext)
        if (SameName(n->NameView(), View(name)))
            list->push_back(n);
}

QString TXmlNode::GetValueWide() const
{
    // Three ways from cheap to general: a wide text that the string table supplies itself, then
    // the stored bytes if they are the value, and last GetValue with its replacements.
    if (QString wide; SpilledValueWide(wide)) [[unlikely]]
        return wide;
    // Straight from the document where that is the value: one copy instead of two.
    std::string_view plain;
    if (PlainValue(plain))
        return plain.empty() ? QString() : QString::fromUtf8(plain.data(), qsizetype(plain.size()));
    return QString::fromUtf8(GetValue());
}

TXmlNode *TXmlNode::FindChild(const QByteArray &name) const
{
    for (TXmlNode *n = SearchFirst(this, name); n; n = n->FNext)
        if (SameName(n->NameView(), View(name)))
            return n;
    return nullptr;
}

int TXmlNode::GetDepth() const
{
    int depth = 0;
    for (const TXmlNode *p = FParent; p; p = p->FParent)
        ++depth;
    return depth;
}

// Built from the topmost ancestor down: b inside a gives "/a/b". An attribute or a text adds its
// own name in the same way.
QByteArray TXmlNode::GetPath() const
{
    QByteArray path = "/" + GetName();
    return FParent ? FParent->GetPath() + path : path;
}

// ---- character data

std::string_view TxdCharData::NameView() const
{
    // Texts have no name of their own and answer to that of their kind. Searches by name can
    // therefore find them, and SearchStart counts on it for packed text.
    return NodeKindName(GetElementType());
}

QByteArray TxdCharData::GetValue() const
{
    return ReplaceEntities(StoredView());
}

bool TxdCharData::SpilledValueWide(QString &wide) const
{
    // A CDATA section's text is its value as it stands; other texts hold references.
    return Owner()->StringTable().GetSpilledWide(FTextId, false, false,
                                                 GetElementType() != xeCData, wide);
}

bool TxdCharData::PlainValue(std::string_view &value) const
{
    // The view is set even when the answer is false, so it counts as the value only on true. It
    // points to the stored bytes and is not a copy.
    value = StoredView();
    return value.find('&') == std::string_view::npos;
}

void TxdCharData::SetName(const QByteArray &name)
{
    // Unlike the base class this only leaves a hint, so code that names nodes of any kind is not
    // stopped by a text.
    if (!name.isEmpty())
        DebugMessage(this, dlHint, "cannot set name on this type of element");
}

void TxdCharData::SetValue(const QByteArray &value)
{
    // Stored text is held in escaped form, so that a "&" in it starts a reference when GetValue
    // decodes it.
    const QByteArray escaped = EscapeText(View(value));
    SetStoredText(View(escaped));
}

QByteArray TxdCharData::GetStoredText() const
{
    const std::string_view view = StoredView();
    return QByteArray(view.data(), qsizetype(view.size()));
}

void TxdCharData::CopyFrom(const TXmlNode *node)
{
    TXmlNode::CopyFrom(node);
    // The stored text is taken over as it stands; going through SetValue would escape it a second
    // time. A source of another kind leaves this node cleared.
    if (const auto *source = dynamic_cast<const TxdCharData *>(node))
        SetStoredText(source->StoredView());
}

void TxdQuotedText::CopyFrom(const TXmlNode *node)
{
    TxdCharData::CopyFrom(node);
    if (const auto *source = dynamic_cast<const TxdQuotedText *>(node))
        FQuote = source->FQuote;
}

// The value stays a bare id and quote until it is asked for as a node. FHasNode tells which form
// of FValue is valid, so the id and quote are read before the node pointer is stored.
TxdQuotedText *TxdAttribute::ValueNode()
{
    if (!FHasNode) {
        auto *node = Create<TxdQuotedText>(Owner());
        node->FTextId = FValue.Inline.Id;
        node->FQuote = FValue.Inline.Quote;
        node->FParent = this;
        FValue.Node = node;
        FHasNode = true;
    }
    return FValue.Node;
}

std::string_view TxdAttribute::StoredValue() const
{
    return FHasNode ? FValue.Node->StoredView() : IdView(FValue.Inline.Id);
}

QString TxdAttribute::ValueWide(std::string_view stored)
{
    if (stored.find('&') != std::string_view::npos)
        return QString::fromUtf8(ReplaceEntities(stored));
    return stored.empty() ? QString() : QString::fromUtf8(stored.data(), qsizetype(stored.size()));
}

bool TxdAttribute::SpilledValueWide(QString &wide) const
{
    // The flags are those that TxdElement passes for trimming, CR LF and references: an attribute
    // value is not trimmed and its line breaks stay, while its references are replaced.
    return Owner()->StringTable().GetSpilledWide(StoredValueId(), false, false, true, wide);
}

QByteArray TxdAttribute::GetValue() const
{
    return ReplaceEntities(StoredValue());
}

bool TxdAttribute::PlainValue(std::string_view &value) const
{
    value = StoredValue();
    return value.find('&') == std::string_view::npos;
}

void TxdAttribute::SetValue(const QByteArray &value)
{
    // Once a node exists it holds the value, and the inline id must not be touched.
    if (FHasNode) {
        FValue.Node->SetValue(value);
        return;
    }
    const QByteArray escaped = EscapeText(View(value));
    FValue.Inline.Id = AddId(View(escaped));
}

// Folds a value node back to its inline form, and the value itself survives. The id and quote are
// saved first because Destroy ends the node; a pointer obtained from ValueNode is invalid after
// this.
void TxdAttribute::Clear()
{
    if (FHasNode) {
        const int id = FValue.Node->FTextId;
        const char quote = FValue.Node->FQuote;
        Destroy(FValue.Node);
        FHasNode = false;
        FValue.Inline.Id = id;
        FValue.Inline.Quote = quote;
    }
}

void TxdAttribute::CopyFrom(const TXmlNode *node)
{
    TXmlNode::CopyFrom(node);
    if (const auto *source = dynamic_cast<const TxdAttribute *>(node)) {
        // The source may belong to another document, whose ids mean nothing here, so the texts are
        // entered anew. The inline form can be written directly because the base copy has cleared
        // this node.
        FNameId = AddId(source->NameView());
        FValue.Inline.Id = AddId(source->StoredValue());
        FValue.Inline.Quote = source->Quote();
    }
}

// ---- containers

TxdContainerNode::TPackedAttribute *TxdContainerNode::PackedRun() const
{
    // Packed parts are an element's alone, and the run starts right behind it.
    return reinterpret_cast<TPackedAttribute *>(reinterpret_cast<uintptr_t>(this) + sizeof(TxdElement));
}

// Packed attributes have no node that OnNodeNew or OnNodeLoaded could be given, so a document with
// either handler does without them, as does one that keeps white space.
bool TxdContainerNode::MayPack() const
{
    const TXmlTree *doc = Owner();
    return GetElementType() == xeElement && !doc->OnNodeNew && !doc->OnNodeLoaded
           && !doc->KeepWhiteSpace;
}

// Appends one entry to a run that already has count entries. Null means that it cannot be packed,
// because real nodes came first or the store cannot extend the run.
TxdContainerNode::TPackedAttribute *TxdContainerNode::AddPacked(uint32_t count)
{
    // The run grows in place while nothing else was made after it in the node store.
    if (!FPackedAttributes && FNodes.Count() > 0)
        return nullptr;
    TPackedAttribute *run = PackedRun();
    if (!Owner()->ExtendNode(reinterpret_cast<const char *>(run + count), sizeof(TPackedAttribute)))
        return nullptr;
    // The end mark moves on, as the run stores no length: with count 2, entry 1 loses the mark and
    // entry 2 carries it.
    if (count > 0)
        run[count - 1].NameId &= ~PackedLast;
    FPackedAttributes = 1;
    run[count] = {PackedLast, 0};
    return &run[count];
}

// Turns packed attributes and text into real nodes, attributes first. Existing nodes keep their
// order behind the attributes.
void TxdContainerNode::UnpackNodes()
{
    TXmlTree *doc = Owner();
    // Unpacking rewrites the list even when the caller only wants to read, which other readers of
    // the same document must not run into.
    if (doc->FShared)
        throw Exception(QStringLiteral("A document that several readers share cannot be changed"));
    // The ids of packed values may still wait in the string table.
    doc->StringTable().Flush();
    if (FPackedAttributes) {
        FPackedAttributes = 0;
        int count = 0;
        // Reading the run stays possible although the flag is already cleared, since its bytes
        // remain in the store. The entry with the end mark closes the loop.
        for (const TPackedAttribute *packed = PackedRun();; ++packed) {
            auto *attribute = Create<TxdAttribute>(doc);
            attribute->FNameId = packed->Name();
            attribute->FValue.Inline.Id = packed->ValueId;
            attribute->FValue.Inline.Quote = packed->NameId & PackedSingleQuote ? '\'' : '"';
            attribute->FParent = this;
            FNodes.Insert(count++, attribute);
            if (packed->Last())
                break;
        }
        FLeadingCount += uint32_t(count);
        // A real value node moves back by the attributes put before it: with two of them, position
        // 0 becomes 2. With packed text FValueIndex holds a string id, not a position, and must
        // stay.
        if (FValueIndex >= 0 && !FInlineText)
            FValueIndex += count;
    }
    // FValueIndex changes its meaning here from string id to list position. For two attributes and
    // a text with id 57, the new node gets 57 and FValueIndex becomes 2.
    if (FInlineText) {
        FInlineText = 0;
        auto *text = Create<TxdCharData>(doc);
        text->FTextId = FValueIndex;
        text->FParent = this;
        FNodes.Append(text);
        FValueIndex = FNodes.Count() - 1;
    }
}

QString TxdContainerNode::ValueWide(const TxdAttributeText &attribute) const
{
    if (QString wide; Owner()->StringTable().GetSpilledWide(attribute.StoredId, false, false, true, wide))
        return wide;
    return TxdAttribute::ValueWide(StoredView(attribute));
}

TXmlNode *TxdContainerNode::FirstContent() const
{
    if (FPackedAttributes || FInlineText)
        return FNodes.First(); // the leading part is all packed, and a packed text is alone
    return FNodes.GetItems(int(FLeadingCount));
}

// Searches the content without unpacking, since neither an attribute nor a text can be a child
// element. With firstOnly the list holds one node at most.
void TxdContainerNode::FindChildElements(std::string_view name, std::vector<TXmlNode *> &list,
                                         bool firstOnly) const
{
    list.clear();
    for (TXmlNode *n = FirstContent(); n; n = n->FNext)
        if (n->IsContainer() && SameName(n->NameView(), name)) {
            list.push_back(n);
            if (firstOnly)
                return;
        }
}

// Packed parts become nodes only if one of them bears the name. Otherwise the search would pass
// over them anyway, and the list without them gives the same answer.
TXmlNode *TxdContainerNode::SearchStart(std::string_view name,
                                        bool (*same)(std::string_view, std::string_view)) const
{
    // As a node, packed text would be called by its kind, so that is the name compared.
    bool found = FInlineText && same(NodeKindName(xeCharData), name);
    if (FPackedAttributes)
        ForEachAttributeText([&](const TxdAttributeText &attribute) {
            found = found || same(attribute.Name, name);
        });
    if (found)
        Unpack();
    return FNodes.First();
}

// Containers count from the end of the leading part on. Packed parts can stay packed, as they are
// no containers; GetContainers numbers by the same rule.
int TxdContainerNode::GetContainerCount() const
{
    int count = 0, i = 0;
    for (TXmlNode *n = FNodes.First(); n; n = n->FNext, ++i)
        if (i >= FLeadingCount && n->IsContainer())
            ++count;
    return count;
}

TXmlNode *TxdContainerNode::GetContainers(int index) const
{
    if (index < 0)
        return nullptr;
    int count = 0, i = 0;
    for (TXmlNode *n = FNodes.First(); n; n = n->FNext, ++i)
        if (i >= FLeadingCount && n->IsContainer() && count++ == index)
            return n;
    return nullptr;
}

bool TxdContainerNode::HasContainers() const
{
    int i = 0;
    for (TXmlNode *n = FNodes.First(); n; n = n->FNext, ++i)
        if (i >= FLeadingCount && n->IsContainer())
            return true;
    return false;
}

void TxdContainerNode::CopyFrom(const TXmlNode *node)
{
    TXmlNode::CopyFrom(node);
    const auto *source = dynamic_cast<const TxdContainerNode *>(node);
    if (!source)
        return;
    // Packed parts of the source have to be in its list for the loop to copy them. The source's
    // form changes by this, though not its content.
    source->Unpack();
    for (TXmlNode *n = source->FNodes.First(); n; n = n->FNext) {
        TXmlNode *copy = CreateOfKind(n->GetElementType(), Owner());
        if (!copy)
            continue;
        // Copies the whole subtree, since a container among the sub-nodes comes back to this
        // method. The copies are made in this node's own document.
        copy->CopyFrom(n);
        copy->FParent = this;
        FNodes.Append(copy);
    }
    FLeadingCount = source->FLeadingCount;
    FValueIndex = source->FValueIndex;
}

// Keeps FValueIndex on the same node after an insertion: with the value at 2, inserting at 2 or
// before makes it 3. At -1 there is no value to follow.
inline void TxdContainerNode::Inserted(int index)
{
    if (FValueIndex >= 0 && index <= FValueIndex)
        ++FValueIndex;
}

// Takes the index that the node had before it was removed. If it was the value, the container has
// none afterwards; if it stood before the value, the value moves up by one.
void TxdContainerNode::Removed(int index)
{
    if (index == FValueIndex)
        FValueIndex = -1;
    else if (index < FValueIndex)
        --FValueIndex;
    if (index < int(FLeadingCount))
        --FLeadingCount;
}

namespace {

// Kept out of line and marked cold, so that the checks inlined into adding stay small.
[[noreturn, gnu::cold, gnu::noinline]] void RefuseNode(const char *reason)
{
    throw Exception(QString::fromUtf8(reason));
}

} // namespace

inline void TxdContainerNode::CheckFree(const TXmlNode *node) const
{
    // A node of another document lives in that document's store and dies with it; a node in
    // two lists would have its links overwritten and corrupt both. Parsing adds every node it
    // makes through here, so a fresh node passes with a few comparisons.
    const TXmlTree *doc = Owner();
    if (node->Owner() != doc) [[unlikely]]
        RefuseNode("cannot add a node that belongs to another document");
    // The last node of a list has no successor, so FNext alone would not reveal it. A parent gives
    // away a sub-node, and the comparison with the document's own last node covers its top list.
    if (node->FParent || node->FNext || node == doc->Nodes().Last()) [[unlikely]]
        RefuseNode("cannot add a node that is still in a list");
    // Only a node with sub-nodes can hold this one.
    if (node == this || node->GetNodeCount() > 0) {
        // Goes up from this container to the top. Adding one of its own ancestors would close a
        // ring, and walks such as GetDepth would not end.
        for (const TXmlNode *n = this; n; n = n->FParent)
            if (n == node)
                RefuseNode("cannot add a node under itself");
    }
}

// Returns the index at which the node now stands, or -1 for null. The checks come before any link
// is changed, so a refused node leaves the list as it was.
int TxdContainerNode::AddNode(TXmlNode *node)
{
    if (!node)
        return -1;
    Unpack();
    CheckFree(node);
    node->FParent = this;
    const int kind = node->GetElementType();
    // These kinds go to the end of the leading part, ahead of the content. With two attributes and
    // the value at 2, a third attribute goes to 2, the value moves to 3 and the leading part grows
    // to 3.
    if (kind == xeAttribute || kind == xeWhiteSpace) {
        const int index = int(FLeadingCount);
        if (index == FNodes.Count())
            FNodes.Append(node); // the usual case while a start tag is read
        else
            FNodes.Insert(index, node);
        Inserted(index);
        ++FLeadingCount;
        return index;
    }
    FNodes.Append(node);
    return FNodes.Count() - 1;
}

// Together with the link that Extract clears, this makes the node acceptable to CheckFree again.
void TxdContainerNode::Unlinked(TXmlNode *node)
{
    node->FParent = nullptr;
}

void TxdContainerNode::DeleteNode(int index)
{
    Unpack();
    TXmlNode *node = FNodes.Extract(index);
    if (!node)
        return;
    // The positions are corrected by the index alone, so the node may be destroyed afterwards. An
    // index out of range has already returned above.
    Removed(index);
    Unlinked(node);
    Destroy(node);
}

// Like DeleteNode, but the node stays alive in the document's store and can be added elsewhere in
// the same document.
void TxdContainerNode::DetachNode(TXmlNode *node)
{
    Unpack();
    const int index = FNodes.IndexOf(node);
    if (index < 0)
        return;
    FNodes.Extract(index);
    Removed(index);
    Unlinked(node);
}

void TxdContainerNode::InsertNode(int index, TXmlNode *node)
{
    if (!node)
        return;
    Unpack();
    CheckFree(node);
    node->FParent = this;
    // Brought into range before use, because Inserted needs the position where the node really
    // lands.
    if (index < 0 || index > FNodes.Count())
        index = FNodes.Count();
    FNodes.Insert(index, node);
    Inserted(index);
}

void TxdContainerNode::ExchangeNodes(int i, int j)
{
    Unpack();
    // Tested here as well as in the list: FValueIndex must not change for an exchange that the
    // list refuses.
    if (i < 0 || j < 0 || i >= FNodes.Count() || j >= FNodes.Count())
        return;
    FNodes.Exchange(i, j);
    if (FValueIndex == i)
        FValueIndex = j;
    else if (FValueIndex == j)
        FValueIndex = i;
}

void TxdContainerNode::ClearNodes()
{
    for (int i = FNodes.Count() - 1; i >= 0; --i) {
        TXmlNode *node = FNodes.Extract(i);
        node->FParent = nullptr;
        Destroy(node);
    }
    FLeadingCount = 0;
    FValueIndex = -1;
    // A packed run stays in the store, unused, like any node.
    FPackedAttributes = 0;
    // While this flag stands, FValueIndex is read as a string id, so it has to go along with the
    // position reset above.
    FInlineText = 0;
}

// ---- elements

int TxdElement::GetClosingStyle() const
{
    const int style = Owner()->ClosingStyle;
    // A style set for the document overrides the element's own; 0 leaves the choice to the
    // element.
    return style != 0 ? style : FClosingStyle;
}

namespace {

// Each LF becomes CR LF. An LF that already follows a CR (a CR written as a character reference
// before a line break) keeps its one CR.
QByteArray WithCrLf(const QByteArray &value)
{
    QByteArray result;
    // At most one CR is added per LF, so the buffer does not grow: "a\nb" needs 4 bytes.
    result.reserve(value.size() + value.count('\n'));
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))
            result += '\r';
        result += value[i];
    }
    return result;
}

} // namespace

// Replaces references, then trims, then converts line breaks. In this order, white space written
// as a reference at either end is trimmed as well. PlainValue and SpilledValueWide have to follow
// the same options, or GetValueWide would differ from this.
QByteArray TxdElement::GetValue() const
{
    QByteArray value;
    if (FInlineText) {
        value = ReplaceEntities(IdView(FValueIndex));
    } else {
        // Packed attributes shift no index of the list: the value is read without them.
        const TXmlNode *valueNode = FNodes.GetItems(FValueIndex);
        if (!valueNode)
            return {};
        value = valueNode->GetValue();
    }
    const TXmlTree *doc = Owner();
    if (!doc->KeepWhiteSpace) {
        const std::string_view trimmed = TrimView(View(value));
        if (trimmed.size() != size_t(value.size()))
            value = QByteArray(trimmed.data(), qsizetype(trimmed.size()));
    }
    if (!doc->RawLineBreaks && doc->LineBreakStyle == 1 && value.contains('\n'))
        value = WithCrLf(value);
    return value;
}

bool TxdElement::SpilledValueWide(QString &wide) const
{
    int id = 0;
    bool references = true;
    if (FInlineText) {
        id = FValueIndex;
    } else if (const TXmlNode *valueNode = FNodes.GetItems(FValueIndex); valueNode && valueNode->IsCharData()) {
        id = static_cast<const TxdCharData *>(valueNode)->FTextId;
        references = valueNode->GetElementType() != xeCData;
    }
    TXmlTree *doc = Owner();
    // The id stays 0 when there is no value or the value is no character data; GetValueWide then
    // goes on to its other ways.
    return id > 0
           && doc->StringTable().GetSpilledWide(id, !doc->KeepWhiteSpace,
                                                !doc->RawLineBreaks && doc->LineBreakStyle == 1,
                                                references, wide);
}

bool TxdElement::PlainValue(std::string_view &value) const
{
    if (FInlineText) {
        value = IdView(FValueIndex);
        if (value.find('&') != std::string_view::npos)
            return false;
    } else if (const TXmlNode *valueNode = FNodes.GetItems(FValueIndex)) {
        // The value node judges its own text first. What follows can narrow the view but not alter
        // a byte.
        if (!valueNode->PlainValue(value))
            return false;
    } else {
        value = {};
        return true;
    }
    const TXmlTree *doc = Owner();
    if (!doc->KeepWhiteSpace)
        value = TrimView(value);
    // With CR LF wanted, a line break needs a byte that the stored text lacks, so such a value has
    // to be built by GetValue.
    return doc->RawLineBreaks || doc->LineBreakStyle != 1
           || value.find('\n') == std::string_view::npos;
}

void TxdElement::SetValue(const QByteArray &value)
{
    // Until this is done FValueIndex may be a string id, and DeleteNode below would take it for a
    // position.
    Unpack();
    if (value.isEmpty()) {
        if (FValueIndex >= 0)
            DeleteNode(FValueIndex);
        FValueIndex = -1;
        return;
    }
    QByteArray text = value;
    // Line breaks are stored as a bare LF unless they are kept raw; GetValue puts the CR back
    // where the document's style asks for it.
    if (!Owner()->RawLineBreaks)
        text.replace("\r\n", "\n");
    // An existing value node is reused and so keeps its kind and place.
    if (TXmlNode *valueNode = ValueNode()) {
        valueNode->SetValue(text);
        return;
    }
    TXmlNode *node = Create<TxdCharData>(Owner());
    node->SetValue(text);
    InsertNode(int(FLeadingCount), node);
    // Set after the insertion: had it been set before, Inserted would have moved it one too far.
    FValueIndex = int(FLeadingCount);
}

void TxdElement::CopyFrom(const TXmlNode *node)
{
    TxdContainerNode::CopyFrom(node);
    if (const auto *source = dynamic_cast<const TxdElement *>(node)) {
        FNameId = AddId(source->NameView());
        FClosingStyle = source->FClosingStyle;
    }
}

TxdDocType::TxdDocType(TXmlTree *owner)
    : TxdElement(owner), FExternalId(owner), FSystemLiteral(owner), FPublicLiteral(owner)
{
    // These three are members and stand in no list, yet they need a parent for their depth and
    // path. It also makes CheckFree refuse them if someone tries to add them to a container.
    FExternalId.FParent = FSystemLiteral.FParent = FPublicLiteral.FParent = this;
}

void TxdDocType::CopyFrom(const TXmlNode *node)
{
    TxdElement::CopyFrom(node);
    if (const auto *source = dynamic_cast<const TxdDocType *>(node)) {
        // The base copy goes through the list of sub-nodes, where these members do not appear, so
        // they are copied one by one.
        FExternalId.CopyFrom(&source->FExternalId);
        FSystemLiteral.CopyFrom(&source->FSystemLiteral);
        FPublicLiteral.CopyFrom(&source->FPublicLiteral);
    }
}

} // namespace tolvane
