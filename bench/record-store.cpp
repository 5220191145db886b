// Fills a record list with one million records of ten fields the way a provider's fetch does,
// sorts it by two fields and filters it; prints the three times and the peak memory as
// "fill-s=... sort-s=... filter-s=... peak-mib=...".
#include "data/memory/UMemData.h"
#include "platform/UBcd.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <time.h>
#include <vector>

using namespace tolvane;

namespace {

// Measures an in-memory record list in three steps on the same data: fill, sort, then filter, so
// the filter meets a list already sorted. DescribeFields sets out the ten columns, and main
// addresses them by position as f[0] to f[9], so both must keep the same order. For the fill, main
// writes each record into one reused buffer, stores that in an item of a newly allocated block and
// links the item into the list.
class TBenchRecordSet : public TMemData
{
public:
    // Close is called here, while virtual calls still reach this class; in the base class's
    // destructor they no longer would.
    ~TBenchRecordSet() override { Close(); }

    // A column's place in the table sets its number, counted from 1, so NAME is field 5 here and
    // f[4] in main. Ownership of each finished description moves to Fields.
    void DescribeFields() override
    {
        const struct { const char *name; quint16 type; int length; int scale; } columns[] = {
            {"ID", dtInt32, 0, 0},       {"GRP", dtInt32, 0, 0},       {"BIG", dtInt64, 0, 0},
            {"CODE", dtString, 10, 0},   {"NAME", dtExtString, 100, 0}, {"NOTE", dtExtString, 100, 0},
            {"BORN", dtDate, 0, 0},      {"STAMP", dtDateTime, 0, 0},  {"PRICE", dtFMTBCD, 18, 2},
            {"RATE", dtFloat, 0, 4}};
        int number = 0;
        for (const auto &c : columns) {
            std::unique_ptr<TFieldDesc> field(CreateFieldDesc());
            field->Name = QString::fromLatin1(c.name);
            field->SetDataType(c.type);
            field->Length = quint16(c.length);
            field->Scale = quint16(c.scale);
            field->Size = GetBufferSize(c.type, c.length);
            field->FieldNo = quint16(++number);
            Fields().Add(std::move(field));
        }
    }
};

// Processor time of this process rather than wall time: the driver runs on one thread, and
// other work on a busy machine then stretches no phase.
double CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double Seconds(double since) { return CpuNow() - since; }

// Linux reports the peak in a line such as VmHWM: 204800 kB. After the six characters cut off,
// stod skips the blanks and stops before the unit, which gives 200. Where the file or the line is
// absent, the result is 0.
double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Both limits are included: 10 and 100 give 10 plus 0 to 90. Equal limits give just that length
// but still use up a random number. The 1 taken off sizeof letters leaves out the terminating
// zero.
std::string RandomText(std::mt19937 &random, int minLength, int maxLength)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    const int length = minLength + int(random() % unsigned(maxLength - minLength + 1));
    std::string text(size_t(length), ' ');
    for (char &c : text)
        c = letters[random() % (sizeof letters - 1)];
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    constexpr int BlockItems = 100;
    // The fixed seed repeats the same values on every run; adding or moving a draw changes those
    // that follow.
    std::mt19937 random(20261212);
    TBenchRecordSet records;
    records.Open();
    const TFieldDescs &f = records.Fields();
    void *buffer = records.AllocRecBuf();

    // The values of a block are made before its clock starts: random texts and decimal
    // parsing are the driver's work, not the store's.
    struct TValues
    {
        qint32 id, group;
        qint64 big;
        std::string code, name, note;
        qint32 born;
        double stamp;
        TBcd price;
        double rate;
    };
    std::vector<TValues> values(BlockItems);
    double fill = 0;
    TBlockManager &blocks = records.BlockManager();
    for (int done = 0; done < count;) {
        // The last block can be smaller: 250 records make blocks of 100, 100 and 50. BlockItems
        // must stay below 65,536, as the number used is stored in 16 bits.
        const int n = std::min(BlockItems, count - done);
        for (int i = 0; i < n; ++i) {
            TValues &v = values[size_t(i)];
            v.id = done + i + 1;
            v.group = qint32(random() % 1000);
            // Widened before the multiplication, whose result can reach about 4.3e15.
            v.big = qint64(random()) * 1000003;
            v.code = RandomText(random, 10, 10);
            v.name = RandomText(random, 10, 100);
            v.note = RandomText(random, 10, 100);
            v.born = 693594 + 20000 + qint32(random() % 20000); // days since 0001-01-01
            v.stamp = (693594.0 + 45000 + random() % 1000) * 86400000.0;
            v.price = StrToBcd(QString::number(double(random() % 10000000) / 100, 'f', 2));
            v.rate = double(random() % 100000) / 7.0;
        }
        const double start = CpuNow();
        TBlockHeader *block = blocks.AllocBlock(n);
        TItemHeader *first = nullptr;
        for (int i = 0; i < n; ++i, ++done) {
            const TValues &v = values[size_t(i)];
            records.InitRecord(buffer);
            records.PutField(f[0], buffer, false, true, &v.id);
            records.PutField(f[1], buffer, false, true, &v.group);
            records.PutField(f[2], buffer, false, true, &v.big);
            records.PutField(f[3], buffer, false, true, v.code.c_str());
            records.PutField(f[4], buffer, false, true, v.name.c_str());
            records.PutField(f[5], buffer, false, true, v.note.c_str());
            records.PutField(f[6], buffer, false, true, &v.born);
            records.PutField(f[7], buffer, false, true, &v.stamp);
            records.PutField(f[8], buffer, false, true, &v.price);
            records.PutField(f[9], buffer, false, true, &v.rate);
            // The item's block and flag are set before its record is stored and the item linked;
            // first keeps the block's first item, from which RenumberItems starts once per block.
            TItemHeader *item = blocks.BlockItem(block, i);
            item->Block = block;
            item->Flag = ItemLive;
            records.InitItem(item);
            blocks.PutRecord(item, buffer);
            records.LinkItem(item);
            if (!first)
                first = item;
        }
        block->UsedItems = quint16(n);
        records.RenumberItems(first, true, false);
        fill += Seconds(start);
    }

    double start = CpuNow();
    // GRP has only 1,000 different values, so among a million records about a thousand share each
    // one, and NAME has to decide their order.
    records.SetIndexFieldNames(QStringLiteral("GRP; NAME"));
    const double sort = Seconds(start);

    start = CpuNow();
    records.SetFilterText(QStringLiteral("NAME LIKE 'a%' AND GRP >= 500"));
    records.FilterUpdated();
    const double filter = Seconds(start);
    const int visible = records.GetRecordCount();

    records.FreeRecBuf(buffer);
    // The counts go to stderr, so that stdout holds only the line of measurements. The peak is
    // read last and so covers all three steps, the driver's own values included.
    std::fprintf(stderr, "%d records, %d pass the filter\n", count, visible);
    std::printf("fill-s=%.3f sort-s=%.3f filter-s=%.3f peak-mib=%.1f\n", fill, sort, filter,
                PeakMiB());
    return 0;
}
