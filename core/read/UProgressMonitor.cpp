/*
 * Keeps the step setting that progress sinks share, and a silent sink that discards totals,
 * positions and texts.
 */
#include "core/read/UProgressMonitor.h"

namespace tolvane {

TProgressMonitor::~TProgressMonitor() = default;

void TProgressMonitor::SetStep(int step)
{
    // Only zero is replaced; a negative step is stored as given.
    FStep = step == 0 ? 1 : step;
}

// Empty yet required: the base method is pure virtual.
void TMockProgressMonitor::SetTotal(qint64 /*total*/)
{
}

void TMockProgressMonitor::Progress(qint64 /*position*/)
{
}

void TMockProgressMonitor::SetPosition(qint64 /*position*/)
{
}

void TMockProgressMonitor::Reset()
{
}

void TMockProgressMonitor::SetNotice(const QString & /*text*/)
{
}

void TMockProgressMonitor::SetMessage(const QString & /*text*/)
{
}

} // namespace tolvane
