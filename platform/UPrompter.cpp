/*
 * Keeps one process-wide prompter behind a mutex and supplies the terminal one as the default.
 * Confirm fetches the installed object through Prompter and calls its MessageDlg; the terminal one
 * writes to standard error and reads the answer from standard input. The lock covers only fetching
 * or exchanging the pointer, so a replaced prompter must outlive the calls still running on it.
 */
#include "platform/UPrompter.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace tolvane {

namespace {

// The tunnel asks from whichever thread connects; the lock keeps the exchange of prompters safe.
std::mutex PrompterLock;

std::unique_ptr<IPrompter> &Current()
{
    static std::unique_ptr<IPrompter> current = std::make_unique<TTerminalPrompter>();
    return current;
}

int Refusal(TMsgDlgButtons buttons)
{
    return (buttons & mbNo) ? mrNo : mrCancel;
}

} // namespace

bool IPrompter::PromptLogon(TLogonValues &)
{
    return false;
}

int TTerminalPrompter::MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons buttons)
{
    const QByteArray message = text.toUtf8();
    const int acceptance = (buttons & mbYes) ? mrYes : mrOk;
    // A choice needs an accepting button and one of another kind: mbYes | mbNo (0x003) is one,
    // mbYes | mbOK (0x005) is not.
    const bool choice = (buttons & (mbYes | mbOK)) && (buttons & ~(mbYes | mbOK));
    if (!choice) {
        std::fprintf(stderr, "%s\n", message.constData());
        return (buttons & (mbYes | mbOK)) ? acceptance : Refusal(buttons);
    }
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "%s\nNo terminal to answer on: the answer is no.\n",
                     message.constData());
        return Refusal(buttons);
    }
    std::fprintf(stderr, "%s [y/N] ", message.constData());
    std::fflush(stderr);
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return Refusal(buttons);
    // Only the first character counts, so "yes" accepts and an empty line refuses.
    return (line[0] == 'y' || line[0] == 'Y') ? acceptance : Refusal(buttons);
}

int TTerminalPrompter::ShowModal(QDialog &)
{
    return mrCancel;
}

IPrompter &Prompter()
{
    const std::lock_guard lock(PrompterLock);
    return *Current();
}

std::unique_ptr<IPrompter> SetPrompter(std::unique_ptr<IPrompter> prompter)
{
    const std::lock_guard lock(PrompterLock);
    return std::exchange(Current(),
                         prompter ? std::move(prompter) : std::make_unique<TTerminalPrompter>());
}

bool Confirm(const QString &text)
{
    return Prompter().MessageDlg(text, mtConfirmation, mbYes | mbNo) == mrYes;
}

} // namespace tolvane
