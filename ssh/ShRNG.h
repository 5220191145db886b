#pragma once
#include "ssh/ShSSHUtil.h"
#include "ssh/ShSymmetricAlgorithm.h"
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tolvane {

// Fills the buffer from the operating system's cryptographic random source (getrandom). Every
// secret of the library (key-exchange secrets, cookies, padding, DSA nonces, generated keys)
// comes from here. Raises EShError when the system refuses.
void SystemRandomBytes(std::uint8_t *buffer, std::size_t count);
TBytes SystemRandomBytes(std::size_t count);
// Milliseconds since an arbitrary start, wrapping at 32 bits.
std::uint32_t TickCount();

// A random generator whose output passes through its own Blowfish cipher in CBC mode (a
// protection pass with the feedback reset to the cipher's IV each time). The base generator is
// a 32-bit linear congruential scrambler.
class TShRandom : public TProtection
{
public:
    ~TShRandom() override;

    void BeginAction(int action) override;
    void EndAction(int action) override;
    void ProcessBuffer(std::uint8_t *buffer, int size, int action) override;

    virtual void Seed(const std::uint8_t *data, int index, int count);
    virtual void GetBytes(std::uint8_t *buffer, int offset, int count);
    void GetBytes(TBytes &buffer, int offset, int count);
    // Seeds from the high-resolution clock.
    void Randomize();
    int Size() const { return FSize; }

    static constexpr std::uint32_t BasicSeed = 0x5E3A91C7u;

protected:
    // A Blowfish key and IV drawn from the system's random source.
    TShRandom();
    // Fixed ones, so two generators can be compared.
    TShRandom(const TBytes &key, const TBytes &iv);
    virtual void Initialize(int size);
    void ProtectionPass(std::uint8_t *bytes, int count);

    std::recursive_mutex FLock;
    std::uint32_t FRegister = 0;
    std::uint32_t FProduced = 0;
    int FSize = 0;

private:
    std::unique_ptr<TCipherBlowfish> FCipher;
};

// The byte-wise linear feedback shift register over 128 bits (polynomial byte E1).
class TShRandom_LFSR : public TShRandom
{
public:
    TShRandom_LFSR();
    TShRandom_LFSR(const TBytes &key, const TBytes &iv);
    // Reseeds the register from the basic seed: what is freed holds nothing of earlier seeds.
    ~TShRandom_LFSR() override;

    void Seed(const std::uint8_t *data, int index, int count) override;
    void GetBytes(std::uint8_t *buffer, int offset, int count) override;
    using TShRandom::GetBytes;

    const std::array<std::uint16_t, 256> &FeedbackTable() const { return FTable; }
    // The first size / 8 bytes are the register; the read position moves through them.
    const std::array<std::uint8_t, 256> &Register() const { return FRegisterBytes; }
    int ReadPosition() const { return FPosition; }
    // One step of the register: returns the output byte.
    std::uint8_t Step();

    // Register sizes in bits and their polynomial bytes.
    struct TPolynomial
    {
        int Size;
        std::uint8_t Polynomial;
    };
    static const TPolynomial Polynomials[34];

protected:
    void Initialize(int size) override;

private:
    int FPosition = 0;
    int FLastIndex = 0;
    std::array<std::uint16_t, 256> FTable{};
    std::array<std::uint8_t, 256> FRegisterBytes{};
};

// The library-wide generator: the operating system's random source behind the generator's
// interface. Seeding changes nothing.
class TShSystemRandom : public TShRandom
{
public:
    TShSystemRandom() = default;
    void Seed(const std::uint8_t *, int, int) override {}
    void GetBytes(std::uint8_t *buffer, int offset, int count) override;
    using TShRandom::GetBytes;
};

// The process-wide generator of the SSH library.
TShRandom &ShRandom();

} // namespace tolvane
