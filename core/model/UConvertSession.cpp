#include "core/model/UConvertSession.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertItem.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/UItemMapOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/UStringList.h"

#include <QFileInfo>

namespace tolvane {

namespace {

// The extension of the file name with its point, as the factory registers it.
QString FileExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// Session files are read and written by their full path, whatever the current folder.
QString SessionFilePath(const QString &fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// No setting can mean a NUL character, and a file name holding one would be cut there by the
// system and name another file: the whole session is refused instead.
void RefuseNulCharacters(const TMyIniFile &ini, const QString &section)
{
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString &line = lines[i];
        if (line.contains(QChar(u'\0')))
            throw Exception(QStringLiteral("Invalid ") + EscapeControlChars(line.section(u'=', 0, 0))
                            + QStringLiteral(" in the session file: the value holds a NUL "
                                             "character."));
    }
}

// The logon sections of a session file, each as its lines name=value.
using TLogonSections = std::vector<std::pair<QString, TStringList>>;

TLogonSections ReadLogons(const TIniFile &ini)
{
    TLogonSections logons;
    for (const char *name : SessionLogonSections) {
        const QString section = QLatin1String(name);
        TStringList lines;
        ini.ReadSectionValues(section, lines);
        if (lines.Count() > 0)
            logons.emplace_back(section, std::move(lines));
    }
    return logons;
}

void WriteLogons(TIniFile &ini, const TLogonSections &logons)
{
    for (const auto &[section, lines] : logons)
        for (int i = 0; i < lines.Count(); ++i)
            ini.WriteString(section, lines.Names(i), lines.ValueFromIndex(i));
}

} // namespace

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> options,
                                 ISessionModelFactory &factory, const TSessionContext &context)
    : FFactory(factory), FConvertTypeOptions(options.get())
{
    auto sourceSet = factory.NewSourceSetOptions(*options);
    auto destSet = factory.NewDestSetOptions(*options);
    auto itemMap = factory.NewItemMapOptions(*options);
    FModels.push_back(std::move(options));
    FModels.push_back(std::move(sourceSet));
    FModels.push_back(std::move(destSet));
    FModels.push_back(std::move(itemMap));
    FModels.push_back(factory.NewRowsSelectOptions());
    FModels.push_back(factory.NewMiscOptions());
    ConnectItemMap();
    FItem = std::make_unique<TConvertItem>();
    SetSessionContext(context);
}

void TConvertSession::ConnectItemMap()
{
    // Sessions assembled from partial models (tests of one model) have nothing to connect.
    auto *itemMap = dynamic_cast<TItemMapOptions *>(FModels[miItemMap].get());
    if (!itemMap)
        return;
    itemMap->SetSourceSetOptions(dynamic_cast<TSourceSetOptions *>(FModels[miSourceSet].get()));
    itemMap->SetDestSetOptions(dynamic_cast<TDestSetOptions *>(FModels[miDestSet].get()));
}

template <class T> T &TConvertSession::ModelAs(TModelIndex index) const
{
    return *TRttiUtil::CastTo<T>(FModels[index].get());
}

TSourceSetOptions &TConvertSession::SourceSetOptions() const
{
    return ModelAs<TSourceSetOptions>(miSourceSet);
}

TDestSetOptions &TConvertSession::DestSetOptions() const
{
    return ModelAs<TDestSetOptions>(miDestSet);
}

TItemMapOptions &TConvertSession::ItemMapOptions() const
{
    return ModelAs<TItemMapOptions>(miItemMap);
}

TConvertRowsSelectOptions &TConvertSession::RowsSelectOptions() const
{
    return ModelAs<TConvertRowsSelectOptions>(miRowsSelect);
}

TConvertMiscOptions &TConvertSession::MiscOptions() const
{
    return ModelAs<TConvertMiscOptions>(miMisc);
}

int TConvertSession::GetItemCount() const
{
    return ItemMapOptions().GetItemCount();
}

void TConvertSession::ConfigOne(int index)
{
    ItemMapOptions().ConfigOne(index);
    for (const auto &model : FModels)
        TLog::GetGlobalLogger().Debug(model->GetDescription());
    TSourceOptions &source = SourceSetOptions().SourceOptions();
    FItem->Wire(source, DestSetOptions().DestOptions(), RowsSelectOptions(), MiscOptions(),
                GetItemCount() > 1);
    // The run appends to its log file while it reads the source: the two must differ.
    const auto *fileSource = dynamic_cast<const TFileSourceOptions *>(&source);
    if (fileSource && IsSameFile(MiscOptions().LogFile, fileSource->GetSourceName()))
        throw Exception(QStringLiteral("Log File can not set to Source Data File."));
}

bool TConvertSession::NeedsConvert() const
{
    return DestSetOptions().DestOptions().WritesData();
}

void TConvertSession::AfterConvertOne(int)
{
    ItemMapOptions().AfterConvertOne();
}

QStringList TConvertSession::SourceFileNames() const
{
    const TSourceSetOptions &sourceSet = SourceSetOptions();
    if (const auto *folderSet = dynamic_cast<const TNItemSourceSetOptions *>(&sourceSet)) {
        QStringList names;
        for (const QString &name : folderSet->GetItemNames())
            names.append(folderSet->ChoiceOptions().MakeFullName(name));
        return names;
    }
    const auto *fileSource = dynamic_cast<const TFileSourceOptions *>(&sourceSet.SourceOptions());
    return fileSource ? QStringList{fileSource->GetSourceFile()} : QStringList();
}

QStringList TConvertSession::SavedSourceFileNames(const TMyIniFile &ini)
{
    const TSourceSetOptions &sourceSet = SourceSetOptions();
    if (const auto *folderSet = dynamic_cast<const TNItemSourceSetOptions *>(&sourceSet)) {
        // The folder's files, without a sample read.
        folderSet->ChoiceOptions().LoadFromFile(ini, Section());
        return SourceFileNames();
    }
    if (dynamic_cast<const TFileSourceOptions *>(&sourceSet.SourceOptions()))
        return {TFileSourceOptions::SavedSourceFile(ini, Section())};
    return {};
}

QString TConvertSession::GetItemSourceName() const
{
    return SourceSetOptions().SourceOptions().GetShortName();
}

QString TConvertSession::GetItemDestName() const
{
    return DestSetOptions().DestOptions().GetDestName();
}

bool TConvertSession::IsBlank() const
{
    return FileName().isEmpty()
           && (DestSetOptions().DestOptions().GetDestDescription().isEmpty()
               || GetItemCount() == 0);
}

TConvertSession::~TConvertSession() = default;

void TConvertSession::WriteToFile(const QString &fileName)
{
    const QString section = Section();
    // One read and one atomic write for all the models: a model that raises half way leaves
    // the file as it was instead of old and new settings mixed.
    TIniFile ini(SessionFilePath(fileName));
    ini.BeginUpdate();
    if (!MayHoldSession(ini))
        throw Exception(NotSessionFileText(fileName));
    // The file holds this session alone: another session's keys, sections and logon written
    // over would be read back as this one's. Only the logon made for this session's own file
    // stays with it, or one a file holding no session yet was made with (a batch's, before its
    // session was saved into it).
    const bool ownLogon = IsSameFile(fileName, FileName()) || GetSessionSectionName(ini).isEmpty();
    const TLogonSections logons = ownLogon ? ReadLogons(ini) : TLogonSections();
    ini.Clear();
    for (const auto &model : FModels)
        model->SaveToFile(ini, section);
    WriteLogons(ini, logons);
    ini.EndUpdate();
    FKindFromExtension = false; // the file now names the kind
}

void TConvertSession::SaveToFile(const QString &fileName)
{
    // The backup of the file saved over is made first: refused only by the write, a document
    // saved over by mistake would already have replaced the last good backup.
    // A file that cannot be read is left to the write, which names why.
    const QString path = SessionFilePath(fileName);
    if (QFileInfo(path).isReadable() && !MayHoldSession(path))
        throw Exception(NotSessionFileText(fileName));
    TTaskSession::SaveToFile(fileName);
}

void TConvertSession::LoadFromFile(const QString &fileName)
{
    // Read once for all the models (and so all from the same content); nothing is written.
    TMyIniFile ini(SessionFilePath(fileName));
    ini.BeginUpdate();
    // A kind taken from the extension is taken so again: read from the file, the kind would be
    // empty and the session loaded to compare with this one would differ without an edit.
    LoadFromFile(fileName, ini, FKindFromExtension ? TTypeOptions::FromExtension : TTypeOptions::Load);
    ini.EndUpdate();
}

void TConvertSession::LoadFromFile(const QString &fileName, const TMyIniFile &ini,
                                   TTypeOptions typeOptions)
{
    // Opened as a session of a chosen kind, a file without a session section (an XML file, a
    // document) would load as an empty session.
    if (typeOptions != TTypeOptions::FromExtension && QFileInfo::exists(ini.FileName())
        && GetSessionSectionName(ini).isEmpty())
        throw Exception(NotSessionFileText(fileName));
    TTaskSession::LoadFromFile(fileName);
    FKindFromExtension = typeOptions == TTypeOptions::FromExtension;
    const QString section = Section();
    RefuseNulCharacters(ini, section);
    for (const auto &model : FModels) {
        // Loaded from this very section, nothing can have changed; or the file has no kind of
        // its own and keeps the one its extension gave.
        if (model.get() == FConvertTypeOptions && typeOptions != TTypeOptions::Load)
            continue;
        model->LoadFromFile(ini, section);
        model->Refresh();
    }
    if (FConvertTypeOptions->ConvertType().isEmpty())
        FConvertTypeOptions->SetConvertType(FFactory.GetConvertTypeOfExt(FileExtension(fileName)));
}

bool TConvertSession::SameAs(const TTaskSession &other) const
{
    const auto *session = dynamic_cast<const TConvertSession *>(&other);
    if (!session || session->FModels.size() != FModels.size())
        return false;
    for (size_t i = 0; i < FModels.size(); ++i)
        if (!FModels[i]->SameAs(*session->FModels[i]))
            return false;
    return true;
}

void TConvertSession::SetSessionContext(const TSessionContext &context)
{
    FSessionContext = context;
    for (const auto &model : FModels)
        model->SetSessionContext(context);
}

std::unique_ptr<TTaskSession> TConvertSession::NewSameTypeSession() const
{
    // A session loaded to compare with this one must not download where this one would not,
    // and compares settings alone.
    auto session = FFactory.NewSessionByType(FConvertTypeOptions->Clone());
    if (session) {
        TSessionContext context = FSessionContext;
        context.ReadsSources = false;
        session->SetSessionContext(context);
        session->FKindFromExtension = FKindFromExtension;
    }
    return session;
}

QString TConvertSession::GetDescription() const
{
    return QStringLiteral("From : ") + FModels[miSourceSet]->GetDescription()
           + QStringLiteral("\r\nTo : ") + FModels[miDestSet]->GetDescription();
}

} // namespace tolvane
