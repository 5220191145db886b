/*
 * Turns the byte counts of a running transfer into a bar, a percentage and a line of text. The
 * sign of FTotal picks the display: a positive total gives a true share, a negative one an open
 * bar that grows with the position. Controls are tested for null before use, so a form may lack
 * some or lose them early.
 */
#include "ui/workbench/pages/source/UDownloadProgressMonitor.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace tolvane {

namespace {

int BarValue(qint64 value)
{
    // QProgressBar counts in int, so larger values are pinned. With a total of 3000000000 the bar
    // is full at 2147483647 bytes, while the percent label, computed from the 64-bit values, says
    // 72.
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

void ShowText(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setText(text);
    label->setToolTip(text);
    label->repaint();
}

} // namespace

TDownloadProgressMonitor::TDownloadProgressMonitor(QProgressBar *bar, QLabel *message,
                                                   QLabel *percent, QLabel *notice)
    : FBar(bar), FMessage(message), FPercent(percent), FNotice(notice)
{
    if (FNotice) {
        QPalette palette = FNotice->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        FNotice->setPalette(palette);
    }
    Reset();
}

void TDownloadProgressMonitor::SetTotal(qint64 total)
{
    FTotal = total;
    if (FBar)
        FBar->setMaximum(total < 0 ? 0 : BarValue(total));
}

// With a Step of 10, calls 1, 11 and 21 are shown, since FCalls is tested before it grows. The
// last position may thus be skipped; SetPosition shows its position regardless.
void TDownloadProgressMonitor::Progress(qint64 position)
{
    // Only every Step-th call is shown: a transfer reports far more often than a
    // bar can move.
    if (FCalls++ % std::max(Step(), 1) != 0)
        return;
    UpdateBar(position);
    ShowPercent(position);
    const QString total =
        FTotal > 0 ? QString::number(FTotal) : QStringLiteral("> %1").arg(position);
    // The first arg fills %1, the second call %2 and %3 together: 500 of 2000 with the unit
    // "bytes" reads "500 bytes / 2000 bytes", without a known total "500 bytes / > 500 bytes".
    SetMessage(QStringLiteral("%1 %2 / %3 %2").arg(position).arg(UnitWord(), total));
}

void TDownloadProgressMonitor::SetPosition(qint64 position)
{
    UpdateBar(position);
    if (FTotal < 0 && FBar)
        FBar->setMaximum(BarValue(position)); // an open total ends with a full bar
    ShowPercent(position);
}

void TDownloadProgressMonitor::Reset()
{
    // Makes the next Progress call a shown one. FTotal is kept, so a new transfer needs its own
    // SetTotal.
    FCalls = 0;
    if (FBar) {
        FBar->setValue(0);
        FBar->repaint();
    }
    ShowText(FMessage, QString());
    ShowText(FPercent, QString());
    ShowText(FNotice, QString());
}

void TDownloadProgressMonitor::SetNotice(const QString &text)
{
    ShowText(FNotice, text);
}

void TDownloadProgressMonitor::SetMessage(const QString &text)
{
    ShowText(FMessage, text);
}

void TDownloadProgressMonitor::UpdateBar(qint64 position)
{
    if (!FBar)
        return;
    // One more than the position keeps an open bar just short of full while data still arrives.
    if (FTotal < 0)
        FBar->setMaximum(BarValue(position + 1));
    FBar->setValue(std::clamp(BarValue(position), 0, FBar->maximum()));
    FBar->repaint();
}

void TDownloadProgressMonitor::ShowPercent(qint64 position)
{
    if (FTotal > 0 && FPercent) {
        // Rounded to a whole number, so 999 of 1000 already reads "100 %".
        FPercent->setText(QStringLiteral("%1 %").arg(double(position) * 100 / FTotal, 0, 'f', 0));
        FPercent->repaint();
    }
}

} // namespace tolvane
