// A session run into an SQL script: the XML reader, the table destination and the SQL-file
// writer, without a database.
#include "core/run/USessionExecutor.h"

#include "RunTestFakes.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UTableDestOptions.h"
#include "platform/UFileIO.h"

#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString KnownDB2Kind()
{
    TDBObjectFactory::KeepDB2Classes();
    return QStringLiteral("DB2");
}

// The target database as the dictionary would describe the table PEOPLE.
class TPeopleFactory : public TDBObjectFactory
{
public:
    TPeopleFactory() : TDBObjectFactory(KnownDB2Kind()) {}
    QString GetConnectionName() const override { return QStringLiteral("db2inst1@SAMPLE"); }
    QString GetCurrentSchema() const override { return QStringLiteral("DB2INST1"); }
    TColumnValueList GetDBFieldTypes(const QString &, const QString &, TNameSource) override
    {
        TColumnValueList types;
        types.SetValue(QStringLiteral("ID"), QStringLiteral("INTEGER"));
        types.SetValue(QStringLiteral("NAME"), QStringLiteral("VARCHAR(20)"));
        types.SetValue(QStringLiteral("BORN"), QStringLiteral("DATE"));
        return types;
    }
    QString GetSelectAllSql(const QString &schema, const QString &table, TNameSource) const override
    {
        return QStringLiteral("select * from ") + schema + u'.' + table;
    }
    std::vector<TResultField> FetchFieldNamesAndTypes(const QString &) override
    {
        return {{QStringLiteral("ID"), ftInteger},
                {QStringLiteral("NAME"), ftString},
                {QStringLiteral("BORN"), ftDate}};
    }
};

class TTableFactory : public TRunFactory
{
public:
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override
    {
        return TDestOptions::Create<TTableDestOptions>(Target, Convert);
    }
    TPeopleFactory Target;
    // Its writer is of the connection's kind; no connection is opened.
    TDBConvertObjectFactory Convert = [this] {
        TDBConvertObjectFactory factory;
        factory.SetConnection(&Target.GetConnection());
        return factory;
    }();
};

// A session of the people of the XML text into a script, with the map's items (name and date
// format) taken from the source's columns of those indexes: the script's text, and what the run
// said.
struct TMappedColumn
{
    int index;
    const char *name, *format;
};

struct TScriptRun
{
    QString Script;
    TLinesOutputer Outputer;
};

void RunIntoScript(const QByteArray &people, const std::vector<TMappedColumn> &map,
                   TScriptRun &run, const QString &loadType = QStringLiteral("Append"))
{
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("people.xml"));
    WriteFileAtomic(xml, "<people>" + people + "</people>");
    TTableFactory factory;
    auto session = factory.NewSessionByType(TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable")));
    auto &source = dynamic_cast<TXmlSourceOptions &>(session->SourceSetOptions().SourceOptions());
    source.SetSourceFile(xml);
    source.SetDataItem(QStringLiteral("<people>|<p>"));
    auto &dest = dynamic_cast<TTableDestOptions &>(session->DestSetOptions().DestOptions());
    dest.TableOptions().DestTable = QStringLiteral("PEOPLE");
    dest.TableOptions().LoadType = loadType;
    const QString script = dir.filePath(QStringLiteral("people.sql"));
    dest.TableOptions().SaveToSqlFile = script;
    dest.TableOptions().SqlToSqlEncoding = QStringLiteral("UTF-8");
    for (const TMappedColumn &column : map) {
        source.AddSelectedColumn(column.index, QString::fromLatin1(column.name));
        dest.AddStoredItem({QString::fromLatin1(column.name), QString::fromLatin1(column.format),
                            QString(), false});
    }
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&run.Outputer);
    EXPECT_TRUE(executor.Execute()) << run.Outputer.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(run.Outputer.Errors.isEmpty()) << run.Outputer.Errors.join(u'\n').toStdString();
    run.Script = DecodeText(ReadFileBytes(script));
}

} // namespace

// The "auto detect" date format of a single file is resolved from its sample before the rows
// are written.
TEST(SqlFileRun, ASessionWritesItsRowsAsStatements)
{
    TScriptRun run;
    RunIntoScript("<p><ID>1</ID><NAME>Ann</NAME><BORN>05.03.1990</BORN></p>"
                  "<p><ID>2</ID><NAME>O'Hara</NAME><BORN>17.11.1985</BORN></p>",
                  {{0, "ID", ""}, {1, "NAME", ""}, {2, "BORN", "auto detect"}}, run,
                  QStringLiteral("Replace"));
    const QString &text = run.Script;
    EXPECT_TRUE(text.startsWith(QStringLiteral("delete from \"DB2INST1\".\"PEOPLE\";\r\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("insert into \"DB2INST1\".\"PEOPLE\"")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("TIMESTAMP_FORMAT('05.03.1990','DD.MM.YYYY')")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("'O''Hara'")));
    EXPECT_TRUE(run.Outputer.Lines.contains(QStringLiteral("2 records    Elapsed: 00:00:00")));
}

// The dates of the script are read as the user said on the map, from the column the map takes:
// an "auto detect" column behind a column left out is detected from its own values, and a
// format chosen on the map stays, even where a few day-first dates read month-first too.
TEST(SqlFileRun, DatesAreWrittenInTheMapsFormatsFromTheMapsColumns)
{
    const QByteArray people = "<p><ID>1</ID><NAME>Ann</NAME><BORN>05/06/1990</BORN></p>"
                              "<p><ID>2</ID><NAME>Bob</NAME><BORN>07/08/1985</BORN></p>";
    const struct
    {
        const char *name;
        std::vector<TMappedColumn> map;
        const char *written;
    } cases[] = {
        {"auto detect behind a column left out",
         {{0, "ID", ""}, {2, "BORN", "auto detect"}},
         "TIMESTAMP_FORMAT('05/06/1990','MM/DD/YYYY')"},
        {"chosen day first",
         {{0, "ID", ""}, {1, "NAME", ""}, {2, "BORN", "DD/MM/YYYY"}},
         "TIMESTAMP_FORMAT('05/06/1990','DD/MM/YYYY')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptRun run;
        RunIntoScript(people, c.map, run);
        EXPECT_TRUE(run.Script.contains(QLatin1String(c.written))) << run.Script.toStdString();
    }
}
