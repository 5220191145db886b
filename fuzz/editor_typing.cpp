// Types the steps of an input into the editor widget, offscreen, as the window system sends
// keys: characters, command keys, Alt, input-method strings, pastes in each selection mode,
// the selection-mode keys, copy, cut and paste of what was copied, undo and redo. After every
// step the text must be what the reference model of tests/ui/editor/SxEditTypist.h says; undo
// and redo must give back exactly the texts before and after each change, whatever selection
// mode is active.
//
// Bytes: pairs of an operation and its argument.
#include "tests/ui/editor/SxEditTypist.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolvane;

namespace {

constexpr size_t MaxSteps = 200;

// One application and one editor for every input, offscreen. They are never destroyed: at exit
// the platform's own objects may already be gone.
TSxEdit &SharedEditor()
{
    static TSxEdit *edit = [] {
        static int argc = 1;
        static char name[] = "editor_typing";
        static char *argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        auto *widget = new TSxEdit;
        widget->resize(600, 300);
        widget->show();
        return widget;
    }();
    return *edit;
}

} // namespace

// The font configuration the never destroyed application loaded stays until the process ends.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    test::TSxEditTypist typist(SharedEditor());
    for (size_t i = 0; i + 1 < size && i / 2 < MaxSteps; i += 2) {
        const QString failure = typist.Step(data[i], data[i + 1]);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "editor_typing: %s\nsteps: %s\n", qPrintable(failure),
                         qPrintable(typist.Log().join(QStringLiteral(", "))));
            std::abort();
        }
    }
    return 0;
}
