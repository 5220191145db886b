#pragma once
// Which page form serves a role of a wizard ("Source", "SourceFirst", "SourceSet", "Dest",
// "Summary", "Convert") for an item type, by qualified class name, so that the wizard is
// built from forms registered by name.
#include <QString>

namespace tolvane {

struct TWizardPageClass
{
    QString ClassName;
    // The file filter list of a folder page; empty for the other pages.
    QString FilterList;
};

// The product's pages (the source, folder and destination pages) first, then the ones every
// product shares (summary and run pages); raises "Error ItemType/DlgType: " + item type + "/" +
// role for a pair that has no page.
TWizardPageClass WizardPageClass(const QString &itemType, const QString &role);

} // namespace tolvane
