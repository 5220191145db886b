#pragma once
#include "ui/workbench/run/UOutputUIPackage.h"
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

#include <QDialog>
#include <QPointer>

namespace tolvane {

// The run part of a run page on its form: the output package and the View button. One
// template serves the page of one file and that of a set.
template <class TBase> class TFormConvertExecuteUIPackage : public TBase
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TConvertOutputer> NewOutputer() override;
    // The name the application had comes back when the run page closes.
    void SetApplicationTitle(const QString &title) override;

    TOutputUIPackage &Output() { return FOutput; }

private:
    TOutputUIPackage FOutput;
    QPointer<QDialog> FPage;
};

using TFormSingleExecuteUIPackage = TFormConvertExecuteUIPackage<TConvertExecuteUIPackage>;

// The set's run page: also the second display, over the files of the set, or, on a form with
// an item grid ("grdTables"), the item grid (grid mode). This program's run pages have no such
// grid.
class TFormNItemConvertExecuteUIPackage
    : public TFormConvertExecuteUIPackage<TNItemConvertExecuteUIPackage>
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TBatchOutputer> NewBatchOutputer(const QString &unitWord) override;

    TProgressBatchOutputUIPackage &ProgressBatch() { return FProgressBatch; }

private:
    TProgressBatchOutputUIPackage FProgressBatch;
};

} // namespace tolvane
