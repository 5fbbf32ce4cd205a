/*
 * Builds, per thread, the words and field orders that the default QLocale uses in dates and times,
 * and answers lookups in them. English and locale names are folded, collected in lists and merged
 * into one index sorted by hash. The tables are rebuilt when the default locale has changed,
 * except between holdLocaleNames and releaseLocaleNames, when they stand as they are. Words to
 * look up must be folded in the same way, because the comparison is exact.
 */
#include "time/LocaleNames.h"

#include "time/StampInternal.h"

#include <algorithm>

namespace StampInternal {

namespace {

std::uint32_t hashOf(QStringView word)
{
    std::uint32_t h = 2166136261u; // FNV-1a over the UTF-16 units
    for (const QChar c : word) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

// Finds the entry by its text or appends a blank one. The reference holds only until the next
// call, since push_back may move the entries.
LocaleNames::Entry& entryFor(std::vector<LocaleNames::Entry>& index, const QString& name)
{
    for (LocaleNames::Entry& e : index)
        if (e.name == name)
            return e;
    index.push_back({hashOf(name), name});
    return index.back();
}

// Gives each word one entry with all its roles: where a locale shortens Tuesday to "mar.", the
// entry "mar" carries both month 3 and weekday 2. Within a role the first value stays, and a word
// listed as both AM and PM counts as AM.
void buildIndex(LocaleNames& names)
{
    std::vector<LocaleNames::Entry>& index = names.index;
    for (const NamedValue& n : names.monthNames) {
        LocaleNames::Entry& e = entryFor(index, n.name);
        if (e.month == 0)
            e.month = n.value;
    }
    for (const NamedValue& n : names.weekdayNames) {
        LocaleNames::Entry& e = entryFor(index, n.name);
        if (e.weekday < 0)
            e.weekday = n.value;
    }
    for (const QString& m : names.amMarkers)
        entryFor(index, m).marker = 1;
    for (const QString& m : names.pmMarkers) {
        LocaleNames::Entry& e = entryFor(index, m);
        if (e.marker == 0)
            e.marker = 2;
    }
    for (const QString& w : names.literalWords)
        entryFor(index, w).literal = true;
    // English writes AM and PM after the time; languages such as Japanese and Korean put theirs first.
    for (LocaleNames::Entry& e : index)
        e.leadingMarker = e.marker != 0 && e.name != u"am" && e.name != u"pm" && e.name != u"a" && e.name != u"p";
    // Sorted last: findEntry searches by hash with lower_bound, and entries whose hashes collide
    // end up side by side.
    std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
}

QString foldedName(const QString& name)
{
    QString s = name.toLower().trimmed();
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Drops only exact repeats. One name with two values keeps both, so that lookUpPrefix can see that
// it is ambiguous.
void addName(std::vector<NamedValue>& list, const QString& name, int value)
{
    const QString folded = foldedName(name);
    if (folded.isEmpty())
        return;
    for (const NamedValue& existing : list)
        if (existing.name == folded && existing.value == value)
            return;
    list.push_back({folded, value});
}

// Inner dots go too, so "a.m." becomes "am": foldedName takes the last dot and the removal the one
// between.
void addMarker(std::vector<QString>& list, const QString& marker)
{
    QString folded = foldedName(marker);
    folded.remove(QLatin1Char('.'));
    if (!folded.isEmpty() && std::find(list.begin(), list.end(), folded) == list.end())
        list.push_back(folded);
}

// The order of day, month and year in a short date format such as "dd/MM/yyyy", "M/d/yy" or "y-MM-dd".
DateOrder orderOfFormat(const QString& format)
{
    qsizetype day = -1, month = -1, year = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        // Three or more d are a weekday name, not the day: in "ddd, M/d/yy" the month is found at
        // index 5 and the day at 7, which gives MDY.
        if (c == QLatin1Char('d') && run <= 2 && day < 0)
            day = i;
        else if (c == QLatin1Char('M') && month < 0)
            month = i;
        else if (c == QLatin1Char('y') && year < 0)
            year = i;
        i += run - 1;
    }
    if (year >= 0 && (day < 0 || year < day) && (month < 0 || year < month))
        return DateOrder::YMD;
    if (month >= 0 && day >= 0 && month < day)
        return DateOrder::MDY;
    return DateOrder::DMY;
}

// The letters of a date format that are text rather than fields: quoted ones and any letter that is no
// field of a date.
void addLiteralWords(std::vector<QString>& list, const QString& format)
{
    bool quoted = false;
    QString word;
    // Runs at quotes as well, so that quoted letters do not join on to unquoted ones beside them.
    auto flush = [&] {
        if (!word.isEmpty())
            addMarker(list, word);
        word.clear();
    };
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            flush();
            quoted = !quoted;
            continue;
        }
        const bool field = !quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'));
        if (c.isLetter() && !field)
            word += c;
        else
            flush();
    }
    flush();
}

// Whether a time format such as "H.mm" or "HH.mm.ss" separates the hours from the minutes with a dot.
bool hasDotAfterHours(const QString& format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != QLatin1Char('H') && c != QLatin1Char('h')))
            continue;
        // The first hour field decides: "HH.mm" gives true, "HH:mm" false, and a format that ends
        // after its hours false.
        while (i < format.size() && format.at(i) == c)
            ++i;
        return i < format.size() && format.at(i) == QLatin1Char('.');
    }
    return false;
}

void buildLocaleNames(LocaleNames& names, const QLocale& locale)
{
    // The helpers below only append, so the names of an earlier locale have to go first.
    names = LocaleNames();
    names.locale = locale;
    names.order = orderOfFormat(locale.dateFormat(QLocale::ShortFormat));
    names.dotTime = hasDotAfterHours(locale.timeFormat(QLocale::ShortFormat));
    {
        const QString date = locale.dateFormat(QLocale::ShortFormat);
        QString fields;
        for (const QChar c : date) {
            if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y') || c == QLatin1Char('.'))
                fields += c;
        }
        // True for a date form such as dd.MM.yy beside a time with dots: 10.11.12 then fits both.
        // A four-digit year or a month name tells them apart, hence the tests for yyy and MMM.
        names.dotDateLikeTime = names.dotTime && !date.contains(QLatin1String("yyy")) &&
                                !date.contains(QLatin1String("MMM")) && fields.count(QLatin1Char('.')) >= 2 &&
                                fields.count(QLatin1Char('y')) > 0;
    }
    for (int m = 1; m <= 12; ++m) {
        const QString english = EnglishMonths[m - 1];
        addName(names.monthNames, english, m);
        addName(names.monthNames, english.left(3), m);
        addName(names.monthFull, english, m);
        for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
            addName(names.monthNames, locale.monthName(m, type), m);
            addName(names.monthNames, locale.standaloneMonthName(m, type), m);
        }
        addName(names.monthFull, locale.monthName(m, QLocale::LongFormat), m);
        addName(names.monthFull, locale.standaloneMonthName(m, QLocale::LongFormat), m);
    }
    for (int d = 0; d < 7; ++d) {
        const QString english = EnglishWeekdays[d];
        addName(names.weekdayNames, english, d);
        addName(names.weekdayNames, english.left(3), d);
        addName(names.weekdayFull, english, d);
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday = 1 ... Sunday = 7
        for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
            addName(names.weekdayNames, locale.dayName(qtDay, type), d);
            addName(names.weekdayNames, locale.standaloneDayName(qtDay, type), d);
        }
        addName(names.weekdayFull, locale.dayName(qtDay, QLocale::LongFormat), d);
        addName(names.weekdayFull, locale.standaloneDayName(qtDay, QLocale::LongFormat), d);
    }
    for (const char* am : {"am", "a"})
        addMarker(names.amMarkers, QString::fromLatin1(am));
    for (const char* pm : {"pm", "p"})
        addMarker(names.pmMarkers, QString::fromLatin1(pm));
    addMarker(names.amMarkers, locale.amText());
    addMarker(names.pmMarkers, locale.pmText());
    addLiteralWords(names.literalWords, locale.dateFormat(QLocale::ShortFormat));
    addMarker(names.literalWords, QStringLiteral("at")); // 5 Jan 1997 at 9:30
    buildIndex(names);
}

thread_local LocaleNames t_names;
thread_local bool t_built = false;
thread_local int t_sessions = 0;

} // namespace

const LocaleNames& currentLocaleNames()
{
    // Inside a reading session the table is known to be current; a QLocale made per text would cost more than
    // the reading itself, and on many threads at once they all touch the one shared default locale.
    if (t_sessions > 0 && t_built)
        return t_names;
    const QLocale current;
    // The rebuild happens in place: references returned earlier show the new names, and pointers
    // from findEntry into the old index no longer hold.
    if (!t_built || !(t_names.locale == current)) {
        buildLocaleNames(t_names, current);
        t_built = true;
    }
    return t_names;
}

// The table is brought up to date before the count rises, because afterwards currentLocaleNames
// returns it unchecked. Holds may nest; a changed default locale is noticed after the last
// release.
void holdLocaleNames()
{
    currentLocaleNames();
    ++t_sessions;
}

// Must be called once for each holdLocaleNames and on the same thread, as the count is the
// thread's own.
void releaseLocaleNames()
{
    --t_sessions;
}

// Starts at the first entry with the word's hash and compares texts along the run of equal hashes,
// so a collision cannot return another word. The pointer leads into names.index.
const LocaleNames::Entry* findEntry(const LocaleNames& names, QStringView word)
{
    const std::uint32_t h = hashOf(word);
    auto it = std::lower_bound(names.index.begin(), names.index.end(), h,
                               [](const LocaleNames::Entry& e, std::uint32_t v) { return e.hash < v; });
    for (; it != names.index.end() && it->hash == h; ++it)
        if (QStringView(it->name) == word)
            return &*it;
    return nullptr;
}

// Gives a value only if all longer names that begin with the word agree: "sept" finds 9 through
// september, while "jui" in French meets juin (6) and juillet (7) and gives -1. A complete name
// does not match itself. Failure is -1 because 0 is Sunday.
int lookUpPrefix(QStringView word, const std::vector<NamedValue>& full)
{
    if (word.size() < 3)
        return -1;
    int found = -1;
    for (const NamedValue& n : full) {
        if (n.name.size() > word.size() && QStringView(n.name).startsWith(word)) {
            if (found >= 0 && found != n.value)
                return -1;
            found = n.value;
        }
    }
    return found;
}

} // namespace StampInternal
