/*
 * Holds the tree of field definitions: each collection owns its definitions, and a definition may
 * own a collection of children. A change in any collection marks its flat list stale and climbs to
 * the root, which raises OnChange. Searches by full name use the flat list and need
 * RebuildFlatList after a change, while Find looks only at a collection's direct items.
 */
#include "platform/dataset/UFieldDefs.h"

#include "platform/dataset/UDataSet.h"
#include "platform/dataset/UDatabaseError.h"

#include <atomic>
#include <utility>

namespace tolvane {

namespace {

// Serials start at 1 and are unique across threads, because the increment is atomic.
quint64 NextFieldDefSerial()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

TFieldDef::TFieldDef(TFieldDefs &owner, QString name, TFieldType dataType, int size,
                     bool required, int fieldNo)
    : Name(std::move(name)), DataType(dataType), Size(size), Required(required),
      FieldNo(fieldNo), Serial(NextFieldDefSerial()), FOwner(owner)
{
}

TFieldDef::~TFieldDef() = default;

TFieldDef *TFieldDef::Parent() const
{
    return FOwner.ParentDef();
}

bool TFieldDef::HasChildDefs() const
{
    return FChildDefs != nullptr && !FChildDefs->empty();
}

// The collection is created on first access; HasChildDefs asks without creating one.
TFieldDefs &TFieldDef::ChildDefs()
{
    if (!FChildDefs)
        FChildDefs = std::make_unique<TFieldDefs>(FOwner.DataSet(), this);
    return *FChildDefs;
}

QString TFieldDef::FullName() const
{
    const TFieldDef *parent = Parent();
    // An unnamed parent ends the path, leaving out its own ancestors too. Otherwise City under
    // Address becomes "Address.City".
    if (!parent || (parent->Attributes & faUnNamed) != 0)
        return Name;
    return parent->FullName() + QLatin1Char('.') + Name;
}

TFieldDef *TFieldDef::AddChild(QString name, TFieldType dataType, int size, bool required,
                               int fieldNo)
{
    return ChildDefs().Add(std::move(name), dataType, size, required, fieldNo);
}

TFieldDefs::TFieldDefs(TDataSet *dataSet, TFieldDef *parentDef)
    : FDataSet(dataSet), FParentDef(parentDef)
{
}

TFieldDefs::~TFieldDefs() = default;

TFieldDef *TFieldDefs::Add(QString name, TFieldType dataType, int size, bool required,
                           int fieldNo)
{
    // Zero asks for the next position within this collection, so the third definition added gets
    // 3; children are numbered separately from their parent's level.
    if (fieldNo == 0)
        fieldNo = Count() + 1;
    FItems.push_back(
        std::make_unique<TFieldDef>(*this, std::move(name), dataType, size, required, fieldNo));
    Changed();
    return FItems.back().get();
}

void TFieldDefs::Clear()
{
    FItems.clear();
    FFlatList.clear();
    Changed();
}

// Hands the definitions over without calling Changed, so OnChange stays silent and the updated
// flag is kept. They still refer to this collection as their owner and belong back here through
// PutBack.
TFieldDefs::TItems TFieldDefs::TakeAll()
{
    FFlatList.clear();
    FFlatNames.clear();
    FFlatListStale = true;
    return std::exchange(FItems, {});
}

void TFieldDefs::PutBack(TItems items)
{
    FItems = std::move(items);
    FFlatListStale = true;
}

void TFieldDefs::Changed()
{
    FUpdated = false;
    FFlatListStale = true;
    // During an update the change is only noted, and EndUpdate reports it once when the outermost
    // update ends.
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (FParentDef)
        FParentDef->Collection().Changed();
    else if (OnChange)
        OnChange();
}

void TFieldDefs::EndUpdate()
{
    Q_ASSERT(FUpdateCount > 0);
    if (--FUpdateCount > 0 || !FChangedInUpdate)
        return;
    FChangedInUpdate = false;
    Changed();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TFieldDef *TFieldDefs::Find(const QString &name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : FItems[size_t(index)].get();
}

TFieldDef &TFieldDefs::FieldDefByName(const QString &name) const
{
    TFieldDef *def = Find(name);
    if (!def)
        DatabaseError(QStringLiteral("Field '%1' not found").arg(name),
                      FDataSet ? FDataSet->Name : QString());
    return *def;
}

bool TFieldDefs::Updated() const
{
    return FUpdated;
}

void TFieldDefs::SetUpdated(bool value)
{
    FUpdated = value;
}

static void AddFlat(const TFieldDefs &defs, std::vector<TFieldDef *> &list)
{
    for (const auto &def : defs) {
        // A parent goes in before its children, so the list is in depth-first order.
        list.push_back(def.get());
        if (def->HasChildDefs())
            AddFlat(def->ChildDefs(), list);
    }
}

void TFieldDefs::RebuildFlatList()
{
    FFlatList.clear();
    AddFlat(*this, FFlatList);
    // Names are built after the list and in its order, so that one index serves both.
    FFlatNames.clear();
    FFlatNames.reserve(FFlatList.size());
    for (const TFieldDef *def : FFlatList)
        FFlatNames.push_back(def->FullName());
    FFlatListStale = false;
}

// Expects a list that is not stale. Case is ignored, and of equal names the first in depth-first
// order wins.
TFieldDef *TFieldDefs::FindFlat(const QString &fullName) const
{
    for (size_t i = 0; i < FFlatList.size(); ++i)
        if (FFlatNames[i].compare(fullName, Qt::CaseInsensitive) == 0)
            return FFlatList[i];
    return nullptr;
}

} // namespace tolvane
