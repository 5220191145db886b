#pragma once
#include "core/read/UProgressMonitor.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

namespace tolvane {

// Shows a long action on a progress bar with a percent label, a message line (counts and
// times) and a blue notice line. Every change outside Progress repaints its control at once;
// Progress, which runs inside the engine's row loop, leaves its painting to the loop's next
// serving of the event loop. Controls that are gone are left alone.
class TGUIProgressMonitor : public TProgressMonitor
{
public:
    // The unit word becomes "records"; then Reset.
    void BindControls(QProgressBar *bar, QLabel *message, QLabel *percent, QLabel *notify);

    void SetTotal(qint64 total) override;
    // Shown only at multiples of the step.
    void Progress(qint64 position) override;
    void SetPosition(qint64 position) override;
    void Reset() override;
    void SetNotice(const QString &text) override;
    void SetMessage(const QString &text) override;
    // The current message, four blanks and the text.
    void AppendMessage(const QString &text);

    qint64 Total() const { return FTotal; }

private:
    void UpdateBar(qint64 position);
    void SetBarMaximum(qint64 total);
    void ShowPercent(qint64 position);
    void ShowText(QLabel *label, const QString &text, bool withHint);
    // At once, or deferred to the next serving of the event loop while FDeferPaint is set.
    void Paint(QWidget *control) const;

    QPointer<QProgressBar> FBar;
    QPointer<QLabel> FMessage;
    QPointer<QLabel> FPercent;
    QPointer<QLabel> FNotify;
    qint64 FTotal = 0;
    bool FOpenTotal = false;
    // What one step of the bar counts.
    qint64 FBarDivisor = 1;
    bool FDeferPaint = false;
};

} // namespace tolvane
