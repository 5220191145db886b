#include "ui/workbench/run/UGUIProgressMonitor.h"

#include "core/base/UDurations.h"
#include "core/run/UConvertStatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>

namespace tolvane {

namespace {

// A bar counts in int: larger counts are divided down to fit, its value by the divisor of its
// maximum, so that the bar shows the same share.
qint64 BarDivisor(qint64 largest)
{
    return std::max<qint64>(largest, 0) / std::numeric_limits<int>::max() + 1;
}

int BarValue(qint64 value, qint64 divisor)
{
    return int(std::clamp<qint64>(value / divisor, 0, std::numeric_limits<int>::max()));
}

} // namespace

void TGUIProgressMonitor::Paint(QWidget *control) const
{
    if (FDeferPaint)
        control->update();
    else
        control->repaint();
}

void TGUIProgressMonitor::ShowText(QLabel *label, const QString &text, bool withHint)
{
    if (!label)
        return;
    label->setText(text);
    if (withHint)
        label->setToolTip(text);
    Paint(label);
}

void TGUIProgressMonitor::BindControls(QProgressBar *bar, QLabel *message, QLabel *percent,
                                       QLabel *notify)
{
    FBar = bar;
    FMessage = message;
    FPercent = percent;
    FNotify = notify;
    if (FNotify) {
        QPalette palette = FNotify->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        FNotify->setPalette(palette);
    }
    SetUnitWord(QStringLiteral("records"));
    Reset();
}

void TGUIProgressMonitor::SetTotal(qint64 total)
{
    FTotal = total;
    FOpenTotal = total == -1;
    // An open total shows a busy bar until its first row.
    if (FBar && FOpenTotal)
        FBar->setMaximum(0);
    else if (FBar)
        SetBarMaximum(total);
}

void TGUIProgressMonitor::Progress(qint64 position)
{
    if (FStep == 0)
        FStep = 1;
    if (position % FStep != 0)
        return;
    // Called from the engine's row loop, which serves the event loop every few milliseconds:
    // the changes are painted then, at a fraction of the cost of painting each at once.
    const QScopedValueRollback<bool> deferPaint(FDeferPaint, true);
    UpdateBar(position);
    QString totalText;
    if (FTotal > 0) {
        ShowPercent(position);
        totalText = QString::number(FTotal);
    } else {
        totalText = QStringLiteral("> ") + QString::number(position);
    }
    const auto elapsed = std::int64_t(CurrentTick() - FStartTick);
    // With an open total no estimate can be made: the remaining time shows as zero.
    const std::int64_t remaining =
        FTotal > 0 ? CalcRemainingTime(position, FTotal, elapsed) : 0;
    SetMessage(QString::number(position) + u' ' + FUnitWord + QStringLiteral(" / ") + totalText
               + u' ' + FUnitWord + QStringLiteral("    Elapsed: ") + FormatDuration(elapsed)
               + QStringLiteral("    Remaining: ") + FormatDuration(remaining));
}

void TGUIProgressMonitor::SetPosition(qint64 position)
{
    UpdateBar(position);
    // An open total ends as a full bar.
    if (FOpenTotal && FBar)
        SetBarMaximum(position);
    if (FTotal > 0)
        ShowPercent(position);
}

void TGUIProgressMonitor::Reset()
{
    if (FBar) {
        FBar->setValue(0);
        Paint(FBar);
    }
    ShowText(FMessage, QString(), false);
    ShowText(FPercent, QString(), false);
    ShowText(FNotify, QString(), false);
}

void TGUIProgressMonitor::SetNotice(const QString &text)
{
    ShowText(FNotify, text, true);
}

void TGUIProgressMonitor::SetMessage(const QString &text)
{
    ShowText(FMessage, text, true);
}

void TGUIProgressMonitor::AppendMessage(const QString &text)
{
    SetMessage((FMessage ? FMessage->text() : QString()) + QStringLiteral("    ") + text);
}

void TGUIProgressMonitor::UpdateBar(qint64 position)
{
    if (!FBar)
        return;
    if (FOpenTotal)
        SetBarMaximum(position + 1);
    FBar->setValue(std::clamp(BarValue(position, FBarDivisor), 0, FBar->maximum()));
    Paint(FBar);
}

void TGUIProgressMonitor::SetBarMaximum(qint64 total)
{
    FBarDivisor = BarDivisor(total);
    // Never 0, which a Qt bar shows as busy for ever: a total of 0 is an empty bar.
    FBar->setMaximum(std::max(BarValue(total, FBarDivisor), 1));
}

void TGUIProgressMonitor::ShowPercent(qint64 position)
{
    ShowText(FPercent, QString::asprintf("%.0f %%", double(position) * 100 / double(FTotal)),
             false);
}

} // namespace tolvane
