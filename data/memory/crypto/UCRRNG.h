#pragma once
// The data layer's random generator: a sequence generator whose output is enciphered with a
// Blowfish key of its own, drawn from the system's random source. TShRandom steps a linear
// congruential sequence; TShRandomLFSR steps a byte-wise shift register with feedback.
#include "data/memory/crypto/UDlCipher.h"

#include <QByteArray>
#include <array>
#include <memory>
#include <mutex>

namespace tolvane::dlcrypto {

class TShRandom
{
public:
    // A generator seeded from the tick count and protected by its randomly keyed cipher.
    static std::unique_ptr<TShRandom> Create();
    virtual ~TShRandom();
    TShRandom(const TShRandom &) = delete;
    TShRandom &operator=(const TShRandom &) = delete;

    // count > 0 seeds from the bytes, count < 0 from the tick count, 0 resets to the base seed.
    virtual void Reseed(const quint8 *data, qsizetype offset, qsizetype count);
    void Reseed(const QByteArray &bytes);
    virtual void FillRandom(quint8 *buffer, qsizetype count);
    void FillRandomAt(quint8 *buffer, qsizetype offset, qsizetype count)
    {
        FillRandom(buffer + offset, count);
    }

    int RegisterBits() const { return FRegisterBits; }
    static constexpr quint32 BaseSeed = 0x6A09E667;

protected:
    TShRandom() = default;
    // Construction's second step: the cipher's key and IV, the register, the first seed.
    void Initialize();
    virtual void ChooseRegister() { FRegisterBits = 32; }
    static quint32 TickCount();

    int FRegisterBits = 0;
    quint32 FSeedWord = 0;
    quint32 FBytesOut = 0;
    TCipherBlowfish FWhitener;
    std::mutex FGuardLock;
};

class TShRandomLFSR : public TShRandom
{
public:
    static std::unique_ptr<TShRandomLFSR> Create();
    ~TShRandomLFSR() override;

    void Reseed(const quint8 *data, qsizetype offset, qsizetype count) override;
    using TShRandom::Reseed;
    void FillRandom(quint8 *buffer, qsizetype count) override;

protected:
    TShRandomLFSR() = default;
    void ChooseRegister() override;

private:
    void BuildFeedbackTable(quint8 polynomial);
    void Step(quint8 *buffer, qsizetype count);

    std::array<quint8, 256> FRegister{};
    int FPosition = 0;
    int FLastIndex = 0;
    std::array<quint16, 256> FFeedbackTable{};
};

} // namespace tolvane::dlcrypto
