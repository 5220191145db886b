#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tolvane {

// The progress display and output memo of a run page.
class TOutputUIPackage : public TPartUIPackage
{
public:
    void Bind(QObject *owner) override;

    QProgressBar *pbConvert = nullptr;
    QLabel *lblMessage = nullptr;
    QLabel *lblNotify = nullptr;
    QLabel *lblPercent = nullptr;
    QPlainTextEdit *memOutput = nullptr;
};

// The second display of a set's run page, over the items of the set.
class TProgressBatchOutputUIPackage : public TPartUIPackage
{
public:
    void Bind(QObject *owner) override;

    QProgressBar *pbBatch = nullptr;
    QLabel *lblBatchMessage = nullptr;
    QLabel *lblBatchNotify = nullptr;
    QLabel *lblBatchPercent = nullptr;
};

} // namespace tolvane
