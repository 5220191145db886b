#pragma once
#include <QMainWindow>

namespace tolvane {

// The program's main window.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
};

// Shows the main window and runs the event loop until it closes. With the environment
// variable TOLVANE_CLOSE_WHEN_SHOWN set, the window prints its caption to stdout and closes
// as soon as it is shown, so that a test can see the program start its window.
void RunMainForm();

} // namespace tolvane
