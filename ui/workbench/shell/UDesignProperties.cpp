/*
 * Copies the designer's dynamic properties into the custom controls at any depth below a form, so
 * it has to run once those controls exist.
 */
#include "ui/workbench/shell/UDesignProperties.h"

#include "ui/widgets/SmAACtrls.h"
#include "ui/widgets/UVxArrowButton.h"
#include "ui/widgets/UVxRadioGroup.h"

#include <QVariant>

namespace tolvane {

void ApplyDesignProperties(QWidget &form)
{
    for (auto *label : form.findChildren<TSmAALabel *>())
        label->SetCaption(label->property("Caption").toString());
    for (auto *button : form.findChildren<TVxArrowButton *>())
        button->SetCaption(button->property("Caption").toString());
    for (auto *group : form.findChildren<TVxRadioGroup *>()) {
        group->SetCaption(group->property("Caption").toString());
        group->SetColumns(group->property("Columns").toInt());
        group->SetItems(group->property("Items").toStringList());
        // Set last because it refers to the items handed over just before. A missing property
        // converts to 0, the first item.
        group->SetItemIndex(group->property("ItemIndex").toInt());
    }
}

} // namespace tolvane
