#pragma once

// The program's entry in the taskbar or dock: progress and a count of work
// left, through the com.canonical.Unity.LauncherEntry signal on the session
// bus, which KDE Plasma and the common docks show. Fire and forget.
namespace LauncherEntry {

// progress from 0 to 1; count of jobs left.
void showProgress(double progress, int count);
// Takes progress and count off the entry.
void clear();

} // namespace LauncherEntry
