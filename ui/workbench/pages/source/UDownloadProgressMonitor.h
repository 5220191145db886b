#pragma once
#include "core/read/UProgressMonitor.h"

#include <QPointer>

class QLabel;
class QProgressBar;

namespace tolvane {

// Shows a download on the URL page: the bar, the percent done, a message line
// with the counts and a notice line. A total of -1 (no length given) leaves the
// percent label alone.
class TDownloadProgressMonitor : public TProgressMonitor
{
public:
    TDownloadProgressMonitor(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notice);

    void SetTotal(qint64 total) override;
    void Progress(qint64 position) override;
    void SetPosition(qint64 position) override;
    void Reset() override;
    void SetNotice(const QString &text) override;
    void SetMessage(const QString &text) override;

private:
    void UpdateBar(qint64 position);
    void ShowPercent(qint64 position);

    QPointer<QProgressBar> FBar;
    QPointer<QLabel> FMessage;
    QPointer<QLabel> FPercent;
    QPointer<QLabel> FNotice;
    qint64 FTotal = 0;
    qint64 FCalls = 0;
};

} // namespace tolvane
