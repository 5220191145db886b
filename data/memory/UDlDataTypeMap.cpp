/*
 * Keeps one heap copy of the format settings behind an atomic pointer; a reader that finds it
 * empty starts the data layer, which must have filled it on return.
 */
#include "data/memory/UDlDataTypeMap.h"

#include "data/memory/UDlStartup.h"

#include <atomic>

namespace tolvane {

namespace {

std::atomic<TFormatSettings *> Snapshot{nullptr};

} // namespace

void DlDataTypeMapInitialization()
{
    if (Snapshot.load(std::memory_order_acquire))
        return;
    // Release pairs with the acquire loads: a thread that sees the pointer also sees the finished
    // settings.
    Snapshot.store(new TFormatSettings(FormatSettings()), std::memory_order_release);
}

// References handed out earlier end here; the null lets a later start take a new copy.
void DlDataTypeMapFinalization() { delete Snapshot.exchange(nullptr); }

const TFormatSettings &ConverterFormatSettings()
{
    const TFormatSettings *settings = Snapshot.load(std::memory_order_acquire);
    if (!settings) {
        InitializeDataLayer();
        settings = Snapshot.load(std::memory_order_acquire);
    }
    Q_ASSERT(settings);
    return *settings;
}

} // namespace tolvane
