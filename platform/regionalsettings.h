#pragma once
// The user's regional date, time and number formats, read once at start-up.

#include <QChar>
#include <QLocale>
#include <QString>

namespace zv
{

struct RegionalSettings {
    // Short date pattern in d/dd, m/mm, yy/yyyy fields with '/' standing for the
    // date separator, for example "m/d/yy" or "dd/mm/yyyy".
    QString shortDatePattern = QStringLiteral("m/d/yy");
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    bool clock24 = false; // false: a 12-hour clock with the am/pm texts
    bool hourLeadingZero = false;
    QString amText = QStringLiteral("am");
    QString pmText = QStringLiteral("pm");
    QChar decimalSeparator = QLatin1Char('.');

    // The formats used when the settings are missing: m/d/yy, 12-hour clock, am/pm.
    static RegionalSettings missing() { return {}; }
    // Reads a locale; the C or POSIX locale, or a short date pattern that is not day,
    // month and year numbers, counts as missing.
    static RegionalSettings fromLocale(const QLocale &locale);

    // The settings of this run, fixed at start-up (missing until set).
    static const RegionalSettings &active();
    static void setActive(const RegionalSettings &settings);

    bool operator==(const RegionalSettings &) const = default;
};

} // namespace zv
