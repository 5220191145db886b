/*
 * Stores recent file names under one settings key; adding uses the member list, reading a fresh
 * one.
 */
#include "ui/workbench/sql/USqlMruList.h"

#include "ui/widgets/data/UVxMruList.h"
#include "ui/workbench/shell/UAppSettings.h"

namespace tolvane {

TSqlMruList::TSqlMruList() : FList(std::make_unique<TVxMruList>())
{
    FList->SetSubKey(Key());
}

TSqlMruList::~TSqlMruList() = default;

const QString &TSqlMruList::Key()
{
    // Built once: a later change of TAppSettings::Key() is not seen.
    static const QString key = TAppSettings::Key() + QStringLiteral("\\SqlFileList");
    return key;
}

void TSqlMruList::AddFile(const QString &fileName)
{
    FList->SetActive(true);
    FList->AddString(fileName);
}

QStringList TSqlMruList::Files() const
{
    QStringList files;
    // A local list, because its handler refers to the local files and must not outlive this call.
    TVxMruList list;
    list.SetSubKey(Key());
    list.OnEnumText = [&files](TVxMruList &, const QString &value, int) { files << value; };
    list.SetActive(true);
    list.EnumItems();
    return files;
}

} // namespace tolvane
