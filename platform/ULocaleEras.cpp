#include "platform/ULocaleEras.h"

#include <clocale>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>

namespace tolvane {

namespace {

struct TLocaleFree
{
    void operator()(std::remove_pointer_t<locale_t> *locale) const { freelocale(locale); }
};
using TLocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, TLocaleFree>;

// The C library's time locales by Qt's name, made once each: dates are formatted value by
// value, and making a locale reads its data from disk. A name the system lacks keeps a null.
locale_t TimeLocale(const QString &localeName)
{
    static std::mutex lock;
    static std::map<QString, TLocaleHandle> locales;
    std::lock_guard guard(lock);
    auto found = locales.find(localeName);
    if (found == locales.end()) {
        // Qt's names carry no code set; the era names are wanted as UTF-8.
        const QString name =
            localeName.contains(u'.') ? localeName : localeName + QStringLiteral(".UTF-8");
        locale_t locale = newlocale(LC_TIME_MASK, name.toLatin1().constData(), locale_t(0));
        found = locales.emplace(localeName, TLocaleHandle(locale)).first;
    }
    return found->second.get();
}

QByteArray Formatted(const char *format, const std::tm &date, locale_t locale)
{
    char text[256];
    const size_t length = strftime_l(text, sizeof text, format, &date, locale);
    return QByteArray(text, qsizetype(length));
}

} // namespace

std::optional<TLocaleEra> LocaleEraOf(const QString &localeName, int year, int month, int day)
{
    locale_t locale = TimeLocale(localeName);
    if (!locale || *nl_langinfo_l(ERA, locale) == '\0')
        return std::nullopt;
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    // For a date that no era covers the C library writes the century instead of an era name.
    const QByteArray name = Formatted("%EC", date, locale);
    if (name.isEmpty() || name == Formatted("%C", date, locale))
        return std::nullopt;
    bool isNumber = false;
    const int eraYear = Formatted("%Ey", date, locale).toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return TLocaleEra{QString::fromUtf8(name), eraYear};
}

} // namespace tolvane
