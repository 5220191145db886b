/*
 * Lets a wrapper hold one counted reference to a provider's native object, pass Disconnect and
 * FreeCursor on when there is one, and drop the reference on destruction or replacement.
 */
#include "data/access/universal/UUniParamObjects.h"

namespace tolvane {

TUniBlob::~TUniBlob()
{
    ReleaseShared(FNativeBlob);
}

void TUniBlob::Disconnect()
{
    if (FNativeBlob)
        FNativeBlob->Disconnect();
}

void TUniBlob::SetNativeBlob(TBlob *blob)
{
    ReplaceShared(FNativeBlob, blob);
}

TUniCursor::~TUniCursor()
{
    ReleaseShared(FNativeCursor);
}

void TUniCursor::Disconnect()
{
    if (FNativeCursor)
        FNativeCursor->Disconnect();
}

void TUniCursor::FreeCursor()
{
    if (FNativeCursor)
        FNativeCursor->FreeCursor();
}

void TUniCursor::SetNativeCursor(TDlCursor *cursor)
{
    ReplaceShared(FNativeCursor, cursor);
}

} // namespace tolvane
