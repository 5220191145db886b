#pragma once
// The statements of an SQL window's text, cut as its script cuts them (the provider's splitter:
// delimiters inside quotes and comments do not count), without running any. The window opens a
// text of one select as a query and runs a text of several statements as a script.
#include <QString>
#include <QStringList>

namespace tolvane {

class TUniConnection;

class TSqlStatementList
{
public:
    // Each statement as it stands in the text, without its delimiter; statements of nothing but
    // comments or DEFINE lines are left out, as the script leaves them out.
    static QStringList Split(TUniConnection &connection, const QString &text);
};

} // namespace tolvane
