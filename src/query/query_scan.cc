#include "query/query_scan.h"

// Interim: the pass needs the catalog line reader and scan steps, which are
// not in this tree yet; until then every catalog is reported unread.
namespace librix {

std::string QueryCatalog(Platform&, const CatalogSlot&, const std::vector<SearchSpec>&,
                         const MatchHandler&) {
  return "reading catalogs is not built yet";
}

}  // namespace librix
