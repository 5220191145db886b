#pragma once
#include <QString>

namespace tolvane {

class TDBObjectFactory;

// "Create Table" of the object tree: the create-table dialog for a new, empty table of the
// factory's database.
class TNewTableCreator
{
public:
    // Not owned.
    explicit TNewTableCreator(TDBObjectFactory &factory) : FFactory(factory) {}
    // True when a table was created.
    bool Execute();
    const QString &CreatedTableName() const { return FCreatedTableName; }

private:
    TDBObjectFactory &FFactory;
    QString FCreatedTableName;
};

} // namespace tolvane
