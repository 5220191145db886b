#pragma once
#include "ui/workbench/pages/data/UDataConvertView.h"

#include <QStringList>

namespace tolvane {

// The rows-to-convert controls of the summary page: a combo "All" / "Part", the number of rows
// and the number of rows to skip, the last two (with the skip label) shown only for "Part".
class TConvertRowsSelectView : public TDataConvertView
{
public:
    TConvertRowsSelectView(QObject *convertRowsCombo, QObject *rowsEdit, QObject *skipRowsEdit,
                           QObject *skipRowsLabel);

    // "All" selected and the part controls hidden, without firing the controls' handlers.
    void Reset();
    // The combo's change: the part controls follow the selection, then the view's change.
    void ConvertRowsChanged(QObject *sender);
    // Shows or hides the rows edit, the skip-rows edit and its label together.
    virtual void SetPartControlsVisible(bool visible) = 0;

    virtual QStringList ConvertRowsItems() const = 0;
    virtual int ConvertRowsIndex() const = 0;
    virtual void SetConvertRowsIndex(int index) = 0;
    virtual QString ConvertRowsText() const = 0;
    virtual double RowsValue() const = 0;
    virtual void SetRowsValue(double value) = 0;
    virtual double SkipRowsValue() const = 0;
    virtual void SetSkipRowsValue(double value) = 0;

    QObject *ConvertRowsCombo() const { return FConvertRowsCombo; }
    QObject *RowsEdit() const { return FRowsEdit; }
    QObject *SkipRowsEdit() const { return FSkipRowsEdit; }
    QObject *SkipRowsLabel() const { return FSkipRowsLabel; }

private:
    QObject *FConvertRowsCombo;
    QObject *FRowsEdit;
    QObject *FSkipRowsEdit;
    QObject *FSkipRowsLabel;
};

} // namespace tolvane
