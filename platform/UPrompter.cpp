#include "platform/UPrompter.h"

#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace tolvane {

namespace {

std::mutex PrompterLock;

std::shared_ptr<IPrompter> &Current()
{
    static std::shared_ptr<IPrompter> current = std::make_shared<TTerminalPrompter>();
    return current;
}

} // namespace

bool TTerminalPrompter::Confirm(const QString &text)
{
    const QByteArray question = text.toUtf8();
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "%s\nNo terminal to answer on: the answer is no.\n", question.constData());
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ", question.constData());
    std::fflush(stderr);
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    return line[0] == 'y' || line[0] == 'Y';
}

IPrompter &Prompter()
{
    const std::lock_guard lock(PrompterLock);
    return *Current();
}

std::shared_ptr<IPrompter> SetPrompter(std::shared_ptr<IPrompter> prompter)
{
    const std::lock_guard lock(PrompterLock);
    auto previous = Current();
    Current() = prompter ? std::move(prompter) : std::make_shared<TTerminalPrompter>();
    return previous;
}

} // namespace tolvane
