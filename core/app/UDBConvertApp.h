#pragma once
#include "core/app/UConvertApp.h"

#include <QString>

namespace tolvane {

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

protected:
    // Source code + "To" + target code.
    virtual QString ConvertCode() const = 0;
    virtual void InitSourceDBType();
    virtual void InitTargetDBType();
    virtual bool IsSameDB() const;
    void CreateDBFactories() override;
    void FreeDBFactories() override;

    QString FSourceDBType;
    QString FTargetDBType;
};

} // namespace tolvane
