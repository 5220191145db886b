#pragma once
// What the destination page asks of the target database's dictionary, behind a few methods so
// that the page's controllers run on a fake dictionary in tests.
#include "core/db/dialect/UDBHelper.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class TDBDictionary;

class IDestDictionary
{
public:
    virtual ~IDestDictionary() = default;
    virtual bool HasSchemas() const = 0;
    virtual QStringList GetSchemas() = 0;
    virtual QString GetCurrentSchema() = 0;
    virtual QStringList GetTables(const QString &schema) = 0;
    // The columns of single-column unique indexes.
    virtual QStringList GetKeyColumns(const QString &schema, const QString &table) = 0;
    // Empty when the table cannot be read.
    virtual QStringList GetFieldNames(const QString &schema, const QString &table) = 0;
    virtual QString GetSelectAllSql(const QString &schema, const QString &table,
                                    TNameSource source) const = 0;
    virtual QString GetSelectCountSql(const QString &schema, const QString &table,
                                      TNameSource source) const = 0;
};

// The dictionary of a database object factory; it does not own it.
class TTargetDestDictionary : public IDestDictionary
{
public:
    explicit TTargetDestDictionary(TDBDictionary &dictionary) : FDictionary(dictionary) {}
    bool HasSchemas() const override;
    QStringList GetSchemas() override;
    QString GetCurrentSchema() override;
    QStringList GetTables(const QString &schema) override;
    QStringList GetKeyColumns(const QString &schema, const QString &table) override;
    QStringList GetFieldNames(const QString &schema, const QString &table) override;
    QString GetSelectAllSql(const QString &schema, const QString &table,
                            TNameSource source) const override;
    QString GetSelectCountSql(const QString &schema, const QString &table,
                              TNameSource source) const override;

private:
    TDBDictionary &FDictionary;
};

} // namespace tolvane
