/*
 * Holds the export choices for large objects, moves them to and from one section of an ini file,
 * and works out the path of each row's file. The unload options build on the base class: save,
 * load, compare and assign run the base version for the two flags, then handle their own three
 * fields. The folder and the file path both come from SubFolder, so they agree for a given row and
 * FolderFileCount. A row's folder has to exist before its file can be opened there.
 */
#include "core/db/sql/ULobConvertOptions.h"

#include "core/base/URttiUtil.h"
#include "platform/UException.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

namespace tolvane {

namespace {

// These texts are the stored format: after a rename, values saved under the old key are no longer
// found.
const QString ExportBlobKey = QStringLiteral("ExportBlob");
const QString ExportClobKey = QStringLiteral("ExportClob");
const QString ToSeparateFileKey = QStringLiteral("ToSeparateFile");
const QString FolderRootKey = QStringLiteral("FolderRoot");
const QString FolderFileCountKey = QStringLiteral("FolderFileCount");

QString EightDigits(int number)
{
    // The 8 is a minimum width: 42 gives 00000042, while a number of nine digits is kept whole.
    return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

} // namespace

void TLobConvertOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteBool(section, ExportBlobKey, ExportBlob);
    ini.WriteBool(section, ExportClobKey, ExportClob);
}

void TLobConvertOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    ExportBlob = ini.ReadBool(section, ExportBlobKey, false);
    ExportClob = ini.ReadBool(section, ExportClobKey, false);
}

bool TLobConvertOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TLobConvertOptions>(const_cast<TDataConvertModel *>(&other));
    return ExportClob == options.ExportClob && ExportBlob == options.ExportBlob;
}

void TLobConvertOptions::Assign(const TLobConvertOptions &other)
{
    ExportClob = other.ExportClob;
    ExportBlob = other.ExportBlob;
}

void TBlobUnloadOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    TLobConvertOptions::SaveToFile(ini, section);
    ini.WriteBool(section, ToSeparateFileKey, ToSeparateFile);
    ini.WriteString(section, FolderRootKey, FolderRoot);
    ini.WriteInteger(section, FolderFileCountKey, FolderFileCount);
}

void TBlobUnloadOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    TLobConvertOptions::LoadFromFile(ini, section);
    ToSeparateFile = ini.ReadBool(section, ToSeparateFileKey, false);
    FolderRoot = ini.ReadString(section, FolderRootKey);
    FolderFileCount = ini.ReadInteger(section, FolderFileCountKey, DefaultFolderFileCount);
}

bool TBlobUnloadOptions::SameAs(const TDataConvertModel &other) const
{
    // The argument must be a TBlobUnloadOptions too, since its folder fields are read below.
    const auto &options =
        *TRttiUtil::CastTo<TBlobUnloadOptions>(const_cast<TDataConvertModel *>(&other));
    return TLobConvertOptions::SameAs(other) && ToSeparateFile == options.ToSeparateFile
           && FolderRoot == options.FolderRoot && FolderFileCount == options.FolderFileCount;
}

void TBlobUnloadOptions::Assign(const TLobConvertOptions &other)
{
    TLobConvertOptions::Assign(other);
    // Given plain LOB options, only the two flags change and the folder settings here stay as they
    // were.
    if (const auto *unload = dynamic_cast<const TBlobUnloadOptions *>(&other)) {
        ToSeparateFile = unload->ToSeparateFile;
        FolderRoot = unload->FolderRoot;
        FolderFileCount = unload->FolderFileCount;
    }
}

QString TBlobUnloadOptions::SubFolder(int row) const
{
    // A session file may hold any number here; one that cannot divide the rows is refused
    // before a file is written.
    if (FolderFileCount < 1)
        throw Exception(QStringLiteral("FolderFileCount must be at least 1, not ")
                        + QString::number(FolderFileCount));
    // Integer division groups the rows: with 1000 per folder, rows 0 to 999 share 00000000 and row
    // 2345 goes to 00000002.
    return FolderRoot + u'/' + EightDigits(row / FolderFileCount);
}

QString TBlobUnloadOptions::GetLobFileBase(int row) const
{
    return SubFolder(row) + u'/' + EightDigits(row);
}

void TBlobUnloadOptions::EnsureLobFolder(int row) const
{
    ForceFolders(SubFolder(row));
}

} // namespace tolvane
