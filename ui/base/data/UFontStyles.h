#pragma once
// The styles of a font as the controls are configured with them (one bit each, as stored).
#include <QFlags>

namespace tolvane {

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)

} // namespace tolvane

Q_DECLARE_OPERATORS_FOR_FLAGS(tolvane::TFontStyles)
