#include "core/model/UConvertSession.h"

#include "core/model/USessionModelFactory.h"
#include "platform/UIniFile.h"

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
    SetSessionContext(context);
}

TConvertSession::~TConvertSession() = default;

void TConvertSession::SaveToFile(const QString &fileName)
{
    TTaskSession::SaveToFile(fileName);
    WriteToFile(fileName);
}

void TConvertSession::WriteToFile(const QString &fileName)
{
    const QString section = Section();
    // One read and one atomic write for all the models: a model that raises half way leaves
    // the file as it was instead of old and new settings mixed.
    TIniFile ini(SessionFilePath(fileName));
    ini.BeginUpdate();
    for (const auto &model : FModels)
        model->SaveToFile(ini, section);
    ini.EndUpdate();
}

void TConvertSession::LoadFromFile(const QString &fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const QString section = Section();
    // Read once for all the models (and so all from the same content); nothing is written.
    TMyIniFile ini(SessionFilePath(fileName));
    ini.BeginUpdate();
    for (const auto &model : FModels) {
        model->LoadFromFile(ini, section);
        model->Refresh();
    }
    ini.EndUpdate();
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
    // A session loaded to compare with this one must not download where this one would not.
    auto session = FFactory.NewSessionByType(FConvertTypeOptions->Clone());
    if (session)
        session->SetSessionContext(FSessionContext);
    return session;
}

QString TConvertSession::GetDescription() const
{
    return QStringLiteral("From : ") + FModels[miSourceSet]->GetDescription()
           + QStringLiteral("\r\nTo : ") + FModels[miDestSet]->GetDescription();
}

} // namespace tolvane
