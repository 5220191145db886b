#include "ui/workbench/pages/source/ULoadPrompt.h"

#include "ui/base/UScreenFit.h"

#include <QApplication>
#include <QFileInfo>

namespace tolvane {

namespace {

const QString PromptName = QStringLiteral("dlgLoading");

QWidget *OwnerOf(const QWidget &window)
{
    return window.parentWidget() ? window.parentWidget()->window() : nullptr;
}

} // namespace

QWidget *LoadPromptOwner(QWidget *window)
{
    // A window not shown yet (a wizard page whose session is loading) would put the prompt at
    // the screen's corner, where it is found behind the window the user works in; another
    // loading prompt is hidden and freed when its load ends, and would take this one with it.
    // The window they belong to stands in.
    for (QWidget *owner = window ? window->window() : nullptr; owner; owner = OwnerOf(*owner))
        if (owner->isVisible() && owner->objectName() != PromptName)
            return owner;
    return ShownMainWindow();
}

TProgressCancelPrompt::TProgressCancelPrompt(QWidget *window, const QString &fileName)
    : FDialog(QStringLiteral("Loading ") + QFileInfo(fileName).fileName() + QStringLiteral("..."),
              QStringLiteral("Cancel"), 0, 0, LoadPromptOwner(window))
{
    FDialog.setObjectName(PromptName);
    FDialog.setWindowTitle(FDialog.parentWidget() ? FDialog.parentWidget()->windowTitle()
                                                  : QString());
    FDialog.setWindowModality(Qt::ApplicationModal);
    FDialog.setAutoClose(false);
    FDialog.setAutoReset(false);
    FDialog.setMinimumDuration(0);
    FDialog.reset(); // not shown until Show
}

void TProgressCancelPrompt::Show()
{
    FDialog.setValue(0);
    FDialog.show();
}

bool TProgressCancelPrompt::Cancelled() const
{
    return FDialog.wasCanceled();
}

void TProgressCancelPrompt::Close()
{
    FDialog.hide();
}

void InstallLoadPrompt()
{
    static const bool installed = [] {
        SetLoadPromptMaker([](const QString &fileName) -> std::unique_ptr<ICancelPrompt> {
            return std::make_unique<TProgressCancelPrompt>(QApplication::activeWindow(), fileName);
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tolvane
