// Peer driver: loads the benchmark document with pugixml's default options and prints the
// same kind of checksum as ours.
#include <cstdio>
#include <pugixml.hpp>

static unsigned long Walk(const pugi::xml_node &node)
{
    unsigned long sum = 1;
    for (const pugi::xml_node &child : node.children())
        sum += Walk(child);
    return sum;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(argv[1]);
    if (!result)
        return 1;
    std::printf("%lu\n", Walk(doc.document_element()));
    return 0;
}
