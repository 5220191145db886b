#pragma once
#include "platform/UException.h"

#include <QByteArray>
#include <cstring>

namespace tolvane {

// Reading and writing values in record buffers, shared by the sources of the record store.
// Values in record buffers sit at any offset: they are read and written by copying bytes, never
// through a cast pointer.
template<typename T>
T Load(const void *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template<typename T>
void Store(void *at, const T &value)
{
    std::memcpy(at, &value, sizeof value);
}

inline void *LoadPtr(const void *slot) { return Load<void *>(slot); }
inline void StorePtr(void *slot, const void *pointer) { Store<const void *>(slot, pointer); }

// An out-of-line value of code 29: a 16-bit count, then the bytes.
inline QByteArray CountedBytes(const char *value)
{
    if (!value)
        return {};
    return QByteArray(value + 2, Load<quint16>(value));
}

inline Exception CannotConvert() { return Exception(QStringLiteral("Cannot convert type")); }

} // namespace tolvane
