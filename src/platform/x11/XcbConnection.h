#pragma once

#include <cstddef>
#include <xcb/xcb.h>

// The X server as the x11 backends reach it: Qt's own connection, and atoms by name.
namespace XcbConnection {

// The connection of Qt's xcb platform plugin; nothing where the program has no GUI or runs on another platform
// (offscreen, Wayland without XWayland's plugin).
xcb_connection_t* qt();

// The atoms of `count` names into `atoms`, in one round trip: XCB_ATOM_NONE for a name the server does not give.
void internAtoms(xcb_connection_t* connection, const char* const* names, xcb_atom_t* atoms, std::size_t count);
// The atom of one name, or XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

} // namespace XcbConnection
