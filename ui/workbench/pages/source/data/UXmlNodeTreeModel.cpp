/*
 * Serves an XML element tree to Qt views, with child nodes read only on demand. A view's request
 * comes through canFetchMore and fetchMore to ExpandNode, which turns the index into a record
 * path, asks the fetcher for the child names and inserts them as rows. Model indexes carry raw
 * node pointers, and the hidden top node stands for the invalid index. FInserting is raised around
 * each row insertion and holds back fetches while views react to it.
 */
#include "ui/workbench/pages/source/data/UXmlNodeTreeModel.h"

#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"

namespace tolvane {

// Row is the node's position in its parent's Children; it stays right because nodes are only
// appended, or all removed together. Each node is allocated on its own, so its address, kept in
// model indexes, survives growth of the vector.
struct TXmlNodeTreeModel::TNode
{
    QString Text;
    TNode *Parent = nullptr;
    int Row = 0;
    bool Fetched = false;
    std::vector<std::unique_ptr<TNode>> Children;

    TNode *Add(const QString &text)
    {
        auto node = std::make_unique<TNode>();
        node->Text = text;
        node->Parent = this;
        node->Row = int(Children.size());
        Children.push_back(std::move(node));
        return Children.back().get();
    }
};

TXmlNodeTreeModel::TXmlNodeTreeModel(QObject *parent)
    : QAbstractItemModel(parent), FTop(std::make_unique<TNode>())
{
    // The hidden node is never read through the fetcher; marked as read, it makes an empty tree
    // report no children.
    FTop->Fetched = true;
}

TXmlNodeTreeModel::~TXmlNodeTreeModel() = default;

void TXmlNodeTreeModel::Clear()
{
    beginResetModel();
    // Destroys all nodes the indexes point to, hence inside the reset; no index obtained earlier
    // may be used afterwards.
    FTop->Children.clear();
    endResetModel();
}

QModelIndex TXmlNodeTreeModel::AddRoot(const QString &name)
{
    const int row = int(FTop->Children.size());
    const TScopeExit done([this] { FInserting = false; });
    FInserting = true;
    beginInsertRows({}, row, row);
    FTop->Add(u'<' + name + u'>');
    endInsertRows();
    return index(row, 0);
}

QModelIndex TXmlNodeTreeModel::Root() const
{
    return index(0, 0);
}

void TXmlNodeTreeModel::ExpandNode(const QModelIndex &index)
{
    TNode *node = NodeOf(index);
    if (!node || node->Fetched)
        return;
    // Set before the fetcher runs, so that a nested call for the same node returns above instead
    // of reading it twice.
    node->Fetched = true;
    // A failed read leaves the node read, without children (the tree asks hasChildren again).
    const QStringList names = FFetcher ? FFetcher(PathOf(index)) : QStringList();
    // An empty list would announce rows 0 to -1, which is no valid range for beginInsertRows.
    if (names.isEmpty())
        return;
    const TScopeExit done([this] { FInserting = false; });
    FInserting = true;
    beginInsertRows(index, 0, int(names.size()) - 1);
    for (const QString &name : names)
        node->Add(u'<' + name + u'>');
    endInsertRows();
}

bool TXmlNodeTreeModel::IsFetched(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    return node && node->Fetched;
}

QModelIndex TXmlNodeTreeModel::ChildByText(const QModelIndex &parent, const QString &text) const
{
    const TNode *node = parent.isValid() ? NodeOf(parent) : FTop.get();
    for (const auto &child : node->Children)
        if (child->Text == text)
            return IndexOf(child.get());
    return {};
}

QString TXmlNodeTreeModel::PathOf(const QModelIndex &index) const
{
    QString path;
    // Climbs to the hidden node, putting each text in front: for <b> the path grows from "<b>" to
    // "<a>|<b>" to "<root>|<a>|<b>". An invalid index gives an empty path.
    for (const TNode *node = NodeOf(index); node && node != FTop.get(); node = node->Parent)
        path = path.isEmpty() ? node->Text : node->Text + u'|' + path;
    return path;
}

QString TXmlNodeTreeModel::TextOf(const QModelIndex &index) const
{
    const TNode *node = NodeOf(index);
    return node ? node->Text : QString();
}

QModelIndex TXmlNodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const TNode *node = parent.isValid() ? NodeOf(parent) : FTop.get();
    if (row >= int(node->Children.size()))
        return {};
    return createIndex(row, 0, node->Children[size_t(row)].get());
}

QModelIndex TXmlNodeTreeModel::parent(const QModelIndex &child) const
{
    const TNode *node = NodeOf(child);
    // Top nodes report an invalid parent, since views know the hidden node only as the invalid
    // index.
    if (!node || node->Parent == FTop.get())
        return {};
    return IndexOf(node->Parent);
}

int TXmlNodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TNode *node = parent.isValid() ? NodeOf(parent) : FTop.get();
    return int(node->Children.size());
}

int TXmlNodeTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TXmlNodeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return NodeOf(index)->Text;
}

bool TXmlNodeTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const TNode *node = parent.isValid() ? NodeOf(parent) : FTop.get();
    // An unread node claims children, so that a view offers to expand it and thereby triggers the
    // read.
    return !node->Fetched || !node->Children.empty();
}

bool TXmlNodeTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TNode *node = NodeOf(parent);
    // The invalid index gives no node here, so the hidden level never asks for more.
    return node && !node->Fetched && !FInserting;
}

void TXmlNodeTreeModel::fetchMore(const QModelIndex &parent)
{
    // Views look at new rows while they are announced; a read then would nest two changes.
    if (!FInserting)
        Guarded([&] { ExpandNode(parent); });
}

TXmlNodeTreeModel::TNode *TXmlNodeTreeModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TXmlNodeTreeModel::IndexOf(TNode *node) const
{
    return node == FTop.get() ? QModelIndex() : createIndex(node->Row, 0, node);
}

} // namespace tolvane
