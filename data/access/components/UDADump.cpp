/*
 * Turns table rows into a script of INSERT statements, fetching each table through a query of its
 * own. Backup drives the run: it checks the query text, empties the owner's text, writes the
 * header, then lets BackupData call BackupTable per table, which opens the rows and passes them to
 * WriteRows. Every line leaves through AddLine, so the choice between stream and string list is
 * made in one place. FQuery is kept between runs and supplies the naming rules, so it has to exist
 * before a name is quoted or normalized.
 */
#include "data/access/components/UDADump.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDBAccessUtils.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDlAssert.h"
#include "platform/UCurrency.h"
#include "platform/UDateTime.h"
#include "platform/UFieldTypes.h"
#include "platform/UFormatSettings.h"
#include "platform/dataset/UFields.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// Literals are written with "." and ":" whatever the process's separators are.
TFormatSettings LiteralSettings()
{
    // A copy is changed, so the process-wide settings stay as they are.
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = QLatin1Char('.');
    settings.TimeSeparator = QLatin1Char(':');
    return settings;
}

// Doubles each single quote so that it can't end the literal early: it's becomes 'it''s'.
QString Quoted(const QString &text)
{
    QString literal = text;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

QString DateTimeLiteral(const char *format, TDateTime value)
{
    return Quoted(FormatDateTime(QString::fromLatin1(format), value, LiteralSettings()));
}

} // namespace

TDADumpProcessor::TDADumpProcessor(TDADumpOwner &owner) : FOwner(owner) {}

TDADumpProcessor::~TDADumpProcessor() = default;

// A property number that no descendant handled ends here as an assertion failure, with the number
// as its text.
bool TDADumpProcessor::SetProp(int prop, const Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

bool TDADumpProcessor::GetProp(int prop, Variant &)
{
    throw EAssertionFailed(QString::number(prop));
}

void TDADumpProcessor::AddLine(const QString &line)
{
    if (QIODevice *stream = FOwner.Stream()) {
        const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
        // A short write counts as a failure as well as an error result, so the dump stops rather
        // than going on after a truncated line.
        if (stream->write(bytes) != bytes.size())
            throw Exception(QStringLiteral("Dump can not be written: %1")
                                .arg(stream->errorString()));
    } else {
        FOwner.SQL().Add(line);
    }
}

void TDADumpProcessor::AddText(const QString &text)
{
    // Split first so that each line passes through AddLine and gets the same line ending as the
    // rest of the dump.
    TStringList lines;
    lines.SetText(text);
    for (int i = 0; i < lines.Count(); ++i)
        AddLine(lines[i]);
}

void TDADumpProcessor::CheckQuery(const QString &query)
{
    if (!query.isEmpty() && FOwner.TableNames().Count() > 1)
        throw Exception(
            QStringLiteral("To execute BackupQuery TableNames must have not more than one table"));
}

void TDADumpProcessor::Backup(const QString &query)
{
    const QString text = query.trimmed();
    // Checked before the owner's text is cleared, so a rejected query leaves the previous dump in
    // place. The text is already trimmed, so a query of blanks counts as none and the tables are
    // dumped.
    CheckQuery(text);
    FOwner.SQL().Clear();
    if (FOwner.GenerateHeader())
        AddText(FOwner.HeaderText());
    BeforeData();
    BackupData(text);
    AfterData();
}

std::unique_ptr<TCustomDADataSet> TDADumpProcessor::CreateQuery()
{
    std::unique_ptr<TCustomDADataSet> query = FOwner.Connection().CreateDataSet();
    TDBAccessUtils::CheckConnection(query.get());
    if (TDlRecordSet *recordSet = query->GetIRecordSet())
        recordSet->SetProp(prExtendedFieldsInfo, Variant(false));
    return query;
}

std::unique_ptr<TCustomDADataSet> TDADumpProcessor::CreateTableQuery()
{
    return CreateQuery();
}

const TSQLInfo &TDADumpProcessor::GetSQLInfo()
{
    // BackupData creates FQuery, so on a first run BeforeData comes too early for an override to
    // quote a non-empty name.
    Q_ASSERT(FQuery);
    TDlCommand *command = FQuery->ProviderCommand();
    return command ? command->GetSQLInfo() : DefaultSQLInfo();
}

QString TDADumpProcessor::QuoteName(const QString &name)
{
    if (name.isEmpty())
        return name;
    const TSQLInfo &info = GetSQLInfo();
    if (FOwner.QuoteNames() || info.QuotesNeeded(name))
        return info.QuoteName(name);
    return name;
}

QStringList TDADumpProcessor::TablesToDump()
{
    QStringList tables;
    const TStringList &names = FOwner.TableNames();
    if (names.Count() > 0) {
        for (int i = 0; i < names.Count(); ++i)
            tables << GetSQLInfo().NormalizeName(names[i], FOwner.QuoteNames());
        return tables;
    }
    TStringList all;
    FOwner.Connection().GetTableNames(all, false, true);
    for (int i = 0; i < all.Count(); ++i)
        tables << QuoteName(all[i]);
    return tables;
}

void TDADumpProcessor::BackupData(const QString &query)
{
    // The query kept from an earlier run is bound again, because the owner may have another
    // connection by now.
    if (FQuery)
        FQuery->SetConnection(&FOwner.Connection());
    else
        FQuery = CreateQuery();
    if (!query.isEmpty()) {
        // With a query the owner's table names are not read; the empty name tells BackupTable to
        // take it from the result.
        BackupTable(QString(), query, 1, 1);
        return;
    }
    const QStringList tables = TablesToDump();
    for (int i = 0; i < tables.size(); ++i)
        BackupTable(tables[i], QString(), i + 1, int(tables.size()));
}

void TDADumpProcessor::BackupTable(QString tableName, const QString &query, int tableNum,
                                   int tableCount)
{
    std::unique_ptr<TCustomDADataSet> dataSet = CreateTableQuery();
    dataSet->SQL().SetText(query.isEmpty() ? QStringLiteral("SELECT * FROM ") + tableName
                                           : query);
    dataSet->Open();
    if (tableName.isEmpty()) {
        TDlRecordSet *recordSet = dataSet->GetIRecordSet();
        // The INSERT statements need a single target, so a join or a result without a table is
        // refused before anything is written for it.
        if (!recordSet || recordSet->TablesInfo().Count() != 1)
            throw Exception(QStringLiteral("Query must contain one table"));
        tableName = GetSQLInfo().NormalizeName(recordSet->TablesInfo().GetItem(0)->TableName(),
                                               FOwner.QuoteNames());
    }
    AddLine(QString());
    if (FOwner.AddDrop())
        AddLine(QStringLiteral("DELETE FROM ") + tableName + QLatin1Char(';'));
    // A query may select only some columns or reorder them, so its INSERT statements name their
    // columns whatever the owner's setting is.
    WriteRows(*dataSet, tableName, FOwner.IncludeColumnList() || !query.isEmpty(), tableNum,
              tableCount);
    dataSet->Close();
}

void TDADumpProcessor::WriteRows(TCustomDADataSet &query, const QString &tableName,
                                 bool withColumns, int tableNum, int tableCount)
{
    // An empty table gets no INSERT, though its DELETE, if asked for, is already written.
    if (query.Eof())
        return;
    const TFields &fields = query.Fields();
    // The part before the values is the same for each row and is built once, for example INSERT
    // INTO t(id, name) VALUES ( and then 1, 'a'); for one row.
    QString prefix = QStringLiteral("INSERT INTO ") + tableName;
    if (withColumns) {
        QStringList names;
        for (int i = 0; i < fields.Count(); ++i)
            names << QuoteName(fields[i]->FieldName);
        prefix += QStringLiteral("(") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    prefix += QStringLiteral(" VALUES (");
    for (; !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < fields.Count(); ++i)
            values << FieldValueToSQL(*fields[i]);
        AddLine(prefix + values.join(QStringLiteral(", ")) + QStringLiteral(");"));
        if (FOwner.OnBackupProgress) {
            // A uni-directional query knows only the rows fetched so far.
            const int count = std::max(query.RecordCount(), query.RecNo());
            // Taking the larger of the two counts keeps the result at 100 or below, and a count of
            // zero gives 0 instead of a division by zero. Row 1 of 3 reports 33, as the fraction
            // is cut off.
            const int percent = count > 0 ? int(std::trunc(query.RecNo() * 100.0 / count)) : 0;
            FOwner.OnBackupProgress(tableName, tableNum, tableCount, percent);
        }
    }
}

QString TDADumpProcessor::FieldValueToSQL(const TField &field) const
{
    // Tested before the type, so that a null never turns into a zero or an empty string.
    if (field.IsNull())
        return QStringLiteral("NULL");
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftShortint:
        return QString::number(field.GetAsInteger());
    case ftLargeint:
        return QString::number(field.GetAsLargeInt());
    case ftBoolean:
        return field.GetAsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
    case ftFloat:
    case ftSingle:
        // With a decimal comma, 1,5 would read as two values in the VALUES list.
        return FloatToStr(field.GetAsFloat(), LiteralSettings());
    case ftCurrency:
    case ftBCD:
        return CurrToStr(field.GetAsCurrency(), LiteralSettings());
    case ftDate:
        return DateTimeLiteral("yyyy-mm-dd", field.GetAsDateTime());
    case ftTime:
        return DateTimeLiteral("hh:nn:ss", field.GetAsDateTime());
    case ftDateTime:
    case ftTimeStamp: {
        // Milliseconds are kept for both types, with their leading zeros: dropped they would be
        // lost from the copy, and ".5" would read back as half a second.
        const TDateTime value = field.GetAsDateTime();
        // A time ending in 5 seconds and 7 milliseconds is written as 05.007, while a whole second
        // gets no fraction at all.
        const bool hasFraction = FormatDateTime(QStringLiteral("zzz"), value) != u"000";
        return DateTimeLiteral(hasFraction ? "yyyy-mm-dd hh:nn:ss.zzz" : "yyyy-mm-dd hh:nn:ss",
                               value);
    }
    case ftFMTBcd: {
        // The number is taken as text, not through a double, which could lose digits. The text
        // carries the process's separator, so 12,5 becomes 12.5 here.
        QString text = field.GetAsString();
        const QChar separator = FormatSettings().DecimalSeparator;
        const int at = text.indexOf(separator);
        if (at >= 0)
            text[at] = QLatin1Char('.');
        return text;
    }
    default:
        // Types without a case of their own are written as quoted text; a descendant that needs
        // another form for one overrides this method.
        return Quoted(field.GetAsString());
    }
}

} // namespace tolvane
