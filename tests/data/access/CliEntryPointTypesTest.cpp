// The program declares the CLI library's entry-point types itself, so that product code needs no
// driver header. A call through a pointer of another type than the function's is undefined
// behaviour even where the layout agrees (a text pointer of char16_t against the interface's
// unsigned short), so each type must be the one of the interface's C declaration, which the
// driver manager's headers give.
#include "data/access/providers/UODBCCall.h"

#include <gtest/gtest.h>
#include <type_traits>

#include <sql.h>
#include <sqlext.h>

TEST(CliEntryPoints, TypesAreThoseOfTheInterfaceDeclarations)
{
#define TOLVANE_CHECK_ENTRY(name, type)                                                           \
    EXPECT_TRUE((std::is_same_v<tolvane::type, decltype(&::name)>)) << #name;
    TOLVANE_CLI_WIDE_ENTRIES(TOLVANE_CHECK_ENTRY)
    TOLVANE_CLI_COMMON_ENTRIES(TOLVANE_CHECK_ENTRY)
#undef TOLVANE_CHECK_ENTRY
}
