#pragma once
// The state of the convert-type dialog, which the main window makes once and shows before each
// 1-to-1 wizard: whether the user confirmed it, and where the source comes from.
#include <QString>
#include <QStringList>

namespace tolvane {

class TSelectSourceFileTypeController
{
public:
    // Before each showing: a dialog closed without OK leaves the wizard unstarted.
    void Reset() { FConfirmed = false; }
    void btnNextClick() { FConfirmed = true; }
    bool Confirmed() const { return FConfirmed; }

    // The chosen "From" item: "File" or "Url"; empty when none is chosen.
    static QString SourceFrom(const QStringList &items, int itemIndex);

private:
    bool FConfirmed = false;
};

} // namespace tolvane
