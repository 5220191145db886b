/*
 * Supplies the program-specific parts that TDBConvertApp asks for through overrides. The window
 * and options dialog come from callables held in function-local statics, shared by the whole
 * process. The program must install them before RunGUI or CreateOptionsDialog runs; a later setter
 * call replaces the earlier callable.
 */
#include "core/app/UTolvane.h"

#include "core/app/UTolvaneSessionObjectFactory.h"
#include "platform/UFolders.h"

#include <QCoreApplication>

namespace tolvane {

namespace {

std::function<void()> &MainFormRunner()
{
    static std::function<void()> runner;
    return runner;
}

TTolvane::TOptionsDialogCreator &OptionsDialogCreator()
{
    static TTolvane::TOptionsDialogCreator creator;
    return creator;
}

} // namespace

TTolvane::TTolvane() = default;

void TTolvane::SetOptionsDialogCreator(TOptionsDialogCreator creator)
{
    OptionsDialogCreator() = std::move(creator);
}

std::unique_ptr<QObject> TTolvane::CreateOptionsDialog(QObject *parent)
{
    if (!OptionsDialogCreator())
        throw Exception(QStringLiteral("No options dialog."));
    return OptionsDialogCreator()(parent);
}

void TTolvane::SetMainFormRunner(std::function<void()> runner)
{
    MainFormRunner() = std::move(runner);
}

QString TTolvane::ConvertCode() const
{
    return QStringLiteral("XmlFileToDB2");
}

void TTolvane::InitSourceDBType()
{
    FSourceDBType.clear();
}

std::unique_ptr<TSessionObjectFactory> TTolvane::CreateSessionObjectFactory()
{
    auto factory = TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
    // The lambda holds this, so the factory must not ask for its context after the application
    // object is gone.
    factory->SetContextSource([this] { return SessionContext(); });
    return factory;
}

void TTolvane::RunGUI()
{
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    // Without a runner, debug builds stop here and release builds return with no window.
    Q_ASSERT(MainFormRunner());
    if (MainFormRunner())
        MainFormRunner()();
}

} // namespace tolvane
