#pragma once
#include <QString>

namespace tolvane {

class TFieldDesc;
class TObjectType;
struct TAttribute;

// Process-wide hooks a visual host may set: a busy indicator around long operations and the
// application name. Nothing in this program sets them.
using TWaitHook = void (*)();
using TAppNameHook = QString (*)();
TWaitHook &StartWaitHook();
TWaitHook &StopWaitHook();
TAppNameHook &AppNameHook();

void StartWait();
void StopWait();
QString GetCustomAppName();

[[noreturn]] void RaiseDataError(const QString &message);

// Orders descriptors by name (locale-aware, ignoring case) and equal names by field number;
// descriptors with equal names are both marked as duplicates.
int CompareFieldDescsByName(TFieldDesc *a, TFieldDesc *b);

// The attributes of a structured type description, by index from 0.
const TAttribute &GetObjectTypeAttribute(const TObjectType &objectType, int index);
int GetObjectTypeAttributeCount(const TObjectType &objectType);

} // namespace tolvane
