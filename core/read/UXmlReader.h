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
    // are collected from is still a column; one that no record has is logged.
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
    // The values of the record read now, under their case-folded names. Forgetting them for
    // the next record only moves the stamp: the entries, and the table, stay for the next
    // record, which mostly has the same names.
    class TValueList
    {
    public:
        void Clear();
        void Forget() { ++FStamp; }
        // An empty value leaves no value under the key.
        void Store(const QString &key, const QString &value);
        // The value under the key; nullptr when the record has none.
        const QString *Find(const QString &key) const;

    private:
        struct TEntry
        {
            QString Value;
            quint64 Stamp = 0;
        };
        QHash<QString, TEntry> FEntries;
        quint64 FStamp = 1;
    };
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
    std::vector<TXmlNode *> LocateRecordOnContainer(TXmlNode *record) const;
    TXmlNode *RecordAt(int index) const;
    bool CanLoadRow() const;
    void LoadRecord();
    void LoadSubRecord();
    void CollectColumns();
    void AddLateSelectedColumns();
    void FetchColumnNamesOnNode(TXmlNode *node, const QString &prefix, int depth,
                                TColumnList &columns, QStringList *repeatedNames) const;
    void FetchDataListOnNode(TXmlNode *node, const QString &prefix, int depth,
                             TValueList &values) const;
    // The case-folded form of the node's name, which values are stored under.
    const QString &NameKey(const TXmlNode *node) const;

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
    // The case-folded forms of the field names, which the values are stored under.
    QStringList FFieldKeys;
    // Node name as stored → its case-folded form, for the document read now.
    mutable QHash<TNameSpot, QString> FNameKeys;
};

// The position of a column among the names, without regard to case; a name without "^" is also
// found as its first numbered form (x as x^1), a numbered name as its plain form (x^2 as x).
// -1 when none is found.
int IndexOfXmlColumn(const QStringList &names, const QString &name);

// The root element's name read from the head of the file without parsing it: past a
// declaration, comments and a document type.
QString GetXmlRootName(const QString &fileName);

} // namespace tolvane
