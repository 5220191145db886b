#pragma once
// Base of the widget set's controls that paint themselves and take the focus.
#include "ui/widgets/UVxExControl.h"

#include <QWidget>

namespace tolvane {

class TVxExCustomControl : public TVxExWinControl<TVxExCustomControl, QWidget>
{
    Q_OBJECT

public:
    explicit TVxExCustomControl(QWidget *parent = nullptr);
    ~TVxExCustomControl() override;

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();
};

} // namespace tolvane
