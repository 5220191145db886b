#pragma once
// The rules of the tab strip of the child windows, without widgets.
#include <QString>

namespace tolvane {

// The tab to activate once the tab at removedIndex is gone and remaining tabs are left: the one
// before it, or the last when the first was removed; -1 when no tab is left.
int TabAfterClose(int removedIndex, int remaining);

// Whether a rename takes the new name: confirmed, and not empty once blanks are trimmed (the
// name itself is then taken untrimmed).
bool RenameAccepted(bool confirmed, const QString &newName);

// A window's caption as a tab or a menu item shows it: an "&" there is no mnemonic.
QString CaptionText(QString caption);

} // namespace tolvane

namespace tolvane {

// The address the workbench gives for support mail.
const QString &SupportEmail();
// "Form create error, please send mail to " + the support address + "!".
QString FormCreateErrorText();

} // namespace tolvane
