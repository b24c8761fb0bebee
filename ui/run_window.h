// The program with its window.
#pragma once

// Runs UpdateTool in its window; returns the exit status. When no display
// can be reached it says so on standard error, points to --cli and returns
// `noDisplayStatus`.
int runWindow(int argc, char** argv, int noDisplayStatus);
