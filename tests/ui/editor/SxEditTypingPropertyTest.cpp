// Random key sequences typed into the widget agree with the reference model after every step
// (SxEditTypist.h); the fuzz target editor_typing runs the same steps on its inputs.
#include "SxEditTypist.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <random>

using namespace tolvane;

namespace {

constexpr int Seeds = 200;
constexpr int StepsPerSeed = 150;

TEST(SxEditTyping, RandomKeysAgreeWithTheReferenceModel)
{
    TSxEdit edit;
    edit.resize(600, 300);
    edit.show();
    edit.setFocus();
    QApplication::processEvents();
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        test::TSxEditTypist typist(edit);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        QByteArray input; // the fuzz target's input for the same steps
        for (int step = 0; step < StepsPerSeed; ++step) {
            const auto op = uint8_t(byte(random));
            const auto arg = uint8_t(byte(random));
            input += char(op);
            input += char(arg);
            const QString failure = typist.Step(op, arg);
            if (!failure.isEmpty()) {
                ADD_FAILURE() << "seed " << seed << " step " << step << ": "
                              << failure.toStdString() << "\nsteps: "
                              << typist.Log().join(QStringLiteral(", ")).toStdString()
                              << "\ninput: " << input.toHex().toStdString();
                break;
            }
        }
    }
}

} // namespace
