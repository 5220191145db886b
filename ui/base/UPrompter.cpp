#include "ui/base/UPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <utility>
#include <vector>

namespace tolvane {

namespace {

struct TButtonPair
{
    TMsgDlgBtn Button;
    const char *Caption;
    QMessageBox::ButtonRole Role;
    int Result;
};

constexpr TButtonPair Buttons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&All", QMessageBox::YesRole, mrAll},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
};

// A modal box takes the keyboard from the window the user was in, and when it closes the
// window system need not give it back (without a window manager nothing does, and keys go
// nowhere until a click): for the length of the box this keeps the window and the control that
// had the keyboard, and gives it back to them.
class TKeyboardReturn
{
public:
    TKeyboardReturn() : FWindow(QApplication::activeWindow()), FFocus(QApplication::focusWidget()) {}
    ~TKeyboardReturn()
    {
        if (!FWindow || !FWindow->isVisible())
            return;
        FWindow->activateWindow();
        if (FFocus && FFocus->window() == FWindow && FFocus->isVisible())
            FFocus->setFocus(Qt::OtherFocusReason);
    }
    TKeyboardReturn(const TKeyboardReturn &) = delete;
    TKeyboardReturn &operator=(const TKeyboardReturn &) = delete;

private:
    QPointer<QWidget> FWindow;
    QPointer<QWidget> FFocus;
};

class TQtPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        static constexpr const char *Captions[] = {"Warning", "Error", "Information",
                                                   "Confirm", ""};
        return MessageBox(text, QLatin1String(Captions[type]), type, buttons);
    }

    int MessageBox(const QString &text, const QString &caption, TMsgDlgType type,
                   TMsgDlgButtons buttons) override
    {
        static constexpr QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                      QMessageBox::Information,
                                                      QMessageBox::Question, QMessageBox::NoIcon};
        const TKeyboardReturn keyboard;
        QMessageBox box(Icons[type], caption, text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        // Messages quote names as the user wrote them: an element <i> or <title> is text here.
        box.setTextFormat(Qt::PlainText);
        std::vector<std::pair<QAbstractButton *, int>> results;
        for (const TButtonPair &pair : Buttons) {
            if (buttons & pair.Button)
                results.emplace_back(box.addButton(QLatin1String(pair.Caption), pair.Role),
                                     pair.Result);
        }
        box.exec();
        for (const auto &[button, result] : results) {
            if (button == box.clickedButton())
                return result;
        }
        return mrCancel;
    }

    int ShowModal(QDialog &dialog) override
    {
        const TKeyboardReturn keyboard;
        return dialog.exec();
    }
};

class TQtOpener : public IOpener
{
public:
    bool Open(const QString &target) override
    {
        const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target)
                                                   : QUrl::fromUserInput(target);
        return url.isValid() && QDesktopServices::openUrl(url);
    }
};

std::unique_ptr<IOpener> &CurrentOpener()
{
    static std::unique_ptr<IOpener> opener;
    return opener;
}

} // namespace

void InstallQtPrompter()
{
    SetPrompter(std::make_unique<TQtPrompter>());
}

IOpener &Opener()
{
    auto &opener = CurrentOpener();
    if (!opener)
        opener = std::make_unique<TQtOpener>();
    return *opener;
}

std::unique_ptr<IOpener> SetOpener(std::unique_ptr<IOpener> opener)
{
    return std::exchange(CurrentOpener(), std::move(opener));
}

} // namespace tolvane
