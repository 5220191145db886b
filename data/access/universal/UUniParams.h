#pragma once
// The parameters of the universal components. Besides BLOBs a parameter holds the providers'
// large objects, cursors and server objects; the objects it makes are wrappers, and a
// statement receives the provider's own object for each.
#include "data/access/components/UDAParams.h"

namespace tolvane {

class TBlob;
class TUniBlob;
class TUniConnection;
class TUniCursor;
class TUniProvider;
class TUniSQL;

class TUniParam : public TDAParam
{
public:
    using TDAParam::TDAParam;
    using TDAParam::IsBlobDataType;
    using TDAParam::IsObjectDataType;

    // The providers' two large-object types count as BLOBs.
    bool IsBlobDataType(TFieldType type) const override;
    // Cursors and server objects are held as objects too.
    bool IsObjectDataType(TFieldType type) const override;
    // A cursor wrapper; a BLOB wrapper in the Unicode mode the provider gives the type; the
    // provider connection's server object for a type its field type map knows.
    TSharedObject *CreateObject() override;
    // The provider's object for a BLOB or cursor wrapper, made when the wrapper has none of
    // the provider's class; other objects pass unchanged.
    TSharedObject *GetNativeObject(TSharedObject *object);
    // A statement takes the provider's own objects.
    TSharedObject *ConvertParamObject(TSharedObject *object) override;
    // The provider's BLOB for the parameter's own value; none for a parameter that holds no
    // BLOB.
    TBlob *GetNativeBlob();
    // The null state of an object the provider made, when the parameter holds one instead of
    // a wrapper; else the base's.
    bool ValueIsNull();

private:
    // The connection of the command that owns the list, if any.
    TUniConnection *UsedConnection() const;
    TUniProvider &NeededProvider() const;
    TSharedObject *NativeBlob(TUniBlob &blob, TUniProvider &provider);
    TSharedObject *NativeCursor(TUniCursor &cursor, TUniProvider &provider);
};

class TUniParams : public TDAParams
{
public:
    explicit TUniParams(TUniSQL *owner = nullptr) : FOwner(owner) {}

    TUniParam *GetItem(int index) const { return static_cast<TUniParam *>(Items(index)); }
    TUniSQL *Owner() const { return FOwner; }
    void SetOwner(TUniSQL *owner) { FOwner = owner; }

protected:
    std::unique_ptr<TParam> NewParam(const QString &name, TParamType paramType) override;

private:
    TUniSQL *FOwner;
};

} // namespace tolvane
