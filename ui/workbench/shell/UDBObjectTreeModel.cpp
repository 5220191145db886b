/*
 * Serves a three-level tree to Qt's views: one root, two fixed groups, and the table or view names
 * below them. Load only stores the dictionary and the schema; a group's names are asked for when a
 * view calls fetchMore, or again in Refresh. Each group's Fetched flag and name list drive
 * hasChildren, canFetchMore and rowCount, so they must change together with the row notifications.
 * Indexes hold no pointers: the internal id tells the level, and for a name also its group.
 */
#include "ui/workbench/shell/UDBObjectTreeModel.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBHelper.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "ui/workbench/shell/UDBObjectImages.h"

namespace tolvane {

namespace {

// These rows are also the positions in FGroups and the offsets added to ObjectIdBase, so all three
// must stay in step.
constexpr int TablesRow = 0;
constexpr int ViewsRow = 1;

} // namespace

TDBObjectTreeModel::TDBObjectTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    FGroups[TablesRow].Text = QStringLiteral("Tables");
    FGroups[ViewsRow].Text = QStringLiteral("Views");
}

void TDBObjectTreeModel::Load(TDBDictionary &dictionary, const QString &rootText,
                              const QString &schema)
{
    beginResetModel();
    // Only the address is kept: the dictionary must stay alive until Clear or the next Load.
    FDictionary = &dictionary;
    FLoaded = true;
    FRootText = rootText;
    FSchema = schema;
    for (TGroup &group : FGroups) {
        group.Names.clear();
        // Makes the group ask again, now in the new schema, when a view next wants its names.
        group.Fetched = false;
    }
    endResetModel();
}

void TDBObjectTreeModel::Clear()
{
    beginResetModel();
    FDictionary = nullptr;
    FLoaded = false;
    FRootText.clear();
    for (TGroup &group : FGroups) {
        group.Names.clear();
        group.Fetched = false;
    }
    endResetModel();
}

void TDBObjectTreeModel::SetRootText(const QString &text)
{
    FRootText = text;
    // Before a load there is no root index to report; the text is just stored.
    if (FLoaded)
        emit dataChanged(RootIndex(), RootIndex(), {Qt::DisplayRole});
}

void TDBObjectTreeModel::Refresh()
{
    if (!FLoaded)
        return;
    QList<int> asked;
    for (int row = 0; row < int(FGroups.size()); ++row) {
        TGroup &group = FGroups[row];
        if (group.Fetched)
            asked << row;
        if (!group.Names.isEmpty()) {
            // The last row is counted from the names, so this must come before they are cleared.
            // An empty group is skipped because it has no row range to remove.
            beginRemoveRows(index(row, 0, RootIndex()), 0, int(group.Names.size()) - 1);
            group.Names.clear();
            endRemoveRows();
        }
        group.Fetched = false;
    }
    // A view learns of new names only from inserted rows: a group it has seen empty shows no
    // expander and is never asked again. So a group that was asked asks again now.
    Guarded([&] {
        for (int row : asked)
            FetchGroup(row);
    });
    // An error may end the loop before the last group is reached. Marked as fetched, such a group
    // counts as asked and empty, and fetchMore does not repeat the question.
    for (int row : asked)
        FGroups[row].Fetched = true;
}

TDBObjectTreeModel::TNodeKind TDBObjectTreeModel::Kind(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nkNone;
    switch (index.internalId()) {
    case RootId: return nkRoot;
    case GroupId: return index.row() == TablesRow ? nkTables : nkViews;
    // A name's id is ObjectIdBase plus its group's row: the third view has row 2 and id
    // ObjectIdBase + 1, and taking the base off gives 1, the views' row.
    default: return index.internalId() - ObjectIdBase == TablesRow ? nkTable : nkView;
    }
}

QString TDBObjectTreeModel::ObjectName(const QModelIndex &index) const
{
    const TNodeKind kind = Kind(index);
    if (kind != nkTable && kind != nkView)
        return QString();
    // value() gives an empty string for a row past the end of the list.
    return FGroups[kind == nkTable ? TablesRow : ViewsRow].Names.value(index.row());
}

QModelIndex TDBObjectTreeModel::RootIndex() const
{
    return FLoaded ? createIndex(0, 0, RootId) : QModelIndex();
}

QModelIndex TDBObjectTreeModel::GroupIndex(TNodeKind group) const
{
    if (!FLoaded || (group != nkTables && group != nkViews))
        return QModelIndex();
    return createIndex(group == nkTables ? TablesRow : ViewsRow, 0, GroupId);
}

const TDBObjectTreeModel::TGroup *TDBObjectTreeModel::GroupOf(const QModelIndex &index) const
{
    const TNodeKind kind = Kind(index);
    if (kind != nkTables && kind != nkViews)
        return nullptr;
    return &FGroups[index.row()];
}

QModelIndex TDBObjectTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount is 0 for a valid index of another model, so only the invalid parent gets to the
    // nkNone case below.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    switch (Kind(parent)) {
    case nkNone: return createIndex(row, 0, RootId);
    case nkRoot: return createIndex(row, 0, GroupId);
    default: return createIndex(row, 0, ObjectIdBase + quintptr(parent.row()));
    }
}

QModelIndex TDBObjectTreeModel::parent(const QModelIndex &child) const
{
    switch (Kind(child)) {
    case nkTables:
    case nkViews: return RootIndex();
    case nkTable: return GroupIndex(nkTables);
    case nkView: return GroupIndex(nkViews);
    // The root is at the top, so it has no parent, like an index that is not ours.
    default: return QModelIndex();
    }
}

int TDBObjectTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return FLoaded ? 1 : 0;
    switch (Kind(parent)) {
    case nkRoot: return int(FGroups.size());
    case nkTables:
    case nkViews: return int(FGroups[parent.row()].Names.size());
    default: return 0;
    }
}

int TDBObjectTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TDBObjectTreeModel::hasChildren(const QModelIndex &parent) const
{
    // A group has children until it has asked and found none: its expander shows before the
    // names are fetched.
    if (const TGroup *group = GroupOf(parent))
        return !group->Fetched || !group->Names.isEmpty();
    // Reached for the root, which has its groups, and for names, which have nothing below them.
    return rowCount(parent) > 0;
}

QVariant TDBObjectTreeModel::data(const QModelIndex &index, int role) const
{
    const TNodeKind kind = Kind(index);
    if (kind == nkNone)
        return QVariant();
    // The image indexes of the node kinds follow their order, from the root's 0.
    const int imageIndex = int(kind) - int(nkRoot);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (kind == nkRoot)
            return FRootText;
        if (const TGroup *group = GroupOf(index))
            return group->Text;
        return TDBHelper::ShownCatalogName(ObjectName(index));
    case Qt::DecorationRole:
        if (imageIndex < 0 || imageIndex >= DBObjectImageCount)
            return QIcon();
        // Made on first use and kept, since views ask for the decoration again and again while
        // painting.
        if (FIcons[size_t(imageIndex)].isNull())
            FIcons[size_t(imageIndex)] = DBObjectIcon(imageIndex);
        return FIcons[size_t(imageIndex)];
    case ImageIndexRole: return imageIndex;
    default: return QVariant();
    }
}

Qt::ItemFlags TDBObjectTreeModel::flags(const QModelIndex &index) const
{
    const TNodeKind kind = Kind(index);
    if (kind == nkNone)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells the view that it need not look for children below a name.
    if (kind == nkTable || kind == nkView)
        result |= Qt::ItemNeverHasChildren;
    return result;
}

bool TDBObjectTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TGroup *group = GroupOf(parent);
    // Turns false as soon as the group is marked as fetched, so a group is not asked twice by this
    // way.
    return group && !group->Fetched && FDictionary;
}

void TDBObjectTreeModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        Guarded([&] { FetchGroup(parent.row()); });
}

void TDBObjectTreeModel::FetchGroup(int row)
{
    TGroup &group = FGroups[row];
    // Set before asking: an error then leaves the group asked and empty, and a call that comes in
    // while the names are being read does not start a second query.
    group.Fetched = true;
    const QStringList names = AskNames(row);
    // Without names there is no row range to announce: the last row would be -1.
    if (names.isEmpty())
        return;
    // The names go in between the two calls, as Qt requires. Three names are announced as rows 0
    // to 2.
    beginInsertRows(index(row, 0, RootIndex()), 0, int(names.size()) - 1);
    group.Names = names;
    endInsertRows();
}

QStringList TDBObjectTreeModel::AskNames(int group)
{
    if (OnBusy)
        OnBusy(true);
    // Ends the busy state on leaving, after the names below have been read and also when reading
    // them throws.
    TScopeExit idle([&] {
        if (OnBusy)
            OnBusy(false);
    });
    return group == TablesRow ? FDictionary->GetTables(FSchema) : FDictionary->GetViews(FSchema);
}

} // namespace tolvane
