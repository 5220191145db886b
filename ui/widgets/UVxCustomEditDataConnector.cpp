/*
 * Copies text between a line edit and its data field, in whichever direction the source calls for.
 */
#include "ui/widgets/UVxCustomEditDataConnector.h"

#include <QLineEdit>

namespace tolvane {

TVxCustomEditDataConnector::TVxCustomEditDataConnector(QLineEdit &edit) : FEdit(edit) {}

void TVxCustomEditDataConnector::RecordChanged()
{
    if (Field().IsValid()) {
        FEdit.setReadOnly(!Field().CanModify());
        FEdit.setText(Field().AsString());
    } else {
        FEdit.clear();
        // With no valid field, the read-only state of an earlier field must not linger.
        FEdit.setReadOnly(false);
    }
}

void TVxCustomEditDataConnector::UpdateData()
{
    Field().SetAsString(FEdit.text());
    // The source may have cut or reformatted the text.
    FEdit.setText(Field().AsString());
}

} // namespace tolvane
