/*
 * Builds the dialog around an HTML text and shows it modally: ShowHtmlWindow creates the form,
 * LoadHtmlText fills its browser with the prepared text, and the prompter runs it.
 */
#include "ui/workbench/report/UWebBrowserForm.h"

#include "platform/UPrompter.h"
#include "ui_UWebBrowserForm.h"

namespace tolvane {

TWebBrowserForm::TWebBrowserForm(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TWebBrowserForm>())
{
    FUi->setupUi(this);
    FUi->WebBrowser->setAccessibleName(windowTitle());
}

TWebBrowserForm::~TWebBrowserForm() = default;

QTextBrowser &TWebBrowserForm::WebBrowser()
{
    return *FUi->WebBrowser;
}

QString PrepareHtmlText(const QString &html)
{
    const QString text = html.trimmed();
    // A fragment gets the tag in front: "<p>Thanks</p>" becomes "<html><p>Thanks</p>", and an
    // empty text becomes "<html>" alone.
    return text.startsWith(QLatin1String("<html>")) ? text : QStringLiteral("<html>") + text;
}

void LoadHtmlText(QTextBrowser &browser, const QString &html)
{
    browser.setHtml(PrepareHtmlText(html));
}

void ShowHtmlWindow(const QString &html, bool maximised)
{
    TWebBrowserForm form;
    LoadHtmlText(form.WebBrowser(), html);
    if (maximised)
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
    Prompter().ShowModal(form);
}

} // namespace tolvane
