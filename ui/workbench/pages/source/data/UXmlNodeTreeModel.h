#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

// The element structure of an XML file as a tree of "<name>" nodes, read level by level: a
// node's children are asked of the fetcher (with the node's record path, "<root>|<a>|<b>") the
// first time the node is expanded, and never again. A node whose element has no child elements
// shows no expand mark once it was read.
class TXmlNodeTreeModel : public QAbstractItemModel
{
public:
    // The distinct child element names of the element at the record path, in document order.
    using TChildFetcher = std::function<QStringList(const QString &path)>;

    explicit TXmlNodeTreeModel(QObject *parent = nullptr);
    ~TXmlNodeTreeModel() override;

    void SetChildFetcher(TChildFetcher fetcher) { FFetcher = std::move(fetcher); }
    // Removes every node.
    void Clear();
    // The one top node, "<" + name + ">", not read yet.
    QModelIndex AddRoot(const QString &name);
    QModelIndex Root() const;
    // Reads the node's children unless they were read; raises what the fetcher raises, the node
    // then counting as having none.
    void ExpandNode(const QModelIndex &index);
    bool IsFetched(const QModelIndex &index) const;
    // The child whose text equals the text exactly; invalid when there is none.
    QModelIndex ChildByText(const QModelIndex &parent, const QString &text) const;
    // The parent's path, "|" and the node's text; the top node's path is its text.
    QString PathOf(const QModelIndex &index) const;
    QString TextOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // A view expanding a node: errors go to the program's handler (the view cannot take them).
    void fetchMore(const QModelIndex &parent) override;

private:
    struct TNode;
    TNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(TNode *node) const;

    std::unique_ptr<TNode> FTop; // invisible; its children are the top nodes
    TChildFetcher FFetcher;
    bool FInserting = false;
};

} // namespace tolvane
