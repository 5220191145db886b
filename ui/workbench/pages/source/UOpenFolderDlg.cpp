#include "ui/workbench/pages/source/UOpenFolderDlg.h"
#include "ui_UOpenFolderDlg.h"

#include "ui/widgets/UVxBalloonHint.h"

#include <utility>

namespace tolvane {

namespace {

// The items of a list separated by ";", where a double quote starts and ends a quoted run.
QStringList SplitFilterList(const QString &text)
{
    QStringList items;
    QString item;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u';' && !quoted)
            items.append(std::exchange(item, QString()));
        else
            item.append(c);
    }
    if (!item.isEmpty() || !items.isEmpty())
        items.append(item);
    return items;
}

} // namespace

TOpenFolderDlg::TOpenFolderDlg(QWidget *parent)
    : TWizardDlg(parent), FUi(std::make_unique<Ui::TOpenFolderDlg>()),
      FHintPreview(new TVxBalloonHint(this))
{
    FUi->setupUi(WorkPanel());
    FHintPreview->setObjectName(QStringLiteral("hintPreview"));
    FHintPreview->SetDefaultBalloonPosition(bpRightDown);
    FUi->cbbFilter->setCurrentText(QStringLiteral("*.*"));
    FUi->edtDataFolder->setAccessibleName(FUi->lbl1->text());
    FUi->edtMoveToFolder->setAccessibleName(FUi->lblMoveToFolder->text());
    HideBackButton();
    // The page opens with the focus in the folder box, not on the default button.
    FUi->edtDataFolder->setFocus();
}

TOpenFolderDlg::~TOpenFolderDlg() = default;

void TOpenFolderDlg::SetFilterList(const QString &text)
{
    FUi->cbbFilter->clear();
    FUi->cbbFilter->addItems(SplitFilterList(text));
    if (FUi->cbbFilter->count() > 0)
        FUi->cbbFilter->setCurrentIndex(0);
}

} // namespace tolvane
