#include "ui/widgets/UVxExCustomMaskEdit.h"

#include <QApplication>

namespace tolvane {

TVxExCustomMaskEdit::TVxExCustomMaskEdit(QWidget *parent) : TVxExEditControl(parent) {}

TVxExCustomMaskEdit::~TVxExCustomMaskEdit() = default;

void TVxExCustomMaskEdit::SetBeepOnError(bool value)
{
    FBeepOnError = value;
}

void TVxExCustomMaskEdit::DoBeepOnError()
{
    if (FBeepOnError)
        QApplication::beep();
}

} // namespace tolvane
