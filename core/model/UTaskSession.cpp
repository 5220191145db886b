#include "core/model/UTaskSession.h"

#include "core/base/ULog.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"

#include <QFileInfo>

namespace tolvane {

TTaskSession::TTaskSession() = default;

TTaskSession::~TTaskSession() = default;

void TTaskSession::SetFileSetting(const TSessionFileSetting &setting)
{
    FFilter = setting.Filter;
    FDefaultExt = setting.DefaultExt;
    FSection = setting.Section;
    const QString subKey = QLatin1String(RecentListKeyPrefix) + setting.RecentListName;
    if (subKey == FRecentListInfo.SubKey)
        return;
    FRecentListInfo.SubKey = subKey;
    FRecentList.reset();
    OpenRecentList();
}

bool TTaskSession::OpenRecentList()
{
    if (!FRecentList && !FRecentListInfo.SubKey.isEmpty()) {
        FRecentList.reset(CreateMruList(FRecentListInfo));
        // The recent list is a convenience; a settings store that cannot hold it must not
        // stop a session from being used, nor a scheduled run.
        if (!FRecentList)
            TLog::GetGlobalLogger().Debug(QStringLiteral("Unable to create MRU"));
    }
    return FRecentList != nullptr;
}

const QString &TTaskSession::Section()
{
    if (FSection.isEmpty())
        FSection = QStringLiteral("Convert");
    return FSection;
}

void TTaskSession::AddToRecentList(const QString &fileName)
{
    // By its full name: the list is read from other folders (the window, another run).
    if (OpenRecentList())
        AddMruString(FRecentList.get(), QFileInfo(fileName).absoluteFilePath());
}

void TTaskSession::SaveToFile(const QString &fileName)
{
    if (QFileInfo::exists(fileName)) {
        try {
            // With the session's own mode: a private session keeps a private copy.
            CopyFileAtomic(fileName, fileName + QStringLiteral(".bak"));
        } catch (const Exception &error) {
            // The backup is a courtesy; the save itself still runs and reports its own errors.
            TLog::GetGlobalLogger().Debug(error.Message());
        }
    }
    // The session takes the name only once its settings are there: after a failed write it is
    // still changed, and closing still asks about it.
    WriteToFile(fileName);
    FFileName = fileName;
    AddToRecentList(fileName);
}

void TTaskSession::LoadFromFile(const QString &fileName)
{
    FFileName = fileName;
    AddToRecentList(fileName);
}

bool TTaskSession::IsChanged() const
{
    if (FFileName.isEmpty())
        return true;
    const std::unique_ptr<TTaskSession> saved = NewSameTypeSession();
    try {
        saved->LoadFromFile(FFileName);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // A file that cannot be read back (its source no longer parses) cannot be shown to hold
        // this session: closing asks rather than failing and dropping the edits.
        TLog::GetGlobalLogger().Debug(error.Message());
        return true;
    }
    return !saved->SameAs(*this);
}

QString TTaskSession::GetCaption() const
{
    return FFileName.isEmpty() ? GetDescription() : FFileName;
}

} // namespace tolvane
