#pragma once

class Clock;
class FileDialog;
class HelpSystem;
class MessageBox;
class ScreenInfo;
class SettingsStore;

// What the schedule editor takes from the program: the settings store for its stay-on-top option, the
// message box for its field checks and the store's refusals, the file dialog of Browse, the help system of
// its context help, the clock that a time alone is a time of, and the screen it is centred on.
struct EditorServices
{
    SettingsStore& settings;
    MessageBox& messages;
    FileDialog& files;
    HelpSystem& help;
    const Clock& clock;
    const ScreenInfo& screen;
};
