/*
 * Creates the dialog by its class name and drives it through the interface alone. A caller hands
 * over a table creator, then shows either a table description or a helper; both routes fill the
 * dialog first and run it modally last. The dialog class must be registered before a command is
 * constructed, and ShowForHelper needs the creator and the helper set, because it reads both.
 */
#include "ui/workbench/tables/data/UCreateTableCommand.h"

#include "core/base/URttiUtil.h"
#include "core/db/sql/UTableCreator.h"
#include "ui/workbench/tables/data/UTableCreateHelper.h"

namespace tolvane {

std::unique_ptr<QObject> NewCreateTableDialog(ICreateTableDialog *&dialog)
{
    std::unique_ptr<QObject> object(TRttiUtil::CreateComponent(ICreateTableDialog::ClassName,
                                                               nullptr));
    dialog = TRttiUtil::Cast<ICreateTableDialog>(object.get());
    return object;
}

TCreateTableCommand::TCreateTableCommand() : FDialogObject(NewCreateTableDialog(FDialog)) {}

TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetTableCreator(TTableCreator *creator)
{
    FCreator = creator;
    FDialog->SetTableCreator(creator);
}

QString TCreateTableCommand::GetTableName() const
{
    return FDialog->GetTableName();
}

bool TCreateTableCommand::ShowForTableInfo(const TTableInfo &info)
{
    FDialog->LoadTableInfo(info);
    return FDialog->ShowModalCreated();
}

TStringList TCreateTableCommand::FieldListOf(const TTableCreateHelper &helper,
                                             const QString &defaultType)
{
    if (!helper.TypedFields.IsEmpty())
        return helper.TypedFields;
    TStringList list;
    for (int i = 0; i < helper.FieldNames.Count(); ++i) {
        QString name = helper.FieldNames[i];
        if (name.isEmpty())
            name = QStringLiteral("Field_") + QString::number(i);
        // The search covers the names already placed, including numbered ones: a, a_2, a gives a,
        // a_2, a_3.
        if (list.IndexOfName(name) >= 0) {
            int number = 2;
            while (list.IndexOfName(name + u'_' + QString::number(number)) >= 0)
                ++number;
            name += u'_' + QString::number(number);
        }
        list.Add(name + u'=' + defaultType);
    }
    return list;
}

bool TCreateTableCommand::ShowForHelper()
{
    FDialog->SetDictionary(FDictionary);
    // The table goes where its caller asked (the destination page's schema), not into the
    // dictionary's selected schema, where the caller would not find it.
    if (!FHelper->Schema.isEmpty())
        FDialog->SelectSchema(FHelper->Schema);
    FDialog->SetTableName(FHelper->TableName);
    // The dialog receives a pointer to this list and does not own it, so the list is kept in a
    // member rather than a local.
    FFieldList = FieldListOf(*FHelper, FCreator->DefaultType());
    FDialog->SetFieldList(&FFieldList);
    FDialog->LoadFieldList();
    return FDialog->ShowModalCreated();
}

} // namespace tolvane
