#include "search/visit.h"

// Placeholder until catalog visits are built: the main menu comes back.
namespace librix {

void VisitCatalog(Context&, int) {}

}  // namespace librix
