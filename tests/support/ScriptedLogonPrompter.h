#pragma once
// A prompter for tests of logon dialogs: answers the logon question as scripted and keeps what
// it was shown; every other question is cancelled.
#include "platform/UPrompter.h"

#include <optional>

namespace tolvane::test {

class TScriptedLogonPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons) override { return mrCancel; }
    int ShowModal(QDialog &) override { return mrCancel; }
    bool PromptLogon(TLogonValues &values) override
    {
        ++Asked;
        Shown = values;
        if (!Answer)
            return false;
        values = *Answer;
        return true;
    }

    int Asked = 0;
    TLogonValues Shown;
    std::optional<TLogonValues> Answer; // none: the dialog is refused
};

} // namespace tolvane::test
