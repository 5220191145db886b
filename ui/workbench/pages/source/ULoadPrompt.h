#pragma once
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include <QProgressDialog>

class QWidget;

namespace tolvane {

// The window a loading prompt asked for over the window is shown over: that window when it
// shows and is no loading prompt, else the nearest window owning it that is so, else the
// program's main window while it shows; none without one.
QWidget *LoadPromptOwner(QWidget *window);

// A busy bar with Cancel over a window ("Loading <file>..."), modal to the application while it
// shows: what lets the user cancel the load of a file that lasts. It is centred over the window
// LoadPromptOwner gives and takes its caption.
class TProgressCancelPrompt : public ICancelPrompt
{
public:
    TProgressCancelPrompt(QWidget *window, const QString &fileName);
    void Show() override;
    bool Cancelled() const override;
    void Close() override;

private:
    QProgressDialog FDialog;
};

// Makes the loads that have no page of their own (a session's source file while the session
// opens) show the prompt over the active window. Once is enough.
void InstallLoadPrompt();

} // namespace tolvane
