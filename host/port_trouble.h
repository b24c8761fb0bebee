// Why a port could not be opened, kept for the screens: missing rights (with
// the group to join and the command that adds the user to it) or another
// program holding the device. Each distinct explanation is handed out once.
#pragma once

#include <string>
#include <vector>

// Looks at the device of `port` (0..11) again and keeps the explanation when
// there is one. Returns it (empty when the device opens now).
std::string notePortOpenFailure(int port);

// The explanations not handed out before, oldest first.
std::vector<std::string> takeNewPortTroubles();
