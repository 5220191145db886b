/*
 * Runs a cipher over a range of a byte array, either in place or from one array to another. The
 * public methods all meet in TransformBlock, which checks the ranges, moves the input to its
 * destination and then calls the virtual Run on the destination alone. Each subclass's Run picks
 * the cipher call for its mode and direction, so a new mode needs no range checks of its own.
 */
#include "ssh/ShCryptoTransform.h"
#include "ssh/ShConsts.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

TBaseTransform::TBaseTransform(std::unique_ptr<TSymmetricAlgorithm> cipher)
    : FCipher(std::move(cipher))
{
    Q_ASSERT(FCipher);
}

// The output range is checked too: a transform never writes past the caller's array.
void TBaseTransform::CheckArguments(const TBytes &input, int inputOffset, int count,
                                    const TBytes &output, int outputOffset)
{
    // A negative count is taken as 0 here, because as a size_t it would become huge; the count
    // test below reports it instead. An output of 16 bytes with offset 8 and count 16 needs 24 and
    // is refused.
    if (outputOffset < 0 || std::size_t(outputOffset) + std::size_t(std::max(count, 0)) > output.size())
        ShFail(SInvalidOutputBuffer);
    if (inputOffset < 0)
        ShFail(SNegativeOffset);
    if (count < 0 || std::size_t(count) > input.size())
        ShFail(SInvalidInputArgs);
    if (std::size_t(inputOffset) + std::size_t(count) > input.size())
        ShFail(SInputBufferTooSmall);
}

int TBaseTransform::TransformBlock(const TBytes &input, int inputOffset, int count,
                                   TBytes &output, int outputOffset)
{
    CheckArguments(input, inputOffset, count, output, outputOffset);
    if (count == 0)
        return 0;
    // The two ranges may overlap within one array, which memmove allows and memcpy does not.
    if (&input != &output || inputOffset != outputOffset)
        std::memmove(output.data() + outputOffset, input.data() + inputOffset, std::size_t(count));
    Run(output.data() + outputOffset, count);
    return count;
}

void TBaseTransform::TransformInPlace(TBytes &buffer, int offset, int count)
{
    TransformBlock(buffer, offset, count, buffer, offset);
}

// Adds and removes no padding: the last block is handled like the others, so the caller must
// supply whole blocks where the mode needs them.
void TBaseTransform::TransformFinalBlock(TBytes &buffer, int offset, int count)
{
    TransformBlock(buffer, offset, count, buffer, offset);
}

void TBaseEncryptor::Run(std::uint8_t *buffer, int count)
{
    FCipher->EncryptECB(buffer, count);
}

void TBaseDecryptor::Run(std::uint8_t *buffer, int count)
{
    FCipher->DecryptECB(buffer, count);
}

void TBaseCBCEncryptor::Run(std::uint8_t *buffer, int count)
{
    FCipher->EncryptCBC(buffer, count);
}

void TBaseCBCDecryptor::Run(std::uint8_t *buffer, int count)
{
    FCipher->DecryptCBC(buffer, count);
}

void TBaseCTRTransform::Run(std::uint8_t *buffer, int count)
{
    // Set before each run, so the mode holds even if someone changed it through Cipher() in
    // between.
    FCipher->SetMode(cmCTR);
    FCipher->EncryptBuffer(buffer, count);
}

} // namespace tolvane
