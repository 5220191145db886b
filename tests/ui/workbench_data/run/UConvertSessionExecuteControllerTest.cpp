/*
 * Checks how the controllers that run a session bind to the page package passed to Init and what
 * they write to it. Init casts the package to the class the controller needs and takes the
 * outputers from it, so it has to come before Stop or Run. The fake packages and their outputers
 * put down what reaches the page in one TRecord, which the tests read afterwards. Covered are a
 * package of the wrong class, a stop, the second display of a set run and a refused logon check.
 */
#include "ui/workbench/run/data/UConvertSessionExecuteController.h"

#include "QStringPrinter.h"
#include "core/run/UOutputer.h"
#include "core/run/USessionExecutor.h"
#include "platform/UException.h"
#include "ui/workbench/run/data/UConvertExecuteUIPackage.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Lives in the package and not in the outputer, because the outputer is handed away as a
// unique_ptr and the test could no longer ask it.
struct TRecord
{
    QStringList Lines;
    int Resets = 0;
    QStringList Titles;
    QStringList UnitWords;
};

class TFakeOutputer : public TConvertOutputer
{
public:
    // Refers to the package's record, so the package must outlive the outputer; the tests declare
    // it before the controller for that reason.
    explicit TFakeOutputer(TRecord &record) : FRecord(record) {}
    void Reset() override { ++FRecord.Resets; }
    void Output(const QString &text) override { FRecord.Lines.append(text); }
    void DoError(TConvertStatus &) override {}
    void DoBreak(TConvertStatus &) override {}
    void DoStart(TConvertStatus &) override {}
    void DoEnd(TConvertStatus &) override {}
    void DoProgress(TConvertStatus &) override {}

private:
    TRecord &FRecord;
};

// Does nothing: the tests only ask whether a batch outputer was made and with which word.
class TFakeBatchOutputer : public TBatchOutputer
{
public:
    void BeginItem(const QString &) override {}
    void SetStatus(const QString &) override {}
    void SetRows(qint64) override {}
    void SetDestName(const QString &) override {}
    void Reset() override {}
    void SetItemCount(int) override {}
    void Finish(qint64) override {}
    void ShowNotice(const QString &) override {}
};

// What a run page's form gives: recording outputers and title.
template <class TBase> class TFakePackage : public TBase
{
public:
    std::unique_ptr<TConvertOutputer> NewOutputer() override
    {
        return std::make_unique<TFakeOutputer>(Record);
    }
    void SetApplicationTitle(const QString &title) override { Record.Titles.append(title); }
    TRecord Record;
};

class TFakeSetPackage : public TFakePackage<TNItemConvertExecuteUIPackage>
{
public:
    std::unique_ptr<TBatchOutputer> NewBatchOutputer(const QString &unitWord) override
    {
        Record.UnitWords.append(unitWord);
        return std::make_unique<TFakeBatchOutputer>();
    }
};

// Turns the outcome of Init into text. A success gives "<bound>", so a cast that wrongly passes
// shows up as a readable mismatch.
QString CastMessage(TDataConvertController &controller, TPartUIPackage &package)
{
    try {
        controller.Init(&package);
    } catch (const Exception &error) {
        return error.Message();
    }
    return QStringLiteral("<bound>");
}

TEST(ConvertSessionExecuteController, APackageOfAnotherClassIsACastError)
{
    TPartUIPackage bare;
    TConvertSessionExecuteController single;
    EXPECT_EQ(CastMessage(single, bare),
              QStringLiteral("Cast Error: TPartUIPackage to TConvertExecuteUIPackage, Real type: "
                             "TPartUIPackage"));
    TFakePackage<TConvertExecuteUIPackage> singlePackage;
    TNItemConvertSessionExecuteController set;
    // The real type is a template instance here, so the comparison ends just before its name.
    EXPECT_TRUE(CastMessage(set, singlePackage)
                    .startsWith(QStringLiteral("Cast Error: TPartUIPackage to "
                                               "TNItemConvertExecuteUIPackage, Real type: ")));
    // The failed cast leaves no half-bound state: there is still no batch outputer.
    EXPECT_EQ(set.BatchOutputer(), nullptr);
}

TEST(ConvertSessionExecuteController, TheViewIsThePackagesOutputer)
{
    TFakePackage<TConvertExecuteUIPackage> package;
    TConvertSessionExecuteController controller;
    controller.Init(&package);
    EXPECT_EQ(controller.View(), nullptr) << "no view of its own";
    ASSERT_NE(controller.Outputer(), nullptr);
    // Stop is called without a run before it and still writes its line and sets the title.
    controller.Stop();
    EXPECT_EQ(package.Record.Lines, QStringList{QStringLiteral("Stopped")})
        << "the executor's stop goes to the page's outputer";
    EXPECT_EQ(package.Record.Titles, QStringList{QStringLiteral("Tolvane2Convert Stop")});
}

TEST(ConvertSessionExecuteController, ASetRunShowsItsFilesOnTheSecondDisplay)
{
    TFakeSetPackage package;
    TNItemConvertSessionExecuteController controller;
    controller.Init(&package);
    // A set run asks the package for two outputers, the batch display besides the ordinary one.
    EXPECT_NE(controller.BatchOutputer(), nullptr);
    EXPECT_NE(controller.Outputer(), nullptr);
    EXPECT_EQ(package.Record.UnitWords, QStringList{QStringLiteral("files")});
}

TEST(ConvertSessionExecuteController, AFailedLogonCheckLeavesThePageUntouched)
{
    TFakePackage<TConvertExecuteUIPackage> package;
    TConvertSessionExecuteController controller;
    controller.Init(&package);
    int checks = 0;
    // The check is asked once, before the outputer is reset. When it answers false, Run returns
    // false and what the page already shows stays there.
    controller.CheckLogons = [&] {
        ++checks;
        return false;
    };
    EXPECT_FALSE(controller.Run());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(package.Record.Resets, 0);
    EXPECT_TRUE(package.Record.Lines.isEmpty());
}

TEST(ConvertSessionExecuteController, WithoutAnApplicationEveryLogonCounts)
{
    EXPECT_TRUE(EnsureRunLogons());
}

} // namespace
