// Feeds bytes, as a connection text, through the splitter, through the builder of a connection
// without a provider and through the universal connection, which picks the provider's builder
// from the text. What a builder writes must read back: split, each value comes back from its
// quoted form, and the text a connection gives for its settings, applied to a new connection,
// gives the same text again.
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UConnectionStringBuilder.h"
#include "platform/UException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace tolvane;

namespace {

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "connection_string: %s: %s\n", what, qPrintable(detail.left(400)));
    std::abort();
}

// Each value of the text, written as the builder writes it, reads back as it was.
size_t CheckQuoting(const QString &text)
{
    TStrValueStringList pairs;
    try {
        SplitConnectionString(text, pairs);
    } catch (const Exception &) {
        return 0;
    }
    for (int i = 0; i < pairs.Count(); ++i) {
        const QString value = pairs.GetValue(i);
        TStrValueStringList back;
        SplitConnectionString(QStringLiteral("Name=") + QuoteConnectionStringValue(value), back);
        if (back.Count() != 1 || back.GetValue(0) != value)
            Fail("a quoted value reads back otherwise", value);
    }
    return size_t(pairs.Count());
}

// A component that keeps its settings by key code.
size_t ApplyToPlainBuilder(const QString &text)
{
    std::map<int, Variant> values;
    auto builder = TConnectionStringBuilder::Create<TDlConnectionStringBuilder>(
        [&](int code, const Variant &value) { values[code] = value; },
        [&](int code) {
            const auto found = values.find(code);
            return found == values.end() ? Variant::Null() : found->second;
        });
    try {
        builder->SetConnectionString(text);
    } catch (const Exception &) {
    }
    return size_t(builder->GetConnectionString().size());
}

size_t ApplyToConnection(const QString &text)
{
    TUniConnection connection;
    try {
        connection.SetConnectString(text);
    } catch (const Exception &) {
        return 0;
    }
    const QString written = connection.GetConnectString();
    TUniConnection again;
    try {
        again.SetConnectString(written);
    } catch (const Exception &error) {
        Fail("a written connection text is refused", written + QStringLiteral(" -- ") + error.Message());
    }
    if (again.GetConnectString() != written)
        Fail("a written connection text reads back otherwise", written);
    return size_t(written.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    size_t sum = CheckQuoting(text);
    sum += ApplyToPlainBuilder(text);
    sum += ApplyToConnection(text);
    return sum == size_t(-1) ? 1 : 0;
}
