/*
 * Runs a table of paths through the two name functions, one keeping the folder part and the other
 * dropping it.
 */
#include "platform/UFileNames.h"

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

TEST(FileNames, RemoveFileExtTouchesOnlyTheName)
{
    // Only the last dot of the name counts: "orders.tar.gz" loses just ".gz", and the dot in
    // "/data/in.d/orders" belongs to a folder.
    const struct { const char *path, *expected, *base; } cases[] = {
        {"a.xml", "a", "a"},
        {"/data/orders.xml", "/data/orders", "orders"},
        {"/data/orders", "/data/orders", "orders"},
        {"/data/in.xml.d/orders.xml", "/data/in.xml.d/orders", "orders"},
        {"/data/in.d/orders", "/data/in.d/orders", "orders"},
        {"orders.tar.gz", "orders.tar", "orders.tar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RemoveFileExt(Q(c.path)), Q(c.expected));
        EXPECT_EQ(ExtractFileBaseName(Q(c.path)), Q(c.base));
    }
}
