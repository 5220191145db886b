#pragma once
#include <QByteArray>
#include <QString>

namespace tolvane {

// The body of a document at an HTTP or HTTPS address, asked of its server afresh (no cached
// copy) with the agent name "xmltree", over the program's HTTP transfer under the download's
// default limits. Only a success is a document: any other status raises, as does a failed or
// broken transfer. The fetcher of TXmlTree::LoadFromUrl.
QByteArray FetchUrlDocument(const QString &url);

} // namespace tolvane
