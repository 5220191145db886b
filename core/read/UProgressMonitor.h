#pragma once
#include <QString>

namespace tolvane {

// A sink for the progress of a long action (a download, a run): a total, positions, a message
// line and a notice line. The GUI binds one to its progress bar; command-line runs use the
// silent TMockProgressMonitor.
class TProgressMonitor
{
public:
    virtual ~TProgressMonitor();

    // Displays happen every n-th Progress call; 0 counts as 1.
    void SetStep(int step);
    int Step() const { return FStep; }
    // Milliseconds of the monotonic tick counter when the action began.
    void SetStartTick(double tick) { FStartTick = tick; }
    double StartTick() const { return FStartTick; }
    // What the positions count ("bytes", "records").
    void SetUnitWord(const QString &word) { FUnitWord = word; }
    const QString &UnitWord() const { return FUnitWord; }

    // total is -1 when no total is known.
    virtual void SetTotal(qint64 total) = 0;
    virtual void Progress(qint64 position) = 0;
    virtual void SetPosition(qint64 position) = 0;
    virtual void Reset() = 0;
    virtual void SetNotice(const QString &text) = 0;
    virtual void SetMessage(const QString &text) = 0;

protected:
    double FStartTick = 0;
    int FStep = 1;
    QString FUnitWord;
};

// Shows nothing.
class TMockProgressMonitor : public TProgressMonitor
{
public:
    void SetTotal(qint64 total) override;
    void Progress(qint64 position) override;
    void SetPosition(qint64 position) override;
    void Reset() override;
    void SetNotice(const QString &text) override;
    void SetMessage(const QString &text) override;
};

} // namespace tolvane
