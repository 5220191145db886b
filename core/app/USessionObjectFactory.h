#pragma once
#include "platform/UObject.h"

#include <QString>

#include <memory>

namespace tolvane {

class TTaskSession;

// Knows the product's kinds of session: which files are session files and how a session is
// built from one. The application object owns the product's factory for the whole run.
class TSessionObjectFactory : public TObject
{
public:
    virtual bool IsSessionFile(const QString &fileName) const = 0;
    // The caller owns the session.
    virtual std::unique_ptr<TTaskSession> NewSession(const QString &fileName) = 0;
};

} // namespace tolvane
