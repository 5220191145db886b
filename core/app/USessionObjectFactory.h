#pragma once
#include "platform/UObject.h"

#include <QString>

#include <memory>

namespace tolvane {

class TOutputer;
class TSessionExecutor;
class TTaskSession;

// Knows the product's kinds of session: which files are session files, how a session is built
// from one, and what runs it. The application object owns the product's factory for the whole
// run.
class TSessionObjectFactory : public TObject
{
public:
    // The file's extension, point included, is a registered one, with regard to case.
    virtual bool IsSessionFile(const QString &fileName) const = 0;
    // The caller owns the session.
    virtual std::unique_ptr<TTaskSession> NewSession(const QString &fileName) = 0;
    // The files the saved session reads its rows from, found as its run finds them but from
    // the file alone: nothing is fetched, parsed or asked of a database.
    virtual QStringList SourceFileNamesOf(const QString &fileName) = 0;
    virtual std::unique_ptr<TSessionExecutor> NewExecutor(const QString &fileName) = 0;
    // An outputer that appends the run's lines to the log file.
    virtual std::unique_ptr<TOutputer> NewOutputer(const QString &sessionFileName,
                                                   const QString &logFileName) = 0;
};

} // namespace tolvane
