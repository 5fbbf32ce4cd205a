/*
 * Turns the block of settings that a desktop's settings manager publishes on its window into a
 * table of names and values. read() finds that window as the owner of the screen's selection,
 * copies the property out of the reply and hands it to parse(), which walks it once from front to
 * back. The Reader holds the one position that the steps share, so fields must be asked for
 * exactly in wire order. One failed read discards the whole table, and read() then returns an
 * empty one, as it does when no manager owns the selection.
 */
#include "platform/x11/XSettings.h"

#include "platform/x11/XcbConnection.h"

#include <QtEndian>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>

namespace {

// Reads the property's fields in the byte order its first byte names; every read is checked against the end.
class Reader
{
public:
    Reader(const QByteArray& data, bool bigEndian) : m_data(data), m_bigEndian(bigEndian) {}

    bool skip(qsizetype bytes)
    {
        // Comparing with the bytes left, rather than adding to the position first, cannot overflow
        // and keeps m_at within the data. A refused skip leaves the position where it was.
        if (bytes < 0 || m_data.size() - m_at < bytes)
            return false;
        m_at += bytes;
        return true;
    }
    // Padding is counted from the start of the data: at position 34 it skips (4 - 2) % 4 = 2 bytes
    // to 36. The outer % 4 makes the skip 0, not 4, when the position is already aligned.
    bool skipToFour() { return skip((4 - m_at % 4) % 4); }
    std::optional<quint32> card32()
    {
        if (m_data.size() - m_at < 4)
            return std::nullopt;
        quint32 value = 0;
        // Copied bytewise because the array's address plus m_at need not be aligned for a quint32.
        std::memcpy(&value, m_data.constData() + m_at, 4);
        m_at += 4;
        return m_bigEndian ? qFromBigEndian(value) : qFromLittleEndian(value);
    }
    std::optional<quint16> card16()
    {
        if (m_data.size() - m_at < 2)
            return std::nullopt;
        quint16 value = 0;
        std::memcpy(&value, m_data.constData() + m_at, 2);
        m_at += 2;
        return m_bigEndian ? qFromBigEndian(value) : qFromLittleEndian(value);
    }
    std::optional<quint8> card8()
    {
        if (m_data.size() - m_at < 1)
            return std::nullopt;
        return static_cast<quint8>(m_data.at(m_at++));
    }
    std::optional<QByteArray> bytes(qsizetype count)
    {
        if (count < 0 || m_data.size() - m_at < count)
            return std::nullopt;
        QByteArray out = m_data.mid(m_at, count);
        m_at += count;
        return out;
    }

private:
    // Held by reference, so the array must outlive the Reader.
    const QByteArray& m_data;
    bool m_bigEndian;
    qsizetype m_at = 0;
};

enum SettingType : quint8
{
    Integer = 0,
    String = 1,
    Colour = 2
};

} // namespace

std::optional<QHash<QByteArray, QVariant>> XSettings::parse(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    // The first byte is the X byte order: 0 LSBFirst, 1 MSBFirst.
    const char order = data.at(0);
    if (order != 0 && order != 1)
        return std::nullopt;
    Reader in(data, order == 1);
    if (!in.skip(4) || !in.card32()) // byte order, three unused bytes, the serial
        return std::nullopt;
    const std::optional<quint32> count = in.card32();
    if (!count)
        return std::nullopt;
    QHash<QByteArray, QVariant> settings;
    // The count comes from the data, but nothing is reserved for it, and a count that is too large
    // ends at the first missing field.
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> type = in.card8();
        if (!type || !in.skip(1))
            return std::nullopt;
        const std::optional<quint16> nameLength = in.card16();
        if (!nameLength)
            return std::nullopt;
        const std::optional<QByteArray> name = in.bytes(*nameLength);
        if (!name || !in.skipToFour() || !in.card32()) // the name, its padding, the serial of its last change
            return std::nullopt;
        switch (*type) {
        case Integer: {
            const std::optional<quint32> value = in.card32();
            if (!value)
                return std::nullopt;
            // The step through qint32 restores the sign: 0xFFFFFFFF becomes -1. If a name occurs
            // twice, the later value replaces the earlier one.
            settings.insert(*name, static_cast<int>(static_cast<qint32>(*value)));
            break;
        }
        case String: {
            const std::optional<quint32> length = in.card32();
            if (!length)
                return std::nullopt;
            // Where qsizetype has 32 bits, a length of 2^31 or more turns negative, which bytes()
            // refuses.
            const std::optional<QByteArray> text = in.bytes(static_cast<qsizetype>(*length));
            if (!text || !in.skipToFour())
                return std::nullopt;
            settings.insert(*name, QString::fromUtf8(*text));
            break;
        }
        case Colour:
            // The value is dropped, but its eight bytes must be passed or the next setting would
            // be read from the wrong place.
            if (!in.skip(8))
                return std::nullopt;
            break;
        default:
            // A type this reader does not know has a size it cannot know either.
            return std::nullopt;
        }
    }
    // A count of zero gives an empty table, which is distinct from nullopt here. Bytes after the
    // last counted setting are ignored.
    return settings;
}

QHash<QByteArray, QVariant> XSettings::read(xcb_connection_t* connection, int screenNumber)
{
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const QByteArray selectionName = "_XSETTINGS_S" + QByteArray::number(screenNumber);
    const xcb_atom_t selection = XcbConnection::internAtom(connection, selectionName.constData());
    const xcb_atom_t property = XcbConnection::internAtom(connection, "_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return {};
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t manager = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    free(owner);
    if (manager == XCB_WINDOW_NONE)
        return {};
    // A manager that has gone since the owner was read answers with an error, which comes back as no reply.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager, property, property, 0, 1 << 20), nullptr);
    if (!reply)
        return {};
    QByteArray data;
    // The bytes are copied before the reply that owns them is freed. Any other format leaves data
    // empty, which parse() rejects.
    if (reply->format == 8)
        data =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return parse(data).value_or(QHash<QByteArray, QVariant>{});
}
