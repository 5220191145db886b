#include "core/db/sql/UTableDestOptions.h"

#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDBTableStruct.h"
#include "core/db/sql/UDB2Writer.h"
#include "core/db/sql/USqlWriter.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/UItemMapOptions.h"
#include "core/model/USessionModelFactory.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"

#include <QFile>
#include <QStringEncoder>
#include <QStringPrinter.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tolvane;

namespace {

// The kind whose classes the factories create, made known first.
QString KnownDB2Kind()
{
    TDBObjectFactory::KeepDB2Classes();
    return QStringLiteral("DB2");
}

// The target database as the dictionary and a query would describe the table PEOPLE.
class TFakeTargetFactory : public TDBObjectFactory
{
public:
    TFakeTargetFactory() : TDBObjectFactory(KnownDB2Kind()) {}
    QString GetConnectionName() const override { return QStringLiteral("db2inst1@SAMPLE"); }
    QString GetCurrentSchema() const override { return QStringLiteral("DB2INST1"); }
    TColumnValueList GetDBFieldTypes(const QString &, const QString &, TNameSource source) override
    {
        ++DBFieldTypeCalls;
        Sources.append(source);
        TColumnValueList types;
        types.SetValue(QStringLiteral("ID"), QStringLiteral("INTEGER"));
        types.SetValue(QStringLiteral("NAME"), QStringLiteral("VARCHAR(20)"));
        types.SetValue(QStringLiteral("BORN"), BornType);
        return types;
    }
    QString GetSelectAllSql(const QString &schema, const QString &table,
                            TNameSource source) const override
    {
        Sources.append(source);
        Statements.append(schema + u'.' + table);
        return QStringLiteral("select * from ") + schema + u'.' + table;
    }
    std::vector<TResultField> FetchFieldNamesAndTypes(const QString &statement) override
    {
        Statements.append(statement);
        return {{QStringLiteral("ID"), ftInteger},
                {QStringLiteral("NAME"), ftString},
                {QStringLiteral("BORN"), ftDate}};
    }
    mutable QStringList Statements;
    // How each question named the table.
    mutable QList<TNameSource> Sources;
    int DBFieldTypeCalls = 0;
    // The database type of BORN, which an ALTER TABLE changes.
    QString BornType = QStringLiteral("DATE");
};

// The session kind of one table destination; the source set is left out.
class TSessionFactory : public ISessionModelFactory
{
public:
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &) override
    {
        return std::make_unique<T1To1ItemMapOptions>(); // a model without keys of its own
    }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &options) override
    {
        return std::make_unique<T1ItemDestSetOptions>(*this, options.DestType());
    }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override
    {
        return std::make_unique<T1To1ItemMapOptions>();
    }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override
    {
        return std::make_unique<TConvertRowsSelectOptions>();
    }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override
    {
        return std::make_unique<TConvertMiscOptions>();
    }
    std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions> options) override
    {
        auto session = std::make_unique<TConvertSession>(std::move(options), *this);
        session->SetFileSetting({QStringLiteral("SessionList"), QString(), QStringLiteral("xif"),
                                 QStringLiteral("Load")});
        return session;
    }
    QString GetConvertTypeOfExt(const QString &) const override { return QStringLiteral("XmlToTable"); }
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override
    {
        return TDestOptions::Create<TTableDestOptions>(Target, Convert);
    }

    TFakeTargetFactory Target;
    TDBConvertObjectFactory Convert = [this] {
        TDBConvertObjectFactory factory;
        factory.SetConnection(&Target.GetConnection());
        return factory;
    }();
};

class TTableDestOptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("registry.ini"))));
    }
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    std::unique_ptr<TConvertSession> NewSession()
    {
        return FFactory.NewSessionByType(
            TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable")));
    }
    static TTableDestOptions &Dest(TConvertSession &session)
    {
        auto &set = dynamic_cast<T1ItemDestSetOptions &>(session.Model(TConvertSession::miDestSet));
        return dynamic_cast<TTableDestOptions &>(set.DestOptions());
    }
    template <class T> static T &Model(TConvertSession &session, TConvertSession::TModelIndex index)
    {
        return dynamic_cast<T &>(session.Model(index));
    }
    std::unique_ptr<TTableDestOptions> NewDest()
    {
        return TDestOptions::Create<TTableDestOptions>(FFactory.Target, FFactory.Convert);
    }
    QString Path(const char *name) const { return FDir.filePath(QString::fromUtf8(name)); }
    QString Key(const QString &file, const char *key) const
    {
        return TIniFile(file).ReadString(QStringLiteral("Load"), QString::fromUtf8(key),
                                         QStringLiteral("<none>"));
    }
    // A session file of the section Load with the lines given.
    QString SessionFile(const QByteArray &lines) const
    {
        const QString file = Path("given.xif");
        WriteFileBytes(file, "[Load]\nConvertType=XmlToTable\nDestTable=PEOPLE\n" + lines,
                       TFileWrite::Replace);
        return file;
    }

    QTemporaryDir FDir;
    TSessionFactory FFactory;
};

} // namespace

TEST_F(TTableDestOptionsTest, SessionKeepsDestinationRowsAndRunSettings)
{
    auto session = NewSession();
    TTableDestOptions &dest = Dest(*session);
    EXPECT_EQ(dest.GetSchema(), QStringLiteral("DB2INST1"));
    dest.TableOptions().DestTable = QStringLiteral("PEOPLE");
    dest.TableOptions().LoadType = QStringLiteral("Upsert");
    dest.TableOptions().UpdateKey = QStringLiteral("ID");
    dest.TableOptions().SaveToSqlFile = QStringLiteral("/tmp/people.sql");
    dest.TableOptions().SqlToSqlEncoding = QStringLiteral("Unicode");
    dest.Refresh();
    dest.AddItem({QStringLiteral("ID"), QString(), QString(), true});
    dest.AddItem({QStringLiteral("NAME"), QStringLiteral("yyyy"), QStringLiteral("none"), false});
    dest.AddItem({QStringLiteral("BORN"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("N/A"), false});
    auto &rows = Model<TConvertRowsSelectOptions>(*session, TConvertSession::miRowsSelect);
    rows.LoadRowsType = QStringLiteral("Part");
    rows.LoadRows = 100;
    rows.SkipRows = 5;
    auto &misc = Model<TConvertMiscOptions>(*session, TConvertSession::miMisc);
    misc.ErrorsToAllow = 0;
    misc.LogFile = QStringLiteral("/tmp/run.log");

    const QString file = Path("people.xif");
    session->SaveToFile(file);
    const struct { const char *key, *value; } keys[] = {
        {"DestSchema", "DB2INST1"}, {"DestTable", "PEOPLE"}, {"LoadType", "3"},
        {"UpdateKey", "ID"}, {"SaveToSqlFile", "/tmp/people.sql"}, {"SqlToSqlEncoding", "Unicode"},
        // A format only for the date column; the database types come from the table.
        {"DestFields", "ID*INTEGER**|NAME*VARCHAR(20)**none|BORN*DATE*yyyy-mm-dd*N/A"},
        {"LoadRowsType", "Part"}, {"LoadRows", "100"}, {"SkipRows", "5"},
        {"ErrorsToAllow", "0"}, {"LogFile", "/tmp/run.log"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(Key(file, k.key), QString::fromUtf8(k.value));
    }

    auto loaded = NewSession();
    loaded->LoadFromFile(file);
    EXPECT_TRUE(loaded->SameAs(*session));
    TTableDestOptions &read = Dest(*loaded);
    EXPECT_EQ(read.GetLoadType(), QStringLiteral("Upsert"));
    EXPECT_EQ(read.TableOptions().Schema, QStringLiteral("DB2INST1"));
    EXPECT_EQ(Model<TConvertMiscOptions>(*loaded, TConvertSession::miMisc).ErrorsToAllow, 0);
    EXPECT_TRUE(Model<TConvertRowsSelectOptions>(*loaded, TConvertSession::miRowsSelect).TakesPart());
    // Key marks are not stored; the structure takes the field map after the load.
    EXPECT_FALSE(read.IsKeyItem(0));
    EXPECT_EQ(read.TableStruct().NullIfs().Values(QStringLiteral("NAME")), QStringLiteral("none"));
    EXPECT_EQ(read.TableStruct().DateFormats().Values(QStringLiteral("BORN")),
              QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(read.GetDestDescription(), QStringLiteral("DB: db2inst1@SAMPLE, Table: DB2INST1.PEOPLE"));
    // The session's description names the table with its schema (the source set here is a
    // stand-in without a description of its own).
    EXPECT_TRUE(loaded->GetDescription().endsWith(
        QStringLiteral("\r\nTo : DB: db2inst1@SAMPLE, Table: DB2INST1.PEOPLE")))
        << loaded->GetDescription().toStdString();
    EXPECT_EQ(FFactory.Target.Statements.last(),
              QStringLiteral("select * from DB2INST1.PEOPLE where 1=0"));
}

TEST_F(TTableDestOptionsTest, LoadTypeIsStoredAsItsNumber)
{
    const struct { const char *loadType; const char *number, *key; } cases[] = {
        // A destination whose load type was never chosen appends: saved as Replace it would
        // empty the table on the next run.
        {"", "0", "<none>"},
        {"Append", "0", "<none>"},
        {"Replace", "1", "<none>"},
        {"Update", "2", "ID"},
        {"Upsert", "3", "ID"},
        {"append", "<none>", "<none>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loadType);
        const QString file = Path("load.xif");
        QFile::remove(file);
        TDestTableOptions options;
        options.LoadType = QString::fromUtf8(c.loadType);
        options.UpdateKey = QStringLiteral("ID");
        TIniFile ini(file);
        options.SaveToFile(ini, QStringLiteral("Load"));
        EXPECT_EQ(Key(file, "LoadType"), QString::fromUtf8(c.number));
        EXPECT_EQ(Key(file, "UpdateKey"), QString::fromUtf8(c.key));
    }
    // A number that is no load type is refused, not run as another load type.
    TDestTableOptions options;
    options.LoadType = QStringLiteral("Update");
    const QString file = SessionFile("LoadType=7\n");
    EXPECT_THROW(options.LoadFromFile(TMyIniFile(file), QStringLiteral("Load")), Exception);
    options.LoadFromFile(TMyIniFile(SessionFile("")), QStringLiteral("Load"));
    EXPECT_EQ(options.LoadType, QStringLiteral("Append"));
}

// Closing the wizard asks to save a session only when it differs from its file. An update key
// beside a load type that uses none is not saved, so it is no difference: one read with a
// Replace from a file that keeps it, or one left from an Upsert chosen before the Replace.
TEST_F(TTableDestOptionsTest, AKeyTheFileDoesNotKeepChangesNoSession)
{
    using TEdit = std::function<void(TDestTableOptions &)>;
    const TEdit none = [](TDestTableOptions &) {};
    const auto key = [](const char *name) {
        return TEdit([=](TDestTableOptions &table) { table.UpdateKey = QString::fromUtf8(name); });
    };
    const auto loadType = [](const char *name) {
        return TEdit([=](TDestTableOptions &table) { table.LoadType = QString::fromUtf8(name); });
    };
    const struct
    {
        const char *name;
        QByteArray lines;
        TEdit beforeSave, afterSave;
        bool changed;
    } cases[] = {
        {"a key read beside Replace", "LoadType=1\nUpdateKey=ID\n", none, none, false},
        {"Replace chosen after Upsert", "LoadType=3\nUpdateKey=ID\n", loadType("Replace"), none,
         false},
        {"another key beside Replace", "LoadType=1\nUpdateKey=ID\n", none, key("NAME"), false},
        {"another key for Upsert", "LoadType=3\nUpdateKey=ID\n", none, key("NAME"), true},
        {"Upsert instead of Replace", "LoadType=1\nUpdateKey=ID\n", none, loadType("Upsert"),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = NewSession();
        session->LoadFromFile(SessionFile(c.lines));
        c.beforeSave(Dest(*session).TableOptions());
        session->SaveToFile(Path("saved.xif"));
        c.afterSave(Dest(*session).TableOptions());
        EXPECT_EQ(session->IsChanged(), c.changed);
    }
}

TEST_F(TTableDestOptionsTest, FieldMapEntriesAndTheirSeparators)
{
    const struct { const char *line, *names, *formats, *nullIfs; } cases[] = {
        {"DestFields=ID#INTEGER#|NAME#VARCHAR#x#-", "ID|NAME", "NAME=x", "NAME=-"},
        // "*" wins over the others; without it "," comes before "#".
        {"DestFields=A,T,#1|B,T,f,n", "A|B", "B=f", "A=#1|B=n"},
        {"DestFields=A*T*#1", "A", "", "A=#1"},
        // A three-part entry holds the NULL-if text, also after a four-part one.
        {"DestFields=A*T*f*n|B*T*m", "A|B", "A=f", "A=n|B=m"},
        // The older key, when the current one is empty.
        {"Fields=A*T*f*n", "A", "A=f", "A=n"},
        {"DestFields=", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        auto dest = NewDest();
        dest->LoadFromFile(TMyIniFile(SessionFile(QByteArray(c.line) + '\n')), QStringLiteral("Load"));
        EXPECT_EQ(dest->ItemNames().ToQStringList().join(u'|'), QString::fromUtf8(c.names));
        const auto lines = [](const TColumnValueList &list) {
            return list.DisplayText().split(u'\n', Qt::SkipEmptyParts).join(u'|');
        };
        EXPECT_EQ(lines(dest->ItemDataFormats()), QString::fromUtf8(c.formats));
        EXPECT_EQ(lines(dest->ItemNullIfs()), QString::fromUtf8(c.nullIfs));
    }
    auto dest = NewDest();
    try {
        dest->LoadFromFile(TMyIniFile(SessionFile("DestFields=A*T*f|B*T\n")), QStringLiteral("Load"));
        FAIL() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("TTableDestOptions.LoadFromFile, Parse Fields Error."));
    }
}

// A column whose name holds "=" or double quotes keeps its date format and NULL-if text, in the
// field map and in the table structure a run writes by.
TEST_F(TTableDestOptionsTest, ColumnNamesWithEqualsSignsAndQuotesKeepTheirSettings)
{
    auto dest = NewDest();
    dest->LoadFromFile(TMyIniFile(SessionFile("DestTable=PEOPLE\nDestFields=A=B*TIMESTAMP*dd.mm.yyyy*x|"
                                              "\"Q\"*VARCHAR*f*none|Q*VARCHAR**-\n")),
                       QStringLiteral("Load"));
    ASSERT_EQ(dest->ItemNames().ToQStringList(), QStringList({"A=B", "\"Q\"", "Q"}));
    const QStringList formats{"dd.mm.yyyy", "f", ""}, nullIfs{"x", "none", "-"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dest->GetItemDataFormat(i), formats[i]);
        EXPECT_EQ(dest->GetItemNullIf(i), nullIfs[i]);
    }
    dest->Refresh();
    TTableStruct &table = dest->TableStruct();
    EXPECT_EQ(table.DateFormatOf(QStringLiteral("A=B")), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(table.NullIfs().Values(QStringLiteral("\"Q\"")), QStringLiteral("none"));
    EXPECT_EQ(table.NullIfs().Values(QStringLiteral("Q")), QStringLiteral("-"));
}

// A table picked from the catalog's list is stored as a delimited identifier and reaches every
// statement of the run exactly: " T", "T ", "t" and "\"T\"" are tables of their own beside T,
// and none of them may be written into T (with Replace, T's rows would be deleted).
TEST_F(TTableDestOptionsTest, ACatalogTableIsStoredAndWrittenExactly)
{
    // shown: the summary's text, quoted only where blanks at the ends or quotes would hide it
    const struct { const char *name, *stored, *qualified, *shown; } cases[] = {
        {"T", "\"T\"", "\"DB2INST1\".\"T\"", "DB2INST1.T"},
        {" T", "\" T\"", "\"DB2INST1\".\" T\"", "DB2INST1.\" T\""},
        {"T ", "\"T \"", "\"DB2INST1\".\"T \"", "DB2INST1.\"T \""},
        {"t", "\"t\"", "\"DB2INST1\".\"t\"", "DB2INST1.t"},
        {"\"T\"", "\"\"\"T\"\"\"", "\"DB2INST1\".\"\"\"T\"\"\"", "DB2INST1.\"\"\"T\"\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name), qualified = QString::fromUtf8(c.qualified);
        auto session = NewSession();
        TDestTableOptions &table = Dest(*session).TableOptions();
        table.DestTable = name;
        table.DestTableFromCatalog = true;
        table.LoadType = QStringLiteral("Replace");
        const QString file = Path("catalog.xif");
        session->SaveToFile(file);
        EXPECT_EQ(Key(file, "DestTable"), QString::fromUtf8(c.stored));

        FFactory.Target.Sources.clear();
        auto loaded = NewSession();
        loaded->LoadFromFile(file);
        EXPECT_TRUE(loaded->SameAs(*session));
        TTableDestOptions &read = Dest(*loaded);
        EXPECT_EQ(read.GetTableName(), name);
        EXPECT_EQ(read.GetTableNameSource(), nsCatalog);
        read.PrepareConvert();
        // The load and the run each read the table's types and columns by the catalog's name.
        EXPECT_EQ(FFactory.Target.Sources, QList<TNameSource>(4, nsCatalog));
        EXPECT_EQ(read.DBWriter().GetDescription(), QStringLiteral("To Table: ") + qualified);
        EXPECT_EQ(read.GetDestDescription(),
                  QStringLiteral("DB: db2inst1@SAMPLE, Table: ") + QString::fromUtf8(c.shown));
        read.TableOptions().SaveToSqlFile = Path("catalog.sql");
        read.PrepareConvert();
        EXPECT_EQ(read.SqlWriter().SqlCreator().GetDeleteSql(),
                  QStringLiteral("delete from ") + qualified);
        EXPECT_TRUE(read.SqlWriter().SqlCreator().BuildWriteSql().startsWith(
            QStringLiteral("insert into ") + qualified + QStringLiteral(" (")));
    }
}

// A table name that is not a delimited identifier was typed, as every name in files written
// before: trimmed and quoted by the dialect's rule. One in double quotes already stood for the
// catalog's name inside them, and reads as that name.
TEST_F(TTableDestOptionsTest, AStoredNameNotDelimitedIsATypedName)
{
    const struct { const char *line, *name; TNameSource source; const char *qualified; } cases[] = {
        {"DestTable=T", "T", nsTyped, "\"DB2INST1\".\"T\""},
        {"DestTable=  t  ", "t", nsTyped, "\"DB2INST1\".\"t\""},
        {"DestTable=\"T\"", "T", nsCatalog, "\"DB2INST1\".\"T\""},
        {"DestTable=\"a\"\"b\"", "a\"b", nsCatalog, "\"DB2INST1\".\"a\"\"b\""},
        {"DestTable=\"T", "\"T", nsTyped, "\"DB2INST1\".\"\"\"T\""},
        {"DestTable=\nTable=\"T \"", "T ", nsCatalog, "\"DB2INST1\".\"T \""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        auto session = NewSession();
        const QString file = Path("typed.xif");
        WriteFileBytes(file,
                       "[Load]\nConvertType=XmlToTable\nDestSchema=DB2INST1\n" + QByteArray(c.line)
                           + '\n',
                       TFileWrite::Replace);
        session->LoadFromFile(file);
        TTableDestOptions &read = Dest(*session);
        EXPECT_EQ(read.GetTableName(), QString::fromUtf8(c.name));
        EXPECT_EQ(read.GetTableNameSource(), c.source);
        read.PrepareConvert();
        EXPECT_EQ(read.DBWriter().GetDescription(),
                  QStringLiteral("To Table: ") + QString::fromUtf8(c.qualified));
    }
}

// Every text of the field map comes back from the session exactly: a NULL-if text "N*A" stays
// "N*A" (read as "N", every value "N" would become NULL), "N/A|-" no longer makes the session
// unloadable, and blanks at the ends of a text stay.
TEST_F(TTableDestOptionsTest, FieldMapTextsHoldingSeparatorsComeBackExactly)
{
    auto session = NewSession();
    TTableDestOptions &dest = Dest(*session);
    dest.TableOptions().DestTable = QStringLiteral("PEOPLE");
    dest.Refresh();
    dest.AddItem({QStringLiteral("ID"), QString(), QStringLiteral("N*A"), false});
    dest.AddItem({QStringLiteral("NAME"), QString(), QStringLiteral("N/A|-"), false});
    dest.AddItem(
        {QStringLiteral("BORN"), QStringLiteral("yyyy|mm*dd"), QStringLiteral(" "), false});
    const QString file = Path("texts.xif");
    session->SaveToFile(file);

    auto loaded = NewSession();
    loaded->LoadFromFile(file);
    EXPECT_TRUE(loaded->SameAs(*session));
    TTableDestOptions &read = Dest(*loaded);
    ASSERT_EQ(read.GetItemCount(), 3);
    EXPECT_EQ(read.GetItemNullIf(0), QStringLiteral("N*A"));
    EXPECT_EQ(read.GetItemNullIf(1), QStringLiteral("N/A|-"));
    EXPECT_EQ(read.GetItemDataFormat(2), QStringLiteral("yyyy|mm*dd"));
    EXPECT_EQ(read.GetItemNullIf(2), QStringLiteral(" "));
    EXPECT_EQ(read.TableStruct().NullIfs().Values(QStringLiteral("ID")), QStringLiteral("N*A"));
}

TEST_F(TTableDestOptionsTest, MissingErrorLimitLoadsAsFifty)
{
    TConvertMiscOptions misc;
    misc.LoadFromFile(TMyIniFile(SessionFile("")), QStringLiteral("Load"));
    EXPECT_EQ(misc.ErrorsToAllow, 50);
    misc.LoadFromFile(TMyIniFile(SessionFile("ErrorsToAllow=0\n")), QStringLiteral("Load"));
    EXPECT_EQ(misc.ErrorsToAllow, 0);
}

TEST_F(TTableDestOptionsTest, DatabaseWriterUnlessAScriptFileIsSet)
{
    auto dest = NewDest();
    dest->TableOptions().DestTable = QStringLiteral("PEOPLE");
    dest->PrepareConvert();
    ASSERT_EQ(dest->DataWriter(), &dest->DBWriter());
    ASSERT_NE(dynamic_cast<TDB2Writer *>(&dest->DBWriter()), nullptr);
    EXPECT_EQ(dest->DBWriter().GetFieldNames(),
              dest->TableStruct().SelectedFieldNames().ToQStringList());
    dest->TableOptions().SaveToSqlFile = Path("#yyyy#.sql");
    dest->PrepareConvert();
    EXPECT_EQ(dest->DataWriter(), &dest->SqlWriter());
    EXPECT_FALSE(dest->SqlWriter().EffectiveFileName().contains(QLatin1String("#yyyy#")));
}

// Each run reads the table's structure as it is when the run starts: a table altered after the
// session was loaded runs with its new column types.
TEST_F(TTableDestOptionsTest, EachRunReadsTheTableAsItIsThen)
{
    TFakeTargetFactory &target = FFactory.Target;
    auto session = NewSession();
    session->LoadFromFile(SessionFile("DestFields=ID*INTEGER**|BORN*DATE**\n"));
    TTableDestOptions &dest = Dest(*session);
    EXPECT_EQ(target.DBFieldTypeCalls, 1);
    for (const QString &bornType : {QStringLiteral("TIMESTAMP"), QStringLiteral("VARCHAR(10)")}) {
        SCOPED_TRACE(bornType.toStdString());
        target.BornType = bornType;
        const int asked = target.DBFieldTypeCalls;
        const qsizetype fetched = target.Statements.filter(QStringLiteral("where 1=0")).size();
        dest.PrepareConvert();
        EXPECT_EQ(target.DBFieldTypeCalls, asked + 1);
        EXPECT_EQ(target.Statements.filter(QStringLiteral("where 1=0")).size(), fetched + 1);
        EXPECT_EQ(dest.TableStruct().FieldDBTypes().Values(QStringLiteral("BORN")), bornType);
        // the accessor's lines read "column=type"
        EXPECT_TRUE(dest.GetTableFieldDBTypes().contains(QStringLiteral("BORN=") + bornType))
            << dest.GetTableFieldDBTypes().join(u'|').toStdString();
        EXPECT_EQ(dest.DBWriter().GetFieldNames(), QStringList({"ID", "BORN"}));
    }
}

// One script per encoding: the DELETE for Replace first, then a statement per row.
TEST_F(TTableDestOptionsTest, SqlFileWriterWritesTheScriptInEachEncoding)
{
    const QString script = QStringLiteral(
        "delete from \"DB2INST1\".\"PEOPLE\";\r\n"
        "insert into \"DB2INST1\".\"PEOPLE\" (\"ID\",\"NAME\",\"BORN\") \r\n"
        "  values (9223372036854775807,'Zoë O''Neil',TIMESTAMP_FORMAT('2020-06-05','YYYY-MM-DD')) ;\r\n"
        "insert into \"DB2INST1\".\"PEOPLE\" (\"ID\",\"NAME\",\"BORN\") \r\n"
        "  values (2,':p_BORN_0',null) ;\r\n");
    const struct { const char *encoding; QByteArray mark; QStringConverter::Encoding bytes; } cases[] = {
        {"UTF-8", "", QStringConverter::Utf8},
        {"UTF-8 + BOM", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"Unicode", "\xFF\xFE", QStringConverter::Utf16LE},
        {"Unicode Big Endian", "\xFE\xFF", QStringConverter::Utf16BE},
    };
    const QString file = Path("people.sql");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        WriteFileBytes(file, "previous script", TFileWrite::Replace);
        auto dest = NewDest();
        dest->TableOptions().DestTable = QStringLiteral("PEOPLE");
        dest->TableOptions().LoadType = QStringLiteral("Replace");
        dest->TableOptions().SaveToSqlFile = file;
        dest->TableOptions().SqlToSqlEncoding = QString::fromUtf8(c.encoding);
        dest->AddStoredItem({QStringLiteral("ID"), QString(), QString(), false});
        dest->AddStoredItem({QStringLiteral("NAME"), QString(), QString(), false});
        dest->AddStoredItem({QStringLiteral("BORN"), QStringLiteral("yyyy-mm-dd"), QString(), false});
        dest->PrepareConvert();
        TDataWriter &writer = *dest->DataWriter();
        writer.BeforeWork();
        const QStringList rows[] = {
            {QStringLiteral("9223372036854775807"), QStringLiteral("Zoë O'Neil"), QStringLiteral("2020-06-05")},
            {QStringLiteral("2"), QStringLiteral(":p_BORN_0"), QStringLiteral("1900-01-01")}};
        for (const QStringList &row : rows) {
            writer.BeginRecord();
            for (int i = 0; i < row.size(); ++i)
                writer.SetValue(i, row.at(i));
            writer.Write();
        }
        writer.AfterWork();
        QStringEncoder encoder(c.bytes);
        EXPECT_EQ(ReadFileBytes(file), c.mark + QByteArray(encoder.encode(script)));
        EXPECT_EQ(ReadFileBytes(file + QStringLiteral(".bak")), QByteArray("previous script"));
    }
}

// The script of a key that is not mapped fails before the previous script is touched.
TEST_F(TTableDestOptionsTest, SqlFileWithoutItsKeyFailsBeforeTheFileIsTouched)
{
    const QString file = Path("update.sql");
    WriteFileBytes(file, "previous script", TFileWrite::Replace);
    auto dest = NewDest();
    dest->TableOptions().DestTable = QStringLiteral("PEOPLE");
    dest->TableOptions().LoadType = QStringLiteral("Update");
    dest->TableOptions().UpdateKey = QStringLiteral("CODE");
    dest->TableOptions().SaveToSqlFile = file;
    dest->PrepareConvert();
    EXPECT_THROW(dest->DataWriter()->BeforeWork(), ESqlCreatorError);
    EXPECT_EQ(ReadFileBytes(file), QByteArray("previous script"));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
}
