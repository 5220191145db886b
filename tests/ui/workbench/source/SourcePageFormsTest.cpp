// The source page forms offscreen with their parts bound: the XML page over a real file, the
// folder page over a temporary folder, their control names, and their look.
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UException.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/base/UFonts.h"
#include "ui/editor/SxEditView.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/widgets/VxPathLabel.h"
#include "ui/workbench/pages/source/UFolderChoiceFormPackage.h"
#include "ui/workbench/pages/source/UOpenFolderDlg.h"
#include "ui/workbench/pages/source/UOpenXmlDlg.h"
#include "ui/workbench/pages/source/UXmlSourceFormPackage.h"
#include "ui/workbench/pages/source/data/UFolderChoiceController.h"
#include "ui/workbench/pages/source/data/UXmlSourceController.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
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
    // A file whose load takes long enough to be cancelled.
    QString WriteBigFile() const
    {
        QByteArray big = "<root>";
        for (int i = 0; i < 400000; ++i)
            big += "<r><a>" + QByteArray::number(i) + "</a></r>";
        big += "</root>";
        const QString bigFile = Dir.filePath(QStringLiteral("big.xml"));
        WriteFile(bigFile, big);
        return bigFile;
    }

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

    // The page active, as the user's window, so that keys reach its focus.
    void Activate()
    {
        Page.activateWindow();
        QApplication::setActiveWindow(&Page);
        Controller.OnChange = [this](QObject *) { ++Changes; };
        Page.OnNext = [this](QObject *) { ++Nexts; };
    }
    // Types the name key by key into the empty file edit.
    void Type(const QString &name)
    {
        Package.edtDataFile->setFocus();
        Package.edtDataFile->clear();
        QTest::keyClicks(Package.edtDataFile, name);
    }
    QString RootText() const
    {
        return Package.tvNodes->model()->index(0, 0).data().toString();
    }

    TOpenXmlDlg Page;
    TXmlSourceFormPackage Package;
    TXmlSourceController Controller;
    int Changes = 0, Nexts = 0;
};

// A path typed key by key is checked once it is complete: no message box, nothing loaded on
// the way; Return loads it, then presses Next for the file just loaded.
TEST_F(XmlPage, ATypedPathIsCheckedWhenEnteredNotPerKey)
{
    Activate();
    Type(File);
    EXPECT_TRUE(Prompter->Messages.isEmpty());
    EXPECT_EQ(Package.tvNodes->model()->rowCount(), 0);
    EXPECT_EQ(Changes, 0);

    int rootAtNext = -1;
    Page.OnNext = [&](QObject *) {
        ++Nexts;
        rootAtNext = RootText() == QStringLiteral("<root>");
    };
    QTest::keyClick(Package.edtDataFile, Qt::Key_Return);
    EXPECT_EQ(RootText(), QStringLiteral("<root>"));
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("1 Rows"));
    EXPECT_EQ(Nexts, 1);
    EXPECT_EQ(rootAtNext, 1);
    const int changes = Changes;
    EXPECT_GT(changes, 0);

    QTest::keyClick(Package.edtDataFile, Qt::Key_Return);
    EXPECT_EQ(Nexts, 2);
    EXPECT_EQ(Changes, changes); // the same file is not loaded again
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// A missing file is named in a message when the user leaves the box, and the focus goes back
// to the box; leaving it again with the same name asks no more (the user can reach Back or
// Cancel), Next names it again and keeps the page, and the right name mends it.
TEST_F(XmlPage, AMissingFileIsNamedInAMessageAndTakesTheFocusBack)
{
    Activate();
    const QString missing = Dir.filePath(QStringLiteral("none.xml"));
    Type(missing);
    QTest::keyClick(Package.edtDataFile, Qt::Key_Tab);

    const QString text = "Xml File: \"" + missing + "\" not exists.";
    EXPECT_EQ(Prompter->Messages, QStringList{text});
    EXPECT_EQ(QApplication::focusWidget(), Package.edtDataFile);
    EXPECT_EQ(Changes, 0);
    QTest::keyClick(Package.edtDataFile, Qt::Key_Tab);
    EXPECT_EQ(Prompter->Messages, QStringList{text});

    QTest::mouseClick(Page.findChild<QPushButton *>("btnNext"), Qt::LeftButton);
    EXPECT_EQ(Nexts, 1);
    EXPECT_FALSE(Controller.ValidateAll());
    EXPECT_EQ(Prompter->Messages, (QStringList{text, text}));

    Prompter->Messages.clear();
    Type(File);
    QTest::keyClick(Package.edtDataFile, Qt::Key_Return);
    EXPECT_EQ(RootText(), QStringLiteral("<root>"));
    EXPECT_TRUE(Controller.ValidateAll());
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// A file that fails to parse empties the page of the file before it (its tree, file view,
// record path and preview), its error goes to the program's error handler, and Next is
// refused with it until the file is mended.
TEST_F(XmlPage, ARefusedFileEmptiesThePage)
{
    Activate();
    const QString broken = Dir.filePath(QStringLiteral("broken.xml"));
    WriteFile(broken, "<root><orders><order id=\"1\"><item>");
    Controller.SetDataFile(File);
    ASSERT_EQ(RootText(), QStringLiteral("<root>"));
    ASSERT_EQ(Package.lblRows->text(), QStringLiteral("1 Rows"));
    ASSERT_EQ(Package.grdSheet->rowCount(), 2);
    ASSERT_GT(Package.cbbRecordOn->count(), 0);
    const int changes = Changes;
    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { reported << ErrorMessage(error); });
    const TScopeExit restore([&] { SetExceptionHandler(previous); });

    // Pasted: a pasted name of an existing file is complete.
    QApplication::clipboard()->setText(broken);
    Package.edtDataFile->setFocus();
    Package.edtDataFile->selectAll();
    QTest::keyClick(Package.edtDataFile, Qt::Key_V, Qt::ControlModifier);

    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reported.at(0).isEmpty()); // the parser's own words
    EXPECT_TRUE(Prompter->Messages.isEmpty());
    EXPECT_EQ(Package.tvNodes->model()->rowCount(), 0);
    EXPECT_EQ(Package.edtFileContent->Text(), QString());
    EXPECT_EQ(Package.lblValueNode->text(), QString());
    EXPECT_EQ(Package.lblRows->text(), QString());
    EXPECT_EQ(Package.cbbRecordOn->count(), 0);
    EXPECT_EQ(Package.grdSheet->columnCount(), 1);
    EXPECT_EQ(Package.grdSheet->rowCount(), 1);
    EXPECT_EQ(Package.grdSheet->item(0, 0), nullptr);
    EXPECT_EQ(Changes, changes);

    EXPECT_FALSE(Controller.ValidateAll());
    EXPECT_EQ(reported, (QStringList{reported.at(0), reported.at(0)}));
    Controller.SaveSessionOptions();
    EXPECT_EQ(dynamic_cast<const TXmlSourceOptions &>(Set.SourceOptions()).DataItem(), QString());

    // The file mended, Next loads it.
    WriteFile(broken, OrdersXml);
    EXPECT_TRUE(Controller.ValidateAll());
    EXPECT_EQ(RootText(), QStringLiteral("<root>"));
    EXPECT_EQ(Package.lblRows->text(), QStringLiteral("1 Rows"));
    EXPECT_EQ(reported.size(), 2);
}

// The load of a large file shows a Cancel; cancelled, it leaves the page as it was, and the
// next file loads as usual.
TEST_F(XmlPage, ALongLoadCanBeCancelled)
{
    Activate();
    const QString bigFile = WriteBigFile();
    bool prompted = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("dlgLoading"))
            return;
        prompted = true;
        QTest::mouseClick(modal->findChild<QPushButton *>(), Qt::LeftButton);
    });
    watch.start(20);

    Type(bigFile);
    QTest::keyClick(Package.edtDataFile, Qt::Key_Return);
    watch.stop();

    EXPECT_TRUE(prompted);
    EXPECT_EQ(Package.tvNodes->model()->rowCount(), 0);
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(Prompter->Messages.isEmpty());

    Type(File);
    QTest::keyClick(Package.edtDataFile, Qt::Key_Return);
    EXPECT_EQ(RootText(), QStringLiteral("<root>"));
}

// A session fills the source page before the wizard shows, from a document its own read has
// parsed already. The page's loading prompt sat at the screen's corner, over a page not shown,
// and its Cancel was lost (the page's read has no point to stop at), so the wizard opened
// anyway; a cancel that did come through was called a failure to load. The prompt shows over
// the main window the page belongs to, and its Cancel ends the load as a cancel.
TEST_F(SourcePageForms, ASessionsSourceLoadsOverTheMainWindowAndItsCancelEndsTheLoad)
{
    const QString bigFile = WriteBigFile();
    auto &options = dynamic_cast<TXmlSourceOptions &>(Set.SourceOptions());
    options.SetSourceFile(bigFile);
    options.SetDataItem(QStringLiteral("<root>|<r>"));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Tolvane2"));
    main.setGeometry(20, 20, 360, 240);
    main.show();
    const struct
    {
        const char *name;
        bool cancel;
    } cases[] = {{"cancelled", true}, {"waited for", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlDocCache::GetDocument(bigFile);
        TOpenXmlDlg page(&main); // not shown until the session is loaded
        TXmlSourceFormPackage package;
        package.Bind(&page);
        TXmlSourceController controller;
        controller.SetModel(&options);
        controller.Init(&package);
        QWidget *owner = nullptr;
        QString caption;
        QPoint offset;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QLatin1String("dlgLoading") || owner)
                return;
            owner = modal->parentWidget();
            caption = modal->windowTitle();
            offset = modal->geometry().center() - main.geometry().center();
            if (c.cancel)
                QTest::mouseClick(modal->findChild<QPushButton *>(), Qt::LeftButton);
        });
        watch.start(20);
        bool aborted = false;
        try {
            controller.LoadAllSessionOptions();
        } catch (const EAbort &) {
            aborted = true;
        }
        watch.stop();

        EXPECT_EQ(owner, &main);
        EXPECT_EQ(caption, main.windowTitle());
        EXPECT_LE(offset.manhattanLength(), 2);
        EXPECT_EQ(aborted, c.cancel);
        EXPECT_EQ(controller.DataFile(), c.cancel ? QString() : bigFile);
        EXPECT_FALSE(page.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(Prompter->Messages.isEmpty());
    }
}

// Browse is reached from the box by Alt+Down; the file it gives is loaded at once.
TEST_F(XmlPage, BrowseByKeyboardLoadsTheChosenFile)
{
    Activate();
    Prompter->OnShowModal = [this](QDialog &dialog) {
        static_cast<QFileDialog &>(dialog).selectFile(File);
        return int(mrOk);
    };
    Package.edtDataFile->setFocus();
    QTest::keyClick(Package.edtDataFile, Qt::Key_Down, Qt::AltModifier);

    EXPECT_EQ(Package.edtDataFile->FileName(), File);
    EXPECT_EQ(RootText(), QStringLiteral("<root>"));
    EXPECT_GT(Changes, 0);
    EXPECT_EQ(Nexts, 0);
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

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

// The value node is shown as written, also when its name is that of a text markup tag, which a
// label would otherwise take for markup and show nothing of.
TEST_F(XmlPage, TheValueNodeShowsTheRecordsNameAsWritten)
{
    for (const char *name : {"i", "b", "p", "order"}) {
        SCOPED_TRACE(name);
        const QString element = QLatin1String(name);
        const QString file = Dir.filePath(element + QStringLiteral(".xml"));
        WriteFile(file, QStringLiteral("<r><%1><k>101</k><v>a</v></%1><%1><k>102</k><v>b</v></%1></r>")
                            .arg(element)
                            .toUtf8());
        Controller.SetDataFile(file);
        const QModelIndex record =
            Node(Package.tvNodes->model()->index(0, 0), u'<' + element + u'>');
        ASSERT_TRUE(record.isValid());
        Package.tvNodes->setCurrentIndex(record);
        const QString shown = u'<' + element + u'>';
        EXPECT_EQ(Package.lblValueNode->text(), shown);
        EXPECT_EQ(Package.lblRows->text(), QStringLiteral("2 Rows"));
        // Drawn whole as plain text: markup would show an empty label.
        auto *label = qobject_cast<TVxPathLabel *>(Package.lblValueNode);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->ShownText(), shown);
    }
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// A record name longer than the page is wide is shortened in its middle: the page keeps its
// width, and the whole name shows in the tooltip.
TEST_F(XmlPage, ALongRecordNameLeavesThePageItsWidth)
{
    const QString element = QStringLiteral("customer_order_line_item_detail_").repeated(4);
    const QString file = Dir.filePath(QStringLiteral("long.xml"));
    WriteFile(file, QStringLiteral("<r><%1><k>1</k></%1><%1><k>2</k></%1></r>").arg(element).toUtf8());
    const int width = Page.width();
    const int minimum = Page.minimumSizeHint().width();
    Controller.SetDataFile(file);
    const QModelIndex record = Node(Package.tvNodes->model()->index(0, 0), u'<' + element + u'>');
    ASSERT_TRUE(record.isValid());
    Package.tvNodes->setCurrentIndex(record);
    QApplication::processEvents(); // the layout takes the label's new size
    const QString whole = u'<' + element + u'>';
    EXPECT_EQ(Package.lblValueNode->text(), whole);
    EXPECT_EQ(Package.lblValueNode->toolTip(), whole);
    EXPECT_EQ(Page.width(), width);
    EXPECT_EQ(Page.minimumSizeHint().width(), minimum);
    auto *label = qobject_cast<TVxPathLabel *>(Package.lblValueNode);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->ShownText().startsWith(QStringLiteral("<customer")))
        << label->ShownText().toStdString();
    EXPECT_TRUE(label->ShownText().endsWith(QStringLiteral("detail_>")))
        << label->ShownText().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->ShownText()), label->width());
}

// The bundled example's preview shows every value whole: a column is as wide as its text
// needs and the cell's margins besides.
// The example's values, and short codes of wide letters whose drawn width has a fraction of a
// pixel that a column rounded down would cut.
TEST_F(XmlPage, ThePreviewShowsEveryValueWhole)
{
    const QString codes = Dir.filePath(QStringLiteral("codes.xml"));
    WriteFile(codes, "<codes><code><c>OEM</c><d>QQQ</d><e>%%%</e><f>AVY</f></code>"
                     "<code><c>WWW</c><d>MAWB</d><e>mmmm</e><f>Q</f></code></codes>");
    for (const QString &file :
         {QStringLiteral(TOLVANE_SOURCE_DIR "/examples/orders.xml"), codes}) {
        SCOPED_TRACE(file.toStdString());
        Controller.SetDataFile(file);
        const QTableWidget &grid = *Package.grdSheet;
        ASSERT_GT(grid.rowCount(), 1);
        QStyleOptionViewItem option;
        option.initFrom(&grid);
        option.font = grid.font();
        const QFontMetricsF metrics(grid.font());
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int column = 1; column < grid.columnCount(); ++column) {
                const QModelIndex cell = grid.model()->index(row, column);
                SCOPED_TRACE(cell.data().toString().toStdString());
                EXPECT_LE(grid.itemDelegate()->sizeHint(option, cell).width(),
                          grid.columnWidth(column) - (grid.showGrid() ? 1 : 0));
                EXPECT_GE(grid.columnWidth(column),
                          metrics.horizontalAdvance(cell.data().toString()) + TableCellPadding(grid));
            }
    }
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

// The first file of a deep folder does not widen the page: its label shows the path shortened
// to its width, the file name whole, and the whole text as its hint.
TEST_F(FolderPage, ALongFirstFilePathLeavesThePageItsWidth)
{
    QString folder = In;
    for (int i = 0; i < 5; ++i)
        folder += QStringLiteral("/a folder of level %1 whose name is rather long").arg(i);
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + "/a.xml", OrdersXml);
    Package.edtDataFolder->SetDirectory(folder);
    QApplication::processEvents();
    const int width = Page.width();
    const QSize minimum = Page.minimumSizeHint();
    const QSize hint = Page.sizeHint();

    QTest::mouseClick(Package.btnPreview, Qt::LeftButton);
    QApplication::processEvents(); // the layout takes the label's new size
    ASSERT_EQ(Package.lblFileCount->text(), QStringLiteral("Files : 1"));
    const QString whole = "First File : " + folder + "/a.xml";
    EXPECT_EQ(Package.lblFirstFile->text(), whole);
    EXPECT_EQ(Package.lblFirstFile->toolTip(), whole);
    EXPECT_EQ(Page.minimumSizeHint().width(), minimum.width());
    EXPECT_EQ(Page.sizeHint().width(), hint.width());
    EXPECT_EQ(Page.width(), width);
    EXPECT_LE(Package.lblFirstFile->minimumSizeHint().width(), Package.lblFirstFile->width());
    auto *label = qobject_cast<TVxPathLabel *>(Package.lblFirstFile);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->ShownText().endsWith(QStringLiteral(".../a.xml")))
        << label->ShownText().toStdString();
    test::SmokeForm(Page,
                    {"edtDataFolder", "cbbFilter", "chkRecursive", "btnPreview",
                     "chkFileNameAsColumn", "chkMoveFiles", "btnNext", "btnCancel",
                     "edtDataFolder"},
                    QStringLiteral("OpenFolderDlgLongPath"));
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
