#pragma once
#include "platform/UObject.h"

#include <QString>

namespace tolvane {

// Runs a text of SQL statements, such as a CREATE TABLE script.
class TSqlExecutor : public TObject
{
public:
    // True when every statement ran; a failing statement raises instead.
    virtual bool ExecuteSql(const QString &text) = 0;
};

} // namespace tolvane
