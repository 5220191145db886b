#pragma once
// A system-scheduler backend for tests: records what the task service asks of it ("install
// <task>", "uninstall <task>") and fails installing with a message when told to.
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/saTaskTypes.h"

#include <QSet>
#include <QStringList>

namespace tolvane::test {

class TRecordingTaskBackend : public TTaskBackend
{
public:
    QString Name() const override { return BackendName; }
    void Install(const QString &taskName, const ITaskDefinition &definition) override
    {
        if (!Failure.isEmpty())
            throw ETaskError(Failure);
        Calls << QStringLiteral("install ") + taskName;
        LastInstalled = definition;
        Held.insert(taskName);
    }
    void Uninstall(const QString &taskName) override
    {
        Calls << QStringLiteral("uninstall ") + taskName;
        Held.remove(taskName);
    }
    bool Installed(const QString &taskName) const override { return Held.contains(taskName); }
    QString Problem() const override { return ProblemText; }

    QStringList Calls;
    // The tasks installed and not uninstalled since.
    QSet<QString> Held;
    // The definition the last install was given.
    ITaskDefinition LastInstalled;
    // Installing raises ETaskError with this text when it is not empty.
    QString Failure;
    // What Name answers: tests of what a backend offers pose as one.
    QString BackendName = QStringLiteral("test");
    // What Problem answers (a scheduler that takes tasks but will not start them).
    QString ProblemText;
};

} // namespace tolvane::test
