#pragma once
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include <QProgressDialog>

class QWidget;

namespace tolvane {

// A busy bar with Cancel over a window ("Loading <file>..."), modal to the application while it
// shows: what lets the user cancel the load of a file that lasts.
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
