// Keeps ModemManager off the port the worker works on: from before a port is
// probed until the update on it ends. Each step is traced ("ModemManager: ...").
#pragma once

// Asks ModemManager to leave the device of `port` (0..11) alone, letting go of
// the port inhibited before.
void keepModemManagerOff(int port);

// Lets ModemManager have the device back.
void letModemManagerBack();
