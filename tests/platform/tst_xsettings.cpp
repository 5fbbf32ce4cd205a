/*
 * Builds settings properties byte by byte in memory and checks what XSettings::parse makes of
 * them: complete ones in both byte orders, one cut at each shorter length, malformed ones and an
 * empty list. The writer appends fields strictly in call order, so a test calls header() first and
 * then writes the settings. Nothing ties the announced count to the settings that follow, which
 * lets a test write a property that contradicts itself.
 */
#include "platform/x11/XSettings.h"

#include <QtEndian>
#include <QtTest>

namespace {
// The _XSETTINGS_SETTINGS property as a settings manager writes it, in the byte order asked for.
class PropertyWriter
{
public:
    explicit PropertyWriter(bool bigEndian) : m_bigEndian(bigEndian) {}

    void card8(quint8 v) { m_data.append(static_cast<char>(v)); }
    void card16(quint16 v)
    {
        char b[2];
        m_bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        m_data.append(b, 2);
    }
    void card32(quint32 v)
    {
        char b[4];
        m_bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        m_data.append(b, 4);
    }
    // Pads by the size of the whole buffer, not of the last string. The two agree because the
    // header takes 12 bytes and each setting ends on a multiple of four.
    void pad()
    {
        while (m_data.size() % 4)
            m_data.append('\0');
    }
    void header(quint32 count)
    {
        // The order mark is a single byte, so it can be read before the byte order is known.
        card8(m_bigEndian ? 1 : 0);
        m_data.append(3, '\0');
        card32(7); // serial
        card32(count);
    }
    void name(quint8 type, const QByteArray& name)
    {
        card8(type);
        card8(0);
        // The length is written without the padding: "Net/SoundThemeName" counts 18 but takes up
        // 20 bytes, so a reader has to round up by itself.
        card16(static_cast<quint16>(name.size()));
        m_data.append(name);
        pad();
        card32(3); // last change serial
    }
    void integer(const QByteArray& key, qint32 value)
    {
        name(0, key);
        card32(static_cast<quint32>(value));
    }
    void string(const QByteArray& key, const QByteArray& value)
    {
        name(1, key);
        card32(static_cast<quint32>(value.size()));
        m_data.append(value);
        pad();
    }
    void colour(const QByteArray& key)
    {
        name(2, key);
        // Four 16-bit channels make 8 bytes, so no padding is needed.
        for (int i = 0; i < 4; ++i)
            card16(0x8000);
    }
    QByteArray data() const { return m_data; }

private:
    bool m_bigEndian;
    QByteArray m_data;
};

// What GNOME's settings daemon publishes, in short: a colour between the settings that name the sound.
QByteArray desktopProperty(bool bigEndian)
{
    PropertyWriter w(bigEndian);
    w.header(4);
    w.string("Net/SoundThemeName", "Yaru");
    // A reader must step over exactly these 8 value bytes, or the two settings after it are
    // misread.
    w.colour("Gtk/ColorScheme");
    w.integer("Net/EnableEventSounds", 0);
    // The last two bytes are one UTF-8 character. The value has 15 bytes, so one padding byte ends
    // the property.
    w.string("Net/ThemeName", QByteArray("Adwaita-dark \xc3\xa9"));
    return w.data();
}
} // namespace

class TestXSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSoundSettings_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("LSBFirst manager") << false;
        QTest::newRow("MSBFirst manager") << true;
    }
    void readsTheSoundSettings()
    {
        QFETCH(bool, bigEndian);
        const auto settings = XSettings::parse(desktopProperty(bigEndian));
        QVERIFY(settings.has_value());
        QCOMPARE(settings->value("Net/SoundThemeName"), QVariant(QStringLiteral("Yaru")));
        QCOMPARE(settings->value("Net/EnableEventSounds"), QVariant(0));
        QCOMPARE(settings->value("Net/ThemeName").toString(), QStringLiteral("Adwaita-dark \u00e9"));
        // Colours are not kept.
        QVERIFY(!settings->contains("Gtk/ColorScheme"));
        QCOMPARE(settings->size(), 3);
    }

    void negativeIntegersKeepTheirSign()
    {
        PropertyWriter w(false);
        w.header(1);
        w.integer("Gtk/CursorThemeSize", -24);
        const auto settings = XSettings::parse(w.data());
        QVERIFY(settings.has_value());
        QCOMPARE(settings->value("Gtk/CursorThemeSize"), QVariant(-24));
    }

    // A property read while the manager rewrites it, or written by a broken manager, is cut short somewhere:
    // at no cut may the reader read past the end or take half a setting for a whole one.
    void aPropertyCutShortReadsAsNothing()
    {
        const QByteArray whole = desktopProperty(false);
        // Starts with the empty property; the longest cut loses only the final padding byte and
        // must still be refused.
        for (qsizetype size = 0; size < whole.size(); ++size)
            QVERIFY2(!XSettings::parse(whole.left(size)).has_value(), qPrintable(QString::number(size)));
    }

    void malformedPropertiesReadAsNothing_data()
    {
        QTest::addColumn<QByteArray>("data");
        PropertyWriter unknownType(false);
        unknownType.header(1);
        unknownType.name(9, "Odd/Type");
        unknownType.card32(1);
        QTest::newRow("a type of no known size") << unknownType.data();
        QByteArray badOrder = desktopProperty(false);
        badOrder[0] = 'B';
        QTest::newRow("a byte order that is neither") << badOrder;
        PropertyWriter tooMany(false);
        tooMany.header(2);
        tooMany.integer("Net/EnableEventSounds", 1);
        QTest::newRow("more settings counted than written") << tooMany.data();
        PropertyWriter longString(false);
        longString.header(1);
        longString.name(1, "Net/SoundThemeName");
        // The value would start at offset 44. In 32-bit arithmetic 44 + 0xfffffff0 wraps to 28,
        // which lies inside the 48 bytes, so a bounds check that adds this way would pass.
        longString.card32(0xfffffff0u);
        longString.card32(0);
        QTest::newRow("a string longer than the property") << longString.data();
    }
    void malformedPropertiesReadAsNothing()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!XSettings::parse(data).has_value());
    }

    void noSettingsIsAnEmptyList()
    {
        PropertyWriter w(false);
        w.header(0);
        const auto settings = XSettings::parse(w.data());
        // An empty list is a valid result, distinct from the missing value that malformed data
        // gives.
        QVERIFY(settings.has_value());
        QVERIFY(settings->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestXSettings)
#include "tst_xsettings.moc"
