#pragma once
// The recent SQL files of the SQL windows, in the settings store, most recent first.
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

class TVxMruList;

class TSqlMruList
{
public:
    TSqlMruList();
    ~TSqlMruList();
    static const QString &Key();
    // Puts the file at the top of the list.
    void AddFile(const QString &fileName);
    // The files in the list, most recent first.
    QStringList Files() const;

private:
    std::unique_ptr<TVxMruList> FList;
};

} // namespace tolvane
