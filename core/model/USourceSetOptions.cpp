#include "core/model/USourceSetOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/USourceOptions.h"
#include "core/read/UDataReader.h"
#include "platform/UException.h"
#include "platform/UIniFile.h"

#include <exception>
#include <functional>

namespace tolvane {

namespace {

// Reads the sample of a session being opened. In the window a record path its file lacks (a
// session made for a file of another layout) leaves the sample empty and the session opens, so
// that the user can choose the path again on the source page; a run refuses it when it reads
// the sample, as the command line does here.
void ReadSampleToOpen(const TSessionContext &context, const std::function<void()> &read)
{
    try {
        read();
    } catch (const ERecordPathError &) {
        if (!context.GUI)
            throw;
    }
}

} // namespace

// ---- TSourceSetOptions

TSourceSetOptions::TSourceSetOptions(ISessionModelFactory &factory, const QString &sourceType)
    : FSourceType(sourceType), FSourceOptions(factory.NewSourceOptions(sourceType))
{
    Q_ASSERT(FSourceOptions);
}

TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::SetSessionContext(const TSessionContext &context)
{
    TDataConvertModel::SetSessionContext(context);
    FSourceOptions->SetSessionContext(context);
}

void TSourceSetOptions::AfterConvert(const QStringList &)
{
}

void TSourceSetOptions::FetchSource()
{
}

// ---- T1ItemSourceSetOptions

void T1ItemSourceSetOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FSourceOptions->SaveToFile(ini, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FSourceOptions->LoadFromFile(ini, section);
    ReadSampleToOpen(SessionContext(), [this] { FSourceOptions->Refresh(); });
}

bool T1ItemSourceSetOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<T1ItemSourceSetOptions>(const_cast<TDataConvertModel *>(&other));
    return FSourceOptions->SameAs(*options.FSourceOptions);
}

void T1ItemSourceSetOptions::ConfigOne(int)
{
}

void T1ItemSourceSetOptions::FetchSource()
{
    FSourceOptions->FetchSource();
}

int T1ItemSourceSetOptions::GetItemCount() const
{
    return 1;
}

QString T1ItemSourceSetOptions::GetSourceName(int) const
{
    return FSourceOptions->GetSourceName();
}

QString T1ItemSourceSetOptions::GetDescription() const
{
    return FSourceOptions->GetSourceName();
}

// ---- TNItemSourceSetOptions

TNItemSourceSetOptions::TNItemSourceSetOptions(ISessionModelFactory &factory,
                                               const QString &sourceType, const QString &setType)
    : TSourceSetOptions(factory, sourceType), FSetTypeText(setType),
      FChoiceOptions(factory.NewSourceSetChoiceOptions(sourceType))
{
    Q_ASSERT(FChoiceOptions);
    FSourceOptions->SetSetType(setType);
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SetSessionContext(const TSessionContext &context)
{
    TSourceSetOptions::SetSessionContext(context);
    FChoiceOptions->SetSessionContext(context);
}

void TNItemSourceSetOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FChoiceOptions->SaveToFile(ini, section);
    FSourceOptions->SaveToFile(ini, section);
}

void TNItemSourceSetOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FChoiceOptions->LoadFromFile(ini, section);
    // A set of N sources to N destinations keeps a column choice only when one was saved.
    if (FSetTypeText == QLatin1String(SetTypeNTo1)
        || ini.TextContains(QStringLiteral("MapColumns=")))
        FSourceOptions->LoadFromFile(ini, section);
    const QString firstFile = FChoiceOptions->GetFirstItem();
    // A folder without files (all moved away by the last run) has no sample to read; the
    // session loads and runs no item.
    if (firstFile.isEmpty()) {
        FSourceOptions->SetSourceName(firstFile);
        return;
    }
    ReadSampleFrom(FChoiceOptions->IndexOfItem(firstFile));
}

void TNItemSourceSetOptions::ReadSampleFrom(int first)
{
    // A file that cannot be read is one failed item of the run, not the end of the set: a run
    // that moves the files it imported leaves the damaged ones behind, and one of them may come
    // first. The sample then comes from the next file that reads; with none, the first error
    // stands.
    std::exception_ptr firstError;
    for (int index = first; index < FChoiceOptions->GetItemCount(); ++index) {
        try {
            // Set up as its item is, so that the sample comes from the file the scan listed.
            FChoiceOptions->ConfigItem(*FSourceOptions, index);
            FSourceOptions->Refresh();
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (!firstError)
        return;
    // The set stands on its first file, whose error is the one reported (or, in the window,
    // the file the source page opens on).
    FChoiceOptions->ConfigItem(*FSourceOptions, first);
    ReadSampleToOpen(SessionContext(), [&] { std::rethrow_exception(firstError); });
}

bool TNItemSourceSetOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TNItemSourceSetOptions>(const_cast<TDataConvertModel *>(&other));
    return FChoiceOptions->SameAs(*options.FChoiceOptions)
           && FSourceOptions->SameAs(*options.FSourceOptions);
}

void TNItemSourceSetOptions::Refresh()
{
    FChoiceOptions->Refresh();
}

void TNItemSourceSetOptions::AfterConvert(const QStringList &succeededItems)
{
    FChoiceOptions->AfterConvert(succeededItems);
}

void TNItemSourceSetOptions::FetchSource()
{
    FChoiceOptions->CheckSource();
}

void TNItemSourceSetOptions::ConfigOne(int index)
{
    FChoiceOptions->ConfigItem(*FSourceOptions, index);
    if (FSetTypeText == QLatin1String(SetTypeNToN))
        FSourceOptions->ClearSelectionIfUnmapped();
    FSourceOptions->Refresh();
}

int TNItemSourceSetOptions::GetItemCount() const
{
    return FChoiceOptions->GetItemCount();
}

QString TNItemSourceSetOptions::GetFirstItem() const
{
    return FChoiceOptions->GetFirstItem();
}

QString TNItemSourceSetOptions::GetSourceName(int) const
{
    return FChoiceOptions->GetFolder();
}

QString TNItemSourceSetOptions::GetDescription() const
{
    return FChoiceOptions->GetDescription();
}

int TNItemSourceSetOptions::IndexOfItem(const QString &name) const
{
    return FChoiceOptions->IndexOfItem(name);
}

QString TNItemSourceSetOptions::GetItemBaseName(const QString &name) const
{
    return FChoiceOptions->GetItemBaseName(name);
}

QStringList TNItemSourceSetOptions::GetItemNames() const
{
    return FChoiceOptions->GetItemNames();
}

// ---- TSourceSetChoiceOptions

QString TSourceSetChoiceOptions::MakeRelativeName(const QString &path) const
{
    return path;
}

QString TSourceSetChoiceOptions::MakeFullName(const QString &name) const
{
    return name;
}

QString TSourceSetChoiceOptions::GetItemBaseName(const QString &name) const
{
    return name;
}

void TSourceSetChoiceOptions::AfterConvert(const QStringList &)
{
}

void TSourceSetChoiceOptions::CheckSource() const
{
}

} // namespace tolvane
