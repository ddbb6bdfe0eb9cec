/*
 * Records each risky step's location and code; an error latches FatalError, which a later success
 * leaves set.
 */
#include "shell/context.h"

namespace librix {

bool CheckStep(Context& ctx, int16_t loc, DosError error) {
  ctx.err.ProgramLoc = loc;
  ctx.err.ErrorCode = error;
  if (error != dos::kOk) {
    ctx.err.FatalError = true;
    ctx.failure = ctx.platform.DescribeFailure(error);
  }
  return error == dos::kOk;
}

}  // namespace librix
