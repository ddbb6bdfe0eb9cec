#include "shell/context.h"

namespace librix {

bool CheckStep(Context& ctx, int16_t loc, DosError error) {
  ctx.err.ProgramLoc = loc;
  ctx.err.ErrorCode = error;
  if (error != dos::kOk) ctx.err.FatalError = true;
  return error == dos::kOk;
}

}  // namespace librix
