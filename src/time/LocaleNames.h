#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// The words that the reader of date and time texts knows, in English (the language of every stored text) and in
// the user's language: month and weekday names, AM/PM markers and the words of the short date form, with the order
// of day, month and year and how the user's forms use dots. One table per thread, rebuilt only when the default
// locale changes, so that reading a few hundred thousand stored texts at load time builds no locale and no pattern
// per text.
namespace StampInternal {

// The order of day, month and year in the user's short date form.
enum class DateOrder
{
    DMY,
    MDY,
    YMD
};

struct NamedValue
{
    QString name; // lower case, without a trailing dot
    int value;    // month 1-12 or weekday 0-6
};

// The words and forms of one locale.
struct LocaleNames
{
    QLocale locale;
    DateOrder order = DateOrder::DMY;
    // The user's time form puts a dot between the hours and the minutes (Finnish, Danish, Indonesian 21.07).
    bool dotTime = false;
    // The user's short date form is three numbers joined by dots with a two-digit year (Low German 19.04.07),
    // which a time with seconds cannot be told from: the program's own date text then reads as a date.
    bool dotDateLikeTime = false;
    std::vector<NamedValue> monthNames; // every spelling matched whole
    std::vector<NamedValue> monthFull;  // full names, also matched by a prefix of three or more letters
    std::vector<NamedValue> weekdayNames;
    std::vector<NamedValue> weekdayFull;
    std::vector<QString> amMarkers;
    std::vector<QString> pmMarkers;
    std::vector<QString> literalWords; // words the short date form writes beside its numbers (Bulgarian "г.")

    // Every whole spelling above with all its meanings, sorted by hash: one look-up per word of a text.
    struct Entry
    {
        std::uint32_t hash;
        QString name;
        int month = 0;              // 1-12, 0 for none
        int weekday = -1;           // 0-6, -1 for none
        int marker = 0;             // 1 AM, 2 PM, 0 for none
        bool leadingMarker = false; // a marker of the user's language, which may stand before the time
        bool literal = false;
    };
    std::vector<Entry> index;
};

// The table of the default locale for this thread, rebuilt first when the default locale has changed.
const LocaleNames& currentLocaleNames();
// While the table is held on a thread, currentLocaleNames there returns it as it stands, without looking at the
// default locale again: for a reading session. Every hold is matched by a release.
void holdLocaleNames();
void releaseLocaleNames();

// The entry of a whole spelling (lower case, no trailing dot), or nullptr.
const LocaleNames::Entry* findEntry(const LocaleNames& names, QStringView word);
// The value named by a prefix of three or more letters of full names that all mean the same value
// ("sept", "janu"); -1 when there is none or when they disagree ("ju").
int lookUpPrefix(QStringView word, const std::vector<NamedValue>& full);

} // namespace StampInternal
