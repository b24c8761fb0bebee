// Which of COM1..COM12 this machine has: the serial device table, entry by
// entry, through the plausibility rules of IdentifyComPort.
#pragma once

// True when the entry (device name, port name) marks one of COM1..COM12 that
// was not yet present; sets its portPresent flag and traces "COMn identified".
bool IdentifyComPort(const char* deviceName, const char* portName);

// Clears portPresent, starts the run's ports from the serial device table (at
// most 50 entries, 12 ports; device names cut to 19 and port names to 14
// characters as the original buffers of 20 and 15 did), traces each entry and
// passes it to IdentifyComPort. Returns the number of ports found. Does not
// write portCount.
int enumerateComPorts();

// Reads the serial device table again (a search starts, the port choice
// opens): traces the devices that came or went since it was last read, and
// sets portPresent and portCount by the same rules, without tracing them.
void refreshComPorts();
