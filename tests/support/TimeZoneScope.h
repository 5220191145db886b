#pragma once
// A test that sets the process's time zone: Set takes a POSIX TZ text (which writes the offset
// west of UTC), and the zone before the scope is back when it ends.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tolvane::test {

class TTimeZoneScope
{
public:
    TTimeZoneScope() = default;
    TTimeZoneScope(const TTimeZoneScope &) = delete;
    TTimeZoneScope &operator=(const TTimeZoneScope &) = delete;
    ~TTimeZoneScope()
    {
        if (FHadZone)
            qputenv("TZ", FSavedZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    static void Set(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    const QByteArray FSavedZone = qgetenv("TZ");
    const bool FHadZone = qEnvironmentVariableIsSet("TZ");
};

} // namespace tolvane::test
