// Benchmark driver: "gen SHAPE FILE MB" writes a test document of about MB megabytes in one of
// three shapes, "read FILE PATH" reads it the way an import does (the document cache, the XML
// reader on the record path PATH, every value of every row) and prints the row count and a
// checksum of the values, so that no work can be skipped.
//
// Shapes: "small" records of small elements with attributes, like the bundled example's orders;
// "kb" records of about 1 KB (a few attributes and longer texts); "huge" one record whose
// attribute is the whole file.
#include "core/read/UXmlReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tolvane;

namespace {

unsigned Next(unsigned &seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
}

void WriteSmall(FILE *out, long id, unsigned &seed)
{
    static const char *const status[] = {"new", "shipped", "paid"};
    std::fprintf(out,
                 "  <order id=\"%ld\" status=\"%s\">\n"
                 "    <customer><name>Ann Lee %u</name><city>Oslo</city></customer>\n"
                 "    <ordered>2024-%02u-%02u</ordered>\n"
                 "    <lines>\n",
                 id, status[Next(seed) % 3], Next(seed) % 1000, 1 + Next(seed) % 12,
                 1 + Next(seed) % 28);
    const unsigned lines = 1 + Next(seed) % 3;
    for (unsigned i = 0; i < lines; ++i)
        std::fprintf(out, "      <line id=\"%ld%u\" sku=\"A-%u\" qty=\"%u\" cents=\"%u\"/>\n", id,
                     i, Next(seed) % 500, 1 + Next(seed) % 9, Next(seed));
    std::fputs("    </lines>\n  </order>\n", out);
}

void WriteKb(FILE *out, long id, unsigned &seed)
{
    std::fprintf(out, "  <order id=\"%ld\" status=\"new\" channel=\"web\">\n", id);
    for (int field = 0; field < 4; ++field) {
        std::fprintf(out, "    <text%d>", field);
        for (int word = 0; word < 30; ++word)
            std::fprintf(out, "w%04u ", Next(seed) % 10000);
        std::fprintf(out, "</text%d>\n", field);
    }
    std::fputs("  </order>\n", out);
}

int Generate(const char *shape, const char *fileName, long megabytes)
{
    FILE *out = std::fopen(fileName, "wb");
    if (!out)
        return 1;
    const long limit = megabytes * 1024 * 1024;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders>\n", out);
    unsigned seed = 12345;
    if (std::strcmp(shape, "huge") == 0) {
        std::fputs("  <order id=\"1\" note=\"", out);
        char block[4096];
        for (size_t i = 0; i < sizeof block; ++i)
            block[i] = char('a' + i % 26);
        for (long written = 0; written < limit; written += long(sizeof block))
            std::fwrite(block, 1, sizeof block, out);
        std::fputs("\"><name>x</name></order>\n", out);
    } else {
        const bool small = std::strcmp(shape, "small") == 0;
        for (long id = 1; std::ftell(out) < limit; ++id)
            small ? WriteSmall(out, id, seed) : WriteKb(out, id, seed);
    }
    std::fputs("</orders>\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}

int Read(const char *fileName, const char *path)
{
    TXmlReader reader;
    reader.SetFileName(QString::fromLocal8Bit(fileName));
    reader.SetDataItem(QString::fromLocal8Bit(path));
    reader.SetSublevel(3);
    reader.Open();
    unsigned long rows = 0, sum = 0;
    for (; reader.HasNext(); reader.Next(), ++rows)
        for (int column = 0; column < reader.GetFieldCount(); ++column)
            sum += unsigned(reader.GetValue(column).size());
    reader.Close();
    std::printf("%lu rows %lu\n", rows, sum);
    return rows > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "gen") == 0)
        return Generate(argv[2], argv[3], std::atol(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "read") == 0)
        return Read(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s gen small|kb|huge FILE MB | read FILE PATH\n", argv[0]);
    return 2;
}
