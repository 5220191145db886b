/*
 * Makes a group box announce a changed title by sending itself a WindowTitleChange event, at once
 * and without the event queue.
 */
#include "ui/widgets/UVxExRadioGroup.h"

#include <QCoreApplication>

namespace tolvane {

TVxExRadioGroup::TVxExRadioGroup(QWidget *parent) : TVxExWinControl(parent) {}

TVxExRadioGroup::~TVxExRadioGroup() = default;

void TVxExRadioGroup::setTitle(const QString &title)
{
    if (title == this->title())
        return;
    // The title is stored before the event goes out, so a handler that reads title() sees the new
    // text.
    QGroupBox::setTitle(title);
    QEvent changed(QEvent::WindowTitleChange);
    QCoreApplication::sendEvent(this, &changed);
}

} // namespace tolvane
