#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class TWebBrowserForm;
}

class QTextBrowser;

namespace tolvane {

// The window that shows the web site's answer to a report. A rich-text browser stands in for a
// web engine: the answer is a simple page, and its links open in the desktop's browser.
class TWebBrowserForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWebBrowserForm(QWidget *parent = nullptr);
    ~TWebBrowserForm() override;

    QTextBrowser &WebBrowser();

private:
    std::unique_ptr<Ui::TWebBrowserForm> FUi;
};

// The text trimmed, with "<html>" in front unless it begins with it.
QString PrepareHtmlText(const QString &html);
// Puts the HTML text into the browser.
void LoadHtmlText(QTextBrowser &browser, const QString &html);
// Shows the HTML text in a browser window, modally, maximised when asked.
void ShowHtmlWindow(const QString &html, bool maximised);

} // namespace tolvane
