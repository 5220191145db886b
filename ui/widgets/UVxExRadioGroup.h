#pragma once
// Base of the widget set's radio group (a group box holding the buttons).
#include "ui/widgets/UVxExControl.h"

#include <QGroupBox>

namespace tolvane {

class TVxExRadioGroup : public TVxExWinControl<TVxExRadioGroup, QGroupBox>
{
    Q_OBJECT

public:
    explicit TVxExRadioGroup(QWidget *parent = nullptr);
    ~TVxExRadioGroup() override;

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();
};

} // namespace tolvane
