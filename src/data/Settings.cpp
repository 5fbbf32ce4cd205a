/*
 * Keeps small text values in an INI file and turns some of them into checked numbers and modes.
 * SettingsStore holds just the file's path: each read, write or remove opens its own QSettings on
 * it and enters the section through SectionScope, so no settings object is shared between calls.
 * The free functions supply section and key; those that read a number or the notify mode replace
 * text they cannot accept by a default or a limit, so callers need no error path.
 */
#include "data/Settings.h"

#include <QSettings>
#include <QStringList>
#include <utility>

namespace {

const QString GeneralSection = QStringLiteral("General");
const QString AlwaysOnTopKey = QStringLiteral("AlwaysOnTop");
const QString CatchUpMinutesKey = QStringLiteral("CatchUpMinutes");
const QString SnoozeMinutesKey = QStringLiteral("SnoozeMinutes");
const QString HistoryDaysKey = QStringLiteral("HistoryDays");
const QString DisplaySecondsKey = QStringLiteral("DisplaySeconds");
const QString NotifyKey = QStringLiteral("Notify");

// QSettings keeps top-level keys of an INI file under [General] and escapes a group named "General" as
// [%General]. Section "General" therefore maps to the top level, so the file reads [General] as expected.
class SectionScope
{
public:
    SectionScope(QSettings& settings, const QString& section)
        : m_settings(settings), m_grouped(section != GeneralSection)
    {
        if (m_grouped)
            m_settings.beginGroup(section);
    }
    ~SectionScope()
    {
        if (m_grouped)
            m_settings.endGroup();
    }
    // A copy would end the same group a second time.
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    QSettings& m_settings;
    bool m_grouped;
};

} // namespace

QString SettingsStore::defaultPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TWell")).fileName();
}

SettingsStore::SettingsStore(QString iniPath) : m_path(std::move(iniPath)) {}

QString SettingsStore::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    QSettings settings(m_path, QSettings::IniFormat);
    // Declared after settings, so it is destroyed first and still has a live object to end the
    // group on.
    SectionScope scope(settings, section);
    // Asked for without a default, a missing key gives an invalid QVariant. An empty stored value
    // is valid and is returned as empty text, not as defaultValue.
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return defaultValue;
    // An unquoted comma in a hand-edited file makes QSettings split the value; the store deals in plain text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value)
{
    QSettings settings(m_path, QSettings::IniFormat);
    {
        SectionScope scope(settings, section);
        settings.setValue(key, value);
    }
    settings.sync();
}

void SettingsStore::remove(const QString& section, const QString& key)
{
    QSettings settings(m_path, QSettings::IniFormat);
    {
        SectionScope scope(settings, section);
        settings.remove(key);
    }
    settings.sync();
}

int readAlwaysOnTopAtStartup(SettingsStore& settings)
{
    const QString earlier = settings.read(GeneralSection, AlwaysOnTopKey);
    // Either word is deleted, so the second read finds no key and the result is 1, even after
    // "False".
    if (earlier == QLatin1String("True") || earlier == QLatin1String("False"))
        settings.remove(GeneralSection, AlwaysOnTopKey);
    const QString stored = settings.read(GeneralSection, AlwaysOnTopKey, QStringLiteral("1"));
    // Only "0" turns the clock's stay-on-top off; anything unreadable keeps the default.
    return stored == QLatin1String("0") ? 0 : 1;
}

void writeAlwaysOnTop(SettingsStore& settings, bool onTop)
{
    settings.write(GeneralSection, AlwaysOnTopKey, onTop ? QStringLiteral("1") : QStringLiteral("0"));
}

int ReadCatchUpMinutes(const SettingsStore& settings)
{
    bool ok = false;
    // Compared as a 64-bit number and narrowed only after the limit: 600000 becomes 527040 (366 *
    // 1440), -5 becomes the default 1440, and 0 stays 0.
    const qlonglong minutes = settings.read(GeneralSection, CatchUpMinutesKey).trimmed().toLongLong(&ok);
    if (!ok || minutes < 0)
        return DefaultCatchUpMinutes;
    return minutes > MaxCatchUpMinutes ? MaxCatchUpMinutes : static_cast<int>(minutes);
}

namespace {

// A whole number from low to high, blanks around it allowed; anything else is the default.
int readWholeNumber(const SettingsStore& settings, const QString& key, int low, int high, int defaultValue)
{
    const QString text = settings.read(GeneralSection, key).trimmed();
    bool ok = !text.isEmpty();
    // Checked character by character because toLongLong would also take a sign: "+5" gives the
    // default here.
    for (const QChar c : text)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Nine digits at most always fit an int. A longer text clears ok through the comma operator,
    // so even 0000000010 gives the default.
    const qlonglong value = ok && text.size() <= 9 ? text.toLongLong(&ok) : (ok = false, 0);
    return ok && value >= low && value <= high ? static_cast<int>(value) : defaultValue;
}

} // namespace

int ReadSnoozeMinutes(const SettingsStore& settings)
{
    // 1441 is out of range and gives 10, not 1440: nothing is clamped here, unlike in
    // ReadCatchUpMinutes.
    return readWholeNumber(settings, SnoozeMinutesKey, 1, 1440, DefaultSnoozeMinutes);
}

int ReadHistoryDays(const SettingsStore& settings)
{
    return readWholeNumber(settings, HistoryDaysKey, 1, 3660, DefaultHistoryDays);
}

NotifyMode ReadNotifyMode(const SettingsStore& settings)
{
    const QString value = settings.read(GeneralSection, NotifyKey).trimmed();
    return value.compare(QLatin1String("Both"), Qt::CaseInsensitive) == 0 ? NotifyMode::Both : NotifyMode::Window;
}

QString ReadDisplaySeconds(const SettingsStore& settings)
{
    // The text is returned unchecked and untrimmed. The default stands in only for a missing key,
    // so a stored empty text comes back empty.
    return settings.read(GeneralSection, DisplaySecondsKey, QLatin1String(DefaultDisplaySeconds));
}

void WriteDisplaySeconds(SettingsStore& settings, const QString& text)
{
    settings.write(GeneralSection, DisplaySecondsKey, text);
}
