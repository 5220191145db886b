// Benchmark driver: "gen FILE MB" writes the test document, "parse FILE" loads it with our
// parser and prints a checksum of what it read, so that no work can be skipped.
#include "common/src/xml/XmlTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tolvane;

// Writes a synthetic order document of a requested size, or parses a file and reduces its tree to
// one number. Generation starts from a fixed seed and mixes multi-byte characters, entity
// references and nested lines, so that the parser meets varied input. The parse path goes from
// TXmlTree through Walk to the printed sum, and the exit code tells whether a root was found.
static int Generate(const char *fileName, long megabytes)
{
    FILE *out = std::fopen(fileName, "wb");
    if (!out)
        return 1;
    static const char *const cities[] = {"Oslo", "Zürich", "Kraków", "São Paulo", "Malmö", "Tromsø"};
    static const char *const names[] = {"Jörg Müller", "Ann Ødegård", "Łukasz Żak", "Zoë Brontë",
                                        "Åsa Ström", "José Nuñez"};
    static const char *const status[] = {"new", "shipped", "paid", "returned"};
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders generated=\"bench\">\n", out);
    const long limit = megabytes * 1024 * 1024;
    unsigned seed = 12345;
    // The unsigned product wraps modulo 2^32 by rule. The low bits of such a generator repeat
    // quickly, so bits 8 to 23 are taken, giving 0 to 65535.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xFFFF; };
    // The size is tested before an order is begun, so the file ends a little past the limit with
    // its last order complete.
    for (long id = 1; std::ftell(out) < limit; ++id) {
        std::fprintf(out,
                     "  <order id=\"%ld\" status=\"%s\" priority=\"%u\">\n"
                     "    <customer>\n"
                     "      <name>%s %u</name>\n"
                     "      <city>%s</city>\n"
                     "      <email>customer.%ld@example.com</email>\n"
                     "    </customer>\n"
                     "    <date>2024-%02u-%02u</date>\n"
                     "    <note>Fish &amp; chips &lt;large&gt; caf&#233; #%u</note>\n"
                     "    <lines>\n",
                     id, status[next() % 4], next() % 5, names[next() % 6], next() % 1000,
                     cities[next() % 6], id, 1 + next() % 12, 1 + next() % 28, next());
        const unsigned lines = 1 + next() % 3;
        for (unsigned i = 0; i < lines; ++i)
            std::fprintf(out,
                         "      <line sku=\"A-%u\" qty=\"%u\" price=\"%u.%02u\">Widget Ω %u</line>\n",
                         next() % 500, 1 + next() % 9, next() % 100, next() % 100, next() % 50);
        std::fputs("    </lines>\n  </order>\n", out);
    }
    std::fputs("</orders>\n", out);
    std::fclose(out);
    return 0;
}

// Visits every node the way the XML reader walks a record: the first sub-node, then along the
// siblings.
static unsigned long Walk(const TXmlNode *node)
{
    // A root with two leaves gives 3 + 1 + 1 = 5.
    unsigned long sum = 1 + unsigned(node->GetNodeCount());
    for (const TXmlNode *child = node->GetNodes(0); child; child = child->Next())
        sum += Walk(child);
    return sum;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0)
        return Generate(argv[2], std::atol(argv[3]));
    if (argc != 3 || std::strcmp(argv[1], "parse") != 0) {
        std::fprintf(stderr, "usage: %s gen FILE MB | parse FILE\n", argv[0]);
        return 2;
    }
    TXmlTree doc;
    doc.LoadFromFile(QString::fromLocal8Bit(argv[2]));
    const TXmlNode *root = doc.GetRoot();
    // Without a root the sum is 0, which no walked tree gives, since a node adds at least 1.
    std::printf("%lu\n", root ? Walk(root) : 0ul);
    return root ? 0 : 1;
}
