// The source page forms offscreen with their parts bound: the XML page over a real file, the
// folder page over a temporary folder, their control names, and their look.
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/editor/SxEditView.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/source/UFolderChoiceFormPackage.h"
#include "ui/workbench/pages/source/UOpenFolderDlg.h"
#include "ui/workbench/pages/source/UOpenXmlDlg.h"
#include "ui/workbench/pages/source/UXmlSourceFormPackage.h"
#include "ui/workbench/pages/source/data/UFolderChoiceController.h"
#include "ui/workbench/pages/source/data/UXmlSourceController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

constexpr char OrdersXml[] =
    "<root><orders>"
    "<order id=\"1\"><item><sku>a</sku></item><item><sku>b</sku></item></order>"
    "<order id=\"2\"><item><sku>c</sku></item></order>"
    "</orders></root>";

void WriteFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList Items(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

class SourcePageForms : public ::testing::Test
{
protected:
    SourcePageForms() { WriteFile(File, OrdersXml); }

    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("orders.xml"));
    test::TScriptedPrompterScope Prompter;
    std::unique_ptr<TConvertSessionObjectFactory> Factory =
        TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
    TNItemSourceSetOptions Set{*Factory, QStringLiteral("Xml"), QStringLiteral("SetTypeNTo1")};
};

class XmlPage : public SourcePageForms
{
protected:
    XmlPage()
    {
        Package.Bind(&Page);
        Controller.SetModel(&Set.SourceOptions());
        Controller.Init(&Package);
        Page.resize(760, 560);
        Page.show();
    }
    QModelIndex Node(const QModelIndex &parent, const QString &text) const
    {
        const QAbstractItemModel *model = Package.tvNodes->model();
        for (int row = 0; row < model->rowCount(parent); ++row)
            if (model->index(row, 0, parent).data().toString() == text)
                return model->index(row, 0, parent);
        return {};
    }

    TOpenXmlDlg Page;
    TXmlSourceFormPackage Package;
    TXmlSourceController Controller;
};

TEST_F(XmlPage, OpensAFileWithItsTreeAndPreviewAndFollowsTheUsersChoices)
{
    EXPECT_EQ(Page.windowTitle(), QStringLiteral("Open a XML file"));
    EXPECT_EQ(Items(*Package.cbbShowAs), (QStringList{"Struct", "File"}));
    EXPECT_EQ(Items(*Package.cbbSublevel).size(), 10);

    Controller.SetDataFile(File);

    const QModelIndex root = Package.tvNodes->model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("<root>"));
    const QModelIndex orders = Node(root, "<orders>");
    ASSERT_TRUE(orders.isValid());
    EXPECT_EQ(Package.tvNodes->currentIndex(), orders); // the single container is chosen
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("1 Rows"));
    EXPECT_FALSE(Package.edtFileContent->isVisible());

    // The user opens the orders and picks one: the preview shows the orders, one per row.
    Package.tvNodes->expand(orders);
    const QModelIndex order = Node(orders, "<order>");
    ASSERT_TRUE(order.isValid());
    Package.tvNodes->setCurrentIndex(order);
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("2 Rows"));
    EXPECT_EQ(Items(*Package.cbbRecordOn), (QStringList{"", "item"}));
    EXPECT_GT(Package.grdSheet->columnCount(), 1);
    EXPECT_EQ(Package.grdSheet->rowCount(), 3); // the header and two orders
    Package.cbbRecordOn->setCurrentIndex(1);
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("3 Rows"));

    Package.cbbShowAs->setCurrentText(QStringLiteral("File"));
    EXPECT_TRUE(Package.edtFileContent->isVisible());
    EXPECT_FALSE(Package.tvNodes->isVisible());

    Controller.SaveSessionOptions();
    const auto &options = dynamic_cast<const TXmlSourceOptions &>(Set.SourceOptions());
    EXPECT_EQ(options.DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_EQ(options.RecordOn(), QStringLiteral("item"));
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

TEST_F(XmlPage, SmokeAtScaleOneAndTwo)
{
    Controller.SetDataFile(File);
    test::SmokeForm(Page,
                    {"edtDataFile", "cbbShowAs", "tvNodes", "cbbSubLevel", "cbbRecordOn",
                     "grdSheet", "btnBack", "btnNext", "btnCancel", "edtDataFile"},
                    QStringLiteral("OpenXmlDlg"));
}

TEST(XmlPageOfASet, TheFileComesFromTheFolder)
{
    TOpenXmlDlg page;
    TXmlSourceFormPackage package;
    package.SetSetType(QStringLiteral("SetTypeNTo1"));
    package.Bind(&page);
    EXPECT_FALSE(package.edtDataFile->isEnabled());
}

class FolderPage : public SourcePageForms
{
protected:
    FolderPage()
    {
        QDir(Dir.path()).mkdir("in");
        WriteFile(Dir.filePath("in/a.xml"), OrdersXml);
        WriteFile(Dir.filePath("in/b.xml"), OrdersXml);
        WriteFile(Dir.filePath("in/c.txt"), "text");
        Package.Bind(&Page);
        Controller.SetModel(&Set.ChoiceOptions());
        Controller.Init(&Package);
        Page.SetFilterList(QStringLiteral("*.xml;*.*"));
        Page.show();
    }

    const QString In = Dir.filePath(QStringLiteral("in"));
    TOpenFolderDlg Page;
    TFolderChoiceFormPackage Package;
    TFolderChoiceController Controller;
};

TEST_F(FolderPage, PreviewCountsTheFilesAndAnEditAsksForItAgain)
{
    EXPECT_EQ(Items(*Package.cbbFilter), (QStringList{"*.xml", "*.*"}));
    EXPECT_EQ(Package.cbbFilter->currentText(), QStringLiteral("*.xml"));
    EXPECT_FALSE(Page.findChild<QWidget *>("btnBack")->isVisible());
    Package.edtDataFolder->SetDirectory(In);

    QTest::mouseClick(Package.btnPreview, Qt::LeftButton);
    EXPECT_EQ(Package.lblFileCount->text(), QStringLiteral("Files : 2"));
    EXPECT_EQ(Package.lblFirstFile->text(), "First File : " + In + "/a.xml");

    Package.cbbFilter->setCurrentText(QStringLiteral("*.*"));
    EXPECT_EQ(Package.lblFileCount->text(), QStringLiteral("Files :"));
    EXPECT_EQ(Package.lblFirstFile->text(), QStringLiteral("First File :"));

    // The dependent options follow their boxes.
    EXPECT_FALSE(Package.chkWithoutExt->isEnabled());
    EXPECT_FALSE(Package.edtMoveToFolder->isEnabled());
    QTest::mouseClick(Package.chkFileNameAsColumn, Qt::LeftButton);
    QTest::mouseClick(Package.chkMoveFiles, Qt::LeftButton);
    EXPECT_TRUE(Package.chkWithoutExt->isEnabled());
    EXPECT_TRUE(Package.edtMoveToFolder->isEnabled());
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

TEST_F(FolderPage, SmokeAtScaleOneAndTwo)
{
    Package.edtDataFolder->SetDirectory(In);
    QTest::mouseClick(Package.btnPreview, Qt::LeftButton);
    test::SmokeForm(Page,
                    {"edtDataFolder", "cbbFilter", "chkRecursive", "btnPreview",
                     "chkFileNameAsColumn", "chkMoveFiles", "btnNext", "btnCancel",
                     "edtDataFolder"},
                    QStringLiteral("OpenFolderDlg"));
}

} // namespace
