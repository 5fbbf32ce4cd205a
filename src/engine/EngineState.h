#pragma once

#include "platform/DateStamp.h"

#include <QString>

// State of the reminder engine. The tick's part lives from start-up to the end of the program;
// PassMessageCount and PassMoment live for one tick's minute pass.
struct EngineState
{
    int LastMinute = 0;
    QString LastNavigatorCaption;
    // Seconds left before the reminder window closes itself; may hold halves.
    double DisplayCountdown = 0.0;
    int PassMessageCount = 0;
    DateStamp PassMoment = 0.0;
    // The moment of the minute the pass runs for (the last minute of a catch-up). A row fired with a PassMoment
    // in an earlier minute was caught up: it fell due while no pass ran.
    DateStamp PassMinute = 0.0;
    // True while a minute pass runs (for example while it waits in a modal message box): ticks delivered
    // meanwhile keep the windows, the clock labels, the countdown and the navigator caption going, but neither
    // reload the snapshot, nor clear PassMessageCount, nor start a second pass.
    bool passRunning = false;
};
