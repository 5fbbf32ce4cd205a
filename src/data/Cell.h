#pragma once

#include <QString>
#include <new>
#include <utility>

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

    Cell() {}
    ~Cell()
    {
        if (m_kind == Kind::Text)
            m_text.~QString();
    }
    Cell(const Cell& other) : m_kind(other.m_kind) { copyValue(other); }
    Cell(Cell&& other) noexcept : m_kind(other.m_kind) { moveValue(other); }
    Cell& operator=(const Cell& other)
    {
        if (this == &other)
            return *this;
        if (m_kind == Kind::Text && other.m_kind == Kind::Text) {
            m_text = other.m_text;
            return *this;
        }
        this->~Cell();
        m_kind = other.m_kind;
        copyValue(other);
        return *this;
    }
    Cell& operator=(Cell&& other) noexcept
    {
        if (this != &other) {
            this->~Cell();
            m_kind = other.m_kind;
            moveValue(other);
        }
        return *this;
    }

    static Cell null() { return Cell(Kind::Null); }
    static Cell text(const QString& t)
    {
        Cell c(Kind::Text);
        new (&c.m_text) QString(t);
        return c;
    }
    static Cell text(QString&& t)
    {
        Cell c(Kind::Text);
        new (&c.m_text) QString(std::move(t));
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
    // The text of a text cell; the null text for any other.
    const QString& textValue() const { return m_kind == Kind::Text ? m_text : noText(); }
    double numberValue() const { return m_kind == Kind::Number ? m_number : 0.0; }
    bool booleanValue() const { return m_kind == Kind::Boolean && m_boolean; }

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
    static const QString& noText();
    void copyValue(const Cell& other)
    {
        if (m_kind == Kind::Text)
            new (&m_text) QString(other.m_text);
        else if (m_kind == Kind::Number)
            m_number = other.m_number;
        else if (m_kind == Kind::Boolean)
            m_boolean = other.m_boolean;
    }
    void moveValue(Cell& other) noexcept
    {
        if (m_kind == Kind::Text)
            new (&m_text) QString(std::move(other.m_text));
        else if (m_kind == Kind::Number)
            m_number = other.m_number;
        else if (m_kind == Kind::Boolean)
            m_boolean = other.m_boolean;
    }

    // One cell holds one kind of value: a snapshot holds eight cells a row, and sharing the room keeps each cell
    // at 32 bytes, not 40.
    union {
        QString m_text;
        double m_number;
        bool m_boolean;
    };
    Kind m_kind = Kind::Empty;
};
