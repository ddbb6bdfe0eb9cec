/*
 * Records how a risky step went; a later success overwrites ErrorCode but leaves FatalError and
 * failure standing.
 */
#include "run/context.h"

namespace librix {

bool CheckStep(Context& ctx, ProgramLocation loc, DosError error) {
  ctx.err.ProgramLoc = loc;
  ctx.err.ErrorCode = error;
  if (error != dos::kOk) {
    ctx.err.FatalError = true;
    ctx.failure = ctx.platform.DescribeFailure(error);
  }
  return error == dos::kOk;
}

}  // namespace librix
