#pragma once
// Base of the widget set's edit boxes with an input mask; a rejected input may beep, and the
// text the user has typed since entering the edit can be dropped again (Reset).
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
    // The text when the edit was entered or the program last set it.
    const QString &OldValue() const { return FOldValue; }
    // Drops what the user typed: a modified edit gets its old value back.
    void Reset();

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void OnParentColorChange();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool FBeepOnError = true;
    QString FOldValue;
};

} // namespace tolvane
