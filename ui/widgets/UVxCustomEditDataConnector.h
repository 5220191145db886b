#pragma once
// The connector an edit box owns: it shows its field's text in the edit (read-only unless the
// field can be modified) and writes the edit's text back when the source asks.
#include "ui/widgets/data/UVxDataConnector.h"

class QLineEdit;

namespace tolvane {

class TVxCustomEditDataConnector : public TVxFieldDataConnector
{
public:
    explicit TVxCustomEditDataConnector(QLineEdit &edit);

protected:
    void RecordChanged() override;
    void UpdateData() override;

private:
    QLineEdit &FEdit;
};

} // namespace tolvane
