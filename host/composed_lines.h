// Screen lines made of a text line and a number. Right-to-left languages put
// the number first.
#pragma once

#include <string>

std::string portCountLine(bool rightToLeft);     // " 2 " + "COM port(s) found"
std::string checkingPortLine(bool rightToLeft);  // " " + "Checking COM port" + " 3 "
std::string phoneFoundLine(bool rightToLeft);    // "The mobile is found at" + " COM3 "
