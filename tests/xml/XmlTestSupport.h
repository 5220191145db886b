#pragma once
#include "common/src/xml/XmlTree.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace tolvane::test {

// A document whose parser messages are recorded.
struct TRecordedDocument
{
    TRecordedDocument()
    {
        Doc.OnDebugOut = [this](TxdObject *, TxdDebugLevel level, const QByteArray &text) {
            Messages.emplace_back(level, text);
        };
    }
    bool Has(TxdDebugLevel level, const char *start) const
    {
        for (const auto &m : Messages)
            if (m.first == level && m.second.startsWith(start))
                return true;
        return false;
    }
    TXmlTree Doc;
    std::vector<std::pair<TxdDebugLevel, QByteArray>> Messages;
};

// Text converted with the system's converter, for building test files in other encodings.
QByteArray Encode(const QString &text, const char *encoding);
QByteArray ReadDataFile(const char *name);

} // namespace tolvane::test
