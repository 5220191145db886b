#pragma once
// Everything that waits for the user or hands something to the desktop goes through two small
// interfaces: the prompter (message boxes, modal dialogs) and the opener (a file or web address
// shown by the desktop's program for it). The program uses the Qt implementations; tests
// install scripted ones, so no test ever blocks on a window.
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

class IPrompter
{
public:
    virtual ~IPrompter() = default;
    // Shows a message box and answers the result of the button pressed (mrCancel when the box
    // is closed without one).
    virtual int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // Runs the dialog modally and answers its result.
    virtual int ShowModal(QDialog &dialog) = 0;
};

class IOpener
{
public:
    virtual ~IOpener() = default;
    // Opens a file (a path) or a web address with the desktop's program for it; false when
    // nothing could open it.
    virtual bool Open(const QString &target) = 0;
};

// The prompter and opener in use (the Qt ones until a test installs another). The setters
// answer the previous one; nullptr puts the Qt implementation back. For the main thread.
IPrompter &Prompter();
std::unique_ptr<IPrompter> SetPrompter(std::unique_ptr<IPrompter> prompter);
IOpener &Opener();
std::unique_ptr<IOpener> SetOpener(std::unique_ptr<IOpener> opener);

} // namespace tolvane
