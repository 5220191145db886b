#pragma once
// Base of the widget set's edit boxes with an input mask; a rejected input may beep.
#include "ui/widgets/UVxExControl.h"

#include <QLineEdit>

namespace tolvane {

class TVxExCustomMaskEdit : public TVxExEditControl<TVxExCustomMaskEdit, QLineEdit>
{
    Q_OBJECT

public:
    explicit TVxExCustomMaskEdit(QWidget *parent = nullptr);
    ~TVxExCustomMaskEdit() override;

    bool BeepOnError() const { return FBeepOnError; }
    virtual void SetBeepOnError(bool value);
    // Sounds the system beep when BeepOnError is on.
    void DoBeepOnError();

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();

private:
    bool FBeepOnError = true;
};

} // namespace tolvane
