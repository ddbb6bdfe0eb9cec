// A catalog whose reading fails part-way through the build of its index: the
// pass ends there, like at the end of the file; an index of only the entries
// before the failure would be taken for the whole catalog by every later run
// (its stamp and size are the catalog's), so none is written.
#include <gtest/gtest.h>

#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::Flow;

TEST(CatalogReadFailureTest, NoIndexOfPartOfTheCatalog) {
  for (DosError error : {dos::kDeviceIo, dos::kMediaError}) {
    SCOPED_TRACE(error);
    Flow f;
    // Enough entries that the line reader needs several reads.
    const std::string catalog = test::NumberedCatalog(5000);
    ASSERT_GT(catalog.size(), 2u * 256 * 1024);
    f.dir.Write("A.CAT", catalog);
    f.dir.SetTime("A.CAT", 1992, 3, 15);
    // The second read of the catalog during the build fails.
    int reads = 0;
    f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      if (what == "read" && file == "A.CAT" && ++reads == 2) {
        f.platform.faults = {f.platform.operationCount(), error};
      }
    };
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    f.term.RecordScreens(true);
    f.term.Press(keys::Enter);  // the warning
    for (int i = 0; i < 6; ++i) f.term.Press(keys::Esc);
    f.Run();
    EXPECT_FALSE(f.scriptEnded);
    EXPECT_GE(reads, 2);
    bool warned = false;
    for (const Grid& g : f.term.ScreensAtKeys()) {
      warned = warned || g.RowBytes(25).starts_with("    Catalog read error: Index not created");
    }
    EXPECT_TRUE(warned);
    EXPECT_FALSE(f.dir.Exists("A.INX"))
        << f.dir.Read("A.INX").size() / 108 - 1 << " of 5000 entries indexed";
    EXPECT_EQ(f.ctx.catalogs[0].indexState, IndexState::kUnusable);
    EXPECT_FALSE(f.ctx.err.FatalError);
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u) << "the run ended normally";
  }
}

}  // namespace
}  // namespace librix
