#pragma once
#include "core/app/UConvertApp.h"
#include "core/db/UDBObjectFactory.h"

#include <QString>

#include <memory>

namespace tolvane {


// A conversion program between database kinds: the product's conversion code names the
// source kind before its first "To" and the target kind after it. An empty kind means that
// side has no database. It owns the database object factory and the conversion object factory
// of each side that has a database.
class TDBLogonOption;

class TDBConvertApp : public TConvertApp
{
public:
    ~TDBConvertApp() override;

    // Raises "TDBConvertApp not create." when there is no such application object.
    static TDBConvertApp &GetDBConvertApp();

    const QString &SourceDBType() const { return FSourceDBType; }
    const QString &TargetDBType() const { return FTargetDBType; }
    // None for a side without a database.
    TDBObjectFactory *SourceDBObjectFactory() const { return FSourceDBObjectFactory; }
    TDBObjectFactory *TargetDBObjectFactory() const { return FTargetDBObjectFactory; }
    // The target side's factories; raise "No target database." when the side has none.
    TDBObjectFactory &GetTargetDBObjectFactory() const;
    TDBConvertObjectFactory &GetTargetConvertObjectFactory() const;
    // "DB Type: " + kind + CR LF + "Version: " + the server's name and version while that
    // side is connected; else empty.
    QString GetSourceDBInfo() const;
    QString GetTargetDBInfo() const;
    // The logon options of the sides' logons; none for a side without a database.
    TDBLogonOption *GetSourceLogonOption() const;
    TDBLogonOption *GetTargetLogonOption() const;

protected:
    // Logs on and runs the action of the command-line parameters.
    bool RunCommandLine() override;
    // Source code + "To" + target code.
    virtual QString ConvertCode() const = 0;
    virtual void InitSourceDBType();
    virtual void InitTargetDBType();
    virtual bool IsSameDB() const;
    void CreateDBFactories() override;
    void FreeDBFactories() override;

    QString FSourceDBType;
    QString FTargetDBType;

private:
    std::unique_ptr<TDBObjectFactory> FOwnedSourceDBObjectFactory;
    std::unique_ptr<TDBObjectFactory> FOwnedTargetDBObjectFactory;
    // The target factory is the source's own when both sides are the same database.
    TDBObjectFactory *FSourceDBObjectFactory = nullptr;
    TDBObjectFactory *FTargetDBObjectFactory = nullptr;
    std::unique_ptr<TDBConvertObjectFactory> FSourceConvertObjectFactory;
    std::unique_ptr<TDBConvertObjectFactory> FTargetConvertObjectFactory;
};

} // namespace tolvane
