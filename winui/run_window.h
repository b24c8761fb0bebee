// The program with its window, on Windows.
#pragma once

namespace winui {

// Runs UpdateTool in its Win32 window; returns the exit status. A second
// start brings the first one's window to the front and ends with 0.
int runWindow(int argc, char** argv, int noDisplayStatus);

}  // namespace winui
