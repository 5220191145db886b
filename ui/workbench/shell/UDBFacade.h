#pragma once
// Logon, logoff and connection state of the main window's database, behind an interface so the
// window can be driven without a database.

namespace tolvane {

class TDBObjectFactory;

class IDBFacade
{
public:
    virtual ~IDBFacade() = default;
    // Closes any open connection, then shows the logon form; true when it connected.
    virtual bool Logon() = 0;
    // True when the connection is closed afterwards.
    virtual bool Logoff() = 0;
    virtual bool IsConnected() const = 0;
    // The database's object factory, whose dictionary the object tree shows; none without one.
    virtual TDBObjectFactory *Factory() const { return nullptr; }
};

class TDBFacade : public IDBFacade
{
public:
    void SetFactory(TDBObjectFactory *factory) { FFactory = factory; }

    bool Logon() override;
    bool Logoff() override;
    bool IsConnected() const override;
    TDBObjectFactory *Factory() const override { return FFactory; }

private:
    TDBObjectFactory *FFactory = nullptr;
};

} // namespace tolvane
