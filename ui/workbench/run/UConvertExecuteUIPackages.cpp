/*
 * Connects a run page's controls to the outputers that show a run's progress. Bind looks the
 * controls up on the page and must come before an outputer is requested, since each new one is
 * handed the pointers found there. For a set, Bind also chooses between the item grid and the
 * progress controls, and NewBatchOutputer follows that choice.
 */
#include "ui/workbench/run/UConvertExecuteUIPackages.h"

#include "core/base/UDBUtils.h"
#include "ui/grid/GrGrid.h"
#include "ui/workbench/run/UGridBatchOutputer.h"
#include "ui/workbench/run/UProgressOutputers.h"

#include <QGuiApplication>

namespace tolvane {

template <class TBase> void TFormConvertExecuteUIPackage<TBase>::Bind(QObject *owner)
{
    FOutput.Bind(owner);
    this->btnView = FindRequiredComponent(owner, QStringLiteral("btnView"));
    // Null when the owner is no dialog; SetApplicationTitle then changes the name without
    // arranging its return.
    FPage = qobject_cast<QDialog *>(owner);
}

template <class TBase>
std::unique_ptr<TConvertOutputer> TFormConvertExecuteUIPackage<TBase>::NewOutputer()
{
    auto outputer = std::make_unique<TProgressConvertOutputer>();
    outputer->BindControls(FOutput.pbConvert, FOutput.lblMessage, FOutput.memOutput,
                           FOutput.lblPercent, FOutput.lblNotify);
    return outputer;
}

template <class TBase>
void TFormConvertExecuteUIPackage<TBase>::SetApplicationTitle(const QString &title)
{
    const QString shown = QGuiApplication::applicationDisplayName();
    // A repeat of the same title ends here: a second connection would keep this title as the name
    // to restore.
    if (shown == title)
        return;
    // A display name the program never set reads as the application's name, but once set it is
    // added to every window title: an empty one adds nothing, as before.
    const QString before = shown == QCoreApplication::applicationName() ? QString() : shown;
    QGuiApplication::setApplicationDisplayName(title);
    // Every later window title would carry it on.
    if (FPage)
        QObject::connect(
            FPage, &QDialog::finished, FPage,
            [before] { QGuiApplication::setApplicationDisplayName(before); },
            Qt::SingleShotConnection);
}

// The template's member bodies are in this file, so the bases in use are instantiated here;
// another base needs its own line.
template class TFormConvertExecuteUIPackage<TConvertExecuteUIPackage>;
template class TFormConvertExecuteUIPackage<TNItemConvertExecuteUIPackage>;

void TFormNItemConvertExecuteUIPackage::Bind(QObject *owner)
{
    TFormConvertExecuteUIPackage::Bind(owner);
    // Anything but a TGrReportGrid under that name gives null in the cast and selects the progress
    // controls.
    const bool gridMode =
        qobject_cast<TGrReportGrid *>(FindComponentByName(owner, QStringLiteral("grdTables")));
    if (gridMode)
        GridBatch().Bind(owner);
    else
        FProgressBatch.Bind(owner);
    SetGridMode(gridMode);
}

std::unique_ptr<TBatchOutputer>
TFormNItemConvertExecuteUIPackage::NewBatchOutputer(const QString &unitWord)
{
    if (GridMode()) {
        // Without a column configuration the outputer gets a default one; either way it keeps its
        // own copy.
        const TItemMapColumnConfig *columns = GridBatch().ColumnConfig;
        auto outputer = std::make_unique<TGridBatchOutputer>(columns ? *columns
                                                                     : TItemMapColumnConfig());
        outputer->BindGrid(qobject_cast<TGrReportGrid *>(GridBatch().grdTables));
        return outputer;
    }
    auto outputer = std::make_unique<TProgressBatchOutputer>();
    outputer->BindControls(FProgressBatch.pbBatch, FProgressBatch.lblBatchMessage, unitWord,
                           FProgressBatch.lblBatchPercent, FProgressBatch.lblBatchNotify);
    return outputer;
}

} // namespace tolvane
