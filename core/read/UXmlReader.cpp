#include "core/read/UXmlReader.h"

#include "common/src/xml/XmlTree.h"
#include "common/src/xml/xdParser.h"
#include "core/base/ULog.h"
#include "core/base/UUtils.h"
#include "core/read/UFilePreview.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UScopeGuard.h"

#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <span>
#include <unordered_set>

namespace tolvane {

namespace {

// Columns are collected from this many records and this many sub-records, not the whole file.
constexpr int ColumnSampleSize = 10;
// From this many containers on, a node is walked by runs of equal names.
constexpr int ManyContainers = 500;

QString Key(const QString &name)
{
    return name.toCaseFolded();
}

QString NameOf(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The node's name straight from its stored text, without an intermediate copy.
QString NameOf(const TXmlNode *node)
{
    return NameOf(node->NameView());
}

// The reader takes the parts of a record as the document keeps them: packed attributes and
// texts are read where they are, never made into nodes.
const TxdContainerNode *AsContainer(const TXmlNode *node)
{
    return node->IsContainer() ? static_cast<const TxdContainerNode *>(node) : nullptr;
}

// The sub-nodes after the leading part (attributes and white space); none for a node without.
TXmlNode *FirstContent(const TXmlNode *node)
{
    const TxdContainerNode *container = AsContainer(node);
    return container ? container->FirstContent() : nullptr;
}

// The child elements of the name (attributes of that name are no records), without making
// nodes of packed parts: the document is shared with other readers and never changes.
std::vector<TXmlNode *> ChildElements(const TXmlNode *node, const QString &name, bool firstOnly = false)
{
    std::vector<TXmlNode *> found;
    if (const TxdContainerNode *container = AsContainer(node)) {
        const QByteArray utf8 = name.toUtf8();
        container->FindChildElements(std::string_view(utf8.constData(), size_t(utf8.size())), found,
                                     firstOnly);
    }
    return found;
}

template <typename TVisit> void ForEachAttribute(const TXmlNode *node, TVisit &&visit)
{
    if (const TxdContainerNode *container = AsContainer(node))
        container->ForEachAttributeText(visit);
}

// A node's attributes and its container sub-nodes (child elements), in document order. Split
// for every record: the usual few parts stay out of the heap.
using TNodeList = QVarLengthArray<TXmlNode *, 32>;
using TNodeSpan = std::span<TXmlNode *const>;
struct TNodeParts
{
    QVarLengthArray<TxdAttributeText, 32> Attributes;
    TNodeList Containers;
};

TNodeParts SplitNode(const TXmlNode *node)
{
    TNodeParts parts;
    ForEachAttribute(node, [&](const TxdAttributeText &attribute) {
        parts.Attributes.push_back(attribute);
    });
    for (TXmlNode *sub = FirstContent(node); sub; sub = sub->Next())
        if (sub->IsContainer())
            parts.Containers.push_back(sub);
    return parts;
}

// The first container of each name among many, in document order: equal names need not stand
// together (k, v, k, v, ...).
std::vector<TXmlNode *> FirstOfEachName(TNodeSpan containers)
{
    QSet<QString> seen;
    std::vector<TXmlNode *> firsts;
    for (TXmlNode *container : containers) {
        const QString key = Key(NameOf(container));
        if (!seen.contains(key)) {
            seen.insert(key);
            firsts.push_back(container);
        }
    }
    return firsts;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// The names met so far at the top of a record. Stored names are compared as they are kept;
// only names beyond ASCII, which may differ in bytes that decode alike, are compared decoded.
// A record's first few names are looked for in a short list, which costs less per record than
// a hash set; a record of many names has them hashed.
class TNamesMet
{
public:
    // Whether the container's name is new, remembering it.
    bool Meet(const TXmlNode *container)
    {
        const std::string_view name = container->NameView();
        if (Seen(name))
            return false;
        Remember(name);
        if (IsAscii(name))
            return true;
        const QString decoded = NameOf(container);
        if (FDecoded.contains(decoded))
            return false;
        FDecoded.insert(decoded);
        return true;
    }

private:
    static constexpr qsizetype FewNames = 16;

    bool Seen(std::string_view name) const
    {
        if (FMany.empty())
            return std::find(FFew.begin(), FFew.end(), name) != FFew.end();
        return FMany.contains(name);
    }
    void Remember(std::string_view name)
    {
        if (FMany.empty() && FFew.size() < FewNames) {
            FFew.append(name);
            return;
        }
        if (FMany.empty())
            FMany.insert(FFew.begin(), FFew.end());
        FMany.insert(name);
    }

    QVarLengthArray<std::string_view, FewNames> FFew;
    std::unordered_set<std::string_view> FMany;
    QSet<QString> FDecoded;
};

// Whether two containers at the top of a record bear the same name: the stored names tell it
// without decoding them, unless they differ only in bytes that may decode alike.
bool IsSameName(const TXmlNode *container, const TXmlNode *other)
{
    const std::string_view name = container->NameView();
    const std::string_view otherName = other->NameView();
    if (name == otherName)
        return true;
    if (IsAscii(name) && IsAscii(otherName))
        return false;
    return NameOf(container) == NameOf(other);
}

// The one walk over a node's containers, for column names, values and the names below a record
// path: visit(container, fullName, addsOnly) for each container reached, fullName() giving the
// dotted prefix and the container's name (made only for a visit that needs it). Many containers
// are visited once for each name, at its first. Fewer are visited in order; below the top of a
// record (a prefix) every one, a later value of a name replacing an earlier one. At the top the
// walk visits every container up to and including the first that bears the last container's
// name, so that a run of repeated elements at the end gives its columns once, from its first
// element; after that each name not met yet, at its first element, so that a child between two
// of the same name is read too. Those later visits only add (addsOnly): a value read up to
// there, under a name that differs in case, an attribute's or a dotted one, stays.
template <typename TVisit>
void WalkContainers(TNodeSpan containers, const QString &dotted, TVisit &&visit)
{
    if (containers.empty())
        return;
    const auto visitOne = [&](TXmlNode *container, bool addsOnly) {
        visit(container, [&] { return dotted + NameOf(container); }, addsOnly);
    };
    if (containers.size() >= size_t(ManyContainers)) {
        for (TXmlNode *first : FirstOfEachName(containers))
            visitOne(first, false);
        return;
    }
    if (!dotted.isEmpty()) {
        for (TXmlNode *container : containers)
            visitOne(container, false);
        return;
    }
    TNamesMet met;
    bool pastLastName = false;
    for (TXmlNode *container : containers) {
        if (met.Meet(container) || !pastLastName)
            visitOne(container, pastLastName);
        pastLastName = pastLastName || IsSameName(container, containers.back());
    }
}

// The names borne by more than one of the containers, the candidates for sub-records, in the
// order they first appear. Any repeated element may hold the sub-records of a saved session,
// also one that neither begins nor ends its parent.
QStringList RepeatedNamesAmong(TNodeSpan containers)
{
    QHash<QString, int> counts;
    QStringList names; // each once, in the order of their first container
    for (const TXmlNode *container : containers) {
        const QString name = NameOf(container);
        if (counts[name]++ == 0)
            names.append(name);
    }
    names.removeIf([&](const QString &name) { return counts.value(name) < 2; });
    return names;
}

bool IsLeaf(const TNodeParts &parts)
{
    return parts.Containers.empty() && parts.Attributes.empty();
}

// The same test without listing the parts.
bool IsLeaf(const TXmlNode *node)
{
    bool attributes = false;
    ForEachAttribute(node, [&](const TxdAttributeText &) { attributes = true; });
    if (attributes)
        return false;
    for (TXmlNode *sub = FirstContent(node); sub; sub = sub->Next())
        if (sub->IsContainer())
            return false;
    return true;
}

// An element's text: the text of its value node, or when comments, instructions or further
// CDATA sections split it, every part in document order (a text holding "]]>" is written as two
// CDATA sections), so that no part is lost.
QString TextOf(const TXmlNode *node)
{
    const auto isText = [](const TXmlNode *sub) {
        const int kind = sub->GetElementType();
        return kind == xeCharData || kind == xeCData;
    };
    TXmlNode *const first = FirstContent(node);
    int parts = 0;
    for (TXmlNode *sub = first; sub && parts < 2; sub = sub->Next())
        parts += isText(sub) ? 1 : 0;
    if (parts <= 1)
        return node->GetValueWide(); // the usual case
    QByteArray text;
    for (TXmlNode *sub = first; sub; sub = sub->Next())
        if (isText(sub))
            text += sub->GetValue();
    return QString::fromUtf8(TrimView(std::string_view(text.constData(), size_t(text.size()))));
}

// The name between the first "<" and the following ">"; empty when the part has none.
QString BracketedName(const QString &part)
{
    const qsizetype open = part.indexOf(u'<');
    const qsizetype close = open < 0 ? -1 : part.indexOf(u'>', open + 1);
    return close < 0 ? QString() : part.mid(open + 1, close - open - 1);
}

// The column a name stands for, found by indexOf(form) among the name's forms: the name, then
// a plain name's first numbered form (x as x^1) or a numbered name's plain form (x^2 as x).
template <typename TIndexOf>
int IndexOfColumnForms(const QString &name, TIndexOf &&indexOf)
{
    const int index = indexOf(name);
    if (index >= 0)
        return index;
    const qsizetype caret = name.indexOf(u'^');
    return caret < 0 ? indexOf(name + QStringLiteral("^1")) : indexOf(name.left(caret));
}

} // namespace

int TXmlReader::TValueList::SlotOf(const QString &key)
{
    const auto it = FSlots.constFind(key);
    if (it != FSlots.constEnd())
        return *it;
    FEntries.emplace_back();
    return *FSlots.insert(key, int(FEntries.size()) - 1);
}

void TXmlReader::TValueList::Store(int slot, const QString &value)
{
    TEntry &entry = FEntries[size_t(slot)];
    entry.Touched = ++FStores;
    if (value.isEmpty()) {
        entry.Stamp = 0;
        return;
    }
    entry.Value = value;
    entry.Stamp = FStamp;
}

void TXmlReader::TValueList::Add(int slot, const QString &value)
{
    const quint64 touched = FEntries[size_t(slot)].Touched;
    if (touched <= FRecordStart || touched > FAddFrom)
        Store(slot, value);
}

const QString *TXmlReader::TValueList::Find(int slot) const
{
    const TEntry &entry = FEntries[size_t(slot)];
    return entry.Stamp == FStamp ? &entry.Value : nullptr;
}

void TXmlReader::TColumnList::Add(const QString &name)
{
    const QString key = Key(name);
    if (Keys.contains(key))
        return;
    Keys.insert(key, int(Names.size()));
    Names.append(name);
}

int TXmlReader::TColumnList::IndexOf(const QString &name) const
{
    return IndexOfColumnForms(name, [this](const QString &wanted) {
        return Keys.value(Key(wanted), -1);
    });
}

TXmlReader::TXmlReader()
{
    FHasHeader = true;
}

TXmlReader::~TXmlReader() = default;

TXmlTree &TXmlReader::LoadDocument()
{
    ForgetDocument();
    std::shared_ptr<TXmlTree> document = TXmlDocCache::GetDocument(FFileName);
    // A document the parser read whole but without any element has nothing to import.
    if (!document->GetRoot())
        throw Exception(QStringLiteral("File \"") + FFileName
                        + QStringLiteral("\" maybe not a valid XML file."));
    FDocument = std::move(document);
    return *FDocument;
}

// Lets go of the document and of every node taken from it, so that a reader whose opening
// failed has no row to move to.
void TXmlReader::ForgetDocument()
{
    FContainer = nullptr;
    FCurrentRecord = nullptr;
    FRecords.clear();
    FSubRecords.clear();
    FRecordIndex = FRecordCount = 0;
    FSubRecordIndex = FSubRecordCount = 0;
    FRowIndex = FRowCount = 0;
    FPastEnd = false;
    FValues.Forget();
    FSubValues.Forget();
    FValues.ForgetNames();
    FSubValues.ForgetNames();
    FNameKeys.clear();
    FDocument.reset();
}

void TXmlReader::Open()
{
    LogFileInfo();
    FWarnings.clear();
    FRepeatedNames.clear();
    FChildNames.clear();
    FChildWalk = false;
    LoadDocument();

    LocateDataItemContainer();
    FRecordCount = IsEmptyList() ? 0 : std::max<int>(1, int(FRecords.size()));
    FRecordIndex = 0;
    FCurrentRecord = RecordAt(0);
    FSubRecords.clear();
    if (!FRecordOn.isEmpty())
        FSubRecords = LocateRecordOnContainer(FCurrentRecord);
    // An empty list has no sub-record either: no row to move to.
    FSubRecordCount = FRecordCount == 0 ? 0 : std::max<int>(1, int(FSubRecords.size()));
    if (FRecordOn.isEmpty()) {
        FRowCount = FRecordCount;
    } else {
        // Each record gives one row per sub-record, and one row when it has none.
        qint64 rows = 0;
        for (int i = 0; i < FRecordCount; ++i)
            rows += std::max<qint64>(1, qint64(LocateRecordOnContainer(RecordAt(i)).size()));
        FRowCount = int(std::min<qint64>(rows, INT_MAX));
    }

    CollectColumns();
    if (FRowCount == 0)
        return;
    FetchDataListOnNode(FCurrentRecord, QString(), FSublevel, FValues);
    FRecordIndex = 1;
    FSubRecordIndex = 0;
    if (!FRecordOn.isEmpty())
        LoadSubRecord();
    FRowIndex = 1;
}

void TXmlReader::Close()
{
    // The document stays in the cache.
}

void TXmlReader::LocateDataItemContainer()
{
    TLog::GetGlobalLogger().Debug(QStringLiteral("XmlReader.LocateDataItemContainer: ")
                                  + FDataItem);
    FRecords.clear();
    TXmlNode *root = FDocument->GetRoot();
    FContainer = root;
    FRecordName.clear();
    if (FDataItem.isEmpty()) {
        FRecordLabel = QStringLiteral("<>");
    } else if (FDataItem.contains(u'|')) {
        const QStringList parts = FDataItem.trimmed().split(u'|');
        // The first part names the root and is not compared; the walk goes down the middle
        // parts, and to the last one too when the source page asks for the names below it.
        const qsizetype end = FChildWalk ? parts.size() : parts.size() - 1;
        TXmlNode *node = root;
        for (qsizetype i = 1; i < end; ++i) {
            const QString name = BracketedName(parts.at(i));
            const std::vector<TXmlNode *> first = name.isEmpty() ? std::vector<TXmlNode *>()
                                                                 : ChildElements(node, name, true);
            TXmlNode *next = first.empty() ? nullptr : first.front();
            if (!next)
                FailRecordPath(
                    QStringLiteral("Element \"%1\" of the record path not found below \"%2\"")
                        .arg(name.isEmpty() ? parts.at(i) : name, NameOf(node)));
            if (!FChildWalk)
                WarnPassedOver(node, name);
            node = next;
        }
        FContainer = node;
        if (!FChildWalk) {
            const QString &last = parts.last();
            FRecordLabel = last;
            FRecordName = last.contains(u'<') && last.contains(u'>') ? BracketedName(last) : last;
        }
    } else {
        FRecordLabel = FDataItem;
    }
    if (FRecordName.isEmpty())
        return;
    FRecords = ChildElements(FContainer, FRecordName);
    // Read as the one record, the container would import a row that is no record of the file.
    // A container without any element is an empty list of records (no orders today): it gives
    // no row. One whose elements bear other names is no list of these records.
    if (FRecords.empty() && !SplitNode(FContainer).Containers.empty())
        FailRecordPath(
            QStringLiteral("The record path \"%1\" matches no element \"%2\" below \"%3\".")
                .arg(FDataItem, FRecordName, NameOf(FContainer)));
}

void TXmlReader::FailRecordPath(const QString &message) const
{
    TLog::GetGlobalLogger().Debug(QStringLiteral("XmlReader.LocateDataItemContainer: ") + message);
    throw ERecordPathError(message);
}

// A middle part of the path leads into the first element of its name (saved sessions rely on
// that), so the records below the others of that name are not read: the item's log says so.
void TXmlReader::WarnPassedOver(const TXmlNode *parent, const QString &name)
{
    const std::vector<TXmlNode *> sameNamed = ChildElements(parent, name);
    if (sameNamed.size() < 2)
        return;
    // A line feed in the file's name or the path would end the line and start a forged one.
    const QString text =
        QStringLiteral("the record path \"%1\" follows the first of %2 elements \"%3\" below "
                       "\"%4\" in \"%5\"; the records below the other %6 are not imported.")
            .arg(EscapeControlChars(FDataItem))
            .arg(sameNamed.size())
            .arg(name, NameOf(parent), EscapeControlChars(FFileName))
            .arg(sameNamed.size() - 1);
    TLog::GetGlobalLogger().Log(llWarn, QStringLiteral("XmlReader: ") + text);
    AddWarning(QStringLiteral("Warning: ") + text);
}

std::vector<TXmlNode *> TXmlReader::LocateRecordOnContainer(TXmlNode *record) const
{
    // Each part is looked for below every element the part before matched, so that sub-records
    // spread over several lists are all found, in document order. A part that matches nothing
    // leaves the next one to be looked for where it was looked for. The matches of the last part
    // are the sub-records, a single one too.
    std::vector<TXmlNode *> containers{record};
    std::vector<TXmlNode *> found;
    const QStringList parts = FRecordOn.split(u'.');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        found.clear();
        for (const TXmlNode *container : containers) {
            const std::vector<TXmlNode *> matches = ChildElements(container, parts.at(i));
            found.insert(found.end(), matches.begin(), matches.end());
        }
        if (i < parts.size() - 1 && !found.empty())
            containers = found;
    }
    return found;
}

bool TXmlReader::IsEmptyList() const
{
    return !FRecordName.isEmpty() && FRecords.empty();
}

TXmlNode *TXmlReader::RecordAt(int index) const
{
    // Without records the container itself is the one record.
    return FRecords.empty() ? FContainer : FRecords.at(size_t(index));
}

bool TXmlReader::CanLoadRow() const
{
    return (!FRecordOn.isEmpty() && FSubRecordIndex < FSubRecordCount)
        || FRecordIndex < FRecordCount;
}

void TXmlReader::LoadRecord()
{
    FValues.Forget();
    FCurrentRecord = RecordAt(FRecordIndex);
    FetchDataListOnNode(FCurrentRecord, QString(), FSublevel, FValues);
    ++FRecordIndex;
    if (!FRecordOn.isEmpty()) {
        FSubRecords = LocateRecordOnContainer(FCurrentRecord);
        FSubRecordCount = std::max<int>(1, int(FSubRecords.size()));
        FSubRecordIndex = 0;
        LoadSubRecord();
    }
}

void TXmlReader::LoadSubRecord()
{
    // Cleared for every sub-record: a value missing from this one must not show the last one's.
    FSubValues.Forget();
    if (FSubRecordIndex < int(FSubRecords.size()))
        FetchDataListOnNode(FSubRecords.at(size_t(FSubRecordIndex)), FRecordOn, FSublevel,
                            FSubValues);
    ++FSubRecordIndex;
}

void TXmlReader::GotoIndex(int rowIndex)
{
    FValues.Forget();
    FSubValues.Forget();
    FRowIndex = 0;
    FRecordIndex = 0;
    FSubRecordIndex = 0;
    FSubRecordCount = 0;
    FSubRecords.clear();
    FPastEnd = false;
    while (FRowIndex < rowIndex && CanLoadRow())
        Next();
}

bool TXmlReader::HasNext()
{
    return FRowIndex > 0 && !FPastEnd;
}

void TXmlReader::Next()
{
    if (!FRecordOn.isEmpty() && FSubRecordIndex < FSubRecordCount) {
        ++FRowIndex;
        LoadSubRecord();
    } else if (FRecordIndex < FRecordCount) {
        ++FRowIndex;
        LoadRecord();
    } else {
        FPastEnd = true;
    }
}

int TXmlReader::GetRowCount()
{
    return FRowCount;
}

QString TXmlReader::GetFileValue(int column)
{
    if (column < 0 || column >= FFieldNames.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(column));
    const TFieldSlot &field = FFieldSlots.at(size_t(column));
    const QString *value = (field.InSubRecord ? FSubValues : FValues).Find(field.Slot);
    return value ? *value : QString();
}

void TXmlReader::CollectColumns()
{
    FColumns = {};
    FRepeatedNames = QStringList{QString()};
    const int recordSample = std::min<int>(ColumnSampleSize, FRecordCount);
    for (int i = 0; i < recordSample; ++i)
        FetchColumnNamesOnNode(RecordAt(i), QString(), FSublevel, FColumns, &FRepeatedNames);
    if (!FRecordOn.isEmpty()) {
        // Sub-record columns come from the sub-records of the sampled records, so a first
        // record without sub-records does not hide them; a record never stands in for one.
        int walked = 0;
        for (int i = 0; i < recordSample && walked < ColumnSampleSize; ++i) {
            const std::vector<TXmlNode *> subRecords =
                i == 0 ? FSubRecords : LocateRecordOnContainer(RecordAt(i));
            for (TXmlNode *subRecord : subRecords) {
                if (walked++ >= ColumnSampleSize)
                    break;
                FetchColumnNamesOnNode(subRecord, FRecordOn, FSublevel - 1, FColumns,
                                       &FRepeatedNames);
            }
        }
    }
    AddLateSelectedColumns();
    FFieldNames = FColumns.Names;
    // A column under the sub-record path is the sub-record's alone: the record's own walk may
    // have met the name in another of its sub-records.
    const QString subRecordKey = FRecordOn.isEmpty() ? QString() : Key(FRecordOn + u'.');
    FFieldSlots.clear();
    for (const QString &name : FFieldNames) {
        const QString key = Key(name);
        const bool inSubRecord = !subRecordKey.isEmpty() && key.startsWith(subRecordKey);
        FFieldSlots.push_back({inSubRecord, (inSubRecord ? FSubValues : FValues).SlotOf(key)});
    }
}

// The session's selected columns that the sampled records lack are looked for in the rest of
// the file, among every name the records' values are read under; those found become columns,
// the others are logged.
void TXmlReader::AddLateSelectedColumns()
{
    QStringList missing;
    for (const QString &name : FSelectedColumnNames) {
        if (name.isEmpty() || FColumns.IndexOf(name) >= 0)
            continue;
        if (FAddFileNameColumn
            && name.compare(QLatin1String("FileName"), Qt::CaseInsensitive) == 0)
            continue;
        missing.append(name);
    }
    if (missing.isEmpty())
        return;
    // Without records no column is missing from one: the selected ones are the columns.
    if (FRecordCount == 0) {
        for (const QString &name : missing)
            FColumns.Add(name);
        return;
    }
    TColumnList found;
    qsizetype checked = 0; // names already compared with the missing ones
    for (int i = 0; i < FRecordCount && !missing.isEmpty(); ++i) {
        TXmlNode *record = RecordAt(i);
        FetchColumnNamesOnNode(record, QString(), FSublevel, found, nullptr,
                               TNameWalk::StoredValues);
        // As deep as LoadSubRecord reads a sub-record's values.
        if (!FRecordOn.isEmpty())
            for (TXmlNode *subRecord : LocateRecordOnContainer(record))
                FetchColumnNamesOnNode(subRecord, FRecordOn, FSublevel, found, nullptr,
                                       TNameWalk::StoredValues);
        if (found.Names.size() == checked)
            continue;
        checked = found.Names.size();
        QStringList stillMissing;
        for (const QString &name : missing) {
            const int index = found.IndexOf(name);
            if (index >= 0)
                FColumns.Add(found.Names.at(index));
            else
                stillMissing.append(name);
        }
        missing = stillMissing;
    }
    // The column stays selected and every row has it empty, which the user must learn from the
    // item's own log: the command line has no file for the process log.
    // A line feed in either name would end the line and start a forged one.
    TLogger &log = TLog::GetGlobalLogger();
    const QString file = EscapeControlChars(FFileName);
    for (const QString &missingName : missing) {
        const QString name = EscapeControlChars(missingName);
        log.Log(llWarn, QStringLiteral("XmlReader: no record of %1 has the selected column \"%2\"")
                            .arg(file, name));
        AddWarning(QStringLiteral("Warning: no record of \"%1\" has the selected column \"%2\"; "
                                  "it is imported empty.")
                       .arg(file, name));
    }
}

void TXmlReader::FetchColumnNamesOnNode(TXmlNode *node, const QString &prefix, int depth,
                                        TColumnList &columns, QStringList *repeatedNames,
                                        TNameWalk walk) const
{
    const QString dotted = prefix.isEmpty() ? QString() : prefix + u'.';
    const TNodeParts parts = SplitNode(node);
    // FetchDataListOnNode reads the text of every node without containers, attributes or not.
    if (IsLeaf(parts) || (walk == TNameWalk::StoredValues && parts.Containers.empty()))
        columns.Add(dotted + NameOf(node));
    for (const TxdAttributeText &attribute : parts.Attributes)
        columns.Add(dotted + NameOf(attribute.Name));
    if (repeatedNames)
        for (const QString &repeated : RepeatedNamesAmong(parts.Containers))
            if (const QString name = dotted + repeated; !repeatedNames->contains(name))
                repeatedNames->append(name);
    WalkContainers(parts.Containers, dotted,
                   [&](TXmlNode *container, const auto &fullName, bool) {
                       if (IsLeaf(container))
                           columns.Add(fullName());
                       else if (depth > 1)
                           FetchColumnNamesOnNode(container, fullName(), depth - 1, columns,
                                                  repeatedNames, walk);
                   });
}

void TXmlReader::FetchDataListOnNode(TXmlNode *node, const QString &prefix, int depth,
                                     TValueList &values, bool addsOnly) const
{
    const QString dotted = prefix.isEmpty() ? QString() : prefix + u'.';
    // Folding case character by character, the key of a dotted name is the prefix's key
    // followed by the name's.
    const QString dottedKey = Key(dotted);
    const auto slotOf = [&](std::string_view name) {
        return dottedKey.isEmpty() ? NameSlot(values, name)
                                   : values.SlotOf(dottedKey + NameKey(name));
    };
    const auto store = [&values](int slot, const QString &value, bool onlyAdd) {
        if (onlyAdd)
            values.Add(slot, value);
        else
            values.Store(slot, value);
    };
    const TNodeParts parts = SplitNode(node);
    if (parts.Containers.empty())
        store(slotOf(node->NameView()), TextOf(node), addsOnly);
    for (const TxdAttributeText &attribute : parts.Attributes)
        store(slotOf(attribute.Name), AsContainer(node)->ValueWide(attribute), addsOnly);
    bool adding = addsOnly;
    WalkContainers(parts.Containers, dotted,
                   [&](TXmlNode *container, const auto &fullName, bool onlyAdd) {
                       if (onlyAdd && !adding) {
                           values.BeginAdding(); // what was read up to here stays
                           adding = true;
                       }
                       onlyAdd = onlyAdd || addsOnly;
                       if (IsLeaf(container))
                           store(slotOf(container->NameView()), TextOf(container), onlyAdd);
                       else if (depth > 1)
                           FetchDataListOnNode(container, fullName(), depth - 1, values, onlyAdd);
                   });
}

const QString &TXmlReader::NameKey(std::string_view name) const
{
    // Looked up by where the name is stored, without reading it; a name met the first time is
    // kept.
    const TNameSpot spot{name.data(), name.size()};
    auto it = FNameKeys.constFind(spot);
    if (it == FNameKeys.constEnd())
        it = FNameKeys.insert(spot, Key(NameOf(name)));
    return *it;
}

int TXmlReader::NameSlot(TValueList &values, std::string_view name) const
{
    const TNameSpot spot{name.data(), name.size()};
    int slot = values.SlotOfName(spot);
    if (slot < 0) {
        slot = values.SlotOf(NameKey(name));
        values.RememberName(spot, slot);
    }
    return slot;
}

void TXmlReader::PrepareRecordPath()
{
    FRootName = GetXmlRootName(FFileName);
}

void TXmlReader::CollectRecordNodes()
{
    {
        FChildWalk = true;
        const TScopeExit endWalk([this] { FChildWalk = false; });
        LoadDocument();
        LocateDataItemContainer();
    }
    FChildNames.clear();
    // Each name once: a name may start more than one run, or recur before the last name.
    WalkContainers(SplitNode(FContainer).Containers, QString(),
                   [this](TXmlNode *, const auto &fullName, bool) {
                       const QString name = fullName();
                       if (!FChildNames.contains(name))
                           FChildNames.append(name);
                   });
}

bool TXmlReader::TryDataItem(const QString &path)
{
    FDataItem = path;
    bool hasColumns = false;
    try {
        Open();
        hasColumns = !FFieldNames.isEmpty();
    } catch (const Exception &error) {
        // A path that leads nowhere in this file gives it no column.
        TLog::GetGlobalLogger().Debug(QStringLiteral("XmlReader.TryDataItem: ") + error.Message());
    }
    Close();
    return hasColumns;
}

int IndexOfXmlColumn(const QStringList &names, const QString &name)
{
    return IndexOfColumnForms(name, [&names](const QString &wanted) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    });
}

QString GetXmlRootName(const QString &fileName)
{
    // From the file's head: the declaration, comments and document type that may come first
    // fit in it, and a document on one line of any length is not read whole.
    constexpr qsizetype HeadLength = 262144;
    QString text = ReadTextHead(fileName, HeadLength).trimmed();
    if (text.isEmpty())
        return {};
    // Not only the declaration: a style sheet or an application's instruction may come before
    // the root as well, and is no element.
    auto skipCommentsAndInstructions = [&text] {
        for (;;) {
            if (text.startsWith(QLatin1String("<!--")))
                text = SubStringAfter(text, QStringLiteral("-->")).trimmed();
            else if (text.startsWith(QLatin1String("<?")))
                text = SubStringAfter(text, QStringLiteral("?>")).trimmed();
            else
                return;
        }
    };
    skipCommentsAndInstructions();
    if (text.startsWith(QLatin1String("<!DOCTYPE"))) {
        if (SubStringBefore(text, QStringLiteral(">")).contains(u'['))
            text = SubStringAfter(text, QStringLiteral("]"));
        text = SubStringAfter(text, QStringLiteral(">")).trimmed();
    }
    skipCommentsAndInstructions();
    text = SubStringAfter(text, QStringLiteral("<"));
    // The name ends at the tag's end (of an empty root too) or at white space, which may be a
    // line break when the attributes follow on the next lines.
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'>' && text.at(end) != u'/'
           && !text.at(end).isSpace())
        ++end;
    return text.left(end);
}

} // namespace tolvane
