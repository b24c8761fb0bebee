// The percentage a screen shows, by step: what the view's timer computes on
// each tick (and writes back into progressPercent for the erase and transfer
// steps), shared by every front end.
#pragma once

// Applies the tick's rule for `step` to progressPercent and returns the
// number shown (the integer part; while searching, one more when the
// fraction is .99 or above). Steps without a percentage return -1.
int tickProgressPercent(int step);

// The erase and transfer formulas on their own.
float eraseProgressPercent(int phase, unsigned done, unsigned total);
float transferProgressPercent(int phase, unsigned done, unsigned total);
