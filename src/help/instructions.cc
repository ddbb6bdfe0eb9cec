#include "help/instructions.h"

// Placeholder until the instructions are built.
namespace librix {

void LoadBuiltInInstructions(Context&) {}
void InstructionsScreen(Context&) {}

}  // namespace librix
