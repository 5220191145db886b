/*
 * Passes parser messages to the nearest hook up the owner chain and formats their texts.
 */
#include "common/src/xml/xdDebug.h"

#include <cstdarg>
#include <cstdio>

namespace tolvane {

const char *DebugLevelName(TxdDebugLevel level)
{
    // Indexed by the enum value, so the order must match TxdDebugLevel.
    static const char *const names[] = {"info", "hint", "warn", "fail"};
    return level >= dlInfo && level <= dlFail ? names[level] : "";
}

void TxdDebugComponent::DebugMessage(TxdObject *sender, TxdDebugLevel level,
                                     const QByteArray &text)
{
    for (TxdDebugComponent *c = this; c; c = c->FOwner) {
        if (c->OnDebugOut) {
            c->OnDebugOut(sender, level, text);
            return;
        }
    }
}

void TxdDebugPersistent::DebugMessage(TxdObject *sender, TxdDebugLevel level,
                                      const QByteArray &text)
{
    if (TxdDebugComponent *owner = DebugOwner())
        owner->DebugMessage(sender, level, text);
}

QByteArray FormatMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it runs on a copy and args stays fresh for writing.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray result;
    // A formatting error gives a negative length and so an empty result.
    if (length > 0) {
        result.resize(length);
        // The extra byte is for the terminator.
        std::vsnprintf(result.data(), size_t(length) + 1, format, args);
    }
    va_end(args);
    return result;
}

} // namespace tolvane
