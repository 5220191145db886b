#include "ui/workbench/pages/other/UFileViewerForm.h"

#include "QStringPrinter.h"
#include "core/base/URttiUtil.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditHighlighter.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/grid/GrGrid.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/other/UOtherUIPackages.h"
#include "ui/workbench/pages/other/data/UNullItemMapUIPackage.h"
#include "ui/workbench/pages/summary/USummaryPageClasses.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Answers every modal dialog through a handler.
class TModalPrompter : public IPrompter
{
public:
    explicit TModalPrompter(std::function<void(QDialog &)> handler)
        : FHandler(std::move(handler))
    {
    }
    int MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    int ShowModal(QDialog &dialog) override
    {
        FHandler(dialog);
        return mrOk;
    }

private:
    std::function<void(QDialog &)> FHandler;
};

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

} // namespace

TEST(FileViewerForm, PicksTheHighlighterByTheExtension)
{
    TFileViewerForm form;
    const struct
    {
        const char *file;
        const char *highlighter; // class name, empty for none
    } cases[] = {
        {"a.xml", "TSxXMLSx"}, {"A.XML", "TSxXMLSx"}, {"a.json", "TSxJScriptSx"},
        {"a.sql", "TSxSQLSx"}, {"a.ini", "TSxIniSx"},  {"a.bat", "TSxBatSx"},
        {"a.csv", ""},         {"a", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TSxCustomHighlighter *highlighter = form.HighlighterFor(QString::fromLatin1(c.file));
        EXPECT_EQ(highlighter ? TRttiUtil::ClassName(typeid(*highlighter)) : QString(),
                  QString::fromLatin1(c.highlighter));
    }
}

TEST(FileViewerForm, ShowFileShowsTheFileModallyUnderItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = WriteFile(dir, QStringLiteral("export.xml"),
                                   "<rows>\n  <row id=\"1\">Alpha</row>\n"
                                   "  <row id=\"2\">Beta</row>\n</rows>");
    bool shown = false;
    auto old = SetPrompter(std::make_unique<TModalPrompter>([&](QDialog &dialog) {
        shown = true;
        auto &form = dynamic_cast<TFileViewerForm &>(dialog);
        EXPECT_EQ(form.windowTitle(), file);
        EXPECT_EQ(form.size(), QSize(624, 442));
        EXPECT_EQ(form.FileContent()->Lines().Count(), 4);
        EXPECT_NE(form.FileContent()->Highlighter(), nullptr);
        test::SmokeForm(form, {"edtFileContent"}, QStringLiteral("FileViewerForm"));
    }));
    TFileViewerForm::ShowFile(file);
    SetPrompter(std::move(old));
    EXPECT_TRUE(shown);
}

TEST(OtherParts, PackagesFindTheirControlsByName)
{
    KeepSummaryPageClasses();
    QWidget form;
    form.setObjectName(QStringLiteral("frmDest"));
    auto *encoding = new QComboBox(&form);
    encoding->setObjectName(QStringLiteral("cbbEncoding"));
    encoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("Latin-1")});

    // The file edit is optional: without it the view keeps the extension and passes checks.
    auto filePackage = TRttiUtil::CreateTyped<TDestFileUIPackage>(
        QStringLiteral("UDestFileUIPackage.TDestFileUIPackage"));
    filePackage->Bind(&form);
    auto withoutEdit = filePackage->NewView();
    withoutEdit->SetFileType(QStringLiteral("csv"));
    EXPECT_EQ(withoutEdit->DefaultExt(), QStringLiteral("csv"));
    EXPECT_TRUE(withoutEdit->Validate());

    auto *dataFile = new TVxFilenameEdit(&form);
    dataFile->setObjectName(QStringLiteral("edtDataFile"));
    filePackage->Bind(&form);
    auto view = filePackage->NewView();
    int changes = 0;
    view->OnChange = [&](QObject *) { ++changes; };
    view->SetFileName(QStringLiteral("/out/report.txt"));
    view->SetFileType(QStringLiteral("xlsx (excel 2007)"));
    EXPECT_EQ(dataFile->FileName(), QStringLiteral("/out/report.xlsx"));
    EXPECT_EQ(dataFile->Filter(), QStringLiteral("Excel 2007 file (*.xlsx)|*.xlsx"));
    encoding->setCurrentIndex(1);
    EXPECT_EQ(view->EncodingText(), QStringLiteral("Latin-1"));
    EXPECT_GE(changes, 3);

    // The folder part needs its folder edit.
    auto folderPackage = TRttiUtil::CreateTyped<TDestFolderUIPackage>(
        QStringLiteral("UDestFolderUIPackage.TDestFolderUIPackage"));
    EXPECT_THROW(folderPackage->Bind(&form), Exception);
    auto *dataFolder = new TVxDirectoryEdit(&form);
    dataFolder->setObjectName(QStringLiteral("edtDataFolder"));
    folderPackage->Bind(&form);
    auto folderView = folderPackage->NewView();
    EXPECT_TRUE(folderView->Folder().endsWith(QStringLiteral("/export_tables")));

    // The item map binds its grid and buttons; the null one binds nothing at all.
    auto itemMap = TRttiUtil::CreateTyped<TItemMapUIPackage>(
        QStringLiteral("UItemMapUIPackage.TItemMapUIPackage"));
    EXPECT_THROW(itemMap->Bind(&form), Exception);
    auto *tables = new TGrReportGrid(&form);
    tables->setObjectName(QStringLiteral("grdTables"));
    for (const char *name : {"btnSelectAll", "btnSelectNone"})
        (new QPushButton(&form))->setObjectName(QLatin1String(name));
    itemMap->Bind(&form);
    EXPECT_EQ(static_cast<TQtItemMapUIPackage &>(*itemMap).Tables(), tables);
    auto nullMap = TRttiUtil::CreateTyped<TItemMapUIPackage>(
        QStringLiteral("UNullItemMapUIPackage.TNullItemMapUIPackage"));
    QWidget empty;
    nullMap->Bind(&empty);
}
