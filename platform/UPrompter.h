#pragma once
// Questions and messages the program puts to the user go through one interface, the prompter.
// The workbench installs one that shows message boxes and modal dialogs; until then (the command
// line) questions are asked on the terminal, and without a terminal (a scheduled run) every
// question is answered no, so nothing ever waits for an answer nobody can give. Tests install
// scripted ones.
#include <QString>
#include <QtGlobal>

#include <memory>

class QDialog;

namespace tolvane {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message box, as a set of bits.
enum TMsgDlgBtn : quint16 {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
};
using TMsgDlgButtons = quint16;

// The results of a modal window.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// The logon values of a database connection, as a logon dialog shows and edits them.
struct TLogonValues
{
    QString Server;
    QString Username;
    QString Password;
};

class IPrompter
{
public:
    virtual ~IPrompter() = default;
    // Shows a message box and answers the result of the button pressed (mrCancel when the box
    // is closed without one).
    virtual int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The same box under a title of the caller's instead of the one of its type; a prompter
    // without titles shows it as MessageDlg does.
    virtual int MessageBox(const QString &text, const QString & /*caption*/, TMsgDlgType type,
                           TMsgDlgButtons buttons)
    {
        return MessageDlg(text, type, buttons);
    }
    // Runs the dialog modally and answers its result.
    virtual int ShowModal(QDialog &dialog) = 0;
    // Lets the user edit the logon values of a connection; true when they confirmed. A prompter
    // without a logon dialog leaves the values and answers false.
    virtual bool PromptLogon(TLogonValues &values);
};

// Asks on the controlling terminal when standard input and error are one: a message with a
// choice (Yes or OK beside another button) reads y or n, a message with one button is only
// shown. Without a terminal it answers no (mrNo, else mrCancel) and says why on standard error.
// Dialogs are never shown: mrCancel.
class TTerminalPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    int ShowModal(QDialog &dialog) override;
};

// The process-wide prompter: the terminal one until another is installed. The setter answers
// the previous one; nullptr puts the terminal one back.
IPrompter &Prompter();
std::unique_ptr<IPrompter> SetPrompter(std::unique_ptr<IPrompter> prompter);

// A yes/no question through the prompter: true only for Yes.
bool Confirm(const QString &text);

} // namespace tolvane
