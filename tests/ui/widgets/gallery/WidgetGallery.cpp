// Shows every control of the widget set in its typical states, one tab per family, for a person
// to look at under a real X server. Options:
//   --scale N        the Qt scale factor (QT_SCALE_FACTOR)
//   --dark           a dark palette in the Fusion style
//   --style NAME     the widget style
//   --screenshot DIR saves each page as DIR/<page>.png and exits
#include "GalleryPages.h"

#include "ui/base/UFonts.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

// Filled by ReadOptions before Qt starts. An empty text means the option was not given.
struct TOptions
{
    QByteArray Scale;
    bool Dark = false;
    QString Style;
    QString ScreenshotDir;
};

// Reads the gallery's options; answers false (after saying why) on one it does not know.
bool ReadOptions(int argc, char **argv, TOptions &options)
{
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value is recognised only if another argument follows. With
        // --scale alone, i is 1 and argc is 2, so this is false and the option falls through to
        // the usage message.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--dark") == 0) {
            options.Dark = true;
        } else if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
            options.Scale = argv[++i];
        } else if (std::strcmp(argv[i], "--style") == 0 && hasValue) {
            options.Style = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
            options.ScreenshotDir = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "widget_gallery: unknown option or missing value: %s\n"
                         "usage: widget_gallery [--scale N] [--dark] [--style NAME] "
                         "[--screenshot DIR]\n",
                         argv[i]);
            return false;
        }
    }
    return true;
}

QPalette DarkPalette()
{
    QPalette palette;
    // Colours set without a group apply to the active, inactive and disabled groups alike, so the
    // disabled overrides further down must come after them or they would be overwritten.
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x7f, 0x7f, 0x7f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(0x5a, 0xa0, 0xf0));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    // The bevel shades keep their order around the button colour 0x35: Light 0x50 and Midlight
    // 0x42 are brighter, Mid 0x2a, Dark 0x20 and the black Shadow darker, so edges can still look
    // raised or sunken.
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, Qt::black);
    return palette;
}

// Lets posted events and short timers (fades, deferred layouts) settle before a picture.
void Settle()
{
    // Twenty rounds of 20 ms give at least 400 ms a page. Events are handled between the sleeps,
    // so a timer that falls due during one sleep can run in the next round.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

} // namespace

int main(int argc, char **argv)
{
    TOptions options;
    if (!ReadOptions(argc, argv, options))
        return 2;
    // Qt reads this variable while the application object is being made, so it must be set before
    // that.
    if (!options.Scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", options.Scale);
    QApplication app(argc, argv);
    QApplication::setFont(tolvane::DefaultControlFont());
    // A named style wins over the Fusion that --dark brings; with neither, the default style
    // stays.
    const QString style = !options.Style.isEmpty() ? options.Style
                          : options.Dark           ? QStringLiteral("Fusion")
                                                   : QString();
    if (!style.isEmpty()) {
        QStyle *made = QStyleFactory::create(style);
        if (!made) {
            std::fprintf(stderr, "widget_gallery: no style named %s (have: %s)\n",
                         qPrintable(style), qPrintable(QStyleFactory::keys().join(u", ")));
            return 2;
        }
        QApplication::setStyle(made);
    }
    // Comes after the style is set, since the light case takes the palette of the style now in
    // use.
    QApplication::setPalette(options.Dark ? DarkPalette() : QApplication::style()->standardPalette());

    QTabWidget tabs;
    tabs.setWindowTitle(QStringLiteral("Widget gallery"));
    // Borrowed pointers: each page belongs to its scroll area. Index i here is also tab i and
    // entry i, which the tab handler and the screenshot loop rely on.
    std::vector<tolvane::gallery::TGalleryPage *> pages;
    for (const auto &entry : tolvane::gallery::GalleryPages()) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        pages.push_back(entry.Build());
        scroll->setWidget(pages.back());
        tabs.addTab(scroll, entry.Name);
    }
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged, and the states must wait until the window is shown.
    QObject::connect(&tabs, &QTabWidget::currentChanged, &tabs,
                     [&pages](int index) { pages[size_t(index)]->ShowStates(); });
    tabs.resize(640, 720);
    tabs.show();
    tabs.activateWindow();
    pages.front()->ShowStates();
    if (options.ScreenshotDir.isEmpty())
        return QApplication::exec();

    if (!QDir().mkpath(options.ScreenshotDir)) {
        std::fprintf(stderr, "widget_gallery: cannot make the folder %s\n",
                     qPrintable(options.ScreenshotDir));
        return 1;
    }
    const auto &entries = tolvane::gallery::GalleryPages();
    for (size_t i = 0; i < entries.size(); ++i) {
        // For i = 0 the index does not change, so no signal comes and the states from the direct
        // call above stand; later indexes run ShowStates through the signal.
        tabs.setCurrentIndex(int(i));
        Settle();
        const QString path = QDir(options.ScreenshotDir).filePath(entries[i].Name + QStringLiteral(".png"));
        // Grabs the page itself, not the scroll area, so rows scrolled out of view are in the
        // picture too.
        if (!pages[i]->grab().save(path)) {
            std::fprintf(stderr, "widget_gallery: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
