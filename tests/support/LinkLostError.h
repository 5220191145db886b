#pragma once
// What a provider raises when it finds the link to the database gone: a fatal error, so the
// connection's error route may reconnect.
#include "data/access/provider/UDlAccess.h"

#include <QString>

namespace tolvane::test {

class ELinkLost : public EDAError
{
public:
    ELinkLost() : EDAError(-30081, QStringLiteral("The link is gone")) {}
    bool IsFatalError() const override { return true; }
};

} // namespace tolvane::test
