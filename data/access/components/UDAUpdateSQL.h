#pragma once
// User-written statements that replace the generated ones when an updatable dataset inserts,
// modifies, deletes, locks or refreshes a record, or other SQL datasets and commands that run
// them. The dataset it serves links itself here when it takes the update object.
#include "data/access/components/UDAStatementTypes.h"
#include "platform/UObject.h"

#include <QString>
#include <array>

namespace tolvane {

class TCustomDADataSet;

// A class of the components the object slots take: its name, for the message, and whether an
// object is of it.
struct TUpdateObjectClass
{
    QString Name;
    bool (*IsInstance)(const TObject &object);
};

template <typename T>
TUpdateObjectClass UpdateObjectClassOf(QString name)
{
    return {std::move(name),
            [](const TObject &object) { return dynamic_cast<const T *>(&object) != nullptr; }};
}

class TCustomDAUpdateSQL
{
public:
    TCustomDAUpdateSQL() = default;
    // The dataset served lets go of the object.
    virtual ~TCustomDAUpdateSQL();
    TCustomDAUpdateSQL(const TCustomDAUpdateSQL &) = delete;
    TCustomDAUpdateSQL &operator=(const TCustomDAUpdateSQL &) = delete;

    TCustomDADataSet *GetDataSet() const { return FDataSet; }
    // Only the link; the dataset's SetUpdateObject makes both ends.
    void SetDataSet(TCustomDADataSet *dataSet) { FDataSet = dataSet; }
    // The SQL dataset or SQL command that runs the statement of a type instead; not owned.
    TObject *StatementObject(TStatementType type) const;
    // Refuses any other object, and the dataset served ("Circular references ..."). An
    // object that is destroyed leaves every slot it is in.
    void SetObject(TStatementType type, TObject *object);
    // Checks an object for a slot of an update object serving the dataset.
    void CheckObject(TObject *object, const TCustomDADataSet *dataSet) const;
    // Runs the statement of the kind for the served dataset's current record; raises
    // "DataSet must be defined" without one.
    void ExecSQL(TUpdateKind kind);

    // The statement of a type; only insert, update, delete, lock and refresh have one.
    QString SQL(TStatementType type) const;
    void SetSQL(TStatementType type, const QString &text);
    bool HasSQL(TStatementType type) const;
    // The statement of an update kind.
    QString GetSQL(TUpdateKind kind) const { return SQL(UpdateKindToStatementType(kind)); }

    QString InsertSQL() const { return SQL(stInsert); }
    QString ModifySQL() const { return SQL(stUpdate); }
    QString DeleteSQL() const { return SQL(stDelete); }
    QString LockSQL() const { return SQL(stLock); }
    QString RefreshSQL() const { return SQL(stRefresh); }

    // Copies the refresh, modify, insert and delete statements, the dataset and the
    // refresh, modify, insert and delete objects; the lock statement and object stay.
    void AssignTo(TCustomDAUpdateSQL &target) const;

protected:
    // The classes allowed in the object slots.
    virtual TUpdateObjectClass DataSetClass() const;
    virtual TUpdateObjectClass SQLClass() const;

private:
    void PutObject(TStatementType type, TObject *object);
    void ForgetObject(const TObject *object);

    std::array<QString, StatementTypeCount> FSQL;
    std::array<TObject *, StatementTypeCount> FObjects{};
    TCustomDADataSet *FDataSet = nullptr;
};

} // namespace tolvane
