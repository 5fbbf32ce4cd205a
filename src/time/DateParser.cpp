#include "time/DateParser.h"

#include "time/Clock.h"
#include "time/LocaleNames.h"
#include "time/StampInternal.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>

// The reader of date and time texts. It works in three steps: the text is cut into numbers, words and
// separators; the one time of day (the numbers around ":" or before an AM/PM marker) is taken out; what is
// left must be a date of two or three parts on one side of the time. Dates in numbers are read in the
// order of the user's short date form, or else in the first other order in which each number can be its
// part, so that 13/1/97 is 13 January in every locale. Names come from English (the language of every
// stored text) and from the user's language, looked up in the per-thread table of LocaleNames. Names are single words:
// a spelling with a blank or a hyphen inside (Vietnamese "tháng 1") is not read, only numbers and the one-word
// spellings.

using namespace CivilCalendar;
using namespace StampInternal;

namespace {

// A word of the text, folded to lower case into a small buffer (longer words are no name).
struct Word
{
    std::array<QChar, 32> buffer;
    qsizetype size = 0;
    QStringView view() const { return QStringView(buffer.data(), size); }
};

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

constexpr int MaxTokens = 48;

struct Tokens
{
    std::array<Token, MaxTokens> items;
    int size = 0;
    bool push(const Token& t)
    {
        if (size == MaxTokens)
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

CodePoint codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

bool isDigitBefore(QStringView text, qsizetype i)
{
    if (i <= 0)
        return false;
    if (text.at(i - 1).isLowSurrogate() && i >= 2)
        return QChar::isDigit(codePointAt(text, i - 2).value);
    return QChar::isDigit(text.at(i - 1).unicode());
}

bool isDigitAt(QStringView text, qsizetype i)
{
    return i < text.size() && QChar::isDigit(codePointAt(text, i).value);
}

bool isLetterAt(QStringView text, qsizetype i)
{
    return i < text.size() && QChar::isLetter(codePointAt(text, i).value);
}

bool isPunctuation(char32_t c)
{
    return c == u'/' || c == u'-' || c == u'.' || c == u',';
}

Token classifyWord(QStringView w, const LocaleNames& names, bool& known)
{
    known = true;
    Token t(Token::Blank);
    int month = 0;
    int weekday = -1;
    Token::Kind marker = Token::Blank;
    bool literal = false;
    if (const LocaleNames::Entry* e = findEntry(names, w)) {
        month = e->month;
        weekday = e->weekday;
        marker = e->marker == 1 ? Token::Am : e->marker == 2 ? Token::Pm : Token::Blank;
        literal = e->literal;
        t.leading = e->leadingMarker;
    } else {
        month = std::max(0, lookUpPrefix(w, names.monthFull));
        weekday = lookUpPrefix(w, names.weekdayFull);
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
bool tokenize(QStringView text, const LocaleNames& names, Tokens& out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const CodePoint c = codePointAt(text, i);
        if (c.value >= 0x80 && QChar::category(c.value) == QChar::Other_Format) { // direction marks of some locales
            i += c.length;
            continue;
        }
        if (QChar::isSpace(c.value)) {
            while (i < n && QChar::isSpace(codePointAt(text, i).value))
                i += codePointAt(text, i).length;
            if (out.size == 0 || out.items[static_cast<std::size_t>(out.size - 1)].kind != Token::Blank)
                if (!out.push(Token(Token::Blank)))
                    return false;
            continue;
        }
        if (QChar::isDigit(c.value)) {
            Token t(Token::Number);
            while (i < n) {
                const CodePoint d = codePointAt(text, i);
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
        if (isPunctuation(c.value)) {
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
                const CodePoint l = codePointAt(text, i);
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
                isDigitAt(text, i) && ((i + 1 < n && text.at(i + 1) == QLatin1Char(':')) ||
                                       (isDigitAt(text, i + 1) && i + 2 < n && text.at(i + 2) == QLatin1Char(':')));
            if (word.size == 1 && word.buffer[0] == QLatin1Char('t') && isDigitBefore(text, start) && timeFollows) {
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
                if (j < n && text.at(j).toLower() == QLatin1Char('m') && !isLetterAt(text, j + 1)) {
                    i = j + 1;
                    if (i < n && text.at(i) == QLatin1Char('.'))
                        ++i;
                }
            }
            bool known = false;
            const Token t = classifyWord(word.view(), names, known);
            if (!known || !out.push(t))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

int yearOfToken(const Token& t)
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
std::optional<CivilDate> validDate(const Token& day, int month, int year)
{
    if (day.kind != Token::Number || day.digits > 2)
        return std::nullopt;
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        return std::nullopt;
    if (day.value < 1 || day.value > daysInMonth(year, month))
        return std::nullopt;
    return CivilDate{year, month, day.value};
}

// Whether tokens can stand for a day, a month and a year at all. An order of the parts is chosen by this
// alone; whether the day exists in that month is checked afterwards, so that 31/02/24 is refused as the
// impossible 31 February instead of being read in another order as 24 February 2031.
bool fitsDay(const Token& t)
{
    return t.kind == Token::Number && t.digits <= 2 && t.value >= 1 && t.value <= 31;
}
bool fitsMonth(const Token& t)
{
    return t.kind == Token::Number && t.digits <= 2 && t.value >= 1 && t.value <= 12;
}
bool fitsYear(const Token& t)
{
    return t.kind == Token::Number;
}

std::optional<CivilDate> readDate(const std::array<const Token*, 3>& parts, int count, DateOrder order,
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
        if (fitsDay(*numbers[0]))
            return validDate(*numbers[0], month, yearOfToken(*numbers[1]));
        return validDate(*numbers[1], month, yearOfToken(*numbers[0]));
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
            if (fitsDay(day) && fitsMonth(month) && fitsYear(year))
                return validDate(day, month.value, yearOfToken(year));
        }
        return std::nullopt;
    }
    if (count == 2 && currentYear) {
        const Token& a = *parts[0];
        const Token& b = *parts[1];
        if (months == 1)
            return validDate(monthIndex == 0 ? b : a, parts[static_cast<std::size_t>(monthIndex)]->value, *currentYear);
        auto dayMonth = [&](const Token& day, const Token& month) -> std::optional<CivilDate> {
            if (month.digits > 2)
                return std::nullopt;
            return validDate(day, month.value, *currentYear);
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
bool readTime(Tokens& t, TimeGroup& time)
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

std::optional<DateStamp> readTokens(Tokens& t, const LocaleNames& names, std::optional<int> currentYear);

// Where the user's time form is written with dots, a group of numbers joined by dots that reads as a time
// (hours, two-digit minutes, optionally two-digit seconds, standing apart from the rest of the text) is that
// time, before it could be a date: 21.07 is 21:07 and 21.07.00 is 21:07:00, not 21 July 2000. A date in
// numbers has a part that no time has (a one-digit month, a year of four digits, a number above 59), so
// 5.1.1997 21.07 is a date and a time. The last such group is tried first, as a time follows its date.
std::optional<DateStamp> readDotTime(const Tokens& t, const LocaleNames& names, std::optional<int> currentYear,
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
    std::array<Group, MaxTokens> groups;
    int count = 0;
    for (int i = 0; i < t.size; ++i) {
        if (!isNumber(i) || (i > 0 && isDot(i - 1)))
            continue;
        int last = i;
        while (isDot(last + 1) && isNumber(last + 2))
            last += 2;
        const int numbers = (last - i) / 2 + 1;
        const Token& hour = t.items[static_cast<std::size_t>(i)];
        bool fits = ((numbers == 2 && twoParts) || (numbers == 3 && threeParts)) && apart(i - 1) && apart(last + 1) &&
                    hour.digits <= 2 && hour.value <= 23;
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
        for (int k = groups[static_cast<std::size_t>(g)].first + 1; k < groups[static_cast<std::size_t>(g)].last;
             k += 2)
            asTime.items[static_cast<std::size_t>(k)] = Token(Token::Colon);
        if (const auto stamp = readTokens(asTime, names, currentYear))
            return stamp;
    }
    return std::nullopt;
}

// The form in which the editor stores a date-time, 05-Jan-2025 09:30 AM, and its older two-digit-year form
// 05-Jan-97 09:30 AM, read without cutting the text into tokens: the loader reads one or two of them per row.
// Anything else, also a day the month does not have, goes the general way. Taken only where the names are the
// English ones, so that no name of the user's language can read otherwise than here.
std::optional<DateStamp> readNormalForm(QStringView text, const LocaleNames& names)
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
        if (text.sliced(3, 3) == EnglishMonths[m - 1].left(3)) {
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
    if (day > daysInMonth(year, month))
        return std::nullopt;
    const int hour24 = hour % 12 + (marker == u'P' ? 12 : 0);
    return stampFromParts(daysFromCivil(year, month, day), hour24 * 3600 + minute * 60);
}

// What is left beside the time: the parts of the date with their separators, and the names that are read and
// ignored (weekdays, the words of some short date forms), each with the comma or dot that follows it
// ("Sun, 05-Jan-97").
struct DateElement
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

struct DateElements
{
    std::array<DateElement, MaxTokens> items;
    int size = 0;
};

// The day, month and year tokens of a date in the order written.
struct DateParts
{
    std::array<const Token*, 3> items{};
    int size = 0;
};

// The tokens beside the time as the elements of a date, in the order written; the time itself is one element.
// False for a colon or an AM/PM marker outside the time.
bool listDateElements(const Tokens& t, const TimeGroup& time, DateElements& out)
{
    auto item = [&](int i) -> const Token& { return t.items[static_cast<std::size_t>(i)]; };
    auto afterName = [&](int i) {
        int j = i + 1;
        while (j < t.size &&
               (item(j).kind == Token::Blank ||
                (item(j).kind == Token::Separator && (item(j).separator == u',' || item(j).separator == u'.'))))
            ++j;
        return j - 1;
    };
    auto add = [&](DateElement::Kind kind, int token) {
        out.items[static_cast<std::size_t>(out.size++)] = {kind, token};
    };
    for (int i = 0; i < t.size; ++i) {
        const Token& tok = item(i);
        if (i >= time.first && i <= time.last) {
            if (i == time.first)
                add(DateElement::Time, i);
            continue;
        }
        switch (tok.kind) {
        case Token::Blank:
            break;
        case Token::Weekday:
            add(DateElement::Name, i);
            i = afterName(i);
            break;
        case Token::Month: {
            // A weekday spelled like a month (French "mar.") is the weekday when another month name is there.
            bool otherMonth = false;
            for (int j = 0; tok.alsoWeekday && j < t.size; ++j)
                otherMonth = otherMonth || (j != i && item(j).kind == Token::Month);
            if (otherMonth) {
                add(DateElement::Name, i);
                i = afterName(i);
            } else {
                add(DateElement::Part, i);
            }
            break;
        }
        case Token::Number:
            add(DateElement::Part, i);
            break;
        case Token::Separator:
            add(DateElement::Separator, i);
            break;
        default:
            return false; // colons and markers belong to the time
        }
    }
    return true;
}

// The parts of the date, when the elements stand as a date may: at most three parts, all on one side of the
// time and with no name among them, one mark between two parts, and between the date and the time only a comma
// or the dot that ends a date.
bool collectDateParts(const Tokens& t, const DateElements& elements, DateParts& parts)
{
    bool timeSeen = false;
    bool partsBeforeTime = false;
    bool nameAfterParts = false;
    const int count = elements.size;
    for (int k = 0; k < count; ++k) {
        const DateElement& e = elements.items[static_cast<std::size_t>(k)];
        const DateElement::Kind prev =
            k > 0 ? elements.items[static_cast<std::size_t>(k - 1)].kind : DateElement::Separator;
        const bool first = k == 0;
        const bool lastElement = k == count - 1;
        switch (e.kind) {
        case DateElement::Part:
            if (parts.size == 3)
                return false;
            if (timeSeen && partsBeforeTime)
                return false; // the date must stand on one side of the time
            if (nameAfterParts)
                return false; // nor may a name stand inside it ("13 Monday 5.1997")
            if (!timeSeen)
                partsBeforeTime = true;
            parts.items[static_cast<std::size_t>(parts.size++)] = &t.items[static_cast<std::size_t>(e.token)];
            break;
        case DateElement::Name:
            nameAfterParts = parts.size > 0;
            break;
        case DateElement::Time:
            timeSeen = true;
            break;
        case DateElement::Separator: {
            const char16_t sep = t.items[static_cast<std::size_t>(e.token)].separator;
            if (first)
                return false; // "-5/1/97", "/09:30"
            if (prev == DateElement::Separator)
                return false; // one mark between two parts: "5//1/97", "5/-1/97"
            const DateElement::Kind next = elements.items[static_cast<std::size_t>(k + (lastElement ? 0 : 1))].kind;
            if (lastElement) {
                // A date may end in a dot ("2025. 03. 01."); nothing else ends a text.
                if (!(sep == u'.' && prev == DateElement::Part))
                    return false;
                break;
            }
            // Only a comma may stand between the date and the time ("05/01/1997, 09:30"), or the dot
            // that ends a date ("1997. 01. 05. 9:30").
            if ((prev == DateElement::Time || next == DateElement::Time) && sep != u',' &&
                !(sep == u'.' && prev == DateElement::Part))
                return false;
            break;
        }
        }
    }
    return true;
}

// The stamp of the date parts and the time, either of which may be missing but not both.
std::optional<DateStamp> combineDateAndTime(const DateParts& parts, const TimeGroup& time, DateOrder order,
                                            std::optional<int> currentYear)
{
    std::int64_t days = 0;
    if (parts.size > 0) {
        const std::optional<CivilDate> date = readDate(parts.items, parts.size, order, currentYear);
        if (!date)
            return std::nullopt;
        days = daysFromCivil(date->year, date->month, date->day);
    } else if (time.first < 0) {
        return std::nullopt; // neither a date nor a time: empty, blanks, a weekday alone
    }
    return stampFromParts(days, time.first >= 0 ? time.secondOfDay : 0);
}

// The stamp of a text cut into tokens: its one time of day taken out, the rest read as a date.
std::optional<DateStamp> readTokens(Tokens& t, const LocaleNames& names, std::optional<int> currentYear)
{
    TimeGroup time;
    if (!readTime(t, time))
        return std::nullopt;
    DateElements elements;
    if (!listDateElements(t, time, elements))
        return std::nullopt;
    DateParts parts;
    if (!collectDateParts(t, elements, parts))
        return std::nullopt;
    return combineDateAndTime(parts, time, names.order, currentYear);
}

// Where the user's time form is written with dots: a dotted group read as a time comes first, then the plain
// reading; where a short date looks like a time with seconds, that group is read as a time only when it is no date.
std::optional<DateStamp> readWithDotTimes(const Tokens& t, const LocaleNames& names, std::optional<int> currentYear)
{
    if (const auto stamp = readDotTime(t, names, currentYear, true, !names.dotDateLikeTime))
        return stamp;
    Tokens plain = t;
    if (const auto stamp = readTokens(plain, names, currentYear))
        return stamp;
    // 21.30.00 is no date even where a date could look like it: then it is the time.
    if (names.dotDateLikeTime)
        return readDotTime(t, names, currentYear, false, true);
    return std::nullopt;
}

// A text in the stored normal form is read at once; any other is cut into tokens and read from them, where the
// user's time form is written with dots also with its dotted groups read as times.
std::optional<DateStamp> readStampText(QStringView text, std::optional<int> currentYear)
{
    const LocaleNames& names = currentLocaleNames();
    if (const std::optional<DateStamp> stamp = readNormalForm(text, names))
        return stamp;
    Tokens t;
    if (!tokenize(text, names, t))
        return std::nullopt;
    if (!names.dotTime)
        return readTokens(t, names, currentYear);
    return readWithDotTimes(t, names, currentYear);
}

} // namespace

PinnedReadingLocale::PinnedReadingLocale()
{
    holdLocaleNames();
}

PinnedReadingLocale::~PinnedReadingLocale()
{
    releaseLocaleNames();
}

std::optional<DateStamp> ParseStamp(QStringView text)
{
    return readStampText(text, std::nullopt);
}

std::optional<DateStamp> ParseStamp(QStringView text, const Clock& clock)
{
    return readStampText(text, YearOf(NowStamp(clock)));
}

bool IsStampText(QStringView text)
{
    return ParseStamp(text).has_value();
}

bool IsStampText(QStringView text, const Clock& clock)
{
    return ParseStamp(text, clock).has_value();
}
