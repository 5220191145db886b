#pragma once
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"
#include "platform/dataset/UDataSetTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TDataSet;
class TFieldDefs;

// The description of one column a dataset offers: name, field type, size, precision, required
// flag, attributes and the column's number. Object and array columns hold child definitions.
class TFieldDef : public TObject
{
public:
    TFieldDef(TFieldDefs &owner, QString name, TFieldType dataType, int size, bool required,
              int fieldNo);
    ~TFieldDef() override;

    QString Name;
    TFieldType DataType;
    int Size;
    int Precision = 0;
    bool Required;
    TFieldAttribute Attributes = 0;
    int FieldNo;
    // Unique in the process and never reused, unlike the definition's address: a dataset that
    // laid its columns out from definitions tells a definition changed since (renamed,
    // retyped) from a new one that took its place or its name.
    const quint64 Serial;

    TFieldDefs &Collection() const { return FOwner; }
    // The definition this one is a child of, or null.
    TFieldDef *Parent() const;
    bool HasChildDefs() const;
    TFieldDefs &ChildDefs();
    // "Parent.Child" for a child definition; the child of an unnamed parent (faUnNamed), whose
    // name already holds its path, is named by its own name alone.
    QString FullName() const;
    TFieldDef *AddChild(QString name, TFieldType dataType, int size, bool required, int fieldNo);

private:
    TFieldDefs &FOwner;
    std::unique_ptr<TFieldDefs> FChildDefs;
};

// The field definitions of a dataset, or the children of one definition. Owns them.
class TFieldDefs : public TObject
{
public:
    explicit TFieldDefs(TDataSet *dataSet, TFieldDef *parentDef = nullptr);
    ~TFieldDefs() override;

    TDataSet *DataSet() const { return FDataSet; }
    TFieldDef *ParentDef() const { return FParentDef; }
    int Count() const { return int(FItems.size()); }
    bool empty() const { return FItems.empty(); }
    TFieldDef *operator[](int index) const { return FItems[size_t(index)].get(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    TFieldDef *Add(QString name, TFieldType dataType, int size = 0, bool required = false,
                   int fieldNo = 0);
    void Clear();
    // Every definition at once, out of the list and back in its place (PutBack) without telling
    // anybody: for a dataset that puts back the definitions its columns are laid out with.
    using TItems = std::vector<std::unique_ptr<TFieldDef>>;
    TItems TakeAll();
    void PutBack(TItems items);
    // Case-insensitive; -1 or null when absent.
    int IndexOf(const QString &name) const;
    TFieldDef *Find(const QString &name) const;
    // Raises "Field '%s' not found" naming the dataset.
    TFieldDef &FieldDefByName(const QString &name) const;

    // Whether the definitions describe the dataset's current columns.
    bool Updated() const;
    void SetUpdated(bool value);
    // An update bracket; nested brackets count. Changes inside it are told once, when the
    // outermost bracket ends.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    // Told after definitions were added or cleared, or Changed() was called; a child list
    // tells its parent's list instead. The dataset installs it on its own definitions.
    std::function<void()> OnChange;
    // For a caller that changed a definition in place: the definitions no longer describe the
    // columns, and OnChange is told.
    void Changed();

    // Every definition at any depth, parents before their children, with the full names they
    // had at the build. Rebuilt by the dataset; FlatList() and FlatNames() answer the last build,
    // which is stale once a definition at any depth was added or cleared since.
    void RebuildFlatList();
    bool FlatListStale() const { return FFlatListStale; }
    const std::vector<TFieldDef *> &FlatList() const { return FFlatList; }
    const std::vector<QString> &FlatNames() const { return FFlatNames; }
    // By full name as of the last build, case-insensitive; null when absent.
    TFieldDef *FindFlat(const QString &fullName) const;

private:
    TDataSet *FDataSet;
    TFieldDef *FParentDef;
    TItems FItems;
    std::vector<TFieldDef *> FFlatList;
    std::vector<QString> FFlatNames;
    bool FUpdated = false;
    bool FFlatListStale = true;
    int FUpdateCount = 0;
    // A change inside an update bracket, told when it ends.
    bool FChangedInUpdate = false;
};

} // namespace tolvane
