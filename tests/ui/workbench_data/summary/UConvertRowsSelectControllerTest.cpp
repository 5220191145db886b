/*
 * Checks how the row selection page moves its type, row count and skipped rows between the
 * controls and the options. The control values live in a struct owned by the package, and the view
 * made by NewView only refers to it, so tests can read or set them past the view. Setters on the
 * view act as user input: they fire OnChange, which the controller answers by saving and by
 * showing or hiding the part controls. The fixture sets the model before Init and counts changes
 * only after it.
 */
#include "ui/workbench/pages/summary/data/UConvertRowsSelectController.h"

#include "core/model/UConvertRowsSelectOptions.h"
#include "ErrorMessage.h"
#include "QStringPrinter.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectUIPackage.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectView.h"

#include <QObject>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

const QString OnChangeEvent = QStringLiteral("OnChange");

// What the page's four controls hold. Setting a value fires the control's OnChange as a widget
// would; the combo's items are those of the form.
struct TRowsControls
{
    TRowsControls()
    {
        Combo.setObjectName(QStringLiteral("cbbConvertRows"));
        Rows.setObjectName(QStringLiteral("edtConvertRows"));
        SkipRows.setObjectName(QStringLiteral("edtSkipRows"));
        SkipLabel.setObjectName(QStringLiteral("lblSkipRows"));
    }
    QObject Combo, Rows, SkipRows, SkipLabel;
    // No selection yet, and the part controls start visible, so index 0 and hidden controls after
    // Init can only come from the controller.
    int Index = -1;
    double RowsValue = 0;
    double SkipRowsValue = 0;
    bool PartVisible = true;
};

class TFakeRowsView : public TConvertRowsSelectView
{
public:
    explicit TFakeRowsView(TRowsControls &controls)
        : TConvertRowsSelectView(&controls.Combo, &controls.Rows, &controls.SkipRows,
                                 &controls.SkipLabel),
          C(controls)
    {
    }
    void SetPartControlsVisible(bool visible) override { C.PartVisible = visible; }
    QStringList ConvertRowsItems() const override { return {"All", "Part"}; }
    int ConvertRowsIndex() const override { return C.Index; }
    void SetConvertRowsIndex(int index) override { Set(C.Index, index, &C.Combo); }
    // With index -1 this yields an empty string, as value() tolerates an index outside the list.
    QString ConvertRowsText() const override { return ConvertRowsItems().value(C.Index); }
    double RowsValue() const override { return C.RowsValue; }
    void SetRowsValue(double value) override { Set(C.RowsValue, value, &C.Rows); }
    double SkipRowsValue() const override { return C.SkipRowsValue; }
    void SetSkipRowsValue(double value) override { Set(C.SkipRowsValue, value, &C.SkipRows); }

private:
    // Only a real change fires, and the field is written first so that a handler reads the new
    // value. Setting 100 over 100 is therefore silent.
    template <class T> void Set(T &field, T value, QObject *control)
    {
        if (field == value)
            return;
        field = value;
        FireEvent(control, OnChangeEvent);
    }
    TRowsControls &C;
};

class TFakeRowsPackage : public TConvertRowsSelectUIPackage
{
public:
    std::unique_ptr<TConvertRowsSelectView> NewView() override
    {
        return std::make_unique<TFakeRowsView>(Controls);
    }
    TRowsControls Controls;
};

class ConvertRowsSelectControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Controller.SetModel(&Options);
        Controller.Init(&Package);
        // Attached after Init, so the changes of the page's own setup are not counted.
        Controller.OnChange = [this](QObject *) { ++Changes; };
    }
    // Valid only after Init. The cast holds because NewView makes no other type of view.
    TFakeRowsView &View() { return static_cast<TFakeRowsView &>(*Controller.RowsView()); }

    TConvertRowsSelectOptions Options;
    TFakeRowsPackage Package;
    TConvertRowsSelectController Controller;
    int Changes = 0;
};

TEST_F(ConvertRowsSelectControllerTest, ANewViewShowsAllWithThePartControlsHidden)
{
    EXPECT_EQ(Package.Controls.Index, 0);
    EXPECT_FALSE(Package.Controls.PartVisible);
    EXPECT_EQ(Changes, 0);
}

TEST_F(ConvertRowsSelectControllerTest, ChoosingARowsTypeShowsThePartControlsAndSavesTheRows)
{
    // The user's input in order: rows, skipped rows, then the type; each change is saved.
    const struct
    {
        int index;
        double rows, skipRows;
        bool partVisible;
        const char *type;
        // "All" saves 0 rows although the edit still holds 100, but it keeps the 10 skipped rows.
        // Fractions round to the nearest: 99.6 is saved as 100 and 0.4 as 0.
        int loadRows, savedSkipRows;
    } cases[] = {
        {1, 100, 10, true, "Part", 100, 10},
        {0, 100, 10, false, "All", 0, 10},
        {1, 99.6, 0.4, true, "Part", 100, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        View().SetRowsValue(c.rows);
        View().SetSkipRowsValue(c.skipRows);
        // The type comes last, so the edits already hold their numbers when it changes; in the
        // second case only this call changes anything, and it must bring the saved rows from 100
        // down to 0.
        View().SetConvertRowsIndex(c.index);
        EXPECT_EQ(Package.Controls.PartVisible, c.partVisible);
        EXPECT_EQ(Options.LoadRowsType, QString::fromLatin1(c.type));
        EXPECT_EQ(Options.LoadRows, c.loadRows);
        EXPECT_EQ(Options.SkipRows, c.savedSkipRows);
    }
    EXPECT_GT(Changes, 0);
}

TEST_F(ConvertRowsSelectControllerTest, LoadingSelectsTheStoredTypeWithoutRegardToCase)
{
    const struct
    {
        const char *stored;
        int index;
        bool partVisible;
    } cases[] = {
        {"part", 1, true},
        {"PART", 1, true},
        {"All", 0, false},
        {"Some", 0, false}, // unknown: the selection stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // A selection left over from "part" would let "PART" pass without being matched, so each
        // case starts from a reset view.
        View().Reset();
        Options.LoadRowsType = QString::fromLatin1(c.stored);
        Options.LoadRows = 100;
        Options.SkipRows = 10;
        Changes = 0;
        Controller.LoadAllSessionOptions();
        EXPECT_EQ(Package.Controls.Index, c.index);
        EXPECT_EQ(Package.Controls.PartVisible, c.partVisible);
        // The edits take the stored numbers for "All" and for an unknown type as well, even though
        // they are hidden then.
        EXPECT_EQ(Package.Controls.RowsValue, 100);
        EXPECT_EQ(Package.Controls.SkipRowsValue, 10);
        // Written straight to the fields, past the view's setter, so no OnChange fires and Options
        // is not saved over.
        Package.Controls.SkipRowsValue = 0; // the next case loads 10 anew
        Package.Controls.RowsValue = 0;
    }
}

TEST_F(ConvertRowsSelectControllerTest, LoadingTheComboAndRowsIsNotInput)
{
    Options.LoadRowsType = QStringLiteral("Part");
    Options.LoadRows = 5;
    // The index goes from 0 to 1 and the rows from 0 to 5, so both setters really fire; the count
    // stays 0 only if the controller holds those events back.
    Controller.LoadSessionOptions();
    // Only the skip-rows edit is not silenced while loading; it did not change.
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(View().EventsDisabled());
    // The handlers are back afterwards.
    View().SetConvertRowsIndex(0);
    EXPECT_FALSE(Package.Controls.PartVisible);
    // Going from "Part" to "All" is one real change, so exactly one event must arrive after
    // loading.
    EXPECT_EQ(Changes, 1);
}

TEST(ConvertRowsSelectController, RefusesAPackageOfAnotherPart)
{
    TConvertRowsSelectOptions options;
    TConvertRowsSelectController controller;
    controller.SetModel(&options);
    TPartUIPackage bare;
    // A bare package is accepted by Init's signature, so the mismatch shows only at run time. The
    // message gives the declared type, the wanted type and the real one; here the first and last
    // are the same.
    EXPECT_EQ(test::MessageOf([&] { controller.Init(&bare); }),
              QStringLiteral("Cast Error: TPartUIPackage to TConvertRowsSelectUIPackage, Real type: "
                             "TPartUIPackage"));
}

} // namespace
} // namespace tolvane
