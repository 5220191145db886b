/*
 * Holds process-wide hooks that do nothing while unset, and small helpers for errors, descriptor
 * ordering and structured type attributes.
 */
#include "data/memory/UDataSupport.h"

#include "data/memory/UFieldDesc.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/UObjectType.h"
#include "platform/UException.h"

namespace tolvane {

TWaitHook &StartWaitHook()
{
    // A function-local static is initialised on first use, so a hook can be set even during static
    // initialisation elsewhere.
    static TWaitHook hook = nullptr;
    return hook;
}

TWaitHook &StopWaitHook()
{
    static TWaitHook hook = nullptr;
    return hook;
}

TAppNameHook &AppNameHook()
{
    static TAppNameHook hook = nullptr;
    return hook;
}

void StartWait()
{
    if (StartWaitHook())
        StartWaitHook()();
}

void StopWait()
{
    if (StopWaitHook())
        StopWaitHook()();
}

QString GetCustomAppName() { return AppNameHook() ? AppNameHook()() : QString(); }

void RaiseDataError(const QString &message) { throw Exception(message); }

int CompareFieldDescsByName(TFieldDesc *a, TFieldDesc *b)
{
    // A sort may compare an element with itself; that must not mark it as its own duplicate.
    if (a == b)
        return 0;
    const int byName = LocaleCompareTextW(a->Name, b->Name);
    if (byName != 0)
        return byName;
    // Marking is a side effect of comparing, so it reaches just the pairs that a sort actually
    // compares.
    a->HasDuplicateName = true;
    b->HasDuplicateName = true;
    return int(a->FieldNo) - int(b->FieldNo);
}

const TAttribute &GetObjectTypeAttribute(const TObjectType &objectType, int index)
{
    Q_ASSERT(index >= 0 && index < GetObjectTypeAttributeCount(objectType));
    return objectType.Attributes()[size_t(index)];
}

int GetObjectTypeAttributeCount(const TObjectType &objectType)
{
    return int(objectType.Attributes().size());
}

} // namespace tolvane
