// The XML page of the import wizard, offscreen, opening a large file as the wizard does, against
// the same file parsed by our XML parser alone.
//   xml-page gen FILE MB   writes the document: orders, many records under one container
//   xml-page open FILE     opens it in the page and prints "<longest gap of the event loop ms>
//                          <ms until the tree and the preview are filled> <cpu s>"; the gap is
//                          seen by a 10 ms timer running all along
//   xml-page parse FILE    parses it in a plain loop and prints "<ms> <cpu s>"
#include "common/src/xml/XmlTree.h"
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "core/model/USourceSetOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "ui/workbench/pages/source/UOpenXmlDlg.h"
#include "ui/workbench/pages/source/UXmlSourceFormPackage.h"
#include "ui/workbench/pages/source/data/UXmlSourceController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tolvane;

namespace {

int Generate(const char *fileName, long megabytes)
{
    FILE *out = std::fopen(fileName, "wb");
    if (!out)
        return 1;
    static const char *const cities[] = {"Oslo", "Zürich", "Kraków", "São Paulo", "Malmö", "Tromsø"};
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders>\n", out);
    const long limit = megabytes * 1024 * 1024;
    for (long id = 1; std::ftell(out) < limit; ++id)
        std::fprintf(out,
                     "  <order>\n    <id>%ld</id>\n    <name>customer %ld</name>\n"
                     "    <city>%s</city>\n    <qty>%ld</qty>\n    <price>%ld.%02ld</price>\n"
                     "    <ordered>2024-%02ld-%02ld</ordered>\n  </order>\n",
                     id, id % 997, cities[id % 6], id % 50, id * 7 % 1000, id % 100,
                     1 + id % 12, 1 + id % 28);
    std::fputs("</orders>\n", out);
    std::fclose(out);
    return 0;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Parse(const QString &fileName)
{
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    TXmlTree doc;
    doc.LoadFromFile(fileName);
    if (!doc.GetRoot())
        return 1;
    std::printf("%lld %.3f\n", clock.elapsed(), CpuSeconds() - cpu);
    return 0;
}

int Open(const QString &fileName)
{
    std::unique_ptr<TConvertSessionObjectFactory> factory =
        TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
    TNItemSourceSetOptions set{*factory, QStringLiteral("Xml"), QStringLiteral("SetTypeNTo1")};
    TOpenXmlDlg page;
    TXmlSourceFormPackage package;
    package.Bind(&page);
    TXmlSourceController controller;
    controller.SetModel(&set.SourceOptions());
    controller.Init(&package);
    page.resize(760, 560);
    page.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0, openMs = 0;
    double cpu = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(0, [&] {
        cpu = CpuSeconds();
        const qint64 start = clock.elapsed();
        controller.SetDataFile(fileName);
        openMs = clock.elapsed() - start;
        cpu = CpuSeconds() - cpu;
        // A few more ticks see the end of the open.
        QTimer::singleShot(50, qApp, &QCoreApplication::quit);
    });
    clock.start();
    ticker.start();
    QApplication::exec();

    // The tree shows the container's record node chosen and the preview its rows.
    const QModelIndex current = package.tvNodes->currentIndex();
    if (current.data().toString() != QLatin1String("<order>") || package.grdSheet->rowCount() < 2) {
        std::fprintf(stderr, "xml-page: the page did not open the file (node %s, %d rows)\n",
                     qPrintable(current.data().toString()), package.grdSheet->rowCount());
        return 1;
    }
    std::fprintf(stderr, "xml-page: %s\n", qPrintable(package.lblRows->text()));
    std::printf("%lld %lld %.3f\n", longest, openMs, cpu);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0)
        return Generate(argv[2], std::atol(argv[3]));
    if (argc != 3 || (std::strcmp(argv[1], "open") != 0 && std::strcmp(argv[1], "parse") != 0)) {
        std::fprintf(stderr, "usage: %s gen FILE MB | open FILE | parse FILE\n", argv[0]);
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "parse") == 0)
        return Parse(fileName);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int exitCode = Open(fileName);
    return exitCode;
}
