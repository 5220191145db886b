/*
 * Checks that an exception hands back one message both as a QString and, through what(), as UTF-8
 * bytes, and that Abort raises EAbort.
 */
#include "platform/UException.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(Exception, CarriesItsMessageAsUtf8)
{
    const Exception error(QStringLiteral("Can not find file: /tmp/Grüße.xml"));
    EXPECT_EQ(error.Message(), QStringLiteral("Can not find file: /tmp/Grüße.xml"));
    EXPECT_STREQ(error.what(), "Can not find file: /tmp/Grüße.xml");
}

TEST(Exception, InOutErrorNamesTheSystemErrorNumber)
{
    EXPECT_EQ(EInOutError(13).Message(), QStringLiteral("I/O error 13"));
    EXPECT_THROW(Abort(), EAbort);
}
