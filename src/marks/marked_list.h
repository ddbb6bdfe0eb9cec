// The marked items of a run and the state of their output files.
#pragma once

namespace librix {

struct MarksState {
  int count = 0;
};

}  // namespace librix
