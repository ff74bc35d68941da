// Country information from the locale: the stand-in for the platform's country query.
#include "core/country.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

namespace telyx {

namespace {

std::optional<CountrySettings>& installed()
{
    static std::optional<CountrySettings> settings;
    return settings;
}

// Expands the strftime shorthands that stand for whole dates and times.
std::string expandShorthands(const char* format)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] != '%' || !p[1]) {
            out += *p;
            continue;
        }
        const char c = *++p;
        switch (c) {
        case 'D': out += "%m/%d/%y"; break;
        case 'F': out += "%Y-%m-%d"; break;
        case 'T': out += "%H:%M:%S"; break;
        case 'R': out += "%H:%M"; break;
        case 'r': out += "%I:%M:%S %p"; break;
        case 'E':
        case 'O':
            // Alternative forms (%Ey, %OH) read as their plain conversion.
            if (p[1]) {
                out += '%';
                out += *++p;
            }
            break;
        default: out += '%'; out += c;
        }
    }
    return out;
}

// One conversion of a format and the text that follows it up to the next conversion.
struct Field {
    char conversion;
    std::string following;
};

std::vector<Field> fieldsOf(const std::string& format)
{
    std::vector<Field> fields;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            size_t j = i + 1;
            while (j < format.size() && std::strchr("-_0^#", format[j]))
                ++j; // flags of the GNU strftime
            if (j >= format.size())
                break;
            fields.push_back({format[j], {}});
            i = j;
        } else if (!fields.empty()) {
            fields.back().following += format[i];
        }
    }
    return fields;
}

char dateRole(char conversion)
{
    switch (conversion) {
    case 'd':
    case 'e': return 'd';
    case 'm':
    case 'b':
    case 'B':
    case 'h': return 'm';
    case 'y':
    case 'Y':
    case 'C':
    case 'G':
    case 'g': return 'y';
    default: return 0;
    }
}

void readDateFormat(const char* dateFormat, CountrySettings& settings)
{
    std::string roles;
    std::string separator;
    for (const Field& field : fieldsOf(expandShorthands(dateFormat))) {
        const char role = dateRole(field.conversion);
        if (!role || roles.find(role) != std::string::npos)
            continue;
        roles += role;
        if (roles.size() == 1)
            separator = field.following;
    }
    if (roles == "mdy")
        settings.fsDateFmt = 0;
    else if (roles == "dmy")
        settings.fsDateFmt = 1;
    else if (roles == "ymd")
        settings.fsDateFmt = 2;
    else
        return;
    // The separator is what stands between the first two numbers, blanks aside ("%d. %m. %Y").
    std::string trimmed;
    for (char c : separator)
        if (c != ' ')
            trimmed += c;
    settings.szDateSeparator = QString::fromUtf8(trimmed.empty() ? separator : trimmed);
    if (settings.szDateSeparator.isEmpty())
        settings.szDateSeparator = QStringLiteral(" ");
}

void readTimeFormat(const char* timeFormat, CountrySettings& settings)
{
    const std::vector<Field> fields = fieldsOf(expandShorthands(timeFormat));
    for (size_t i = 0; i < fields.size(); ++i) {
        const char c = fields[i].conversion;
        if (c == 'H' || c == 'k' || c == 'I' || c == 'l') {
            settings.fsTimeFmt = (c == 'I' || c == 'l') ? 0 : 1;
            if (i + 1 < fields.size() && fields[i + 1].conversion == 'M' && !fields[i].following.empty())
                settings.szTimeSeparator = QString::fromUtf8(fields[i].following);
            return;
        }
    }
}

} // namespace

CountrySettings CountrySettingsFromFormats(const char* dateFormat, const char* timeFormat)
{
    CountrySettings settings;
    if (dateFormat)
        readDateFormat(dateFormat, settings);
    if (timeFormat)
        readTimeFormat(timeFormat, settings);
    return settings;
}

CountrySettings CountrySettingsFromLocale(const char* localeName)
{
    locale_t locale = newlocale(LC_TIME_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return CountrySettings{};
    const std::string dateFormat = nl_langinfo_l(D_FMT, locale);
    const std::string timeFormat = nl_langinfo_l(T_FMT, locale);
    freelocale(locale);
    return CountrySettingsFromFormats(dateFormat.c_str(), timeFormat.c_str());
}

const CountrySettings& QueryCountrySettings()
{
    std::optional<CountrySettings>& settings = installed();
    if (!settings)
        settings = CountrySettingsFromLocale("");
    return *settings;
}

void SetCountrySettings(const CountrySettings& settings) { installed() = settings; }

} // namespace telyx
