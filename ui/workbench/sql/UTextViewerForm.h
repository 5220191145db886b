#pragma once
// Shows a long text of a result cell (a memo, or bytes as hexadecimal digits) read-only.
#include <QDialog>

class QPlainTextEdit;

namespace tolvane {

class TTextViewerForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTextViewerForm(QWidget *parent = nullptr);
    // memLog := the text, then shown modally.
    void ShowText(const QString &text);
    QPlainTextEdit *memLog;
};

} // namespace tolvane
