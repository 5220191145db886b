#pragma once
#include "platform/UFormatSettings.h"

#include <QString>

namespace tolvane {

// A number written by a format of up to three sections separated by ";": for positive values,
// for negative values and for zero. A missing or empty negative or zero section takes the
// positive one; only there a negative value gets its "-" in front, and a value that the
// section's places round to zero counts as zero and shows without a sign. In a section:
//   0      a digit place that always shows a digit (a 0 where the value has none)
//   #      a digit place that shows a digit only where the value has one
//   .      the first is where the settings' decimal separator goes, when decimals show
//   ,      anywhere: the integer digits are grouped by three with the thousand separator
//   E+ E-  (any case) scientific form; the 0s after it (up to four) are the exponent's
//          least digits; E+ writes the exponent's sign always, E- only when negative
//   '…' "…"  text written as it stands; every other character is written as it stands.
// Integer digits beyond the places go to the first place. Decimals round half away from zero
// on the number's shortest decimal form. An empty format or section, a value of 10^18 or more
// outside the scientific form, and NaN and the infinities are written as FloatToStr writes them.
QString FormatFloat(const QString &format, double value,
                    const TFormatSettings &settings = FormatSettings());

} // namespace tolvane
