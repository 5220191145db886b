/*
 * Checks that a socket exception returns the message and code it was built with, and code 0 when
 * none is given.
 */
#include "ssh/ShSSHUtil.h"
#include <gtest/gtest.h>

namespace tolvane {

TEST(ShErrorTest, SocketErrorKeepsItsCodeAndMessage)
{
    const SocketException error(QStringLiteral("Connection refused"), 111);
    EXPECT_EQ(error.ErrorCode(), 111);
    EXPECT_EQ(error.Message(), QStringLiteral("Connection refused"));
    EXPECT_EQ(SocketException(QStringLiteral("x")).ErrorCode(), 0);
}

} // namespace tolvane
