/*
 * Maps class names to functions that build windows, and calls them on request. Wizard and form
 * creators share one map, so keeping a form under a wizard's name replaces the wizard.
 */
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include "core/model/UConvertTypeOptions.h"
#include "platform/UException.h"

#include <QHash>

#include <variant>

namespace tolvane {

namespace {

using TCreator = std::variant<TWorkbenchClasses::TWizardCreator, TWorkbenchClasses::TFormCreator>;

// The map is built on first use, so a registration made during static initialisation in another
// unit still finds it ready.
QHash<QString, TCreator> &Classes()
{
    static QHash<QString, TCreator> classes;
    return classes;
}

// The creator of the kind asked for, known under the name.
template <class T> const T &Creator(const QString &name)
{
    const auto found = Classes().constFind(name);
    // A name kept for the other kind raises the same exception, although IsKnown returns true for
    // it.
    if (found == Classes().cend() || !std::holds_alternative<T>(*found))
        throw Exception(QStringLiteral("Can not find class type: ") + name);
    // The reference points into the map and holds only until the map changes.
    return std::get<T>(*found);
}

} // namespace

void TWorkbenchClasses::KeepWizard(const QString &name, TWizardCreator creator)
{
    Classes().insert(name, std::move(creator));
}

void TWorkbenchClasses::KeepForm(const QString &name, TFormCreator creator)
{
    Classes().insert(name, std::move(creator));
}

void TWorkbenchClasses::Forget(const QString &name)
{
    Classes().remove(name);
}

bool TWorkbenchClasses::IsKnown(const QString &name)
{
    return Classes().contains(name);
}

std::unique_ptr<IConvertWizard>
TWorkbenchClasses::CreateWizard(const QString &name, std::unique_ptr<TConvertTypeOptions> options,
                                QWidget *owner)
{
    return Creator<TWizardCreator>(name)(std::move(options), owner);
}

QWidget *TWorkbenchClasses::CreateForm(const QString &name, QWidget *parent)
{
    return Creator<TFormCreator>(name)(parent);
}

} // namespace tolvane
