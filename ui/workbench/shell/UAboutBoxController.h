#pragma once
// What the about box shows and what its link opens, apart from the form.
#include <QString>

namespace tolvane {

class TAboutBoxController
{
public:
    QString ProductName;
    QString Copyright;
    QString Comments;
    // "Homepage:" or "Support:" say what the link is; anything else makes it inert.
    QString HyperlinkType;
    QString Hyperlink;

    // The product name with the architecture the program was built for: "Tolvane2 (x64)".
    QString ProductCaption() const;
    // What a click on the link opens: the link itself for a homepage, a mail to it for support,
    // nothing (empty) otherwise.
    static QString HyperLinkTarget(const QString &hyperType, const QString &link);
};

} // namespace tolvane
