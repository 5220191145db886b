/*
 * Connects the summary page's parts to their Qt widgets: each package finds its controls by object
 * name in Bind, and the accessors then pass values straight to and from them. Bind must therefore
 * run before NewView or any accessor. Changes in the row selection controls are passed on as
 * OnChange events, and a change of the log file name goes to the package's own callback. The
 * packages hold plain pointers and do not delete the controls.
 */
#include "ui/workbench/pages/summary/USummaryUIPackages.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/widgets/VxSpin.h"
#include "ui/workbench/pages/summary/UStringGrid.h"

#include <QComboBox>
#include <QLabel>

namespace tolvane {

namespace {

const QString OnChangeEvent = QStringLiteral("OnChange");

// Name and type must both match the form, since the callers use the result without a null test.
template <class T> T *FindControl(QObject *owner, const char *name)
{
    return TRttiUtil::CastTo<T>(FindRequiredComponent(owner, QString::fromLatin1(name)));
}

} // namespace

TQtConvertRowsSelectView::TQtConvertRowsSelectView(QComboBox *convertRows, TVxSpinEdit *rows,
                                                   TVxSpinEdit *skipRows, QLabel *skipRowsLabel)
    : TConvertRowsSelectView(convertRows, rows, skipRows, skipRowsLabel), FConvertRows(convertRows),
      FRows(rows), FSkipRows(skipRows), FSkipRowsLabel(skipRowsLabel)
{
    // The control is the connection's context, so the connection ends with the control and not
    // with the view: the view must live as long as the control can signal.
    QObject::connect(convertRows, &QComboBox::currentIndexChanged, convertRows,
                     [this] { FireEvent(FConvertRows, OnChangeEvent); });
    for (TVxSpinEdit *edit : {rows, skipRows})
        QObject::connect(edit, &TVxSpinEdit::OnChange, edit,
                         [this, edit] { FireEvent(edit, OnChangeEvent); });
}

void TQtConvertRowsSelectView::SetPartControlsVisible(bool visible)
{
    FRows->setVisible(visible);
    FSkipRows->setVisible(visible);
    FSkipRowsLabel->setVisible(visible);
}

QStringList TQtConvertRowsSelectView::ConvertRowsItems() const
{
    // The texts keep the box's order, so ConvertRowsIndex also indexes this list; it is -1 when
    // nothing is chosen.
    QStringList items;
    for (int i = 0; i < FConvertRows->count(); ++i)
        items.append(FConvertRows->itemText(i));
    return items;
}

int TQtConvertRowsSelectView::ConvertRowsIndex() const
{
    return FConvertRows->currentIndex();
}

void TQtConvertRowsSelectView::SetConvertRowsIndex(int index)
{
    // A new index makes the box signal and so fires OnChange, just as a user's choice does;
    // setting the current index again fires nothing.
    FConvertRows->setCurrentIndex(index);
}

QString TQtConvertRowsSelectView::ConvertRowsText() const
{
    return FConvertRows->currentText();
}

double TQtConvertRowsSelectView::RowsValue() const
{
    return FRows->Value();
}

void TQtConvertRowsSelectView::SetRowsValue(double value)
{
    FRows->SetValue(value);
}

double TQtConvertRowsSelectView::SkipRowsValue() const
{
    return FSkipRows->Value();
}

void TQtConvertRowsSelectView::SetSkipRowsValue(double value)
{
    FSkipRows->SetValue(value);
}

void TQtConvertRowsSelectUIPackage::Bind(QObject *owner)
{
    FConvertRows = FindControl<QComboBox>(owner, "cbbConvertRows");
    FRows = FindControl<TVxSpinEdit>(owner, "edtConvertRows");
    FSkipRows = FindControl<TVxSpinEdit>(owner, "edtSkipRows");
    FSkipRowsLabel = FindControl<QLabel>(owner, "lblSkipRows");
}

std::unique_ptr<TConvertRowsSelectView> TQtConvertRowsSelectUIPackage::NewView()
{
    // Each view connects to the controls anew, so with two views alive one change fires in both.
    return std::make_unique<TQtConvertRowsSelectView>(FConvertRows, FRows, FSkipRows,
                                                      FSkipRowsLabel);
}

void TQtConvertMiscUIPackage::Bind(QObject *owner)
{
    FErrorsEdit = FindControl<TVxSpinEdit>(owner, "edtErrorsToAllow");
    FLogFileEdit = FindControl<TVxFilenameEdit>(owner, "edtLogFile");
    // The callback is looked up at each change, so it may be set after Bind or left empty. A
    // second Bind on the same form would add a second connection and call it twice per change.
    QObject::connect(FLogFileEdit, &TVxFilenameEdit::OnChange, FLogFileEdit, [this] {
        if (OnLogFileChange)
            OnLogFileChange(FLogFileEdit);
    });
}

double TQtConvertMiscUIPackage::ErrorsValue() const
{
    return FErrorsEdit->Value();
}

void TQtConvertMiscUIPackage::SetErrorsValue(double value)
{
    FErrorsEdit->SetValue(value);
}

QString TQtConvertMiscUIPackage::LogFileName() const
{
    return FLogFileEdit->FileName();
}

void TQtConvertMiscUIPackage::SetLogFileName(const QString &name)
{
    FLogFileEdit->SetFileName(name);
}

void TQtConvertMiscUIPackage::SetLogFileDirectInput(bool value)
{
    FLogFileEdit->SetDirectInput(value);
}

void TQtGridPreviewUIPackage::Bind(QObject *owner)
{
    FPreviewGrid = FindControl<TStringGrid>(owner, "grdPreview");
}

IStringGrid *TQtGridPreviewUIPackage::PreviewGrid() const
{
    // The grid is handed out as the plain interface and is null-free only after Bind has found it.
    return FPreviewGrid;
}

} // namespace tolvane
