#include "platform/gui/TerminationSignals.h"

// Windows ends a desktop program through window messages (the end of the session, a close request from the
// task list), which Qt turns into the application's quit; there are no signals to watch.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::onReadable() {}
