// Feeds arbitrary bytes, as a session file, through the sections a run reads before it writes to
// the database: the logon of each database side and the table destination with its "DestFields"
// (columns, date formats and NULL-if texts). From the destination it builds every statement the
// writer would issue - INSERT, UPDATE, MERGE, DELETE and TRUNCATE, with parameters and with
// literal values as a script file holds them - over a table whose columns are those of the
// session, and checks that each statement closes every quote it opens: a quote left open would
// swallow the rest of the statement, or let a value of the file write SQL of its own.
#include "FuzzInputFile.h"
#include "core/db/logon/UDB2DBLogonOption.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/UDBTableStruct.h"
#include "core/db/sql/USqlCreator.h"
#include "core/db/sql/UTableDestOptions.h"
#include "core/model/UConvertTypeOptions.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UException.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"
#include "platform/UStringList.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tolvane;

namespace {

// Enough columns to combine the forms of a file without one input building huge statements.
constexpr int MaxColumns = 16;

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "session_sql: %s: %s\n", what, qPrintable(detail.left(400)));
    std::abort();
}

// Whether every string and quoted identifier that the statement opens is closed again. A quote
// written twice inside closes and opens again, which keeps the count right.
bool QuotesBalance(const QString &statement)
{
    QChar open;
    for (const QChar ch : statement) {
        if (open.isNull()) {
            if (ch == u'\'' || ch == u'"')
                open = ch;
        } else if (ch == open) {
            open = QChar();
        }
    }
    return open.isNull();
}

void CheckStatement(const QString &statement)
{
    if (!QuotesBalance(statement))
        Fail("a statement leaves a quote open", statement);
}

// The target database of a table whose columns are those of the session's field map: a column
// with a date format is a time stamp, one whose NULL-if text is a number an integer, the rest
// text. So the statements are built as for a table that takes the session as it is.
class TSessionTableFactory : public TDBObjectFactory
{
public:
    TSessionTableFactory() : TDBObjectFactory(QStringLiteral("DB2")) {}
    QString GetConnectionName() const override { return QStringLiteral("fuzz@SAMPLE"); }
    QString GetCurrentSchema() const override { return QStringLiteral("FUZZ"); }
    TColumnValueList GetDBFieldTypes(const QString &, const QString &, TNameSource) override
    {
        TColumnValueList types;
        for (const TResultField &field : Fields)
            types.SetValue(field.Name, field.DataType == ftTimeStamp ? QStringLiteral("TIMESTAMP")
                                       : field.DataType == ftInteger ? QStringLiteral("INTEGER")
                                                                     : QStringLiteral("VARCHAR(20)"));
        return types;
    }
    QString GetSelectAllSql(const QString &schema, const QString &table, TNameSource) const override
    {
        return QStringLiteral("select * from ") + schema + u'.' + table;
    }
    std::vector<TResultField> FetchFieldNamesAndTypes(const QString &) override { return Fields; }

    std::vector<TResultField> Fields;
};

void TakeColumnsOf(const TTableDestOptions &dest, TSessionTableFactory &target)
{
    target.Fields.clear();
    for (int i = 0; i < dest.GetItemCount() && i < MaxColumns; ++i) {
        bool number = false;
        dest.GetItemNullIf(i).toInt(&number);
        const TFieldType type = !dest.GetItemDataFormat(i).isEmpty() ? ftTimeStamp
                                : number                              ? ftInteger
                                                                      : ftString;
        target.Fields.push_back({dest.GetItemName(i), type});
    }
}

// Values a script file may receive for every column: texts with quotes, dates in a few forms,
// numbers, and each column's own NULL-if text.
QStringList ValuesFor(const TTableDestOptions &dest)
{
    QStringList values = {QString(), QStringLiteral("O'Neil"), QStringLiteral("\"x\""),
                          QStringLiteral("2024-02-29 13:45:00"), QStringLiteral("29.02.2024"),
                          QStringLiteral("-1.5e3"), QStringLiteral("null"), QStringLiteral("'&'")};
    for (int i = 0; i < dest.GetItemCount() && i < MaxColumns; ++i)
        values.append(dest.GetItemNullIf(i));
    return values;
}

// The statements of each load type, with parameters and with literals.
size_t BuildStatements(TTableStruct &table, const QStringList &values)
{
    size_t sum = 0;
    TSqlCreator creator;
    creator.SetTableStruct(table);
    const QString key = table.UpdateKey;
    for (const char *loadType : {"Append", "Update", "Upsert"}) {
        table.LoadType = QLatin1String(loadType);
        // The session's own key, then the first column, so the key statements are built too.
        for (const QString &updateKey : {key, table.SelectedFieldNames().Count() > 0
                                                  ? table.SelectedFieldNames()[0]
                                                  : QString()}) {
            table.UpdateKey = updateKey;
            QString statement;
            try {
                statement = creator.BuildWriteSql();
            } catch (const Exception &) {
                continue; // a key outside the columns is refused, which is right
            }
            CheckStatement(statement);
            sum += size_t(statement.size());
            const int columns = table.SelectedFieldNames().Count();
            for (const QString &value : values) {
                std::vector<TSqlLiteral> literals;
                try {
                    for (int column = 0; column < columns; ++column)
                        literals.push_back(creator.GetLiteral(column, value));
                } catch (const Exception &) {
                    continue; // a value a column cannot take rejects the row
                }
                const QString script = TSqlCreator::SubstituteLiterals(statement, literals);
                CheckStatement(script);
                sum += size_t(script.size());
            }
        }
    }
    table.UpdateKey = key;
    CheckStatement(creator.BuildInsertSqlWithNames());
    CheckStatement(creator.GetDeleteSql());
    CheckStatement(creator.GetTruncateSql());
    return sum;
}

size_t ReadDestination(const QString &fileName, const QString &section)
{
    // Made once: each makes a logon with its connection, which costs more than an input.
    static TSessionTableFactory target;
    static TDBConvertObjectFactory convert = [] {
        TDBConvertObjectFactory factory;
        factory.SetConnection(&target.GetConnection());
        return factory;
    }();
    auto dest = TDestOptions::Create<TTableDestOptions>(target, convert);
    try {
        dest->LoadFromFile(TMyIniFile(fileName), section);
    } catch (const Exception &) {
        return 0; // a field map the reader refuses
    }
    size_t sum = size_t(dest->GetDescription().size()) + size_t(dest->GetDestDescription().size());
    if (dest->GetTableName().trimmed().isEmpty())
        dest->TableOptions().DestTable = QStringLiteral("T");
    TakeColumnsOf(*dest, target);
    const QStringList values = ValuesFor(*dest);
    try {
        dest->Refresh();
    } catch (const Exception &) {
        return sum; // a column the table structure refuses
    }
    // As the table reports its columns, and as a file-like destination knows them: without
    // field types, where every column with a format is read as a date.
    sum += BuildStatements(dest->TableStruct(), values);
    dest->TableStruct().FieldTypes().Clear();
    sum += BuildStatements(dest->TableStruct(), values);
    return sum;
}

// The logon of a database side: what a run does with it before it connects.
size_t ReadLogon(const QString &fileName, const QString &section)
{
    TDB2DBLogonOption logon;
    logon.LoadFromIni(fileName, section);
    size_t sum = size_t(logon.Validate()) + size_t(logon.GetDescription().size())
                 + size_t(logon.GetParamsText().size());
    TUniConnection connection;
    try {
        logon.WriteConnection(connection);
    } catch (const Exception &) {
        // a port that is no number
    }
    return sum + size_t(logon.GetConnectionName(connection).size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Whatever reaches for the settings store finds a private one, never the user's.
    static QTemporaryDir storeFolder;
    static const bool storeSet = [] {
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(storeFolder.filePath(QStringLiteral("registry.ini"))));
        return true;
    }();
    const QString fileName = fuzz::WriteInputFile(data, size, QStringLiteral("session.xif"));
    if (fileName.isEmpty() || !storeSet)
        return 0;
    size_t sum = 0;
    for (const char *section : {"SourceDB", "TargetDB"}) {
        try {
            sum += ReadLogon(fileName, QLatin1String(section));
        } catch (const Exception &) {
            // a refused logon is fine; a crash or a failed check is not
        }
    }
    try {
        const QString section = GetSessionSectionName(fileName);
        sum += ReadDestination(fileName, section.isEmpty() ? QStringLiteral("Load") : section);
    } catch (const Exception &) {
    }
    return sum == size_t(-1) ? 1 : 0;
}
