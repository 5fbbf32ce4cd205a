/*
 * Finds the X connection that Qt already holds and turns names into atoms on whichever connection
 * the caller passes. Single lookups go through the same batch code as lists, as a batch of one.
 */
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace XcbConnection {

xcb_connection_t* qt()
{
    // A program without a GUI (a QCoreApplication) has no X connection to share; qGuiApp would cast it blindly.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void internAtoms(xcb_connection_t* connection, const char* const* names, xcb_atom_t* atoms, std::size_t count)
{
    std::vector<xcb_intern_atom_cookie_t> cookies(count);
    // Every request is sent before the first reply is awaited, so ten names cost about one wait
    // instead of ten.
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        // A failed request yields a null reply, so its slot is still written, and free() accepts
        // the null.
        atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
    }
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_atom_t atom = XCB_ATOM_NONE;
    internAtoms(connection, &name, &atom, 1);
    return atom;
}

} // namespace XcbConnection
