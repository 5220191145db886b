#pragma once
#include "platform/UFormatSettings.h"

#include <QLocale>

// The format settings of the two locales the tests run under, made once.
inline const tolvane::TFormatSettings &CSettings()
{
    static const tolvane::TFormatSettings settings =
        tolvane::TFormatSettings::FromLocale(QLocale::c());
    return settings;
}

inline const tolvane::TFormatSettings &GermanSettings()
{
    static const tolvane::TFormatSettings settings =
        tolvane::TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE")));
    return settings;
}
