// The SQL dataset opened on a provider cursor instead of its statement.
#include "data/access/components/UDADataSet.h"

#include "data/access/provider/UDlCommand.h"

namespace tolvane {

TDlCursor *TCustomDADataSet::GetCursor() const
{
    const TDlCommand *command = ProviderCommand();
    return command ? command->GetCursor() : nullptr;
}

void TCustomDADataSet::SetCursor(TDlCursor *cursor)
{
    if (cursor == TCustomDADataSet::GetCursor())
        return;
    CheckConnection();
    Close();
    UnPrepare();
    FieldDefs().SetUpdated(false);
    CheckRecordSet();
    TDlCommand *command = ProviderCommand();
    command->SetCursor(cursor);
    command->SetCommandType(ctCursor);
}

} // namespace tolvane
