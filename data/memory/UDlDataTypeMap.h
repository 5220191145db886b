#pragma once
// The data layer's snapshot of the regional formats: the converters between data types format
// and parse dates, times and numbers with the settings in force when the layer started, so a
// later change of the regional settings does not reach them.
#include "platform/UFormatSettings.h"

namespace tolvane {

// The formats taken at the layer's start-up (the short date and long time formats, the date,
// time and decimal separators, the AM and PM texts, and the rest of the settings with them).
const TFormatSettings &ConverterFormatSettings();

} // namespace tolvane
