#include "core/model/USourceOptions.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/base/UUtils.h"
#include "core/model/USourceSetOptions.h"
#include "core/read/UFileDownloader.h"
#include "core/read/UFileReader.h"
#include "core/read/UProgressMonitor.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFileNames.h"
#include "platform/UFormatSettings.h"
#include "platform/UIniFile.h"
#include "platform/UScopeGuard.h"
#include "platform/UStringList.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>

namespace tolvane {

namespace {

const QString ColumnsKey = QStringLiteral("Columns");
const QString SelectedColumnNamesKey = QStringLiteral("SelectedColumnNames");
const QString MapColumnsKey = QStringLiteral("MapColumns");
const QString SourceFileKey = QStringLiteral("SourceFile");
const QString OldSourceFileKey = QStringLiteral("DataFile");
const QString SourceUrlKey = QStringLiteral("SourceUrl");
const QString SetType1To1 = QStringLiteral("SetType1To1");
const QString ListSeparator = QStringLiteral("|");

// The parts of a stored list; the whole text is trimmed once, the parts are left as they are.
QStringList SplitList(const QString &text)
{
    TStringList parts;
    SplitString(text, ListSeparator, parts);
    return parts.ToQStringList();
}

// A list compared the way it reads as lines: the same names in the same order.
QString ListText(const QStringList &list)
{
    return list.join(u'\n').trimmed();
}

QString ExtractFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// ---- TSourceOptions

TSourceOptions::TSourceOptions() = default;

TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::AfterConstruction()
{
    FSetType = SetType1To1;
    FTableStruct = CreateTableStruct();
    FDataReader = CreateDataReader();
    FColumnReaderAdapter = std::make_unique<TPartColumnDataReaderAdapter>();
}

std::unique_ptr<TTableStruct> TSourceOptions::CreateTableStruct()
{
    return std::make_unique<TTableStruct>();
}

void TSourceOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    QStringList columns;
    for (const QString &index : FSelectedIndexes)
        columns.append(QString::number(StrToInt(index) + 1));
    ini.WriteString(section, ColumnsKey, columns.join(ListSeparator));
    ini.WriteString(section, SelectedColumnNamesKey, FSelectedColumnNames.join(ListSeparator));
    ini.WriteBool(section, MapColumnsKey, FMapColumns);
}

void TSourceOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    const QString columns = ini.ReadString(section, ColumnsKey);
    if (!columns.isEmpty()) {
        QStringList indexes;
        for (const QString &column : SplitList(columns)) {
            // Columns count from 1: the smallest integer has no index below it.
            const int number = StrToInt(column);
            if (number == std::numeric_limits<int>::min())
                throw EConvertError(InvalidTextMessage(column, "column number"));
            indexes.append(QString::number(number - 1));
        }
        FSelectedIndexes = indexes;
    }
    const QString names = ini.ReadString(section, SelectedColumnNamesKey);
    if (!names.isEmpty())
        FSelectedColumnNames = SplitList(names);
    FMapColumns = ini.ReadBool(section, MapColumnsKey, false);
}

bool TSourceOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TSourceOptions>(const_cast<TDataConvertModel *>(&other));
    // A session loaded only to be compared reads no sample: the columns are the other's.
    const QStringList &origin =
        FOriginColumnNames.isEmpty() ? options.FOriginColumnNames : FOriginColumnNames;
    return TakenColumnNames(origin) == options.TakenColumnNames(origin);
}

QStringList TSourceOptions::TakenColumnNames(const QStringList &origin) const
{
    if ((FSetType == QLatin1String(SetTypeNToN) && !FMapColumns)
        || (FSelectedIndexes.isEmpty() && FSelectedColumnNames.isEmpty()))
        return origin;
    if (!FSelectedColumnNames.isEmpty())
        return FSelectedColumnNames;
    QStringList names;
    for (const QString &index : FSelectedIndexes) {
        const int column = StrToInt(index);
        names.append(column >= 0 && column < origin.size() ? origin.at(column) : index);
    }
    return names;
}

void TSourceOptions::ClearSample()
{
    FOriginColumnNames.clear();
    FSampleRows.clear();
    FTableStruct->Clear();
    FSampleKey.clear();
}

void TSourceOptions::Refresh()
{
    FTableStruct->Clear();
    if (!SessionContext().ReadsSources)
        return;
    // Taken before reading: a change while the sample is read shows at the next Refresh.
    const QStringList key = SampleKey();
    if (!key.isEmpty() && key == FSampleKey)
        return;
    ClearSample();
    if (FSampleReadRunner)
        FSampleReadRunner(GetSourceName(), [this] { ReadSample(); });
    else
        ReadSample();
    FSampleKey = key;
}

QStringList TSourceOptions::SampleKey() const
{
    return {};
}

void TSourceOptions::ReadSample()
{
    ConfigSampleReader();
    TDataReader &reader = *FDataReader;
    reader.OpenFirst(SampleRowCount);
    {
        // The file is let go on a failure too; the first error is the one reported.
        const TScopeFail closeOnFailure([&] { reader.Close(); });
        // The reader's row count decides how many rows are read, not HasNext.
        const int rowCount = std::min(reader.GetRowCount(), SampleRowCount);
        const int fieldCount = reader.GetFieldCount();
        for (int column = 0; column < fieldCount; ++column)
            FOriginColumnNames.append(reader.GetFieldName(column));
        for (int row = 0; row < rowCount; ++row) {
            if (row > 0)
                reader.Next();
            QStringList values;
            values.reserve(fieldCount);
            for (int column = 0; column < fieldCount; ++column)
                values.append(reader.GetValue(column));
            FSampleRows.append(values);
        }
    }
    reader.Close();
}

void TSourceOptions::FetchSource()
{
}

QString TSourceOptions::GetDescription() const
{
    return TDataConvertModel::GetDescription() + QStringLiteral("\r\nSource:") + GetSourceName();
}

TDataReader *TSourceOptions::GetDataReader()
{
    if (AllColumnsSelected())
        return FDataReader.get();
    UpdateSelectedIndexes();
    return FColumnReaderAdapter->Wrap(FDataReader.get(), FSelectedIndexes);
}

TSampleRows TSourceOptions::SelectedSampleRows() const
{
    if (AllColumnsSelected())
        return FSampleRows;
    TSampleRows rows;
    rows.reserve(FSampleRows.size());
    for (const QStringList &row : FSampleRows) {
        QStringList values;
        values.reserve(FSelectedIndexes.size());
        for (const QString &index : FSelectedIndexes)
            values.append(row.value(index.toInt()));
        rows.append(values);
    }
    return rows;
}

void TSourceOptions::ConfigSampleReader()
{
    ConfigDataReader();
}

void TSourceOptions::ApplyColumnsToTableStruct()
{
    FTableStruct->SetFieldNames(FSelectedColumnNames);
}

QStringList TSourceOptions::GetSelectedColumnNames() const
{
    QStringList names;
    for (const QString &index : FSelectedIndexes) {
        const int column = StrToInt(index);
        if (column < 0 || column >= FOriginColumnNames.size())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(column));
        names.append(FOriginColumnNames.at(column));
    }
    return names;
}

void TSourceOptions::CheckSelectedColumns()
{
    const int last = OriginColumnCount() - 1;
    for (const QString &index : FSelectedIndexes) {
        if (StrToInt(index) > last) {
            // The names stay, so that the indexes can be found again by name.
            FSelectedIndexes.clear();
            return;
        }
    }
}

bool TSourceOptions::MatchColumnsByName() const
{
    return true;
}

void TSourceOptions::BeforePrepareConvert()
{
}

int TSourceOptions::IndexOfColumn(const QString &name) const
{
    for (int i = 0; i < FOriginColumnNames.size(); ++i)
        if (FOriginColumnNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TSourceOptions::InitTableStruct()
{
    ApplyColumnsToTableStruct();
}

void TSourceOptions::PrepareConvert()
{
    BeforePrepareConvert();
    Refresh();
    CheckSelectedColumns();
    // Names listed without indexes (a session written by hand) select by name, never by place.
    if (FSelectedIndexes.isEmpty() && FSelectedColumnNames.isEmpty())
        SelectAll();
    else if (FSelectedIndexes.isEmpty())
        UpdateSelectedIndexes();
    ApplyColumnsToTableStruct();
    ConfigDataReader();
}

bool TSourceOptions::AllColumnsSelected() const
{
    if (MatchColumnsByName() && !FSelectedColumnNames.isEmpty())
        return ListText(FSelectedColumnNames) == ListText(FOriginColumnNames);
    // Without names the indexes decide, and only in reader order: a session that keeps just
    // "Columns=3|1|2" must not have its values land in the wrong destination columns.
    if (FSelectedIndexes.size() != FOriginColumnNames.size())
        return false;
    for (int i = 0; i < FSelectedIndexes.size(); ++i)
        if (FSelectedIndexes.at(i) != QString::number(i))
            return false;
    return true;
}

void TSourceOptions::UpdateSelectedIndexes()
{
    if (FSelectedColumnNames.isEmpty())
        return;
    // A name the source lacks keeps its place as -1, read empty: the columns after it still
    // reach their own destination columns.
    QStringList indexes;
    for (const QString &name : FSelectedColumnNames)
        indexes.append(QString::number(IndexOfColumn(name)));
    FSelectedIndexes = indexes;
}

void TSourceOptions::SelectAll()
{
    FSelectedIndexes.clear();
    for (int i = 0; i < FOriginColumnNames.size(); ++i)
        FSelectedIndexes.append(QString::number(i));
    FSelectedColumnNames = FOriginColumnNames;
}

QStringList TSourceOptions::GetSourceFieldTypes() const
{
    return FTableStruct->GetFieldTypeNames().ToQStringList();
}

void TSourceOptions::ClearSelectionIfUnmapped()
{
    if (!FMapColumns)
        ClearSelectedColumns();
}

bool TSourceOptions::IsColumnSelected(int index) const
{
    return IndexOfSelectedColumn(index) >= 0;
}

int TSourceOptions::IndexOfSelectedColumn(int index) const
{
    return int(FSelectedIndexes.indexOf(QString::number(index)));
}

int TSourceOptions::ItemOfColumn(int index) const
{
    return FSelectedIndexes.isEmpty() ? index : IndexOfSelectedColumn(index);
}

void TSourceOptions::ClearSelectedColumns()
{
    FSelectedIndexes.clear();
    FSelectedColumnNames.clear();
}

void TSourceOptions::AddSelectedColumn(int index, const QString &name)
{
    FSelectedIndexes.append(QString::number(index));
    FSelectedColumnNames.append(name);
}

// ---- TFileSourceOptions

TFileSourceOptions::TFileSourceOptions() = default;

TFileSourceOptions::~TFileSourceOptions() = default;

void TFileSourceOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    TSourceOptions::SaveToFile(ini, section);
    ini.WriteString(section, SourceFileKey, FSourceFile);
    ini.WriteString(section, SourceUrlKey, FSourceUrl);
}

void TFileSourceOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    TSourceOptions::LoadFromFile(ini, section);
    SetSourceFile(SavedSourceFile(ini, section));
    FSourceUrl = ini.ReadString(section, SourceUrlKey);
}

QString TFileSourceOptions::SavedSourceFile(const TMyIniFile &ini, const QString &section)
{
    const QString file = ReadSessionPath(ini, section, SourceFileKey);
    return file.isEmpty() ? ReadSessionPath(ini, section, OldSourceFileKey) : file;
}

void TFileSourceOptions::Refresh()
{
    // A file that is not there has no sample yet: a URL's is fetched when a run starts, and in
    // the window the source page asks for a file that was moved or deleted. The command line
    // refuses a missing file here.
    if (!QFileInfo::exists(FSourceFile) && (!FSourceUrl.isEmpty() || SessionContext().GUI)) {
        ClearSample();
        return;
    }
    TSourceOptions::Refresh();
}

void TFileSourceOptions::FetchSource()
{
    if (FSourceUrl.isEmpty())
        return;
    // In the window the file is the one the URL page has just fetched, or kept from a run
    // before: the user sees it and runs it, also while the server cannot be reached. The
    // command line fetches afresh for every run.
    if (SessionContext().GUI && QFileInfo::exists(FSourceFile))
        return;
    DownloadSourceFile();
}

bool TFileSourceOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TFileSourceOptions>(const_cast<TDataConvertModel *>(&other));
    // A single source saves both its file and its URL (the file the URL is fetched into), so
    // both are edits; a source of a set takes its file from the set.
    if (FSetType == SetType1To1
        && (FSourceUrl != options.FSourceUrl || FSourceFile != options.FSourceFile))
        return false;
    return TSourceOptions::SameAs(other);
}

void TFileSourceOptions::DownloadSourceFile()
{
    TLogger &log = TLog::GetLogger(QStringLiteral("cmdline"));
    log.Info(QStringLiteral("Start download"));
    // A line feed in a name would end the log line and start a forged one.
    log.Info(QStringLiteral("From ") + EscapeControlChars(FSourceUrl));
    log.Info(QStringLiteral("To ") + EscapeControlChars(FSourceFile));
    bool failed = false;
    QString message;
    try {
        Download(FSourceUrl, FSourceFile);
    } catch (const std::exception &error) {
        failed = true;
        message = ErrorMessage(error);
    }
    log.Info(QStringLiteral("End download"));
    if (failed)
        throw Exception(QStringLiteral("Download exception: ") + message);
}

void TFileSourceOptions::Download(const QString &url, const QString &fileName)
{
    TMockProgressMonitor monitor;
    TFileDownloader downloader;
    downloader.SetProgressMonitor(&monitor);
    downloader.Download(url, fileName);
}

void TFileSourceOptions::ConfigDataReader()
{
    auto *reader = TRttiUtil::CastTo<TFileReader>(FDataReader.get());
    reader->SetAddFileNameColumn(FFileNameAsColumn);
    reader->SetFileNameWithoutExt(FWithoutExt);
    reader->SetListedFile(FListedFile);
}

QStringList TFileSourceOptions::SampleKey() const
{
    // The stamp the document cache goes by: a file it would not parse again reads the same.
    const QFileInfo info(FSourceFile);
    if (!info.exists())
        return {};
    return {FSourceFile, QString::number(info.lastModified().toMSecsSinceEpoch()),
            QString::number(info.size()), FSetType, QString::number(FFileNameAsColumn),
            QString::number(FWithoutExt)};
}

void TFileSourceOptions::CheckSelectedColumns()
{
}

void TFileSourceOptions::InitTableStruct()
{
    SelectAll();
    FTableStruct->SetFieldNames(GetSelectedColumnNames());
    FTableStruct->ReadSourceSampleForFieldTypes(FSampleRows);
}

QString TFileSourceOptions::GetSourceName() const
{
    return FSourceUrl.isEmpty() ? FSourceFile : FSourceUrl;
}

QString TFileSourceOptions::GetShortName() const
{
    return ExtractFileName(FSourceFile);
}

void TFileSourceOptions::SetSourceName(const QString &name)
{
    SetSourceFile(name);
}

void TFileSourceOptions::SetSourceFile(const QString &path)
{
    FSourceFile = path;
    FListedFile = TFileIdentity();
    FSourceBaseName = ExtractFileBaseName(path);
    FProposedDestName = FSourceBaseName;
}

void TFileSourceOptions::SetParam(const QString &name, const QString &value)
{
    if (name.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
        FSourceUrl = value;
}

QString TFileSourceOptions::GetParam(const QString &name) const
{
    if (name.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
        return FSourceUrl;
    if (name.compare(QLatin1String("datafile"), Qt::CaseInsensitive) == 0)
        return FSourceFile;
    return QString();
}

} // namespace tolvane
