#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <optional>

typedef struct xcb_connection_t xcb_connection_t;

// The desktop settings that an XSETTINGS manager publishes to every X client (GNOME's and Cinnamon's settings
// daemons, xfsettingsd, MATE, KDE's GTK settings bridge): the ones GTK programs follow, such as
// "Net/SoundThemeName" and "Net/EnableEventSounds".
namespace XSettings {

// The settings in the _XSETTINGS_SETTINGS property's wire format: integers as int, strings as QString (UTF-8
// on the wire); colours are left out. Nothing when the data is cut short or malformed.
std::optional<QHash<QByteArray, QVariant>> parse(const QByteArray& data);

// The settings the manager of the given screen publishes now; empty when no manager runs.
QHash<QByteArray, QVariant> read(xcb_connection_t* connection, int screenNumber);

} // namespace XSettings
