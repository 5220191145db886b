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

    // The group box's title setter, so that a changed title reaches HandleTextChanged (a group
    // box tells nobody when its title changes).
    void setTitle(const QString &title);

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();
};

} // namespace tolvane
