/*
 * Lets a parameter hold wrappers while statements receive the provider's own objects. CreateObject
 * makes the wrapper, or a server object directly; when a statement asks, ConvertParamObject
 * reaches the connection through the owning list and its command, and has the provider make the
 * native object if the wrapper holds no fitting one. The wrapper keeps that native object, so
 * later conversions reuse it.
 */
#include "data/access/universal/UUniParams.h"

#include "data/access/components/UDATransaction.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniParamObjects.h"
#include "data/access/universal/UUniSQL.h"
#include "data/memory/UFieldDesc.h"
#include "platform/dataset/UDatabaseError.h"

#include <typeinfo>

namespace tolvane {

namespace {

// The types whose objects live on the server: structures, arrays, references and objects.
bool IsServerObjectType(TFieldType type)
{
    return type == ftADT || type == ftArray || type == ftReference || type == ftObject;
}

// Keeps the object the provider made in the wrapper's slot; the wrapper holds the only
// reference then.
template <typename Native, typename Wrapper>
Native *KeepNative(TSharedObject *made, Wrapper &wrapper, void (Wrapper::*keep)(Native *))
{
    auto *native = dynamic_cast<Native *>(made);
    if (!native) {
        // An object of an unexpected class is released before the raise, since nothing else holds
        // it yet.
        ReleaseShared(made);
        throw EAssertionFailed(QStringLiteral("DBAccess"));
    }
    (wrapper.*keep)(native);
    // The wrapper has just added its own reference, so the maker's is given up: a count of 1 rises
    // to 2 and returns to 1. The caller gets a borrowed pointer that lives as long as the wrapper
    // keeps it.
    native->Release();
    return native;
}

} // namespace

bool TUniParam::IsBlobDataType(TFieldType type) const
{
    return TDAParam::IsBlobDataType(type) || type == ftOraBlob || type == ftOraClob;
}

bool TUniParam::IsObjectDataType(TFieldType type) const
{
    return TDAParam::IsObjectDataType(type) || type == ftCursor || IsServerObjectType(type);
}

TUniConnection *TUniParam::UsedConnection() const
{
    // Any missing link, be it the list, its owner or a universal connection, gives null, so a
    // parameter can exist without a command.
    auto *params = dynamic_cast<TUniParams *>(Collection());
    TUniSQL *owner = params ? params->Owner() : nullptr;
    return owner ? dynamic_cast<TUniConnection *>(owner->UsedConnection()) : nullptr;
}

TUniProvider &TUniParam::NeededProvider() const
{
    TUniConnection *connection = UsedConnection();
    if (!connection)
        DatabaseError(QStringLiteral("Connection is not defined"));
    return connection->EnsureProvider();
}

TSharedObject *TUniParam::CreateObject()
{
    if (DataType == ftCursor)
        return new TUniCursor;
    TUniConnection *connection = UsedConnection();
    // Provider() is asked here instead of EnsureProvider, and null is accepted: a wrapper can be
    // made before any connection is set, and the BLOB's Unicode mode then comes from the parameter
    // itself.
    TUniProvider *provider = connection ? connection->Provider() : nullptr;
    if (IsBlobDataType())
        return new TUniBlob(provider ? provider->IsParamBlobUnicode(DataType) : IsBlobUnicode());
    // A server object has no wrapper, so it needs a provider, an internal connection and a mapped
    // type at once; failing one of these, the base class decides.
    if (IsServerObjectType(DataType) && provider && connection->GetIConnection()) {
        const quint16 dataType = provider->GetFieldTypeMapClass().GetDataType(DataType, 0);
        if (dataType != dtUnknown) {
            TDATransaction *transaction = connection->UsedTransaction();
            return connection->GetIConnection()->CreateObject(
                dataType, transaction ? transaction->ProviderTransaction() : nullptr);
        }
    }
    return TDAParam::CreateObject();
}

TSharedObject *TUniParam::ConvertParamObject(TSharedObject *object)
{
    return GetNativeObject(object);
}

TSharedObject *TUniParam::GetNativeObject(TSharedObject *object)
{
    if (auto *blob = dynamic_cast<TUniBlob *>(object))
        return NativeBlob(*blob, NeededProvider());
    if (auto *cursor = dynamic_cast<TUniCursor *>(object))
        return NativeCursor(*cursor, NeededProvider());
    return TDAParam::ConvertParamObject(object);
}

TBlob *TUniParam::GetNativeBlob()
{
    return dynamic_cast<TBlob *>(GetNativeObject(GetParamObject()));
}

bool TUniParam::ValueIsNull()
{
    auto *blob = IsObjectDataType() ? dynamic_cast<TBlob *>(GetParamObject()) : nullptr;
    if (blob && !dynamic_cast<TUniBlob *>(blob))
        return blob->IsNull();
    return GetIsNull();
}

TSharedObject *TUniParam::NativeBlob(TUniBlob &blob, TUniProvider &provider)
{
    TBlob *native = blob.NativeBlob();
    // The native BLOB is remade when there is none, when its exact class is not the one the
    // current provider uses for this type, as can happen after a change of provider, or when its
    // Unicode mode differs from the wrapper's. The typeid test means that a subclass does not
    // count as a match.
    if (!native || typeid(*native) != provider.GetParamObjectClass(DataType)
        || native->IsUnicode() != blob.IsUnicode())
        native = KeepNative(provider.CreateParamObject(DataType, blob.IsUnicode()), blob,
                            &TUniBlob::SetNativeBlob);
    // Shared, not copied: a value written into the wrapper after this reaches the statement
    // the next time it runs.
    native->AssignData(blob);
    return native;
}

TSharedObject *TUniParam::NativeCursor(TUniCursor &cursor, TUniProvider &provider)
{
    TDlCursor *native = cursor.NativeCursor();
    // Only the class is compared, as a cursor has no Unicode mode; the native cursor is otherwise
    // reused from one run to the next.
    if (!native || typeid(*native) != provider.GetParamObjectClass(DataType))
        native = KeepNative(provider.CreateParamObject(DataType, false), cursor,
                            &TUniCursor::SetNativeCursor);
    return native;
}

std::unique_ptr<TParam> TUniParams::NewParam(const QString &name, TParamType paramType)
{
    // GetItem casts without a check and relies on every parameter being made here as a TUniParam.
    // Passing this list as the collection is what lets UsedConnection find the owner.
    return std::make_unique<TUniParam>(this, name, paramType);
}

} // namespace tolvane
