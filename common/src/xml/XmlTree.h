#pragma once
#include "common/src/xml/xdDebug.h"
#include "common/src/xml/xdMemory.h"
#include "common/src/xml/xdStringTable.h"
#include "platform/UException.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tolvane {

class TxdStream;
class TxdXmlParser;
class TxdXmlWriter;
class TXmlTree;
class TXmlNode;

// The kinds of node; the codes are part of the document format's history and never change.
enum TxdNodeKind : uint8_t {
    xeElement = 0, xeAttribute = 1, xeComment = 2, xeCData = 3, xeCondSection = 4,
    xeDeclaration = 5, xeStyleSheet = 6, xeDocType = 7, xeDtdElement = 8, xeDtdAttList = 9,
    xeDtdEntity = 10, xeDtdNotation = 11, xeInstruction = 12, xeCharData = 13,
    xeWhiteSpace = 14, xeQuotedText = 15, xeUnknown = 16, xeEndTag = 17, xeError = 18
};

const char *NodeKindName(int kind);

// The encodings a document can be read in or written to.
enum TxdEncodingKind : uint8_t {
    seAnsi = 0, seUTF8 = 1, seUTF16BE = 2, seUTF16LE = 3, seUTF32BE = 4, seUTF32LE = 5,
    seUCS4_2143 = 6, seUCS4_3412 = 7, seEBCDIC = 8
};

const char *EncodingKindName(int kind);

// A link to a node: where the node lies in the node arena, in steps from its start; 0 for no
// node. It reads and assigns like the pointer it stands for.
class TxdNodeLink
{
public:
    TxdNodeLink() = default;
    TxdNodeLink(TXmlNode *node) : FStep(StepOf(node)) {}
    TxdNodeLink &operator=(TXmlNode *node)
    {
        FStep = StepOf(node);
        return *this;
    }
    operator TXmlNode *() const
    {
        return FStep ? reinterpret_cast<TXmlNode *>(TxdNodeArena::Base() + size_t(FStep) * TxdNodeArena::Step)
                     : nullptr;
    }
    TXmlNode *operator->() const { return *this; }

private:
    static uint32_t StepOf(TXmlNode *node)
    {
        return node ? uint32_t(size_t(reinterpret_cast<char *>(node) - TxdNodeArena::Base()) / TxdNodeArena::Step)
                    : 0;
    }
    uint32_t FStep = 0;
};

// The ordered sub-nodes of a container or the top-level nodes of a document. Nodes live in
// their document's node store, so the list links them but never frees memory itself.
// Sequential access by index costs O(1) per step through a remembered position.
class TxdNodeList
{
public:
    int Count() const { return FCount; }
    TXmlNode *First() const { return FFirst; }
    TXmlNode *Last() const { return FLast; }
    TXmlNode *GetItems(int index) const
    {
        if (unsigned(index) >= unsigned(FCount))
            return nullptr;
        if (index == 0)
            return FFirst;
        return index == FCount - 1 ? static_cast<TXmlNode *>(FLast) : Seek(index);
    }
    TXmlNode *FindKind(int kind) const;
    int IndexOf(const TXmlNode *node) const;
    void Insert(int index, TXmlNode *node);
    void Append(TXmlNode *node); // defined below TXmlNode
    TXmlNode *Extract(int index);
    void Exchange(int i, int j);
    void Reset();
    // Forgets every remembered position of every thread: nodes are about to be freed, and their
    // memory may soon hold other lists.
    static void ForgetAll();

private:
    TXmlNode *Seek(int index) const;
    void Forget() const;

    TxdNodeLink FFirst;
    TxdNodeLink FLast;
    int FCount = 0;
};

// A pen and a brush as stored in child elements "Color", "Mode", "Style", "Width"; the
// defaults are a solid black line of width 1 drawn in copy mode and a solid white fill.
struct TxdPen
{
    int Color = 0;
    int Mode = 4;
    int Style = 0;
    int Width = 1;
    bool operator==(const TxdPen &) const = default;
};
struct TxdBrush
{
    int Color = 0xFFFFFF;
    int Style = 0;
    bool operator==(const TxdBrush &) const = default;
};

// Base of every node of a parsed document. Names and texts are ids in the document's string
// table; all texts taken and returned are UTF-8 unless a method says Wide.
class TXmlNode : public TxdDebugPersistent
{
public:
    template <class T> [[gnu::always_inline]] static T *Create(TXmlTree *owner);
    template <class T> static T *Create(TXmlTree *owner, const QByteArray &name);
    template <class T>
    static T *Create(TXmlTree *owner, const QByteArray &name, const QByteArray &value);
    // The class table: a node of the class for a kind code, none for codes without class.
    static TXmlNode *CreateOfKind(int kind, TXmlTree *owner);

    // Nodes live in pages of their document's node store; each page starts with the owner.
    static constexpr size_t NodePageSize = 64 * 1024;
    TXmlTree *Owner() const
    {
        return *reinterpret_cast<TXmlTree *const *>(reinterpret_cast<uintptr_t>(this)
                                                    & ~uintptr_t(NodePageSize - 1));
    }
    TXmlNode *Parent() const { return FParent; }
    TXmlNode *Next() const { return FNext; }

    void Assign(const TXmlNode *source) { if (source) CopyFrom(source); }
    virtual std::string_view NameView() const { return {}; }
    QByteArray GetName() const { return QByteArray(NameView().data(), qsizetype(NameView().size())); }
    QString GetNameWide() const { return QString::fromUtf8(GetName()); }
    virtual QByteArray GetValue() const { return {}; }
    // The value as GetValue gives it, as a view into the document where the stored text is the
    // value already (no reference to replace, no line break to rewrite); false otherwise.
    virtual bool PlainValue(std::string_view &) const { return false; }
    virtual void SetName(const QByteArray &name);
    void SetNameWide(const QString &name) { SetName(name.toUtf8()); }
    virtual void SetValue(const QByteArray &value);
    QByteArray GetContentText() const;
    virtual int GetLeadingCount() const { return 0; }
    virtual int GetContainerCount() const { return 0; }
    virtual TXmlNode *GetContainers(int) const { return nullptr; }
    virtual int GetNodeCount() const { return 0; }
    int GetAttributeCount() const;
    virtual TXmlNode *GetNodes(int) const { return nullptr; }
    QByteArray GetIndent() const;
    QByteArray GetLineEnd() const;
    QByteArray GetLineBreak() const;
    int IndexOfName(const QByteArray &name) const;
    void SetChildValue(const QByteArray &name, const QByteArray &value);
    virtual void WriteContent(TxdStream &) const {}
    virtual void CopyFrom(const TXmlNode *node);
    virtual TXmlNode *Parse(TxdXmlParser &) { return this; }
    virtual void WriteTo(TxdStream &) const {}
    virtual int GetElementType() const { return xeUnknown; }
    QByteArray GetElementTypeName() const { return NodeKindName(GetElementType()); }
    virtual void Clear() {}
    void DeleteEmptyNodes();
    void Delete();
    void DeleteAttributes();
    int IndexOfLeadingName(const QByteArray &name) const;
    // Adding and inserting refuse a node of another document, a node still in a list (a
    // sub-node, an attribute's value or a top-level node) and a node that holds this one.
    virtual int AddNode(TXmlNode *node);
    virtual void DeleteNode(int index);
    virtual void DetachNode(TXmlNode *node);
    void RemoveNode(TXmlNode *node);
    virtual int IndexOfNode(const TXmlNode *) const { return -1; }
    virtual void InsertNode(int index, TXmlNode *node);
    virtual void ExchangeNodes(int i, int j);
    TXmlNode *FindOrAddChild(const QByteArray &name);
    TXmlNode *AddChild(const QByteArray &name);
    TXmlNode *InsertChild(int index, const QByteArray &name);
    virtual void ClearNodes();
    TXmlNode *FindNode(const QByteArray &name) const;
    void FindNodes(const QByteArray &name, std::vector<TXmlNode *> &list) const;
    virtual TXmlNode *FindNodeOfKind(int) const { return nullptr; }
    bool HasAttribute(const QByteArray &name) const;

    virtual bool IsContainer() const { return false; }
    virtual bool IsCharData() const { return false; }

    TXmlNode *GetAttributes(int index) const;
    QByteArray GetAttributeName(int index) const;
    TXmlNode *GetAttributeByName(const QByteArray &name) const;
    QByteArray GetAttributeValueByName(const QByteArray &name) const;
    void SetAttributeValueByName(const QByteArray &name, const QByteArray &value);
    QString GetValueWide() const;
    // The value as GetValueWide gives it, made piece by piece from the file of a spilled text
    // (see TxdStringTable::SpillLength); false when the value is no such text.
    virtual bool SpilledValueWide(QString &) const { return false; }
    static void GetNodesByName(const TXmlNode *node, const QByteArray &name,
                               std::vector<TXmlNode *> *list);
    TXmlNode *FindChild(const QByteArray &name) const;
    bool IsEmpty() const { return GetNodeCount() == 0 && GetValue().isEmpty(); }
    int GetDepth() const;
    QByteArray GetPath() const;

    // Typed access to the value, to attributes and to child elements. Conversions use fixed
    // settings (decimal point "."), so documents read the same under every locale. Date-times
    // are days since 1899-12-30; colours are RGB values.
    bool GetValueAsBoolDef(bool defaultValue) const;
    double GetValueAsFloatDef(double defaultValue) const;
    double GetValueAsDateTimeDef(double defaultValue) const;
    int GetValueAsIntegerDef(int defaultValue) const;
    int64_t GetValueAsInt64Def(int64_t defaultValue) const;
    bool GetValueAsBool() const;
    double GetValueAsFloat() const;
    double GetValueAsDateTime() const;
    int GetValueAsInteger() const;
    int64_t GetValueAsInt64() const;
    void SetValueAsBool(bool value);
    void SetValueAsFloat(double value);
    void SetValueAsDate(double value);
    void SetValueAsTime(double value);
    void SetValueAsDateTime(double value);
    void SetValueAsInteger(int value);
    void SetValueAsInt64(int64_t value);

    bool ReadAttributeBool(const QByteArray &name, bool defaultValue = false) const;
    int ReadAttributeInteger(const QByteArray &name, int defaultValue = 0) const;
    int64_t ReadAttributeInt64(const QByteArray &name, int64_t defaultValue = 0) const;
    double ReadAttributeFloat(const QByteArray &name, double defaultValue = 0) const;
    QByteArray ReadAttributeString(const QByteArray &name, const QByteArray &defaultValue = {}) const;
    QString ReadAttributeWideString(const QByteArray &name, const QString &defaultValue = {}) const;
    QByteArray ReadAttributeAnsiString(const QByteArray &name, const QByteArray &defaultValue = {}) const;
    double ReadAttributeDateTime(const QByteArray &name, double defaultValue = 0) const;
    void WriteAttributeInteger(const QByteArray &name, int value, int defaultValue = 0);
    void WriteAttributeInt64(const QByteArray &name, int64_t value, int64_t defaultValue = 0);
    void WriteAttributeFloat(const QByteArray &name, double value, double defaultValue = 0);
    void WriteAttributeString(const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue = {});
    void WriteAttributeWideString(const QByteArray &name, const QString &value, const QString &defaultValue = {});
    void WriteAttributeAnsiString(const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue = {});
    void WriteAttributeDateTime(const QByteArray &name, double value, double defaultValue = 0);
    void WriteAttributeBool(const QByteArray &name, bool value, bool defaultValue = false);

    bool ReadBool(const QByteArray &name, bool defaultValue = false) const;
    int ReadColor(const QByteArray &name, int defaultValue = 0) const;
    TxdPen ReadPen(const QByteArray &name) const;
    TxdBrush ReadBrush(const QByteArray &name) const;
    double ReadDateTime(const QByteArray &name, double defaultValue = 0) const;
    double ReadFloat(const QByteArray &name, double defaultValue = 0) const;
    int ReadInteger(const QByteArray &name, int defaultValue = 0) const;
    int64_t ReadInt64(const QByteArray &name, int64_t defaultValue = 0) const;
    QByteArray ReadString(const QByteArray &name, const QByteArray &defaultValue = {}) const;
    QString ReadWideString(const QByteArray &name, const QString &defaultValue = {}) const;
    QByteArray ReadAnsiString(const QByteArray &name, const QByteArray &defaultValue = {}) const;
    void WriteBool(const QByteArray &name, bool value, bool defaultValue = false);
    void WriteColor(const QByteArray &name, int value, int defaultValue = 0);
    // The child is always there; its parts follow the rule of WriteDefaults.
    void WritePen(const QByteArray &name, const TxdPen &pen);
    void WriteBrush(const QByteArray &name, const TxdBrush &brush);
    void WriteDateTime(const QByteArray &name, double value, double defaultValue = 0);
    void WriteFloat(const QByteArray &name, double value, double defaultValue = 0);
    void WriteHex(const QByteArray &name, uint32_t value, int digits, uint32_t defaultValue = 0);
    void WriteInteger(const QByteArray &name, int value, int defaultValue = 0);
    void WriteInt64(const QByteArray &name, int64_t value, int64_t defaultValue = 0);
    void WriteString(const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue = {});
    void WriteWideString(const QByteArray &name, const QString &value, const QString &defaultValue = {});
    void WriteAnsiString(const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue = {});

    // The value as Base64 (or, for reading, hexadecimal with encoding 1) binary data.
    int BufferLength() const;
    void BufferRead(void *buffer, int count, int encoding = 0) const;
    void BufferWrite(const void *buffer, int count);

protected:
    explicit TXmlNode(TXmlTree *) {}
    virtual ~TXmlNode() = default;
    TxdDebugComponent *DebugOwner() const override;
    // Ends the life of a node and its sub-nodes; the memory returns with the document's store.
    static void Destroy(TXmlNode *node);
    int AddId(std::string_view text) const;
    // Adds a value whose id may be written to *target later, see TxdStringTable::AddStringLater.
    void AddIdLater(std::string_view text, int *target) const;
    std::string_view IdView(int id) const;
    void NodeCreated();
    void NodeLoaded();
    void Progress(int64_t position);

    TxdNodeLink FParent;
    TxdNodeLink FNext;

    friend class TxdNodeList;
    friend class TxdContainerNode;
    friend class TxdElement;
    friend class TxdDocType;
    friend class TXmlTree;
    friend class TxdXmlWriter;
};

inline void TxdNodeList::Append(TXmlNode *node)
{
    node->FNext = nullptr;
    if (FLast)
        FLast->FNext = node;
    else
        FFirst = node;
    FLast = node;
    ++FCount;
}

// A run of text: the stored text is kept as written (escaped).
class TxdCharData : public TXmlNode
{
public:
    explicit TxdCharData(TXmlTree *owner) : TXmlNode(owner) {}
    std::string_view NameView() const override;
    QByteArray GetValue() const override;
    bool PlainValue(std::string_view &value) const override;
    void SetName(const QByteArray &name) override;
    void SetValue(const QByteArray &value) override;
    void CopyFrom(const TXmlNode *node) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeCharData; }
    bool IsCharData() const override { return true; }
    QByteArray GetStoredText() const;
    std::string_view StoredView() const { return IdView(FTextId); }
    void SetStoredText(std::string_view text) { FTextId = AddId(text); }
    void SetStoredTextLater(std::string_view text) { AddIdLater(text, &FTextId); }
    bool SpilledValueWide(QString &wide) const override;

protected:
    friend class TxdAttribute;
    friend class TxdElement;
    friend class TxdContainerNode;
    int FTextId = 0;
};

class TxdWhiteSpace : public TxdCharData
{
public:
    explicit TxdWhiteSpace(TXmlTree *owner) : TxdCharData(owner) {}
    int GetElementType() const override { return xeWhiteSpace; }
};

class TxdQuotedText : public TxdCharData
{
public:
    explicit TxdQuotedText(TXmlTree *owner) : TxdCharData(owner) {}
    void CopyFrom(const TXmlNode *node) override;
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeQuotedText; }
    char Quote() const { return FQuote; }
    void SetQuote(char quote) { FQuote = quote; }

private:
    char FQuote = '"';
    friend class TxdAttribute;
};

// A name and a quoted value. The value node is made only when someone asks for it: until then
// the attribute keeps the value's text and quote itself, which halves its size.
class TxdAttribute : public TXmlNode
{
public:
    explicit TxdAttribute(TXmlTree *owner) : TXmlNode(owner) {}
    std::string_view NameView() const override { return IdView(FNameId); }
    // Equal names have equal ids in a document.
    int NameId() const { return FNameId; }
    QByteArray GetValue() const override;
    bool PlainValue(std::string_view &value) const override;
    void SetName(const QByteArray &name) override { FNameId = AddId(std::string_view(name.constData(), size_t(name.size()))); }
    void SetValue(const QByteArray &value) override;
    void CopyFrom(const TXmlNode *node) override;
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeAttribute; }
    void Clear() override;
    TxdQuotedText *ValueNode();
    std::string_view StoredValue() const;
    // The value, as GetValueWide gives it, of an attribute whose stored value is this.
    static QString ValueWide(std::string_view stored);
    char Quote() const { return FHasNode ? FValue.Node->Quote() : FValue.Inline.Quote; }
    int StoredValueId() const { return FHasNode ? FValue.Node->FTextId : FValue.Inline.Id; }
    bool SpilledValueWide(QString &wide) const override;
    // Where the parser read the attribute; 0 for one made otherwise.
    int64_t SourcePos() const { return FSourcePos; }

private:
    friend class TxdContainerNode;
    int64_t FSourcePos = 0;
    int FNameId = 0;
    bool FHasNode = false;
    union {
        struct
        {
            int Id;
            char Quote;
        } Inline;
        TxdQuotedText *Node;
    } FValue = {{0, '"'}};
};

class TxdComment : public TxdCharData
{
public:
    explicit TxdComment(TXmlTree *owner) : TxdCharData(owner) {}
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeComment; }
};

class TxdCData : public TxdComment
{
public:
    explicit TxdCData(TXmlTree *owner) : TxdComment(owner) {}
    QByteArray GetValue() const override { return GetStoredText(); }
    bool PlainValue(std::string_view &value) const override
    {
        value = StoredView();
        return true;
    }
    void SetValue(const QByteArray &value) override { SetStoredText(std::string_view(value.constData(), size_t(value.size()))); }
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeCData; }
};

class TxdConditionalSection : public TxdComment
{
public:
    explicit TxdConditionalSection(TXmlTree *owner) : TxdComment(owner) {}
};

class TxdInstruction : public TxdCharData
{
public:
    explicit TxdInstruction(TXmlTree *owner) : TxdCharData(owner) {}
    std::string_view NameView() const override { return "PI"; }
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeInstruction; }
};

class TxdStyleSheet : public TxdInstruction
{
public:
    explicit TxdStyleSheet(TXmlTree *owner) : TxdInstruction(owner) {}
    std::string_view NameView() const override { return "xml-stylesheet"; }
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeStyleSheet; }
};

// An attribute as the document holds it: its name and its stored (escaped) value.
struct TxdAttributeText
{
    std::string_view Name;
    int StoredId; // the stored value's id in the document's string table
};

// A node with sub-nodes: attributes and white space first (the leading part), then texts,
// sections, comments, instructions and child elements in document order.
//
// A parsed element keeps its attributes packed (a name id and a value id each, behind the
// element in the node store) and its only text as an id, which takes a fraction of the memory
// of their nodes. The first access to them as nodes (the sub-node list, its indexes, editing,
// copying, writing) makes them into the ordinary attribute and text nodes once, so every
// caller sees the same tree; ForEachAttributeText, FirstContent and the element's value read
// them without that.
class TxdContainerNode : public TXmlNode
{
public:
    explicit TxdContainerNode(TXmlTree *owner) : TXmlNode(owner) {}
    int GetLeadingCount() const override { Unpack(); return FLeadingCount; }
    int GetContainerCount() const override;
    TXmlNode *GetContainers(int index) const override;
    int GetNodeCount() const override { Unpack(); return FNodes.Count(); }
    TXmlNode *GetNodes(int index) const override { Unpack(); return FNodes.GetItems(index); }
    void CopyFrom(const TXmlNode *node) override;
    void Clear() override { ClearNodes(); }
    int AddNode(TXmlNode *node) override;
    void DeleteNode(int index) override;
    void DetachNode(TXmlNode *node) override;
    int IndexOfNode(const TXmlNode *node) const override { Unpack(); return FNodes.IndexOf(node); }
    void InsertNode(int index, TXmlNode *node) override;
    void ExchangeNodes(int i, int j) override;
    void ClearNodes() override;
    TXmlNode *FindNodeOfKind(int kind) const override { Unpack(); return FNodes.FindKind(kind); }
    bool IsContainer() const override { return true; }

    const TxdNodeList &Nodes() const { Unpack(); return FNodes; }
    TXmlNode *ValueNode() const { Unpack(); return FNodes.GetItems(FValueIndex); }
    int ValueIndex() const { Unpack(); return FValueIndex; }
    // pack: the attributes of a new element may be kept packed (see above).
    char ParseAttributes(TxdXmlParser &parser, bool pack = false);
    char ParseQuotedTexts(TxdXmlParser &parser);
    void WriteAttributes(TxdStream &stream, int count) const;
    bool HasContainers() const;

    // The attributes in document order, packed or not, without making nodes of them.
    template <class TVisit> void ForEachAttributeText(TVisit &&visit) const;
    // An attribute's stored value, and its value as GetValueWide gives it.
    std::string_view StoredView(const TxdAttributeText &attribute) const { return IdView(attribute.StoredId); }
    QString ValueWide(const TxdAttributeText &attribute) const;
    // The first sub-node after the leading part, without making nodes of packed parts.
    TXmlNode *FirstContent() const;
    // The child elements of the name, compared as FindChild compares, in document order; the
    // first of them alone when firstOnly. Packed parts stay packed: no attribute is found.
    void FindChildElements(std::string_view name, std::vector<TXmlNode *> &list,
                           bool firstOnly = false) const;
    // The first sub-node of a search by name: packed parts become nodes only when one of them
    // has the name, as only then can the search find one.
    TXmlNode *SearchStart(std::string_view name, bool (*same)(std::string_view, std::string_view)) const;

protected:
    // Adds a node the parser has just made: new, of this document and in no list, so the
    // checks of AddNode have nothing to find. A text kept as an id gets company: it becomes a
    // node first.
    int AppendParsed(TXmlNode *node)
    {
        if (FInlineText) [[unlikely]]
            Unpack();
        node->FParent = this;
        FNodes.Append(node);
        return FNodes.Count() - 1;
    }
    // The packed attributes behind an element: the ids of each name and value, in 8 bytes. The
    // name's id carries two marks in its top bits: the value is quoted with "'", and this is the
    // run's last attribute.
    struct TPackedAttribute
    {
        uint32_t NameId;
        int ValueId;
        int Name() const { return int(NameId & PackedIdMask); }
        bool Last() const { return NameId & PackedLast; }
    };
    static constexpr uint32_t PackedSingleQuote = 0x80000000u, PackedLast = 0x40000000u,
                              PackedIdMask = 0x3FFFFFFFu;
    TPackedAttribute *PackedRun() const;
    // The attribute after the count packed so far, or null when the run cannot grow where it
    // stands. Its name's id is to be set with AddPackedName.
    TPackedAttribute *AddPacked(uint32_t count);
    // Makes the packed parts into nodes.
    void Unpack() const
    {
        if (FPackedAttributes || FInlineText) [[unlikely]]
            const_cast<TxdContainerNode *>(this)->UnpackNodes();
    }
    void UnpackNodes();
    // Whether a parsed element may keep packed parts: a hook that sees every node as it is
    // made, or kept white space among the attributes, needs the nodes.
    bool MayPack() const;
    // Refuses a node that cannot join this list (see AddNode).
    void CheckFree(const TXmlNode *node) const;
    void Unlinked(TXmlNode *node);
    // Keeps the value index on its node when sub-nodes are inserted or removed before it.
    void Inserted(int index);
    void Removed(int index);

    // The fields below share the list's tail padding, which keeps an element at 64 bytes.
    [[no_unique_address]] TxdNodeList FNodes;
    // The sub-node holding the element's text; with FInlineText the text's id.
    int FValueIndex = -1;
    uint32_t FLeadingCount : 28 = 0;
    uint32_t FClosingStyle : 2 = 0; // elements only; kept here where it packs for free
    uint32_t FPackedAttributes : 1 = 0; // elements only: a packed run follows the element
    uint32_t FInlineText : 1 = 0;       // elements only: the one text is FValueIndex's id
};

template <class TVisit> void TxdContainerNode::ForEachAttributeText(TVisit &&visit) const
{
    if (FPackedAttributes) {
        for (const TPackedAttribute *packed = PackedRun();; ++packed) {
            visit(TxdAttributeText{IdView(packed->Name()), packed->ValueId});
            if (packed->Last())
                return;
        }
    }
    int index = 0;
    for (TXmlNode *n = FNodes.First(); n && index < int(FLeadingCount); n = n->FNext, ++index)
        if (n->GetElementType() == xeAttribute)
            visit(TxdAttributeText{n->NameView(), static_cast<TxdAttribute *>(n)->StoredValueId()});
}

class TxdElement : public TxdContainerNode
{
public:
    explicit TxdElement(TXmlTree *owner) : TxdContainerNode(owner) {}
    std::string_view NameView() const override { return IdView(FNameId); }
    QByteArray GetValue() const override;
    bool PlainValue(std::string_view &value) const override;
    bool SpilledValueWide(QString &wide) const override;
    void SetName(const QByteArray &name) override { FNameId = AddId(std::string_view(name.constData(), size_t(name.size()))); }
    void SetValue(const QByteArray &value) override;
    void CopyFrom(const TXmlNode *node) override;
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeElement; }

    int GetClosingStyle() const;
    void SetClosingStyle(int style) { FClosingStyle = uint32_t(style) & 3; }
    void ParseText(TxdXmlParser &parser);
    TXmlNode *ParseChildren(TxdXmlParser &parser, uint32_t allowedKinds);

protected:
    void ParseSubset(TxdXmlParser &parser);
    TXmlNode *EndTag(TxdXmlParser &parser);
    // Reports a child whose reading ended at an end tag of another element, which is returned.
    TXmlNode *ChildEndedElsewhere(TxdXmlParser &parser, TXmlNode *child, TXmlNode *result);
    void Repair(const QByteArray &endName);

    int FNameId = 0;
};

class TxdDeclaration : public TxdContainerNode
{
public:
    explicit TxdDeclaration(TXmlTree *owner) : TxdContainerNode(owner) {}
    std::string_view NameView() const override { return "xml"; }
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeDeclaration; }
};

class TxdDocType : public TxdElement
{
public:
    explicit TxdDocType(TXmlTree *owner);
    void CopyFrom(const TXmlNode *node) override;
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeDocType; }
    TxdCharData *ExternalId() { return &FExternalId; }
    TxdQuotedText *SystemLiteral() { return &FSystemLiteral; }
    TxdQuotedText *PublicLiteral() { return &FPublicLiteral; }

private:
    TxdCharData FExternalId;
    TxdQuotedText FSystemLiteral;
    TxdQuotedText FPublicLiteral;
};

class TxdDtdElement : public TxdElement
{
public:
    explicit TxdDtdElement(TXmlTree *owner) : TxdElement(owner) {}
    QByteArray GetValue() const override { return GetContentText(); }
    void WriteContent(TxdStream &stream) const override;
    TXmlNode *Parse(TxdXmlParser &parser) override;
    void WriteTo(TxdStream &stream) const override;
    int GetElementType() const override { return xeDtdElement; }
};

class TxdDtdAttList : public TxdDtdElement
{
public:
    explicit TxdDtdAttList(TXmlTree *owner) : TxdDtdElement(owner) {}
    int GetElementType() const override { return xeDtdAttList; }
};

class TxdDtdEntity : public TxdDtdElement
{
public:
    explicit TxdDtdEntity(TXmlTree *owner) : TxdDtdElement(owner) {}
    int GetElementType() const override { return xeDtdEntity; }
};

class TxdDtdNotation : public TxdDtdElement
{
public:
    explicit TxdDtdNotation(TXmlTree *owner) : TxdDtdElement(owner) {}
    int GetElementType() const override { return xeDtdNotation; }
};

// Replaces the five predefined entity references and numeric character references.
QByteArray ReplaceEntities(std::string_view text);
// The first reference in the text that ReplaceEntities keeps as written although it is written
// as one: an entity other than the five predefined ones (the document's own entities are not
// expanded), or a character reference to no character. Empty when there is none.
std::string_view FindUnresolvedReference(std::string_view text);
// A float with the given number of significant digits (1 .. 9), in scientific notation when
// allowed and the exponent is below -1 or above digits + 2.
QByteArray FloatText(double value, int digits, bool scientific);
// Escapes the five characters that a stored text may not hold as they are.
QByteArray EscapeText(std::string_view text);

using TxdNodeEvent = std::function<void(TXmlTree *document, TXmlNode *node)>;
using TxdProgressEvent = std::function<void(TXmlTree *document, int64_t position)>;
// Fetches a URL afresh from its server (no cached copy) and answers the whole body; raises
// when it cannot.
using TxdUrlFetcher = std::function<QByteArray(const QString &url)>;

// The document: owns its top-level nodes, the string table and the node store, carries the
// options that govern reading and writing, and loads and saves itself.
class TXmlTree : public TxdDebugComponent
{
public:
    explicit TXmlTree(TxdDebugComponent *owner = nullptr, bool withDeclaration = false,
                      bool withRoot = true);
    ~TXmlTree() override;
    TXmlTree(const TXmlTree &) = delete;
    TXmlTree &operator=(const TXmlTree &) = delete;

    // Makes a node of the class of root elements for a document: TxdElement. A document of its
    // own kind may choose another, which NewDocument then makes (a constructor still makes the
    // base's: C++ calls no override before the object is whole).
    using TxdNodeClass = TXmlNode *(*)(TXmlTree *owner);
    virtual TxdNodeClass GetRootClass() const;
    TXmlNode *GetRoot() const;
    TXmlNode *GetRootContainers(int index) const;
    int GetRootContainerCount() const;
    const TxdNodeList &Nodes() const { return FNodes; }
    TxdStringTable &StringTable() { return FStrings; }

    void Reset();
    void NewDocument();
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(TxdStream &stream);
    void LoadFromText(const QByteArray &text);
    // Loads the body that the process's URL fetcher answers and returns its size. Without a
    // fetcher the message "Unable to initialize WinInet" goes to the debug hook at level fail,
    // and when the fetch fails "Cannot open URL " and the URL (without its password); the
    // result is then 0 and the tree stays as it was.
    int64_t LoadFromUrl(const QString &url);
    // The fetcher of every document's LoadFromUrl: the program gives its HTTP client; none by
    // default, as this library reaches no network of its own.
    static void SetUrlFetcher(TxdUrlFetcher fetcher);
    void SaveToFile(const QString &fileName);
    void SaveToStream(TxdStream &stream);
    QString SaveToWideText();
    QByteArray SaveToText();
    QString SaveToTextWide() { return QString::fromUtf8(SaveToText()); }

    // Options.
    bool DropCommentsOnParse = false;
    bool KeepWhiteSpace = false;
    int LineBreakStyle = 1;
    bool RawLineBreaks = false;
    bool RepairStructure = false;
    int ClosingStyle = 2;
    QByteArray ShortCloseText = "/>";
    int OutputFormat = 0;
    QByteArray IndentText = "\t";
    int FloatDigits = 6;
    bool FloatScientific = true;
    bool DateWithZone = false;
    bool WriteDefaults = true;
    bool RequireRoot = false;

    // What the last load found, and what a save writes.
    TxdEncodingKind EncodingKind = seUTF8;
    int CodePage = 0;
    QByteArray EncodingName; // the converter's name when the code page has no number
    struct {
        uint8_t Pattern[4] = {0, 0, 0, 0};
        int Length = 0;
        TxdEncodingKind Kind = seAnsi;
        bool Mark = false;
    } Detection;

    // Parsing ends at the next check when a hook sets this.
    bool Stop = false;
    // Marks a document that threads read at the same time (the document cache's): it is never
    // changed again, and a call that would make its packed parts into nodes raises instead.
    void MarkShared() { FShared = true; }
    // The first message of the last load after which the tree is not the whole document (data
    // cut short, markup that cannot be read, bytes not of the encoding); empty when the
    // document was read whole. The parser sets it by the kind of the problem, so a reader
    // that refuses such a document never depends on how a message is worded. It ends with
    // the line and column where the problem stands: " (line 3, column 14)", both from 1.
    const QByteArray &Refusal() const { return FRefusal; }
    // Whether that first message says the stream holds no document the parser reads (an
    // encoding it does not read, no root element) rather than a broken one.
    bool RefusedAsNoDocument() const { return FRefusedAsNoDocument; }
    // Parsing ends at the first refusal: nothing read after it is used.
    bool StopOnRefusal = false;
    // A reference in a text or attribute value that reading it keeps as written (an entity the
    // document declares itself, an undeclared one, a character reference to no character) is
    // refused: a reader that takes values as data would take "&name;" for the value.
    bool RefuseUnresolvedReferences = false;

    TxdNodeEvent OnNodeNew;
    TxdNodeEvent OnNodeLoaded;
    TxdProgressEvent OnProgress;

    // A message may reach a hook that reads the tree: the values still waiting for their ids
    // get them first.
    void DebugMessage(TxdObject *sender, TxdDebugLevel level, const QByteArray &text) override;

    // Nesting deeper than this is refused: parsing recurses once per level.
    static constexpr int MaxDepth = 1000;

    // The bytes the nodes and texts of the tree may take; 0 for no limit. A parse that needs
    // more ends there with a refusal (checked at each element, so one text may pass it), and
    // MemoryExceeded() says that this is why.
    int64_t MaxMemory = 0;
    bool MemoryExceeded() const { return FMemoryExceeded; }
    // The bytes held now for the nodes and the texts.
    int64_t HeldBytes() const { return FNodeBytes + FStrings.HeldBytes(); }

private:
    friend class TXmlNode;
    friend class TxdXmlParser;
    friend class TxdContainerNode;
    friend class TxdElement;
    // Ends the parse: the tree would take more than MaxMemory.
    void RefuseMemory(TxdXmlParser &parser);
    QByteArray FRefusal;
    bool FRefusedAsNoDocument = false;
    bool FMemoryExceeded = false;
    bool FShared = false;
    int64_t FNodeBytes = 0;
    // Nodes are cut from the current page of the node store; a node never straddles pages.
    void *AllocateNode(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if (size > size_t(FNodePageEnd - FNodeFree))
            NextNodePage(size);
        void *memory = FNodeFree;
        FNodeFree += size;
        return memory;
    }
    void NextNodePage(size_t size);
    // Grows the last allocation, which ends at end, by size bytes in its page; null when the
    // last allocation ends elsewhere or the page has no room.
    void *ExtendNode(const char *end, size_t size)
    {
        if (end != FNodeFree || size > size_t(FNodePageEnd - FNodeFree))
            return nullptr;
        void *memory = FNodeFree;
        FNodeFree += size;
        return memory;
    }
    void AddNodeBlock();
    // Gives the node store's chunks back to the node arena: every node is gone.
    void GiveNodeChunks();
    // Calls a hook; the values waiting for their ids get them first, as the hook may read them.
    void Notify(const TxdNodeEvent &event, TXmlNode *node);
    void NotifyProgress(int64_t position);
    void ClearNodes();
    void ParseDocument(TxdXmlParser &parser);
    void SwitchEncoding(TxdXmlParser &parser, TXmlNode *declaration);
    // Writes the top-level nodes to destination, through writer when one converts them.
    void WriteNodes(TxdStream &destination, TxdXmlWriter *writer);

    TxdNodeList FNodes;
    TxdStringTable FStrings;
    std::vector<char *> FNodeChunks; // of the node arena
    char *FNodeFree = nullptr;
    char *FNodePageEnd = nullptr;
    char *FNodeBlockEnd = nullptr;
};

inline int TXmlNode::AddId(std::string_view text) const
{
    return Owner() ? Owner()->FStrings.AddString(text) : 0;
}

inline void TXmlNode::AddIdLater(std::string_view text, int *target) const
{
    if (Owner())
        Owner()->FStrings.AddStringLater(text, target);
    else
        *target = 0;
}

inline std::string_view TXmlNode::IdView(int id) const
{
    return Owner() ? Owner()->FStrings.GetStringView(id) : std::string_view();
}

// The hooks are rarely set: their tests are inline, the calls are not.
inline void TXmlNode::NodeCreated()
{
    TXmlTree *doc = Owner();
    if (doc->OnNodeNew) [[unlikely]]
        doc->Notify(doc->OnNodeNew, this);
}

inline void TXmlNode::NodeLoaded()
{
    TXmlTree *doc = Owner();
    if (doc->OnNodeLoaded) [[unlikely]]
        doc->Notify(doc->OnNodeLoaded, this);
}

inline void TXmlNode::Progress(int64_t position)
{
    TXmlTree *doc = Owner();
    if (doc->OnProgress) [[unlikely]]
        doc->NotifyProgress(position);
}

template <class T> inline T *TXmlNode::Create(TXmlTree *owner)
{
    if (!owner)
        throw Exception(QStringLiteral("XML owner is not assigned"));
    return new (owner->AllocateNode(sizeof(T))) T(owner);
}

template <class T> T *TXmlNode::Create(TXmlTree *owner, const QByteArray &name)
{
    T *node = Create<T>(owner);
    node->SetName(name);
    return node;
}

template <class T>
T *TXmlNode::Create(TXmlTree *owner, const QByteArray &name, const QByteArray &value)
{
    T *node = Create<T>(owner, name);
    node->SetValue(value);
    return node;
}

} // namespace tolvane
