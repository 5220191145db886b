#pragma once
#include "core/app/UConvertApp.h"

#include <QString>

#include <memory>

namespace tolvane {

class TDBConvertObjectFactory;
class TDBObjectFactory;

// A conversion program between database kinds: the product's conversion code names the
// source kind before its first "To" and the target kind after it. An empty kind means that
// side has no database.
class TDBConvertApp : public TConvertApp
{
public:
    // Raises "TDBConvertApp not create." when there is no such application object.
    static TDBConvertApp &GetDBConvertApp();

    const QString &SourceDBType() const { return FSourceDBType; }
    const QString &TargetDBType() const { return FTargetDBType; }
    // The database side's factory; none for a side without a database. The target factory is
    // the source factory when both sides are one database.
    TDBObjectFactory *SourceDBFactory() const { return FSourceDBFactory.get(); }
    TDBObjectFactory *TargetDBFactory() const;
    TDBConvertObjectFactory &SourceConvertFactory() const { return *FSourceConvertFactory; }
    TDBConvertObjectFactory &TargetConvertFactory() const { return *FTargetConvertFactory; }
    // "DB Type: " + kind + CR LF + "Version: " + the server's name and version while that
    // side is connected; else empty.
    QString GetSourceDBInfo() const;
    QString GetTargetDBInfo() const;
    // The base lines, then "Source DB Version: " and "Dest DB Version: " with the server's name
    // and version for each side that is connected.
    QString GetSystemInfo() const override;

protected:
    // Out of line: the factories are only declared here.
    TDBConvertApp();
    ~TDBConvertApp() override;

    // Logs on and runs the action of the command-line parameters.
    bool RunCommandLine() override;
    // Source code + "To" + target code.
    virtual QString ConvertCode() const = 0;
    virtual void InitSourceDBType();
    virtual void InitTargetDBType();
    virtual bool IsSameDB() const;
    void CreateDBFactories() override;
    void FreeDBFactories() override;
    TDBLogonOption *GetSourceLogonOption() const override;
    TDBLogonOption *GetTargetLogonOption() const override;

    QString FSourceDBType;
    QString FTargetDBType;

private:
    std::unique_ptr<TDBObjectFactory> FSourceDBFactory;
    // None when the target side is the source factory.
    std::unique_ptr<TDBObjectFactory> FTargetDBFactory;
    std::unique_ptr<TDBConvertObjectFactory> FSourceConvertFactory;
    std::unique_ptr<TDBConvertObjectFactory> FTargetConvertFactory;
};

} // namespace tolvane
