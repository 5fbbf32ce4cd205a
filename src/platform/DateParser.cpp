#include "platform/Clock.h"
#include "platform/DateStamp.h"
#include "platform/StampInternal.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The reader of date and time texts. It works in three steps: the text is cut into numbers, words and
// separators; the one time of day (the numbers around ":" or before an AM/PM marker) is taken out; what is
// left must be a date of two or three parts on one side of the time. Dates in numbers are read in the
// order of the user's short date form, or else in the first other order in which each number can be its
// part, so that 13/1/97 is 13 January in every locale. Names come from English (the language of every
// stored text) and from the user's language; they are looked up in a per-thread table rebuilt only when
// the default locale changes, so that reading a few hundred thousand stored texts at load time builds no
// locale and no pattern per text. Names are single words: a spelling with a blank or a hyphen inside
// (Vietnamese "tháng 1") is not read, only numbers and the one-word spellings.

using namespace CivilCalendar;
using namespace StampInternal;

namespace {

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

std::uint32_t HashOf(QStringView word)
{
    std::uint32_t h = 2166136261u; // FNV-1a over the UTF-16 units
    for (const QChar c : word) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

LocaleNames::Entry& EntryFor(std::vector<LocaleNames::Entry>& index, const QString& name)
{
    for (LocaleNames::Entry& e : index)
        if (e.name == name)
            return e;
    index.push_back({HashOf(name), name});
    return index.back();
}

void BuildIndex(LocaleNames& names)
{
    std::vector<LocaleNames::Entry>& index = names.index;
    for (const NamedValue& n : names.monthNames) {
        LocaleNames::Entry& e = EntryFor(index, n.name);
        if (e.month == 0)
            e.month = n.value;
    }
    for (const NamedValue& n : names.weekdayNames) {
        LocaleNames::Entry& e = EntryFor(index, n.name);
        if (e.weekday < 0)
            e.weekday = n.value;
    }
    for (const QString& m : names.amMarkers)
        EntryFor(index, m).marker = 1;
    for (const QString& m : names.pmMarkers) {
        LocaleNames::Entry& e = EntryFor(index, m);
        if (e.marker == 0)
            e.marker = 2;
    }
    for (const QString& w : names.literalWords)
        EntryFor(index, w).literal = true;
    // English writes AM and PM after the time; languages such as Japanese and Korean put theirs first.
    for (LocaleNames::Entry& e : index)
        e.leadingMarker = e.marker != 0 && e.name != u"am" && e.name != u"pm" && e.name != u"a" && e.name != u"p";
    std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
}

const LocaleNames::Entry* FindEntry(const LocaleNames& names, QStringView word)
{
    const std::uint32_t h = HashOf(word);
    auto it = std::lower_bound(names.index.begin(), names.index.end(), h,
                               [](const LocaleNames::Entry& e, std::uint32_t v) { return e.hash < v; });
    for (; it != names.index.end() && it->hash == h; ++it)
        if (QStringView(it->name) == word)
            return &*it;
    return nullptr;
}

QString Folded(const QString& name)
{
    QString s = name.toLower().trimmed();
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

void AddName(std::vector<NamedValue>& list, const QString& name, int value)
{
    const QString folded = Folded(name);
    if (folded.isEmpty())
        return;
    for (const NamedValue& existing : list)
        if (existing.name == folded && existing.value == value)
            return;
    list.push_back({folded, value});
}

void AddMarker(std::vector<QString>& list, const QString& marker)
{
    QString folded = Folded(marker);
    folded.remove(QLatin1Char('.'));
    if (!folded.isEmpty() && std::find(list.begin(), list.end(), folded) == list.end())
        list.push_back(folded);
}

// The order of day, month and year in a short date format such as "dd/MM/yyyy", "M/d/yy" or "y-MM-dd".
DateOrder OrderOfFormat(const QString& format)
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
void AddLiteralWords(std::vector<QString>& list, const QString& format)
{
    bool quoted = false;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty())
            AddMarker(list, word);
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
bool HasDotAfterHours(const QString& format)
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
        while (i < format.size() && format.at(i) == c)
            ++i;
        return i < format.size() && format.at(i) == QLatin1Char('.');
    }
    return false;
}

void Build(LocaleNames& names, const QLocale& locale)
{
    names = LocaleNames();
    names.locale = locale;
    names.order = OrderOfFormat(locale.dateFormat(QLocale::ShortFormat));
    names.dotTime = HasDotAfterHours(locale.timeFormat(QLocale::ShortFormat));
    {
        const QString date = locale.dateFormat(QLocale::ShortFormat);
        const QString fields = QString(date).remove(QRegularExpression(QStringLiteral("[^dMy.]")));
        names.dotDateLikeTime = names.dotTime && !date.contains(QLatin1String("yyy")) &&
                                !date.contains(QLatin1String("MMM")) &&
                                fields.count(QLatin1Char('.')) >= 2 && fields.count(QLatin1Char('y')) > 0;
    }
    for (int m = 1; m <= 12; ++m) {
        const QString english = kEnglishMonths[m - 1];
        AddName(names.monthNames, english, m);
        AddName(names.monthNames, english.left(3), m);
        AddName(names.monthFull, english, m);
        for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
            AddName(names.monthNames, locale.monthName(m, type), m);
            AddName(names.monthNames, locale.standaloneMonthName(m, type), m);
        }
        AddName(names.monthFull, locale.monthName(m, QLocale::LongFormat), m);
        AddName(names.monthFull, locale.standaloneMonthName(m, QLocale::LongFormat), m);
    }
    for (int d = 0; d < 7; ++d) {
        const QString english = kEnglishWeekdays[d];
        AddName(names.weekdayNames, english, d);
        AddName(names.weekdayNames, english.left(3), d);
        AddName(names.weekdayFull, english, d);
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday = 1 ... Sunday = 7
        for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
            AddName(names.weekdayNames, locale.dayName(qtDay, type), d);
            AddName(names.weekdayNames, locale.standaloneDayName(qtDay, type), d);
        }
        AddName(names.weekdayFull, locale.dayName(qtDay, QLocale::LongFormat), d);
        AddName(names.weekdayFull, locale.standaloneDayName(qtDay, QLocale::LongFormat), d);
    }
    for (const char* am : {"am", "a"})
        AddMarker(names.amMarkers, QString::fromLatin1(am));
    for (const char* pm : {"pm", "p"})
        AddMarker(names.pmMarkers, QString::fromLatin1(pm));
    AddMarker(names.amMarkers, locale.amText());
    AddMarker(names.pmMarkers, locale.pmText());
    AddLiteralWords(names.literalWords, locale.dateFormat(QLocale::ShortFormat));
    AddMarker(names.literalWords, QStringLiteral("at")); // 5 Jan 1997 at 9:30
    BuildIndex(names);
}

thread_local LocaleNames t_names;
thread_local bool t_built = false;
thread_local int t_sessions = 0;

const LocaleNames& CurrentNames()
{
    // Inside a reading session the table is known to be current; a QLocale made per text would cost more than
    // the reading itself, and on many threads at once they all touch the one shared default locale.
    if (t_sessions > 0 && t_built)
        return t_names;
    const QLocale current;
    if (!t_built || !(t_names.locale == current)) {
        Build(t_names, current);
        t_built = true;
    }
    return t_names;
}

// A word of the text, folded to lower case into a small buffer (longer words are no name).
struct Word
{
    std::array<QChar, 32> buffer;
    qsizetype size = 0;
    QStringView view() const { return QStringView(buffer.data(), size); }
};

// The value named by a prefix of three or more letters of full names that all mean the same value
// ("sept", "janu"); -1 when there is none or when they disagree ("ju").
int LookUpPrefix(QStringView word, const std::vector<NamedValue>& full)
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

struct Token
{
    enum Kind : unsigned char
    {
        Number,
        Month,
        Weekday,
        Am,
        Pm,
        Colon,
        Separator,
        Blank
    };
    // Trivial, so that the token buffer of every parse costs nothing to set up.
    Token() = default;
    explicit Token(Kind k)
        : kind(k), separator(0), digits(0), value(0), alsoWeekday(false), alsoMarker(Blank), leading(false)
    {
    }

    Kind kind;
    char16_t separator; // for Separator: one of / - . ,
    int digits;         // for Number
    int value;          // for Number: its value; for Month: 1-12
    bool alsoWeekday;   // a Month word that is a weekday name too (French "mar", Spanish "mar")
    Kind alsoMarker;    // a Month word that is an AM/PM marker too (Nheengatu "pm", July)
    bool leading;       // an AM/PM marker that may stand before the time (Japanese 午後9:30)
};

constexpr int kMaxTokens = 48;

struct Tokens
{
    std::array<Token, kMaxTokens> items;
    int size = 0;
    bool push(const Token& t)
    {
        if (size == kMaxTokens)
            return false;
        items[static_cast<std::size_t>(size++)] = t;
        return true;
    }
};

// One character of the text as a code point, so that digits and letters beyond the basic plane count too.
struct CodePoint
{
    char32_t value;
    qsizetype length;
};

CodePoint At(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

bool IsDigitBefore(QStringView text, qsizetype i)
{
    if (i <= 0)
        return false;
    if (text.at(i - 1).isLowSurrogate() && i >= 2)
        return QChar::isDigit(At(text, i - 2).value);
    return QChar::isDigit(text.at(i - 1).unicode());
}

bool IsDigitAt(QStringView text, qsizetype i)
{
    return i < text.size() && QChar::isDigit(At(text, i).value);
}

bool IsLetterAt(QStringView text, qsizetype i)
{
    return i < text.size() && QChar::isLetter(At(text, i).value);
}

bool IsPunctuation(char32_t c)
{
    return c == u'/' || c == u'-' || c == u'.' || c == u',';
}

Token ClassifyWord(QStringView w, const LocaleNames& names, bool& known)
{
    known = true;
    Token t(Token::Blank);
    int month = 0;
    int weekday = -1;
    Token::Kind marker = Token::Blank;
    bool literal = false;
    if (const LocaleNames::Entry* e = FindEntry(names, w)) {
        month = e->month;
        weekday = e->weekday;
        marker = e->marker == 1 ? Token::Am : e->marker == 2 ? Token::Pm : Token::Blank;
        literal = e->literal;
        t.leading = e->leadingMarker;
    } else {
        month = std::max(0, LookUpPrefix(w, names.monthFull));
        weekday = LookUpPrefix(w, names.weekdayFull);
    }
    if (month > 0) {
        t.kind = Token::Month;
        t.value = month;
        t.alsoWeekday = weekday >= 0;
        t.alsoMarker = marker;
    } else if (marker != Token::Blank) {
        t.kind = marker;
    } else if (weekday >= 0 || literal) {
        t.kind = Token::Weekday; // read and ignored alike
    } else {
        known = false;
    }
    return t;
}

// Cuts the text into tokens. False for any character that has no place in a date or a time.
bool Tokenize(QStringView text, const LocaleNames& names, Tokens& out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const CodePoint c = At(text, i);
        if (c.value >= 0x80 && QChar::category(c.value) == QChar::Other_Format) { // direction marks of some locales
            i += c.length;
            continue;
        }
        if (QChar::isSpace(c.value)) {
            while (i < n && QChar::isSpace(At(text, i).value))
                i += At(text, i).length;
            if (out.size == 0 || out.items[static_cast<std::size_t>(out.size - 1)].kind != Token::Blank)
                if (!out.push(Token(Token::Blank)))
                    return false;
            continue;
        }
        if (QChar::isDigit(c.value)) {
            Token t(Token::Number);
            while (i < n) {
                const CodePoint d = At(text, i);
                if (!QChar::isDigit(d.value))
                    break;
                if (++t.digits > 4)
                    return false; // no part of a date or a time has more than four digits
                t.value =
                    t.value * 10 + (d.value < 0x80 ? static_cast<int>(d.value - u'0') : QChar::digitValue(d.value));
                i += d.length;
            }
            if (!out.push(t))
                return false;
            continue;
        }
        if (c.value == u':') {
            if (!out.push(Token(Token::Colon)))
                return false;
            ++i;
            continue;
        }
        if (IsPunctuation(c.value)) {
            Token t(Token::Separator);
            t.separator = static_cast<char16_t>(c.value);
            if (!out.push(t))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLetter(c.value)) {
            const qsizetype start = i;
            Word word;
            while (i < n) {
                const CodePoint l = At(text, i);
                if (!QChar::isLetter(l.value))
                    break;
                if (word.size + 2 > static_cast<qsizetype>(word.buffer.size()))
                    return false;
                const char32_t lower = l.value < 0x80 ? (l.value >= u'A' && l.value <= u'Z' ? l.value + 32 : l.value)
                                                      : QChar::toLower(l.value);
                if (QChar::requiresSurrogates(lower)) {
                    word.buffer[static_cast<std::size_t>(word.size++)] = QChar(QChar::highSurrogate(lower));
                    word.buffer[static_cast<std::size_t>(word.size++)] = QChar(QChar::lowSurrogate(lower));
                } else {
                    word.buffer[static_cast<std::size_t>(word.size++)] = QChar(static_cast<char16_t>(lower));
                }
                i += l.length;
            }
            // ISO 8601 puts a T between the date and the time: 2025-03-01T09:30.
            const bool timeFollows =
                IsDigitAt(text, i) && ((i + 1 < n && text.at(i + 1) == QLatin1Char(':')) ||
                                       (IsDigitAt(text, i + 1) && i + 2 < n && text.at(i + 2) == QLatin1Char(':')));
            if (word.size == 1 && word.buffer[0] == QLatin1Char('t') && IsDigitBefore(text, start) && timeFollows) {
                if (!out.push(Token(Token::Blank)))
                    return false;
                continue;
            }
            // a.m. and p.m., also "a. m." as Spanish writes it.
            if (word.size == 1 && (word.buffer[0] == QLatin1Char('a') || word.buffer[0] == QLatin1Char('p')) && i < n &&
                text.at(i) == QLatin1Char('.')) {
                qsizetype j = i + 1;
                while (j < n && text.at(j).isSpace())
                    ++j;
                if (j < n && text.at(j).toLower() == QLatin1Char('m') && !IsLetterAt(text, j + 1)) {
                    i = j + 1;
                    if (i < n && text.at(i) == QLatin1Char('.'))
                        ++i;
                }
            }
            bool known = false;
            const Token t = ClassifyWord(word.view(), names, known);
            if (!known || !out.push(t))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

int YearOfToken(const Token& t)
{
    if (t.digits <= 2)
        return t.value <= 68 ? 2000 + t.value : 1900 + t.value; // the POSIX window for two-digit years
    return t.value;
}

struct CivilDate
{
    int year;
    int month;
    int day;
};

// A day, a month and a year read from tokens, when they form a real date. A day and a month never have
// more than two digits; a year of three or four digits is taken as written.
std::optional<CivilDate> Validate(const Token& day, int month, int year)
{
    if (day.kind != Token::Number || day.digits > 2)
        return std::nullopt;
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        return std::nullopt;
    if (day.value < 1 || day.value > DaysInMonth(year, month))
        return std::nullopt;
    return CivilDate{year, month, day.value};
}

// Whether tokens can stand for a day, a month and a year at all. An order of the parts is chosen by this
// alone; whether the day exists in that month is checked afterwards, so that 31/02/24 is refused as the
// impossible 31 February instead of being read in another order as 24 February 2031.
bool FitsDay(const Token& t)
{
    return t.kind == Token::Number && t.digits <= 2 && t.value >= 1 && t.value <= 31;
}
bool FitsMonth(const Token& t)
{
    return t.kind == Token::Number && t.digits <= 2 && t.value >= 1 && t.value <= 12;
}
bool FitsYear(const Token& t)
{
    return t.kind == Token::Number;
}

std::optional<CivilDate> ReadDate(const std::array<const Token*, 3>& parts, int count, DateOrder order,
                                  std::optional<int> currentYear)
{
    int months = 0;
    int monthIndex = -1;
    for (int k = 0; k < count; ++k) {
        if (parts[static_cast<std::size_t>(k)]->kind == Token::Month) {
            ++months;
            monthIndex = k;
        }
    }
    if (months > 1)
        return std::nullopt; // "Jan Feb 97"
    if (count == 3 && months == 1) {
        // A month name: the first number is the day in every locale, as in the stored form dd-MMM-yy and in
        // "Jan 5, 1997"; only a first number that cannot be a day makes the second one the day
        // ("1997 Jan 5", "97-Jan-05").
        const Token* numbers[2];
        int k = 0;
        for (int j = 0; j < 3; ++j)
            if (j != monthIndex)
                numbers[k++] = parts[static_cast<std::size_t>(j)];
        const int month = parts[static_cast<std::size_t>(monthIndex)]->value;
        if (FitsDay(*numbers[0]))
            return Validate(*numbers[0], month, YearOfToken(*numbers[1]));
        return Validate(*numbers[1], month, YearOfToken(*numbers[0]));
    }
    if (count == 3) {
        // Numbers: the order of the user's short date form, else the first other order in which every
        // number can stand for its part (13/1/97 is 13 January in every locale).
        const Token& a = *parts[0];
        const Token& b = *parts[1];
        const Token& c = *parts[2];
        const DateOrder orders[4] = {order, DateOrder::DMY, DateOrder::MDY, DateOrder::YMD};
        for (DateOrder o : orders) {
            const Token& day = o == DateOrder::DMY ? a : o == DateOrder::MDY ? b : c;
            const Token& month = o == DateOrder::MDY ? a : b;
            const Token& year = o == DateOrder::YMD ? a : c;
            if (FitsDay(day) && FitsMonth(month) && FitsYear(year))
                return Validate(day, month.value, YearOfToken(year));
        }
        return std::nullopt;
    }
    if (count == 2 && currentYear) {
        const Token& a = *parts[0];
        const Token& b = *parts[1];
        if (months == 1)
            return Validate(monthIndex == 0 ? b : a, parts[static_cast<std::size_t>(monthIndex)]->value, *currentYear);
        auto dayMonth = [&](const Token& day, const Token& month) -> std::optional<CivilDate> {
            if (month.digits > 2)
                return std::nullopt;
            return Validate(day, month.value, *currentYear);
        };
        // The year is already taken from the clock; the order is not guessed on top of it, so that a
        // time typed with a dot (1.30) is not read as 30 January.
        return order == DateOrder::DMY ? dayMonth(a, b) : dayMonth(b, a);
    }
    return std::nullopt;
}

struct TimeGroup
{
    int first = -1; // token range [first, last]
    int last = -1;
    int secondOfDay = 0;
};

// Finds and checks the one time of day among the tokens. False when the tokens hold a malformed or a
// second time; true with first = -1 when they hold none.
bool ReadTime(Tokens& t, TimeGroup& time)
{
    auto kindAt = [&](int i) {
        return i >= 0 && i < t.size ? t.items[static_cast<std::size_t>(i)].kind : Token::Blank;
    };
    auto at = [&](int i) -> const Token& { return t.items[static_cast<std::size_t>(i)]; };
    auto isMarker = [&](int i) { return kindAt(i) == Token::Am || kindAt(i) == Token::Pm; };
    auto isNumber = [&](int i) { return i >= 0 && i < t.size && at(i).kind == Token::Number; };

    int colon = -1;
    for (int i = 0; i < t.size; ++i) {
        if (at(i).kind == Token::Colon) {
            colon = i;
            break;
        }
    }
    int hourAt = -1, minuteAt = -1, secondAt = -1;
    if (colon >= 0) {
        hourAt = colon - 1;
        minuteAt = colon + 1;
        if (!isNumber(hourAt) || !isNumber(minuteAt))
            return false;
        time.first = hourAt;
        time.last = minuteAt;
        if (kindAt(minuteAt + 1) == Token::Colon) {
            secondAt = minuteAt + 2;
            if (!isNumber(secondAt))
                return false;
            time.last = secondAt;
        }
    } else {
        for (int i = 0; i < t.size; ++i) {
            if (isMarker(i)) {
                // 9 AM, 9AM; the marker before the hour as some languages write it.
                const int before = kindAt(i - 1) == Token::Blank ? i - 2 : i - 1;
                const int after = kindAt(i + 1) == Token::Blank ? i + 2 : i + 1;
                if (isNumber(before))
                    hourAt = before;
                else if (isNumber(after) && at(i).leading)
                    hourAt = after;
                else
                    return false;
                time.first = time.last = hourAt;
                break;
            }
        }
        if (hourAt < 0)
            return true;
    }
    // An AM/PM marker right after the time, or right before it. Right after h:mm a word that also names
    // a month is the marker.
    int markerAt = -1;
    const int after = kindAt(time.last + 1) == Token::Blank ? time.last + 2 : time.last + 1;
    if (colon >= 0 && kindAt(after) == Token::Month && at(after).alsoMarker != Token::Blank)
        t.items[static_cast<std::size_t>(after)].kind = at(after).alsoMarker;
    const int before = kindAt(time.first - 1) == Token::Blank ? time.first - 2 : time.first - 1;
    if (isMarker(after))
        markerAt = after;
    else if (isMarker(before) && at(before).leading)
        markerAt = before;
    if (markerAt >= 0) {
        time.first = std::min(time.first, markerAt);
        time.last = std::max(time.last, markerAt);
    }
    // Nothing else may look like a time: a second colon or a stray marker.
    for (int i = 0; i < t.size; ++i) {
        if (i >= time.first && i <= time.last)
            continue;
        if (at(i).kind == Token::Colon || isMarker(i))
            return false;
    }

    const Token& h = at(hourAt);
    const int minute = minuteAt >= 0 ? at(minuteAt).value : 0;
    const int second = secondAt >= 0 ? at(secondAt).value : 0;
    if (h.digits > 2 || (minuteAt >= 0 && at(minuteAt).digits > 2) || (secondAt >= 0 && at(secondAt).digits > 2))
        return false;
    if (minute > 59 || second > 59)
        return false;
    int hour = h.value;
    if (markerAt >= 0) {
        const bool pm = at(markerAt).kind == Token::Pm;
        // 12 AM is midnight and 12 PM noon; 0 AM is read as midnight too, while 0 PM and 13 PM mean nothing.
        if (hour > 12 || (pm && hour == 0))
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    } else if (hour > 23) {
        return false;
    }
    time.secondOfDay = hour * 3600 + minute * 60 + second;
    return true;
}

std::optional<DateStamp> ParseTokens(Tokens& t, const LocaleNames& names, std::optional<int> currentYear);

// Where the user's time form is written with dots, a group of numbers joined by dots that reads as a time
// (hours, two-digit minutes, optionally two-digit seconds, standing apart from the rest of the text) is that
// time, before it could be a date: 21.07 is 21:07 and 21.07.00 is 21:07:00, not 21 July 2000. A date in
// numbers has a part that no time has (a one-digit month, a year of four digits, a number above 59), so
// 5.1.1997 21.07 is a date and a time. The last such group is tried first, as a time follows its date.
std::optional<DateStamp> ParseDotTime(const Tokens& t, const LocaleNames& names, std::optional<int> currentYear,
                                      bool twoParts, bool threeParts)
{
    auto kindAt = [&](int i) { return t.items[static_cast<std::size_t>(i)].kind; };
    auto isDot = [&](int i) {
        return i < t.size && kindAt(i) == Token::Separator && t.items[static_cast<std::size_t>(i)].separator == u'.';
    };
    auto isNumber = [&](int i) { return i >= 0 && i < t.size && kindAt(i) == Token::Number; };
    auto apart = [&](int i) {
        return i < 0 || i >= t.size || kindAt(i) == Token::Blank ||
               (kindAt(i) == Token::Separator && t.items[static_cast<std::size_t>(i)].separator == u',');
    };
    for (int i = 0; i < t.size; ++i)
        if (kindAt(i) == Token::Colon)
            return std::nullopt; // a time with a colon is read as such
    struct Group
    {
        int first;
        int last;
    };
    std::array<Group, kMaxTokens> groups;
    int count = 0;
    for (int i = 0; i < t.size; ++i) {
        if (!isNumber(i) || (i > 0 && isDot(i - 1)))
            continue;
        int last = i;
        while (isDot(last + 1) && isNumber(last + 2))
            last += 2;
        const int numbers = (last - i) / 2 + 1;
        const Token& hour = t.items[static_cast<std::size_t>(i)];
        bool fits = ((numbers == 2 && twoParts) || (numbers == 3 && threeParts)) && apart(i - 1) &&
                    apart(last + 1) && hour.digits <= 2 && hour.value <= 23;
        for (int k = i + 2; fits && k <= last; k += 2) {
            const Token& part = t.items[static_cast<std::size_t>(k)];
            fits = part.digits == 2 && part.value <= 59;
        }
        if (fits)
            groups[static_cast<std::size_t>(count++)] = {i, last};
        i = last;
    }
    for (int g = count - 1; g >= 0; --g) {
        Tokens asTime = t;
        for (int k = groups[static_cast<std::size_t>(g)].first + 1; k < groups[static_cast<std::size_t>(g)].last; k += 2)
            asTime.items[static_cast<std::size_t>(k)] = Token(Token::Colon);
        if (const auto stamp = ParseTokens(asTime, names, currentYear))
            return stamp;
    }
    return std::nullopt;
}

// The form in which the editor stores a date-time, 05-Jan-2025 09:30 AM, and its older two-digit-year form
// 05-Jan-97 09:30 AM, read without cutting the text into tokens: the loader reads one or two of them per row.
// Anything else, also a day the month does not have, goes the general way. Taken only where the names are the
// English ones, so that no name of the user's language can read otherwise than here.
std::optional<DateStamp> ParseNormalForm(QStringView text, const LocaleNames& names)
{
    const qsizetype n = text.size();
    if (n != 20 && n != 18)
        return std::nullopt;
    const auto digit = [&](qsizetype i) -> int {
        const char16_t c = text[i].unicode();
        return c >= u'0' && c <= u'9' ? c - u'0' : -1;
    };
    const auto number = [&](qsizetype i) -> int {
        const int a = digit(i);
        const int b = digit(i + 1);
        return a < 0 || b < 0 ? -1 : a * 10 + b;
    };
    const qsizetype yearDigits = n == 20 ? 4 : 2;
    const qsizetype timeAt = 8 + yearDigits;
    if (text[2] != u'-' || text[6] != u'-' || text[7 + yearDigits] != u' ' || text[timeAt + 2] != u':' ||
        text[timeAt + 5] != u' ' || text[n - 1] != u'M')
        return std::nullopt;
    const QLocale::Language language = names.locale.language();
    if (language != QLocale::English && language != QLocale::C)
        return std::nullopt;
    int month = 0;
    for (int m = 1; m <= 12; ++m) {
        if (text.sliced(3, 3) == kEnglishMonths[m - 1].left(3)) {
            month = m;
            break;
        }
    }
    const int day = number(0);
    int year = yearDigits == 4 ? (number(7) < 0 || number(9) < 0 ? -1 : number(7) * 100 + number(9)) : number(7);
    const int hour = number(timeAt);
    const int minute = number(timeAt + 3);
    const char16_t marker = text[n - 2].unicode();
    if (month == 0 || day < 1 || year < 0 || hour < 1 || hour > 12 || minute < 0 || minute > 59 ||
        (marker != u'A' && marker != u'P'))
        return std::nullopt;
    if (yearDigits == 2)
        year += year >= 69 ? 1900 : 2000;
    if (yearDigits == 4 && year < 1)
        return std::nullopt;
    if (day > DaysInMonth(year, month))
        return std::nullopt;
    const int hour24 = hour % 12 + (marker == u'P' ? 12 : 0);
    return StampFromParts(DaysFromCivil(year, month, day), hour24 * 3600 + minute * 60);
}

std::optional<DateStamp> Parse(QStringView text, std::optional<int> currentYear)
{
    const LocaleNames& names = CurrentNames();
    if (const std::optional<DateStamp> stamp = ParseNormalForm(text, names))
        return stamp;
    Tokens t;
    if (!Tokenize(text, names, t))
        return std::nullopt;
    if (!names.dotTime)
        return ParseTokens(t, names, currentYear);
    if (const auto stamp = ParseDotTime(t, names, currentYear, true, !names.dotDateLikeTime))
        return stamp;
    Tokens plain = t;
    if (const auto stamp = ParseTokens(plain, names, currentYear))
        return stamp;
    // 21.30.00 is no date even where a date could look like it: then it is the time.
    if (names.dotDateLikeTime)
        return ParseDotTime(t, names, currentYear, false, true);
    return std::nullopt;
}

std::optional<DateStamp> ParseTokens(Tokens& t, const LocaleNames& names, std::optional<int> currentYear)
{
    TimeGroup time;
    if (!ReadTime(t, time))
        return std::nullopt;

    // What is left beside the time: the parts of the date with their separators, and the names that are
    // read and ignored (weekdays, the words of some short date forms), each with the comma or dot that
    // follows it ("Sun, 05-Jan-97").
    struct Element
    {
        enum Kind : unsigned char
        {
            Part,
            Time,
            Separator,
            Name
        } kind;
        int token;
    };
    auto item = [&](int i) -> const Token& { return t.items[static_cast<std::size_t>(i)]; };
    auto afterName = [&](int i) {
        int j = i + 1;
        while (j < t.size &&
               (item(j).kind == Token::Blank ||
                (item(j).kind == Token::Separator && (item(j).separator == u',' || item(j).separator == u'.'))))
            ++j;
        return j - 1;
    };
    std::array<Element, kMaxTokens> elements;
    int count = 0;
    for (int i = 0; i < t.size; ++i) {
        const Token& tok = item(i);
        if (i >= time.first && i <= time.last) {
            if (i == time.first)
                elements[static_cast<std::size_t>(count++)] = {Element::Time, i};
            continue;
        }
        switch (tok.kind) {
        case Token::Blank:
            break;
        case Token::Weekday:
            elements[static_cast<std::size_t>(count++)] = {Element::Name, i};
            i = afterName(i);
            break;
        case Token::Month: {
            // A weekday spelled like a month (French "mar.") is the weekday when another month name is there.
            bool otherMonth = false;
            for (int j = 0; tok.alsoWeekday && j < t.size; ++j)
                otherMonth = otherMonth || (j != i && item(j).kind == Token::Month);
            if (otherMonth) {
                elements[static_cast<std::size_t>(count++)] = {Element::Name, i};
                i = afterName(i);
            } else {
                elements[static_cast<std::size_t>(count++)] = {Element::Part, i};
            }
            break;
        }
        case Token::Number:
            elements[static_cast<std::size_t>(count++)] = {Element::Part, i};
            break;
        case Token::Separator:
            elements[static_cast<std::size_t>(count++)] = {Element::Separator, i};
            break;
        default:
            return std::nullopt; // colons and markers belong to the time
        }
    }

    std::array<const Token*, 3> parts{};
    int partCount = 0;
    bool timeSeen = false;
    bool partsBeforeTime = false;
    bool nameAfterParts = false;
    for (int k = 0; k < count; ++k) {
        const Element& e = elements[static_cast<std::size_t>(k)];
        const Element::Kind prev = k > 0 ? elements[static_cast<std::size_t>(k - 1)].kind : Element::Separator;
        const bool first = k == 0;
        const bool lastElement = k == count - 1;
        switch (e.kind) {
        case Element::Part:
            if (partCount == 3)
                return std::nullopt;
            if (timeSeen && partsBeforeTime)
                return std::nullopt; // the date must stand on one side of the time
            if (nameAfterParts)
                return std::nullopt; // nor may a name stand inside it ("13 Monday 5.1997")
            if (!timeSeen)
                partsBeforeTime = true;
            parts[static_cast<std::size_t>(partCount++)] = &item(e.token);
            break;
        case Element::Name:
            nameAfterParts = partCount > 0;
            break;
        case Element::Time:
            timeSeen = true;
            break;
        case Element::Separator: {
            const char16_t sep = t.items[static_cast<std::size_t>(e.token)].separator;
            if (first)
                return std::nullopt; // "-5/1/97", "/09:30"
            if (prev == Element::Separator)
                return std::nullopt; // one mark between two parts: "5//1/97", "5/-1/97"
            const Element::Kind next = elements[static_cast<std::size_t>(k + (lastElement ? 0 : 1))].kind;
            if (lastElement) {
                // A date may end in a dot ("2025. 03. 01."); nothing else ends a text.
                if (!(sep == u'.' && prev == Element::Part))
                    return std::nullopt;
                break;
            }
            // Only a comma may stand between the date and the time ("05/01/1997, 09:30"), or the dot
            // that ends a date ("1997. 01. 05. 9:30").
            if ((prev == Element::Time || next == Element::Time) && sep != u',' &&
                !(sep == u'.' && prev == Element::Part))
                return std::nullopt;
            break;
        }
        }
    }

    std::int64_t days = 0;
    if (partCount > 0) {
        const std::optional<CivilDate> date = ReadDate(parts, partCount, names.order, currentYear);
        if (!date)
            return std::nullopt;
        days = DaysFromCivil(date->year, date->month, date->day);
    } else if (time.first < 0) {
        return std::nullopt; // neither a date nor a time: empty, blanks, a weekday alone
    }
    return StampFromParts(days, time.first >= 0 ? time.secondOfDay : 0);
}

} // namespace

StampReadingSession::StampReadingSession()
{
    CurrentNames();
    ++t_sessions;
}

StampReadingSession::~StampReadingSession()
{
    --t_sessions;
}

std::optional<DateStamp> ParseStamp(QStringView text)
{
    return Parse(text, std::nullopt);
}

std::optional<DateStamp> ParseStamp(QStringView text, const Clock& clock)
{
    return Parse(text, YearOf(NowStamp(clock)));
}

bool IsStampText(QStringView text)
{
    return ParseStamp(text).has_value();
}

bool IsStampText(QStringView text, const Clock& clock)
{
    return ParseStamp(text, clock).has_value();
}
