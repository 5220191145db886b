#pragma once
#include <QString>

#include <memory>

// Questions the program puts to the user. The workbench installs one that shows a dialog; the
// command line asks on its terminal, and without a terminal (a scheduled run) every question is
// answered no, so nothing ever waits for an answer nobody can give.

namespace tolvane {

class IPrompter
{
public:
    virtual ~IPrompter() = default;
    // OK or Cancel: true for OK.
    virtual bool Confirm(const QString &text) = 0;
};

// Asks on the controlling terminal when standard input and error are one; otherwise answers no
// and says why on standard error.
class TTerminalPrompter : public IPrompter
{
public:
    bool Confirm(const QString &text) override;
};

// The process-wide prompter: the terminal one until another is installed. Returns the previous
// one.
IPrompter &Prompter();
std::shared_ptr<IPrompter> SetPrompter(std::shared_ptr<IPrompter> prompter);

} // namespace tolvane
