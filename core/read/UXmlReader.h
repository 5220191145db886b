#pragma once
#include "core/read/UFileReader.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TXmlTree;
class TXmlNode;

// The row source of an XML file. The record path (DataItem) picks the elements that are records;
// each record gives one row, or one row per sub-record when RecordOn names a sub-record path.
// The attributes and leaf elements of a record, down to Sublevel levels, become columns with
// dotted names ("customer.name"). Documents come from the process-wide document cache.
class TXmlReader : public TFileReader
{
public:
    TXmlReader();
    ~TXmlReader() override;

    // Parts separated by "|", each a name in angle brackets; the first part names the root.
    const QString &DataItem() const { return FDataItem; }
    void SetDataItem(const QString &path) { FDataItem = path; }
    int Sublevel() const { return FSublevel; }
    void SetSublevel(int levels) { FSublevel = levels; }
    // The sub-record path below a record, parts separated by "."; empty for none.
    const QString &RecordOn() const { return FRecordOn; }
    void SetRecordOn(const QString &path) { FRecordOn = path; }
    // The columns the session takes: a selected name first met after the records that columns
    // are collected from is still a column, and so is one the reader stores values under
    // without listing it (the text of an element beside its attributes, a sub-record's field
    // as deep as its values are read); one that no record has is logged.
    void SetSelectedColumnNames(const QStringList &names) { FSelectedColumnNames = names; }

    const QString &RecordLabel() const { return FRecordLabel; }
    const QString &RootName() const { return FRootName; }
    // Candidates for RecordOn: the names of repeated elements; the first entry is empty.
    const QStringList &RepeatedNames() const { return FRepeatedNames; }
    // The element names below the node that the full record path reaches.
    const QStringList &ChildNames() const { return FChildNames; }

    void Open() override;
    void Close() override;
    void GotoIndex(int rowIndex) override;
    bool HasNext() override;
    void Next() override;
    int GetRowCount() override;
    QString GetFileValue(int column) override;

    // Reads the root element's name from the head of the file.
    void PrepareRecordPath();
    // Follows the record path down to its last part and lists the element names there.
    void CollectRecordNodes();
    // Whether the path gives the file at least one column.
    bool TryDataItem(const QString &path);

private:
    // A node name as the document's string table stores it: equal names share their storage
    // while the document lives, so the place of the text tells the name.
    struct TNameSpot
    {
        const char *Data;
        size_t Size;
        bool operator==(const TNameSpot &) const = default;
        friend size_t qHash(const TNameSpot &spot, size_t seed = 0)
        {
            return qHashMulti(seed, quintptr(spot.Data), spot.Size);
        }
    };
    // The values of the record read now, each in the slot of its case-folded name. A name keeps
    // its slot while the list lives, so columns and names found once are not looked up again;
    // forgetting the values for the next record only moves the stamp.
    class TValueList
    {
    public:
        void Forget()
        {
            ++FStamp;
            FRecordStart = FAddFrom = FStores;
        }
        // The slot of the key, made when the key is new.
        int SlotOf(const QString &key);
        // The slot of a name of the document read now; -1 when not remembered.
        int SlotOfName(const TNameSpot &name) const { return FNameSlots.value(name, -1); }
        void RememberName(const TNameSpot &name, int slot) { FNameSlots.insert(name, slot); }
        // For the next document, whose names are stored elsewhere.
        void ForgetNames() { FNameSlots.clear(); }
        // An empty value leaves no value in the slot.
        void Store(int slot, const QString &value);
        // From here on values only add: Add leaves the slots the record stored into so far
        // (an empty value too), and stores into the others as Store does.
        void BeginAdding() { FAddFrom = FStores; }
        void Add(int slot, const QString &value);
        // The value in the slot; nullptr when the record has none.
        const QString *Find(int slot) const;

    private:
        struct TEntry
        {
            QString Value;
            quint64 Stamp = 0;   // the record's stamp while the slot holds its value
            quint64 Touched = 0; // the count of stores at the last store into the slot
        };
        QHash<QString, int> FSlots;
        QHash<TNameSpot, int> FNameSlots;
        std::vector<TEntry> FEntries;
        quint64 FStamp = 1;
        quint64 FStores = 0;      // stores so far, into any slot
        quint64 FRecordStart = 0; // FStores when the record began
        quint64 FAddFrom = 0;     // FStores when values began to only add
    };
    struct TColumnList
    {
        QStringList Names;
        QHash<QString, int> Keys; // case-folded name -> index in Names
        void Add(const QString &name);
        // IndexOfXmlColumn without a walk over the names: files with thousands of columns
        // would make finding each of them a quadratic walk.
        int IndexOf(const QString &name) const;
    };

    TXmlTree &LoadDocument();
    void ForgetDocument();
    void LocateDataItemContainer();
    [[noreturn]] void FailRecordPath(const QString &message) const;
    void WarnPassedOver(const TXmlNode *parent, const QString &name);
    std::vector<TXmlNode *> LocateRecordOnContainer(TXmlNode *record) const;
    bool IsEmptyList() const;
    TXmlNode *RecordAt(int index) const;
    bool CanLoadRow() const;
    void LoadRecord();
    void LoadSubRecord();
    void CollectColumns();
    void AddLateSelectedColumns();
    // The names a walk for columns lists: the columns, or every name the value walk stores a
    // value under, which also takes in the text of an element beside its attributes.
    enum class TNameWalk { Columns, StoredValues };
    void FetchColumnNamesOnNode(TXmlNode *node, const QString &prefix, int depth,
                                TColumnList &columns, QStringList *repeatedNames,
                                TNameWalk walk = TNameWalk::Columns) const;
    // Stores the values under the node; one that only adds leaves the slots the record stored
    // into before adding began (TValueList::BeginAdding).
    void FetchDataListOnNode(TXmlNode *node, const QString &prefix, int depth,
                             TValueList &values, bool addsOnly = false) const;
    // The case-folded form of a stored name, which values are stored under.
    const QString &NameKey(std::string_view name) const;
    // The slot of the value of a stored name at the top of a record.
    int NameSlot(TValueList &values, std::string_view name) const;

    QString FDataItem;
    int FSublevel = 1;
    QString FRecordOn;
    QStringList FSelectedColumnNames;
    QString FRecordLabel;
    QString FRootName;
    QStringList FRepeatedNames;
    QStringList FChildNames;
    bool FChildWalk = false;

    // Shared with the document cache: the nodes below stay valid until the next Open.
    std::shared_ptr<TXmlTree> FDocument;
    TXmlNode *FContainer = nullptr;
    QString FRecordName;
    std::vector<TXmlNode *> FRecords;
    TXmlNode *FCurrentRecord = nullptr;
    int FRecordIndex = 0; // the next record to load
    int FRecordCount = 0;
    std::vector<TXmlNode *> FSubRecords;
    int FSubRecordIndex = 0;
    int FSubRecordCount = 0;
    TValueList FValues;
    TValueList FSubValues;
    int FRowCount = 0;
    bool FPastEnd = false;
    TColumnList FColumns;
    // Where each field's value is: its slot in FSubValues for a column under the sub-record
    // path, else in FValues.
    struct TFieldSlot
    {
        bool InSubRecord;
        int Slot;
    };
    std::vector<TFieldSlot> FFieldSlots;
    // Node name as stored → its case-folded form, for the document read now.
    mutable QHash<TNameSpot, QString> FNameKeys;
};

// The position of a column among the names, without regard to case; a name without "^" is also
// found as its first numbered form (x as x^1), a numbered name as its plain form (x^2 as x).
// -1 when none is found.
int IndexOfXmlColumn(const QStringList &names, const QString &name);

// The root element's name read from the head of the file without parsing it: past a
// declaration, instructions, comments and a document type.
QString GetXmlRootName(const QString &fileName);

} // namespace tolvane
