#include "ui/workbench/pages/source/ULoadPrompt.h"

#include <QApplication>
#include <QFileInfo>

namespace tolvane {

TProgressCancelPrompt::TProgressCancelPrompt(QWidget *window, const QString &fileName)
    : FDialog(QStringLiteral("Loading ") + QFileInfo(fileName).fileName() + QStringLiteral("..."),
              QStringLiteral("Cancel"), 0, 0, window)
{
    FDialog.setObjectName(QStringLiteral("dlgLoading"));
    FDialog.setWindowTitle(window ? window->window()->windowTitle() : QString());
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
