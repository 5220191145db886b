#pragma once
#include <cstdint>

namespace tolvane {

// Root of a settings-store path, as the widgets publish it.
enum TVxRegKey {
    hkClassesRoot,
    hkCurrentUser,
    hkLocalMachine,
    hkUsers,
    hkPerformanceData,
    hkCurrentConfig,
    hkDynData
};

enum TVxClipboardCommand { caCopy, caCut, caPaste, caClear, caUndo };
// A set of clipboard commands: bit n for the command of ordinal n.
using TVxClipboardCommands = uint8_t;
constexpr TVxClipboardCommands ClipboardCommandBit(TVxClipboardCommand command)
{
    return static_cast<TVxClipboardCommands>(1u << command);
}
constexpr TVxClipboardCommands AllClipboardCommands = 31;

// How a hot-track font follows the control's font.
enum TVxTrackFontOption {
    hoFollowFont,
    hoPreserveCharSet,
    hoPreserveColor,
    hoPreserveHeight,
    hoPreserveName,
    hoPreservePitch,
    hoPreserveStyle
};

} // namespace tolvane
