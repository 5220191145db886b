#include "ui/widgets/UVxExCustomMaskEdit.h"

#include <QApplication>
#include <QFocusEvent>

namespace tolvane {

TVxExCustomMaskEdit::TVxExCustomMaskEdit(QWidget *parent) : TVxExEditControl(parent)
{
    // A text set by the program leaves the edit unmodified; typing marks it modified first.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!isModified())
            FOldValue = text;
    });
}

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

void TVxExCustomMaskEdit::Reset()
{
    if (!isModified())
        return;
    setText(FOldValue);
    setModified(false);
}

void TVxExCustomMaskEdit::focusInEvent(QFocusEvent *event)
{
    // Focus coming back from a drop-down of the edit is no new entry.
    if (event->reason() != Qt::PopupFocusReason)
        FOldValue = text();
    TVxExEditControl::focusInEvent(event);
}

} // namespace tolvane
