// Editor benchmark driver: one editor per process (so the peak memory is that editor's), our
// SQL editor or a QPlainTextEdit with a QSyntaxHighlighter that colours the same SQL keywords.
// Over the given SQL file it loads and shows the text, scrolls to the end and a hundred pages
// back, types 1,000
// characters one by one in the middle (each key painted), and undoes them all. One line of
// wall and CPU seconds per step and the peak resident memory.
#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditHighlighter.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxHighlighterSQL.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringDecoder>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

struct TTimes
{
    double Wall = 0;
    double Cpu = 0;
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TTimes Measure(const std::function<void()> &step)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    step();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            CpuSeconds() - cpu};
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const QSize kSize(900, 700);
constexpr int kTyped = 1000;

// The peer's highlighter: the reserved words of standard SQL in bold, as our SQL highlighter
// draws them, found with one pre-built expression per block.
class TSqlKeywordHighlighter : public QSyntaxHighlighter
{
public:
    explicit TSqlKeywordHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
    {
        tolvane::TSxSQLSx sql;
        QString words = sql.KeywordList(6); // reserved words
        words.replace(QLatin1Char(','), QLatin1Char('|'));
        FKeywords = QRegularExpression(QStringLiteral("\\b(?:%1)\\b").arg(words),
                                       QRegularExpression::CaseInsensitiveOption);
        FKeywords.optimize();
        FBold.setFontWeight(QFont::Bold);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        auto matches = FKeywords.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), FBold);
        }
    }

private:
    QRegularExpression FKeywords;
    QTextCharFormat FBold;
};

// Shows the editor and waits until its window is exposed: before that a repaint paints nothing.
void ShowExposed(QWidget &widget)
{
    widget.show();
    for (int i = 0; i < 1000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The user's way to the end of a long script and a look around there: the bar dragged to its end,
// then a hundred pages back, each shown.
void ScrollToTheEndAndBack(QScrollBar &bar, QWidget &painted)
{
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    painted.repaint();
    for (int i = 0; i < 100; ++i) {
        bar.triggerAction(QAbstractSlider::SliderPageStepSub);
        painted.repaint();
    }
}

void TypeCharacters(QWidget &target, QWidget &painted)
{
    for (int i = 0; i < kTyped; ++i) {
        const QChar c = QLatin1Char("select x from t "[i % 16]);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &release);
        painted.repaint();
    }
}

void RunOurs(const QString &path, TTimes times[4])
{
    tolvane::TSxSQLSx highlighter;
    tolvane::TSxEdit edit;
    edit.resize(kSize);
    edit.SetHighlighter(&highlighter);
    times[0] = Measure([&] {
        edit.Lines().LoadFromFile(path);
        ShowExposed(edit);
        edit.viewport()->repaint();
    });
    times[1] = Measure([&] { ScrollToTheEndAndBack(*edit.verticalScrollBar(), *edit.viewport()); });
    const int middle = edit.Lines().Count() / 2;
    edit.SetCaretXY(tolvane::BufferCoord(1, middle));
    edit.EnsureCursorPosVisible();
    edit.setFocus();
    times[2] = Measure([&] { TypeCharacters(edit, *edit.viewport()); });
    times[3] = Measure([&] {
        while (edit.CanUndo()) {
            edit.Undo();
            edit.viewport()->repaint();
        }
    });
}

void RunPeer(const QString &path, TTimes times[4])
{
    QPlainTextEdit edit;
    edit.resize(kSize);
    edit.setFont(QFont(QStringLiteral("Monospace"), 10));
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    TSqlKeywordHighlighter highlighter(edit.document());
    times[0] = Measure([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QStringDecoder decode(QStringDecoder::Utf8);
        edit.setPlainText(decode(file.readAll()));
        ShowExposed(edit);
        edit.viewport()->repaint();
    });
    times[1] = Measure([&] { ScrollToTheEndAndBack(*edit.verticalScrollBar(), *edit.viewport()); });
    QTextCursor cursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2));
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    edit.setFocus();
    times[2] = Measure([&] { TypeCharacters(edit, *edit.viewport()); });
    times[3] = Measure([&] {
        while (edit.document()->isUndoAvailable()) {
            edit.undo();
            edit.viewport()->repaint();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: editor_bench ours|peer FILE\n");
        return 2;
    }
    const bool ours = QByteArray(argv[1]) == "ours";
    const QString path = QString::fromLocal8Bit(argv[2]);
    TTimes times[4];
    ours ? RunOurs(path, times) : RunPeer(path, times);
    const char *who = ours ? "ours" : "peer";
    const char *steps[4] = {"load", "scroll", "type", "undo"};
    for (int i = 0; i < 4; ++i)
        std::printf("%s-%s-s=%.4f %s-%s-cpu-s=%.4f ", who, steps[i], times[i].Wall, who, steps[i],
                    times[i].Cpu);
    std::printf("%s-peak-mib=%.1f\n", who, PeakMiB());
    return 0;
}
