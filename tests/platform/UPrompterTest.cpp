/*
 * Checks how questions are answered when nobody can be asked, and how the process-wide prompter is
 * replaced. Standard input is redirected for the length of a test, and Confirm goes through
 * whichever prompter is installed at that moment.
 */
#include "platform/UPrompter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// Standard input from /dev/null for the test's life: the situation of a scheduled run.
class TNoTerminal
{
public:
    TNoTerminal() : FSaved(::dup(STDIN_FILENO))
    {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    ~TNoTerminal()
    {
        ::dup2(FSaved, STDIN_FILENO);
        ::close(FSaved);
    }

private:
    // A duplicate of the original standard input, which the destructor puts back.
    int FSaved;
};

class TAnsweringPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons) override { return mrYes; }
    int ShowModal(QDialog &) override { return mrOk; }
};

} // namespace

TEST(TerminalPrompter, WithoutATerminalEveryQuestionIsAnsweredNoAndMessagesPass)
{
    const TNoTerminal noTerminal;
    TTerminalPrompter prompter;
    // No is preferred to Cancel when both are offered; a lone OK is simply accepted.
    const struct
    {
        TMsgDlgButtons Buttons;
        int Result;
    } cases[] = {
        {mbYes | mbNo, mrNo},
        {mbOK | mbCancel, mrCancel},
        {mbYes | mbNo | mbCancel, mrNo},
        {mbOK, mrOk},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prompter.MessageDlg(QStringLiteral("Go on?"), mtConfirmation, c.Buttons), c.Result)
            << "buttons " << c.Buttons;
    EXPECT_FALSE(Confirm(QStringLiteral("Go on?")));
}

TEST(TerminalPrompter, AnInstalledPrompterAnswersUntilTheTerminalOneIsPutBack)
{
    const TNoTerminal noTerminal;
    // The earlier prompter is handed back and kept, so that the last line can reinstall it.
    auto previous = SetPrompter(std::make_unique<TAnsweringPrompter>());
    EXPECT_TRUE(Confirm(QStringLiteral("Go on?")));
    // Null selects the terminal prompter again.
    SetPrompter(nullptr);
    EXPECT_FALSE(Confirm(QStringLiteral("Go on?")));
    SetPrompter(std::move(previous));
}
