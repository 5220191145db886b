#pragma once
// The Help menu's log viewer: the debug memory log, read-only.
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include <QDialog>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class TLogViewerForm;
}

namespace tolvane {

class TLogViewerForm : public QDialog, public ILogViewer
{
    Q_OBJECT

public:
    explicit TLogViewerForm(QWidget *parent = nullptr);
    ~TLogViewerForm() override;
    // memLog := the debug memory log's text.
    void SetLogText();
    void SetLogText(const QString &text) override;
    QPlainTextEdit *memLog;

private:
    std::unique_ptr<Ui::TLogViewerForm> FUi;
};

} // namespace tolvane
