#pragma once
// A prompter for tests, without widgets: message boxes answered from a queue and recorded.
#include "platform/UPrompter.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace tolvane::test {

// Answers message boxes from a queue (mrOk when it is empty) and records their texts; modal
// dialogs go to a handler that answers their result (mrCancel without one).
class TScriptedPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        Messages.append(text);
        Buttons.append(buttons);
        if (WhileShown)
            WhileShown();
        if (Answers.empty())
            return mrOk;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    int MessageBox(const QString &text, const QString &caption, TMsgDlgType type,
                   TMsgDlgButtons buttons) override
    {
        Captions.append(caption);
        return MessageDlg(text, type, buttons);
    }
    int ShowModal(QDialog &dialog) override { return OnShowModal ? OnShowModal(dialog) : mrCancel; }

    QStringList Messages;
    // The buttons each box offered.
    QList<TMsgDlgButtons> Buttons;
    // The titles of the boxes shown with a title of their own.
    QStringList Captions;
    std::deque<int> Answers;
    // Runs while a box is up, as the event loop behind a real one does (painting, timers).
    std::function<void()> WhileShown;
    std::function<int(QDialog &)> OnShowModal;
};

// Installs a scripted prompter for its own lifetime and puts the previous one back.
class TScriptedPrompterScope
{
public:
    TScriptedPrompterScope()
    {
        auto prompter = std::make_unique<TScriptedPrompter>();
        FPrompter = prompter.get();
        FPrevious = SetPrompter(std::move(prompter));
    }
    ~TScriptedPrompterScope() { SetPrompter(std::move(FPrevious)); }
    TScriptedPrompterScope(const TScriptedPrompterScope &) = delete;
    TScriptedPrompterScope &operator=(const TScriptedPrompterScope &) = delete;

    TScriptedPrompter &operator*() const { return *FPrompter; }
    TScriptedPrompter *operator->() const { return FPrompter; }

private:
    TScriptedPrompter *FPrompter;
    std::unique_ptr<IPrompter> FPrevious;
};

} // namespace tolvane::test
