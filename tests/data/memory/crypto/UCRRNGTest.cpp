/*
 * Checks the random generators by properties of their output, since fixed bytes cannot be
 * expected. A reseeded generator must repeat its sequence, while two generators given one seed
 * must differ, so comparisons of seeds stay within a single object. Other tests look for repeated
 * blocks, missing byte values and the effect of several threads drawing from one generator.
 */
#include "data/memory/crypto/UCRRNG.h"

#include "CryptoTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace tolvane;
using namespace tolvane::dlcrypto;
using namespace tolvane::test;

namespace {

// Moves the generator on, so two calls in a row give different bytes unless a reseed comes between
// them.
QByteArray Draw(TShRandom &random, qsizetype count)
{
    QByteArray bytes(count, '\0');
    random.FillRandom(Data(bytes), count);
    return bytes;
}

} // namespace

TEST(RandomGenerator, ShiftRegisterOf128BitsFoldsLongSeeds)
{
    auto random = TShRandomLFSR::Create();
    EXPECT_EQ(random->RegisterBits(), 128);

    // Bytes 16 to 19 of a seed are added onto register bytes 0 to 3.
    QByteArray seed = SampleBytes(20, 1), folded = seed.left(16);
    // Each sum wraps within its byte and carries nothing into the next: 0xFF + 0x02 leaves 0x01.
    for (int i = 0; i < 4; ++i)
        folded[i] = char(quint8(seed[i]) + quint8(seed[16 + i]));
    random->Reseed(seed);
    const QByteArray fromSeed = Draw(*random, 40);
    // The folded seed must put the same generator into the same state as the 20-byte one.
    random->Reseed(folded);
    EXPECT_EQ(Draw(*random, 40), fromSeed);

    // The same seed gives the same sequence again, another seed another one.
    random->Reseed(seed);
    EXPECT_EQ(Draw(*random, 40), fromSeed);
    random->Reseed(SampleBytes(20, 2));
    EXPECT_NE(Draw(*random, 40), fromSeed);
}

TEST(RandomGenerator, OutputVariesAndNothingIsDrawnForNothing)
{
    std::vector<std::unique_ptr<TShRandom>> generators;
    generators.push_back(TShRandomLFSR::Create());
    generators.push_back(TShRandom::Create());
    for (const auto &random : generators) {
        SCOPED_TRACE(random->RegisterBits());
        QByteArray untouched(8, '\x77');
        random->FillRandom(Data(untouched), 0);
        EXPECT_EQ(untouched, QByteArray(8, '\x77'));

        std::set<QByteArray> seen;
        // Among 100 draws of 64 bits a chance repeat is practically impossible, so a duplicate
        // means repeated output.
        for (int i = 0; i < 100; ++i)
            seen.insert(Draw(*random, 8));
        EXPECT_EQ(seen.size(), 100u);
        const QByteArray many = Draw(*random, 4096);
        std::set<char> values(many.begin(), many.end());
        // 4096 even draws are expected to hit practically all 256 byte values; the bound leaves a
        // little slack.
        EXPECT_GT(values.size(), 250u);
    }
    // Two generators have keys of their own even when seeded alike.
    auto a = TShRandomLFSR::Create(), b = TShRandomLFSR::Create();
    a->Reseed(QByteArray("seed"));
    b->Reseed(QByteArray("seed"));
    EXPECT_NE(Draw(*a, 16), Draw(*b, 16));
}

TEST(RandomGenerator, ThreadsShareOneGenerator)
{
    auto random = TShRandomLFSR::Create();
    std::vector<std::thread> threads;
    // Sized before the threads start and written by one thread per element, so the generator is
    // the only object they share.
    std::vector<QByteArray> drawn(4);
    for (size_t t = 0; t < drawn.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                drawn[t] += Draw(*random, 8);
        });
    for (auto &thread : threads)
        thread.join();
    std::set<QByteArray> blocks;
    for (const QByteArray &bytes : drawn)
        for (qsizetype at = 0; at < bytes.size(); at += 8)
            blocks.insert(bytes.mid(at, 8));
    // Four threads with 200 draws make 800 blocks. Two threads served from the same state would
    // show up as a duplicate.
    EXPECT_EQ(blocks.size(), 800u);
}
