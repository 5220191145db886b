#pragma once
#include "ui/workbench/shell/UDBObjectImages.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace tolvane {

class TDBDictionary;

// The database object tree over a dictionary: the root (the database or the chosen schema),
// below it the groups "Tables" and "Views", below them the schema's tables and views. A
// group's names are asked of the dictionary when the group is first expanded, so a schema of
// many thousand tables costs nothing until its group is opened.
class TDBObjectTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TNodeKind { nkNone, nkRoot, nkTables, nkViews, nkTable, nkView };
    // The image index of a node (0 to 4, as DBObjectIcon takes it).
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit TDBObjectTreeModel(QObject *parent = nullptr);

    // Not owned. The root and its two groups, the groups' names not yet asked for.
    void Load(TDBDictionary &dictionary, const QString &rootText, const QString &schema);
    // No nodes at all.
    void Clear();
    void SetRootText(const QString &text);
    // The schema whose tables and views the groups list; takes effect at the next Refresh.
    void SetSchema(const QString &schema) { FSchema = schema; }
    const QString &Schema() const { return FSchema; }
    // Forgets the groups' names. A group that had asked for them asks again at once; any other
    // asks when it is first expanded. A catalog query that fails is told once: it ends the
    // refresh, and the groups it left show empty until the next one.
    void Refresh();

    TNodeKind Kind(const QModelIndex &index) const;
    // The name of a table or view node; empty for every other node.
    QString ObjectName(const QModelIndex &index) const;
    QModelIndex RootIndex() const;
    // The tables or views group.
    QModelIndex GroupIndex(TNodeKind group) const;

    // Called with true before a catalog query and with false after it, also after a failure:
    // the view shows the busy cursor meanwhile.
    std::function<void(bool busy)> OnBusy;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // Errors of the catalog query go to the program's error handler; the group stays
    // unfetched, so expanding it again asks once more.
    void fetchMore(const QModelIndex &parent) override;

private:
    struct TGroup
    {
        QString Text;
        QStringList Names;
        bool Fetched = false;
    };

    // Where a node lies: its internal id is 0 for the root, 1 for a group and 2 + the group's
    // row for a table or view, so no node needs an object of its own.
    static constexpr quintptr RootId = 0;
    static constexpr quintptr GroupId = 1;
    static constexpr quintptr ObjectIdBase = 2;

    // The group an index stands for, or none.
    const TGroup *GroupOf(const QModelIndex &index) const;
    QStringList AskNames(int group);
    // Lists the group's names; a group whose query failed counts as asked, so that the view does
    // not ask again at every layout.
    void FetchGroup(int row);

    TDBDictionary *FDictionary = nullptr;
    bool FLoaded = false;
    QString FRootText;
    QString FSchema;
    std::array<TGroup, 2> FGroups;
    // An icon is painted once and shared by every row of its kind: the view asks for it at
    // every paint of every row.
    mutable std::array<QIcon, DBObjectImageCount> FIcons;
};

} // namespace tolvane
