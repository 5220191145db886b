/*
 * Gives the summary page's abstract parts their Qt form, so that the controllers can move values
 * between the session options and the page without naming a widget class. A package is bound to
 * the form first, and its accessors then reach the widgets through the pointers kept here. The
 * rows part goes one step further: its package hands the bound widgets to a separate view, which
 * the rows controller works with. The package pointers start as null, so Bind has to come before
 * NewView, PreviewGrid or a value accessor.
 */
#pragma once
// The summary page's parts over the page's widgets: each package finds its controls on the form
// by name; the rows view and the misc package pass the controls' changes on as their events.
#include "ui/workbench/pages/summary/data/UConvertMiscUIPackage.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectUIPackage.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectView.h"
#include "ui/workbench/pages/summary/data/UGridPreviewUIPackage.h"

class QComboBox;
class QLabel;

namespace tolvane {

class TStringGrid;
class TVxFilenameEdit;
class TVxSpinEdit;

class TQtConvertRowsSelectView : public TConvertRowsSelectView
{
public:
    TQtConvertRowsSelectView(QComboBox *convertRows, TVxSpinEdit *rows, TVxSpinEdit *skipRows,
                             QLabel *skipRowsLabel);

    void SetPartControlsVisible(bool visible) override;
    QStringList ConvertRowsItems() const override;
    int ConvertRowsIndex() const override;
    void SetConvertRowsIndex(int index) override;
    QString ConvertRowsText() const override;
    // Row counts cross this interface as double, the spin edit's value; the rows controller rounds
    // them to whole numbers when it saves.
    double RowsValue() const override;
    void SetRowsValue(double value) override;
    double SkipRowsValue() const override;
    void SetSkipRowsValue(double value) override;

private:
    // Plain pointers that do not own the widgets. They have no default values, so the constructor
    // must set all four.
    QComboBox *FConvertRows;
    TVxSpinEdit *FRows;
    TVxSpinEdit *FSkipRows;
    QLabel *FSkipRowsLabel;
};

class TQtConvertRowsSelectUIPackage : public TConvertRowsSelectUIPackage
{
public:
    void Bind(QObject *owner) override;
    // The caller owns the new view. It takes the pointers as they are at this moment, so a later
    // Bind does not reach a view already made.
    std::unique_ptr<TConvertRowsSelectView> NewView() override;

private:
    QComboBox *FConvertRows = nullptr;
    TVxSpinEdit *FRows = nullptr;
    TVxSpinEdit *FSkipRows = nullptr;
    QLabel *FSkipRowsLabel = nullptr;
};

class TQtConvertMiscUIPackage : public TConvertMiscUIPackage
{
public:
    void Bind(QObject *owner) override;
    double ErrorsValue() const override;
    void SetErrorsValue(double value) override;
    QString LogFileName() const override;
    void SetLogFileName(const QString &name) override;
    void SetLogFileDirectInput(bool value) override;

private:
    TVxSpinEdit *FErrorsEdit = nullptr;
    TVxFilenameEdit *FLogFileEdit = nullptr;
};

class TQtGridPreviewUIPackage : public TGridPreviewUIPackage
{
public:
    void Bind(QObject *owner) override;
    IStringGrid *PreviewGrid() const override;

private:
    // Null until bound. The preview controller fetches the grid once, in its CreateView, and keeps
    // that pointer, so the grid must be bound by then and outlive the controller's use of it.
    TStringGrid *FPreviewGrid = nullptr;
};

} // namespace tolvane
