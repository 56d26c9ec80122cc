#pragma once

class QWidget;

// Presses Return where a user's key would go: the window's focused widget, or
// the window itself when nothing in it has the focus.
void pressReturnIn(QWidget* window);

// Deletes the closed windows that are waiting for the event loop to do it.
void deleteClosedWindows();
