#pragma once
// The large objects and cursors that parameters of the universal components hold. Each is a
// wrapper that the component layer fills; when a statement runs, the parameter hands the
// provider the wrapper's native object, made by the provider on first use.
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UBlob.h"

namespace tolvane {

class TUniBlob : public TCompressedBlob
{
public:
    using TCompressedBlob::TCompressedBlob;
    ~TUniBlob() override;

    // The provider's server-side state goes with the native object's.
    void Disconnect() override;
    TBlob *NativeBlob() const { return FNativeBlob; }
    // Holds one reference to the native object and drops the one to the previous.
    void SetNativeBlob(TBlob *blob);

private:
    TBlob *FNativeBlob = nullptr;
};

class TUniCursor : public TDlCursor
{
public:
    ~TUniCursor() override;

    void Disconnect() override;
    void FreeCursor() override;
    TDlCursor *NativeCursor() const { return FNativeCursor; }
    // Holds one reference to the native cursor and drops the one to the previous.
    void SetNativeCursor(TDlCursor *cursor);

private:
    TDlCursor *FNativeCursor = nullptr;
};

// Keeps a counted reference in slot: one more on the new object, one less on the old.
template <typename T>
void ReplaceShared(T *&slot, T *object)
{
    if (object == slot)
        return;
    if (object)
        object->AddRef();
    ReleaseShared(slot);
    slot = object;
}

} // namespace tolvane
