// Where the payload appended to a program file ends. Usually at the end of
// the file; a signed Windows program file (Authenticode) carries the
// signature's certificate table behind everything else, the payload
// included, and its PE header says where that table starts (the security
// entry of the data directory). The signer may have padded the file with up
// to seven zero bytes before the table, so that it starts on a multiple of 8.
// Plain C++: any file is looked at the same way on every system.
#pragma once

#include <cstdint>
#include <cstdio>

// The offset just behind the payload's trailer in `file` of `fileSize`
// bytes: the start of a certificate table that ends the file (less the
// signer's zero padding behind a trailer), otherwise `fileSize`. A file that
// is no PE image, or whose certificate entry is empty or does not end at the
// end of the file, ends where the file ends.
int64_t payloadEnd(std::FILE* file, int64_t fileSize);
