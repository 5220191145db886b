/*
 * Pairs colour identifiers with their values and looks a value up by its name. IdentToColor walks
 * the table from the top and reports through its result whether the name was found, handing the
 * colour back through a reference. The table is constant and shared by all who include it, so a
 * lookup changes nothing but the caller's variable.
 */
#pragma once
// The names of the colour values ("clWindowText"), as settings and markup write them.
#include "ui/base/data/UColorValues.h"

#include <QLatin1String>
#include <QStringView>

namespace tolvane {

struct TColorName
{
    // Read as Latin-1 by the lookup, so names here must keep to that character set.
    const char *Name;
    TColor Color;
};

// A colour constant is found by name only if it has a row here; defining the constant alone is not
// enough.
inline constexpr TColorName ColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clActiveBorder", clActiveBorder},
    {"clActiveCaption", clActiveCaption},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clBackground", clBackground},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clBtnHighlight},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clCaptionText", clCaptionText},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clGrayText", clGrayText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clHotLight", clHotLight},
    {"clInactiveBorder", clInactiveBorder},
    {"clInactiveCaption", clInactiveCaption},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clInfoBk", clInfoBk},
    {"clInfoText", clInfoText},
    {"clMenu", clMenu},
    {"clMenuBar", clMenuBar},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuText", clMenuText},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
};

// The colour of a name in any letter case; false for an unknown name.
inline bool IdentToColor(QStringView ident, TColor &color)
{
    // The whole name must match, prefix included: "CLRED" finds clRed, while "Red", " clRed" and
    // an empty text find nothing.
    for (const TColorName &entry : ColorNames)
        if (ident.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            // Written only on a match, so a caller can put a fallback colour in the variable
            // beforehand and keep it when the name is unknown.
            color = entry.Color;
            return true;
        }
    return false;
}

} // namespace tolvane
