// The platform lines of the trace: the operating system's version record, as
// the first show of a front end writes it after the program's path.
#pragma once

// Traces "OS Version: ..." with the kernel's release and the system's name
// line. Call only while tracing.
void tracePlatformVersion();
