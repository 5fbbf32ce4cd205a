#pragma once

#include <QString>

// One value of one column of one row of the schedule table.
class Cell
{
public:
    enum class Kind
    {
        Empty,
        Null,
        Text,
        Number,
        Boolean
    };

    Cell() = default;
    static Cell null() { return Cell(Kind::Null); }
    static Cell text(const QString& t)
    {
        Cell c(Kind::Text);
        c.m_text = t;
        return c;
    }
    static Cell number(double n)
    {
        Cell c(Kind::Number);
        c.m_number = n;
        return c;
    }
    static Cell boolean(bool b)
    {
        Cell c(Kind::Boolean);
        c.m_boolean = b;
        return c;
    }

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isBoolean() const { return m_kind == Kind::Boolean; }

    // Absent: empty, null, or text that is blank after trimming.
    bool isAbsent() const
    {
        return m_kind == Kind::Empty || m_kind == Kind::Null || (isText() && m_text.trimmed().isEmpty());
    }
    // True only for the boolean true.
    bool isTrue() const { return m_kind == Kind::Boolean && m_boolean; }

    // The value as the text a control shows: numbers in plain decimal, booleans "True"/"False",
    // empty and null as the empty text.
    QString toText() const;
    const QString& textValue() const { return m_text; }
    double numberValue() const { return m_number; }
    bool booleanValue() const { return m_boolean; }

    friend bool operator==(const Cell& a, const Cell& b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        switch (a.m_kind) {
        case Kind::Text:
            return a.m_text == b.m_text;
        case Kind::Number:
            return a.m_number == b.m_number;
        case Kind::Boolean:
            return a.m_boolean == b.m_boolean;
        default:
            return true;
        }
    }

private:
    explicit Cell(Kind k) : m_kind(k) {}
    // Largest first: a snapshot holds eight cells a row, and the order keeps each cell at 40 bytes, not 48.
    QString m_text;
    double m_number = 0.0;
    Kind m_kind = Kind::Empty;
    bool m_boolean = false;
};
