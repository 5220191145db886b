#include "platform/UFiler.h"

#include <gtest/gtest.h>

using namespace tolvane;

// Stored values are the same only when a reader would read the same back: of one type, texts
// character for character, arrays element by element.
TEST(StoredValue, IsTheSameOnlyWhenItReadsBackTheSame)
{
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    const struct
    {
        const char *Case;
        Variant A, B;
        bool Same;
    } cases[] = {
        {"equal texts", composed, composed, true},
        {"composed and decomposed", composed, decomposed, false},
        {"a control character", QStringLiteral("ab"), QStringLiteral("a\u0001b"), false},
        {"an empty text and no value", QString(), Variant(), false},
        {"a number and its text", 5, QStringLiteral("5"), false},
        {"equal numbers", 5, 5, true},
        {"equal items", StoredItem({{QStringLiteral("Value"), composed}}),
         StoredItem({{QStringLiteral("Value"), composed}}), true},
        {"items differing in a text", StoredItem({{QStringLiteral("Value"), composed}}),
         StoredItem({{QStringLiteral("Value"), decomposed}}), false},
        {"bytes", Variant::FromBytes(QByteArray("\xFF\x00", 2)), Variant::FromBytes(QByteArray("\xFF\x00", 2)), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SameStoredValue(c.A, c.B), c.Same) << c.Case;
}
