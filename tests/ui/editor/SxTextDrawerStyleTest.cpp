// The drawer's calculation base style: setting the style it has already changes nothing.
#include "ui/editor/SxTextDrawer.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

TEST(TheTextDrawerStyle, SameBaseStyleKeepsTheSelectedFontAndTheCell)
{
    QFont font(QStringLiteral("Monospace"), 10);
    TheTextDrawer drawer(sbBold, &font);
    const int width = drawer.CharWidth();
    const int height = drawer.CharHeight();
    const int measured = drawer.TextWidth(QStringLiteral("W"));
    drawer.SetStyle(sbItalic); // now selected in the stock
    const QFont *selected = drawer.FontStock().CurrentFont();
    ASSERT_TRUE(selected && selected->italic());

    drawer.SetBaseStyle(sbBold);
    EXPECT_EQ(drawer.FontStock().CurrentFont(), selected); // not re-selected
    EXPECT_TRUE(drawer.FontStock().CurrentFont()->italic());
    EXPECT_EQ(drawer.CharWidth(), width);
    EXPECT_EQ(drawer.CharHeight(), height);
    EXPECT_EQ(drawer.TextWidth(QStringLiteral("W")), measured);

    drawer.SetBaseStyle(0); // another style selects it and measures the cell anew
    EXPECT_FALSE(drawer.FontStock().CurrentFont()->bold());
    EXPECT_FALSE(drawer.FontStock().CurrentFont()->italic());
}

} // namespace
