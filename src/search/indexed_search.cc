#include "search/search_loop.h"

// The seam for the indexed search. Until index files are built no catalog
// reaches the ready or indicator-only state, so the visit never calls this;
// should it be called, the sequential search does the work.
namespace librix {

void RunIndexedSearch(Context& ctx, CatalogVisit& visit) { RunSequentialSearch(ctx, visit); }

}  // namespace librix
