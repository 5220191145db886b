#pragma once
// A database side for the object tree's tests without a server: a factory whose dictionary
// answers schemas, tables and views from maps and records what it was asked.
#include "core/db/dialect/UDB2DBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UException.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane::test {

class TFakeDictionary : public TDB2DBDictionary
{
public:
    QStringList GetSchemas() override { return SchemaNames; }
    QString GetCurrentSchema() override { return CurrentSchema; }
    QStringList GetTables(const QString &schema) override { return Ask("tables ", schema, Tables); }
    QStringList GetViews(const QString &schema) override { return Ask("views ", schema, Views); }

    QStringList SchemaNames;
    QString CurrentSchema;
    QMap<QString, QStringList> Tables; // by schema
    QMap<QString, QStringList> Views;
    // "tables <schema>" or "views <schema>" per catalog question, in order.
    QStringList Asked;
    // Runs inside each catalog question, before it answers.
    std::function<void()> DuringQuery;
    // The next catalog question fails with this message.
    QString Failure;

private:
    QStringList Ask(const char *what, const QString &schema,
                    const QMap<QString, QStringList> &names)
    {
        Asked << QString::fromLatin1(what) + schema;
        if (DuringQuery)
            DuringQuery();
        if (!Failure.isEmpty())
            throw Exception(std::exchange(Failure, QString()));
        return names.value(schema);
    }
};

class TFakeFactory : public TDBObjectFactory
{
public:
    TFakeFactory() : TDBObjectFactory(QStringLiteral("DB2"))
    {
        GetConnection().SetDatabase(QStringLiteral("SAMPLE"));
        Dictionary.SetConnection(GetConnection());
    }
    TDBDictionary &GetDictionary() const override { return Dictionary; }

    mutable TFakeDictionary Dictionary;
};

} // namespace tolvane::test
