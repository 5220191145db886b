#pragma once
// Shows a long text of a result cell (a memo, or bytes as hexadecimal digits) read-only.
#include <QDialog>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class TTextViewerForm;
}

namespace tolvane {

class TTextViewerForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTextViewerForm(QWidget *parent = nullptr);
    ~TTextViewerForm() override;
    // memLog := the text, then shown modally.
    void ShowText(const QString &text);
    QPlainTextEdit *memLog;

private:
    std::unique_ptr<Ui::TTextViewerForm> FUi;
};

} // namespace tolvane
