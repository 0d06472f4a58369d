// What the keyboard and the mouse do to a form, as its definition and its movie set it: the keys
// that close it, what each mouse button over the player does, window dragging, and the switches
// that end a screen saver. The window procedures read and update it; everything runs on the
// user-interface thread.
#pragma once

#include <windows.h>

namespace vyn::forms {

// What a mouse button over the player does.
enum class ButtonMode : int {
    ToMovie = 0,  // the movie gets the button
    Ignored = 1,  // the movie never sees it
    Drags = 2,    // it drags the window
};

struct FormInput {
    // Escape dismisses the form; Alt+F4 closes it (unless the movie handles the exit itself).
    bool escapeCloses = true;
    bool altF4Closes = true;
    // The movie decides about closing: the close box raises events instead of closing.
    bool exitHandlerEnabled = false;
    // The close message at hand comes from the user (the close box or the system menu).
    bool userCloseRequested = false;

    ButtonMode leftButton = ButtonMode::Ignored;
    ButtonMode middleButton = ButtonMode::Ignored;
    ButtonMode rightButton = ButtonMode::Ignored;
    // Kept for the movie's setMouseMode: 0 send, 1 drag, 2 ignore.
    int mouseMode = 0;

    // Dragging the window with a mouse button.
    bool windowDragEnabled = false;
    bool dragArmed = false;
    bool dragging = false;
    POINT dragStartCursor = {0, 0};
    POINT dragStartWindow = {0, 0};

    // A form running as a screen saver ends it on a key or a click, or on a mouse move in both
    // directions from the first position seen.
    bool exitOnKey = false;
    bool exitOnMouseMove = false;
    bool screenSaverCursorSeen = false;
    POINT screenSaverCursor = {0, 0};

    static ButtonMode buttonMode(int stored) {
        return stored == 2 ? ButtonMode::Drags : stored == 1 ? ButtonMode::Ignored : ButtonMode::ToMovie;
    }
};

}  // namespace vyn::forms
