#pragma once
#include "core/model/USessionContext.h"
#include "platform/UObject.h"

#include <QString>

namespace tolvane {

class TIniFile;
class TMyIniFile;

// Base of every option model of a session: one group of settings that saves itself into a
// section of a session file, loads itself from it and compares itself with another instance
// (which tells the window whether a session has unsaved changes).
//
// The session file comes open: the session reads it once and writes it once for all its
// models (an update of the INI object), so a model that fails half way through a save leaves
// the file as it was. A model reads and writes only through the object it is handed.
class TDataConvertModel : public TObject
{
public:
    virtual void SaveToFile(TIniFile &ini, const QString &section) = 0;
    virtual void LoadFromFile(const TMyIniFile &ini, const QString &section) = 0;
    virtual bool SameAs(const TDataConvertModel &other) const = 0;
    // Models that derive data from their settings (sample rows, table structure, folder scan)
    // rebuild it here.
    virtual void Refresh();
    // "DataConvertModel class " and the class name; models append their settings.
    virtual QString GetDescription() const;
    // The session hands its context to the models it makes; a model that holds others passes
    // it on.
    virtual void SetSessionContext(const TSessionContext &context);
    const TSessionContext &SessionContext() const { return FSessionContext; }

private:
    TSessionContext FSessionContext;
};

// A file or folder named by the session file: a relative path is read against the session
// file's own folder, so a session runs the same from any current folder (a batch file, a
// scheduled task). Empty stays empty; the window saves full paths.
QString ReadSessionPath(const TMyIniFile &ini, const QString &section, const QString &key);

} // namespace tolvane
