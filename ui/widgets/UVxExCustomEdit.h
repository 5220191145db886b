#pragma once
// Base of the widget set's edit boxes, with the clipboard filter.
#include "ui/widgets/UVxExControl.h"

#include <QLineEdit>

namespace tolvane {

class TVxExCustomEdit : public TVxExEditControl<TVxExCustomEdit, QLineEdit>
{
    Q_OBJECT

public:
    explicit TVxExCustomEdit(QWidget *parent = nullptr);
    ~TVxExCustomEdit() override;

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();
};

} // namespace tolvane
