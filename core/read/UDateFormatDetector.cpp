/*
 * Recognises the date format of a text by its shape, and turns month names and AM/PM marks of the
 * local language into English ones or numbers. Detection prepares the value, tries an ordered list
 * of regular expressions and returns the format name paired with the first that fits. That list is
 * built once and shared by pointer between detectors, so it must stay unchanged afterwards. The
 * translator works apart from detection: its constructor reads the names from the format settings
 * and builds the month lookups, and its methods only read them, so changed settings need a new
 * translator.
 */
#include "core/read/UDateFormatDetector.h"

#include "core/read/UValueTexts.h"
#include "platform/UDateTime.h"
#include "platform/UFormatSettings.h"

namespace tolvane {

namespace {

// One row of the table below. A new row must go where no earlier expression takes its values
// first: "0.5" fits both "Excel Time" and "Excel DateTime", and gets the former because that row
// comes first. Likewise "200613" stops at "yymmdd", while "202006" fails there, as 20 is no month,
// and goes on to "yyyymm".
struct TTableEntry
{
    // Matched case-sensitively against upper-cased text, so literal letters such as T, Z, GMT and
    // UTC must be written in upper case. The anchors are needed because a match may otherwise lie
    // anywhere in the value; the ISODATE row leaves its end open and so takes any text that begins
    // with that word.
    const char *Expression;
    // Detect returns this text unchanged, so its spelling is what callers see and compare.
    const char *Format;
};

// Matched in this order: earlier entries win. A "|" inside brackets is a character of the class.
// The time-and-date entry "dd-mm-yy hh24:mi" reads its date as its name says (day, month,
// two-digit year), like the date-only "dd-mm-yy".
const TTableEntry Table[] = {
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "dd/mon/yyyy:hh24:mi:ss TZR"},
    {R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])([^\d\s]*)$)re", "mon dd yyyy hh:miAM"},
    {R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)re", "mm/dd/yyyy"},
    {R"re(^(\d{4})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)re", "yyyy.mm.dd"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})$)re", "dd/mm/yyyy"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})$)re", "dd.mm.yyyy"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{4})$)re", "dd-mm-yyyy"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)re", "dd mon yyyy"},
    {R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{4})$)re", "mon dd, yyyy"},
    {R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "hh24:mi:ss"},
    {R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})([^\d\s]*)$)re", "mon dd yyyy hh:mi:ss:fffAM"},
    {R"re(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{4})$)re", "mm-dd-yyyy"},
    {R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)re", "yyyy/mm/dd"},
    {R"re(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re", "yyyymmdd"},
    {R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])(2[0-4]|1[0-9]|0?[0-9])([0-5]?[0-9])(0?[0-9]|[1-5][0-9])$)re", "yyyymmddhh24miss"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)re", "dd mon yyyy hh24:mi:ss:fff"},
    {R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)re", "hh24:mi:ss:fff"},
    {R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re", "hh24:mi:ss AM"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy-mm-dd hh24:mi:ss"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re", "yyyy-mm-dd hh24:mi"},
    {R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyymmdd hh24:mi:ss"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)$)re", "yyyy-mm-dd hh24:mi:ss.f"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})$)re", "yyyy-mm-dd hh24:mi:ss.ff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re", "yyyy-mm-dd hh24:mi:ss.fff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re", "yyyy-mm-ddThh24:mi:ss.fff"},
    {R"re(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re", "yyyy.mm.dd hh24:mi:ss.fff"},
    {R"re(^(\d{4})\s+(1[0-2]|0?[0-9])\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy mm dd hh24:mi:ss"},
    {R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})$)re", "mm/dd/yy"},
    {R"re(^(\d{2})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)re", "yy.mm.dd"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{2})$)re", "dd/mm/yy"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{2})$)re", "dd.mm.yy"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{2})$)re", "dd-mm-yy"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{2})$)re", "dd mon yy"},
    {R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{2})$)re", "mon dd, yy"},
    {R"re(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{2})$)re", "mm-dd-yy"},
    {R"re(^(\d{2})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)re", "yy/mm/dd"},
    {R"re(^(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re", "yymmdd"},
    {R"re(^(\d{4})(1[0-2]|0[0-9])$)re", "yyyymm"},
    {R"re(^(\d{4})-(1[0-2]|0[0-9])$)re", "yyyy-mm"},
    {R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re", "mm/dd/yy hh:mi:ss AM"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$)re", "yyyy-mm-dd"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "dd/mm/yyyy hh24:mi:ss"},
    {R"re(^(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])$)re", "mm.dd.yyyy hh24.mi.ss"},
    {R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re", "yyyy/mm/dd hh24:mi"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re", "dd/mm/yyyy hh24:mi"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-([^\d\s\-\\]*)-(\d{2})$)re", "dd-mon-yy"},
    {R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy/mm/dd AM hh:mi:ss"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy-mm-dd AM hh:mi:ss"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])\.(\d{6})$)re", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)re", "yyyy-mm-dd hh24:mi:ss.ffffff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})$)re", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{9})$)re", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
    {R"re(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)re", "dy, dd mon yyyy"},
    {R"re(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {R"re(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
    {R"re(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?\s+(\d{4})$)re", "dy mon dd hh24:mi:ss TZR yyyy"},
    {R"re(^ISODATE)re", "ISODate"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "yyyy-mm-dd hh24:mi:ssTZR"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)re", "yyyy-mm-dd hh24:mi:ssZ"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)re", "yyyy-mm-ddThh24:mi:ssZ"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})Z$)re", "yyyy-mm-ddThh24:mi:ss.fffZ"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})Z$)re", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)re", "yyyy-mm-ddThh24:mi:ss.ffffff"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy-mm-ddThh24:mi:ss"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "yyyy-mm-ddThh24:mi:ssTZR"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.$)re", "dd.mm.yyyy."},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "dd.mm.yyyy. hh24:mi:ss"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "dd.mm.yyyy hh24:mi:ss"},
    {R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy/mm/dd hh24:mi:ss"},
    {R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "mm/dd/yy hh24:mi:ss"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re", "dd-mm-yy hh24:mi"},
    {R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re", "mm/dd/yyyy hh:mi:ss AM"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re", "dd/mm/yyyy hh:mi:ss AM"},
    {R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])\s+([^\d\s]*)$)re", "mm/dd/yy hh:mi AM"},
    {R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])$)re", "dd/mm/yyyy hh24.mi"},
    {R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])_(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy_mm_dd_hh24:mi:ss"},
    {R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy_mm_dd hh24:mi:ss"},
    {R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9])_([0-5]?[0-9])_(0?[0-9]|[1-5][0-9])$)re", "yyyy_mm_dd hh24_mi_ss"},
    {R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])$)re", "yyyy:mm:dd"},
    {R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re", "yyyy:mm:dd hh24:mi:ss"},
    {R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re", "yyyy:mm:dd hh24:mi:ssTZR"},
    {R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(UTC)$)re", "yyyy-mm-dd hh24:mi:ss UTC"},
    {R"re(^0\.(\d*)$)re", "Excel Time"},
    {R"re(^(\d{1,5})$)re", "Excel Date"},
    {R"re(^(\d{1,5})\.(\d*)$)re", "Excel DateTime"},
};

// A locale without designators or names has empty texts: they are never looked for, since an
// empty text would be found in every value.

template <size_t N> bool ContainsAnyName(const QString &value, const std::array<QString, N> &names)
{
    // A name counts wherever it stands, even inside a longer word, and only in the same case.
    for (const QString &name : names)
        if (!name.isEmpty() && value.contains(name))
            return true;
    return false;
}

void ReplaceFirst(QString &text, const QString &name, const QString &replacement)
{
    // An empty name takes the same path as one that is not found. Otherwise indexOf would find it
    // at position 0 and the replacement would be put in front of the text.
    const qsizetype at = name.isEmpty() ? -1 : text.indexOf(name);
    if (at >= 0)
        text.replace(at, name.size(), replacement);
}

// A name as month names are compared: upper case, without blanks around and a closing point.
QString MonthNameKey(const QString &name)
{
    // Table keys and searched names both go through here, so a change applies to both sides of a
    // lookup. Trimming comes before the test for the point: " Sept. " becomes "SEPT.", then
    // "SEPT".
    QString key = name.trimmed().toUpper();
    if (key.endsWith(u'.'))
        key.chop(1);
    return key;
}

// The names of one language: the short names, and every start of a full name of at least three
// letters that is the start of no other month's full name ("JUN" of June and "JUNI" of Juni, but
// not "JU"). A short name is taken even where it is also a start of another month's full name.
template <class TName>
QHash<QString, int> MonthNumberTable(const std::array<TName, 12> &shortNames,
                                     const std::array<TName, 12> &fullNames)
{
    QHash<QString, int> table;
    std::array<QString, 12> full;
    // All twelve names are prepared before the main loop, because each start is compared with the
    // full names of all other months, later ones included.
    for (size_t i = 0; i < 12; ++i)
        full[i] = MonthNameKey(QString(fullNames[i]));
    for (size_t i = 0; i < 12; ++i) {
        // Full names shorter than three characters, empty ones among them, add nothing here; such
        // months are found through their short names.
        for (qsizetype length = 3; length <= full[i].size(); ++length) {
            const QString start = full[i].left(length);
            bool shared = false;
            // The month itself is left out, since its name begins with each of its own starts.
            // With the French "JUIN" and "JUILLET", the start "JUI" is shared and dropped, while
            // "JUIN" gives 6 and "JUIL" gives 7.
            for (size_t j = 0; j < 12 && !shared; ++j)
                shared = j != i && full[j].startsWith(start);
            if (!shared)
                table.insert(start, int(i + 1));
        }
    }
    // Runs after the full names because insert replaces the value of an existing key: this is what
    // lets a short name win over a start of another month's full name. If two months had the same
    // short name, the later month would stay.
    for (size_t i = 0; i < 12; ++i) {
        const QString key = MonthNameKey(QString(shortNames[i]));
        // An empty short name is left out, so the table has no entry under an empty key and
        // MonthNumber can treat such a key as no month.
        if (!key.isEmpty())
            table.insert(key, int(i + 1));
    }
    return table;
}

} // namespace

// The detector keeps only a pointer to the shared table, which makes it cheap to create and to
// copy. An index passed to Expression, Format or Regex means the same row in every detector.
TDateFormatDetector::TDateFormatDetector() : FEntries(&SharedEntries())
{
}

const std::vector<TDateFormatDetector::TEntry> &TDateFormatDetector::SharedEntries()
{
    // Made once for the process: every copy of an expression shares its compiled form, so the
    // table is compiled once however many parsers are made.
    static const std::vector<TEntry> entries = [] {
        // The initialiser of a local static runs once, even when several threads make their first
        // detector at the same time; the others wait until the table is complete.
        std::vector<TEntry> result;
        result.reserve(std::size(Table));
        for (const TTableEntry &entry : Table) {
            const QString expression = QString::fromLatin1(entry.Expression);
            // Rows are added in table order, which Detect relies on for precedence. The expression
            // is compiled without options, so case matters and the value has to be upper-cased
            // before matching.
            result.push_back({expression, QString::fromLatin1(entry.Format),
                              QRegularExpression(expression)});
        }
        return result;
    }();
    return entries;
}

QString TDateFormatDetector::Detect(const QString &value) const
{
    // Upper-casing lets small letters fit the literals of the expressions: "2020-06-13t10:00:00z"
    // is matched as "2020-06-13T10:00:00Z" and gives "yyyy-mm-ddThh24:mi:ssZ". The caller's text
    // is not changed.
    const QString prepared = UnquotedDateValue(value).toUpper();
    // The expressions judge the shape and not the calendar: "31/02/2020" fails as month first,
    // since 31 is no month, and is then reported as "dd/mm/yyyy". A found format therefore does
    // not prove that the date exists. A value that fits nothing costs a try of every row.
    for (const TEntry &entry : *FEntries)
        if (entry.Regex.match(prepared).hasMatch())
            return entry.Format;
    // The answer for no match is a text and not an empty string, so callers must compare with
    // CannotDetectFormat. An empty prepared value ends here too, because each expression needs at
    // least one character.
    return CannotDetectFormat;
}

TDateLocaleTranslator::TDateLocaleTranslator()
{
    const TFormatSettings &settings = FormatSettings();
    // The designators are obtained by formatting one time before noon and one after it. Index 0
    // must be the morning and index 1 the afternoon, as TranslateAmPm and ReadMeridian depend on
    // that order.
    FLocalAmPm[0] = FormatDateTime(QStringLiteral("ampm"), EncodeTime(11, 0, 0, 0), settings);
    FLocalAmPm[1] = FormatDateTime(QStringLiteral("ampm"), EncodeTime(13, 0, 0, 0), settings);
    // The first day is used because every month has one; the year does not affect the name. Month
    // 1 is stored at index 0, the same position as in EnglishMonthNames, so that names can be
    // exchanged by index.
    for (int month = 1; month <= 12; ++month)
        FLocalMonthNames[size_t(month - 1)] =
            FormatDateTime(QStringLiteral("mmm"), EncodeDate(2014, month, 1), settings);
    // Must follow the loop above: with the short names still empty, MonthNumberTable would skip
    // them without an error and local abbreviations could be missing.
    FLocalMonthNumbers = MonthNumberTable(FLocalMonthNames, settings.LongMonthNames);
    // English names get a table of their own, since the same letters can mean different months in
    // two languages and the local meaning has to win.
    FEnglishMonthNumbers = MonthNumberTable(EnglishMonthNames, EnglishFullMonthNames);
}

bool TDateLocaleTranslator::HasLocalAmPm(const QString &value) const
{
    return ContainsAnyName(value, FLocalAmPm);
}

QString TDateLocaleTranslator::TranslateAmPm(const QString &value) const
{
    // The two replacements are independent, and the second works on the result of the first. Where
    // the local designators already are "AM" and "PM", the text comes back unchanged.
    QString result = value;
    ReplaceFirst(result, FLocalAmPm[0], QStringLiteral("AM"));
    ReplaceFirst(result, FLocalAmPm[1], QStringLiteral("PM"));
    return result;
}

bool TDateLocaleTranslator::HasLocalMonthName(const QString &value) const
{
    return ContainsAnyName(value, FLocalMonthNames);
}

QString TDateLocaleTranslator::TranslateMonthNames(const QString &value) const
{
    QString result = value;
    // Local and English names are paired by index, and each round searches the text as the rounds
    // before left it. Where the local short name of October is "Okt", "13 Okt 2020" becomes "13
    // oct 2020"; "13 OKT 2020" stays as it is because case matters.
    for (size_t i = 0; i < 12; ++i)
        ReplaceFirst(result, FLocalMonthNames[i], EnglishMonthNames[i]);
    return result;
}

QString TDateLocaleTranslator::MonthNameToNumber(const QString &value) const
{
    // Lower-cased once: the numbers put in have no case.
    QString result = TranslateMonthNames(value).toLower();
    // The English names are in lower case and the search is case-sensitive, so the text must have
    // been lower-cased before this loop. The numbers get no leading zero: "13 oct 2020" becomes
    // "13 10 2020", but "13 jun 2020" becomes "13 6 2020".
    for (size_t i = 0; i < 12; ++i)
        ReplaceFirst(result, EnglishMonthNames[i], QString::number(i + 1));
    return result;
}

int TDateLocaleTranslator::MonthNumber(const QString &name) const
{
    // The whole text is the key, so the caller has to cut the name out of the date first: "Sept."
    // finds September, while "13 Sept" finds no month.
    const QString key = MonthNameKey(name);
    // Blanks or a lone point leave an empty key, which stands for no month.
    if (key.isEmpty())
        return 0;
    // A missing key gives 0, which cannot be confused with a month as these start at 1. Asking the
    // local table first matters: in Finnish "MAR" begins marraskuu and gives 11, where the English
    // table would give 3.
    const int local = FLocalMonthNumbers.value(key);
    return local ? local : FEnglishMonthNumbers.value(key);
}

bool TDateLocaleTranslator::ReadMeridian(const QString &text, bool &afternoon) const
{
    // Case is levelled, but blanks are kept: " PM" is no designator here, so the caller must pass
    // the mark alone.
    const QString upper = text.toUpper();
    // The morning kind is tried first, so a text equal to both local designators would be read as
    // morning.
    for (const int kind : {0, 1}) {
        const QString &local = FLocalAmPm[size_t(kind)];
        const QLatin1String english = kind ? QLatin1String("PM") : QLatin1String("AM");
        const QLatin1String dotted = kind ? QLatin1String("P.M.") : QLatin1String("A.M.");
        // The test for an empty local designator keeps an empty text from being accepted in a
        // locale that has none.
        if (upper == english || upper == dotted || (!local.isEmpty() && upper == local.toUpper())) {
            // The flag tells only the half of the day; changing the hour, such as 1 PM to 13, is
            // left to the caller.
            afternoon = kind == 1;
            return true;
        }
    }
    // The flag keeps the value the caller gave it, so it may be used only after a true result.
    return false;
}

} // namespace tolvane
