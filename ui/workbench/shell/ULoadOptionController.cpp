/*
 * Takes the offered field types and the default from a table creator that lives only during the
 * call, and saves the user's choice.
 */
#include "ui/workbench/shell/ULoadOptionController.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableCreator.h"

namespace tolvane {

void TLoadOptionController::FillFieldTypes(const QString &dbTypeName)
{
    const std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(dbTypeName);
    FItems = creator->FieldTypeModes();
    FDefaultType = creator->DefaultType();
    // indexOf gives -1 for a default that is not listed.
    FItemIndex = FItems.indexOf(FDefaultType);
}

void TLoadOptionController::btnOKBtnClick(const QString &fieldType)
{
    TDBImportSettings::SaveDefaultFieldType(fieldType);
}

} // namespace tolvane
