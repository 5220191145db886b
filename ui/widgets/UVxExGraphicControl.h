#pragma once
// Base of the widget set's controls that only paint: no focus, no highlight frame.
#include "ui/widgets/UVxExControl.h"

#include <QWidget>

namespace tolvane {

class TVxExGraphicControl : public TVxExControl<TVxExGraphicControl, QWidget>
{
    Q_OBJECT

public:
    explicit TVxExGraphicControl(QWidget *parent = nullptr);
    ~TVxExGraphicControl() override;

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();
};

} // namespace tolvane
