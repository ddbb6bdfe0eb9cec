/*
 * Records how a risky step went in the run's shared error state.
 */
#include "run/services.h"

namespace librix {

bool CheckStep(Services& run, ProgramLocation loc, DosError error) {
  run.err.ProgramLoc = loc;
  run.err.ErrorCode = error;
  // A success leaves an earlier FatalError and failure standing.
  if (error != dos::kOk) {
    run.err.FatalError = true;
    run.failure = run.platform.DescribeFailure(error);
  }
  return error == dos::kOk;
}

}  // namespace librix
