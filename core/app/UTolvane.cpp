#include "core/app/UTolvane.h"

#include "platform/UFolders.h"

#include <QCoreApplication>

namespace tolvane {

namespace {

std::function<void()> &MainFormRunner()
{
    static std::function<void()> runner;
    return runner;
}

} // namespace

TTolvane::TTolvane() = default;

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
    // The product's session kinds are not registered yet: the program runs without a factory.
    return nullptr;
}

void TTolvane::RunGUI()
{
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    Q_ASSERT(MainFormRunner());
    if (MainFormRunner())
        MainFormRunner()();
}

} // namespace tolvane
