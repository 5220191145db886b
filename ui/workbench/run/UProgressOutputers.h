#pragma once
#include "core/run/UOutputer.h"
#include "ui/workbench/run/UGUIProgressMonitor.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tolvane {

// Shows the rows of the current item on the run page: the progress display about a hundred
// times per item, and every line of the run in the output memo (and the log file).
class TProgressConvertOutputer : public TConvertOutputer
{
public:
    // memo may be none.
    void BindControls(QProgressBar *bar, QLabel *message, QPlainTextEdit *memo, QLabel *percent,
                      QLabel *notify);
    // 1 below 100 rows, total / 100 rounded up to 10,000 rows, 100 above.
    void SetProgressStep(qint64 total);

    void Reset() override;
    void Output(const QString &text) override;
    void DoError(TConvertStatus &status) override;
    void DoBreak(TConvertStatus &status) override;
    void DoStart(TConvertStatus &status) override;
    void DoEnd(TConvertStatus &status) override;
    void DoProgress(TConvertStatus &status) override;

    TGUIProgressMonitor &Monitor() { return FMonitor; }

private:
    TGUIProgressMonitor FMonitor;
    QPointer<QPlainTextEdit> FMemo;
};

// Shows the items of a set on the second display: one step per item that did not fail, and
// the total of records at the end.
class TProgressBatchOutputer : public TBatchOutputer
{
public:
    // unitWord: what the items are ("files").
    void BindControls(QProgressBar *bar, QLabel *message, const QString &unitWord,
                      QLabel *percent, QLabel *notify);

    void BeginItem(const QString &itemName) override;
    void SetStatus(const QString &statusText) override;
    void SetRows(qint64 count) override;
    void SetDestName(const QString &name) override;
    void Reset() override;
    void SetItemCount(int count) override;
    void Finish(qint64 totalRecords) override;
    void ShowNotice(const QString &text) override;

    TGUIProgressMonitor &Monitor() { return FMonitor; }

private:
    void UpdateProgress();

    QString FItemName;
    QString FDestName;
    int FDoneCount = 0;
    qint64 FRows = 0;
    int FItemCount = 0;
    TGUIProgressMonitor FMonitor;
};

} // namespace tolvane
