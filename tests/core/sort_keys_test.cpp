// Sorting by a text column makes one key per item instead of comparing texts
// pairwise; the order must be exactly the pairwise order of the local scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/group.h"
#include "engine/scan_engine.h"
#include "scanners/local_file.h"
#include "scanners/local_folder.h"
#include "scanners/register_scan_modes.h"
#include "services/text.h"

namespace nrv {
namespace {

// The order a sort must give, compared pairwise as the engine's rules say.
std::vector<IFileInfoPtr> PairwiseOrder(std::vector<IFileInfoPtr> files, IScanner& scanner,
                                        TSupportedAttribute attr, bool descending) {
  // sign yields -1, 0 or 1 by comparing rather than subtracting, so nanosecond times or indices
  // far apart cannot overflow an int; for example, sign(5, 9) is -1.
  auto sign = [](int64_t a, int64_t b) { return (a > b) - (a < b); };
  std::stable_sort(files.begin(), files.end(), [&](const IFileInfoPtr& l, const IFileInfoPtr& r) {
    int c = scanner.CompareAttributes(l, r, attr);
    // Ties on the chosen column fall back to the name without case, with the operands swapped: for
    // l "a" and r "b" this gives a positive c, so "b" comes first. The step is skipped when the
    // column is the name itself.
    if (c == 0 && attr != TSupportedAttribute::atName)
      c = text::CompareNoCase(r->GetName(), l->GetName());
    if (c == 0 && attr != TSupportedAttribute::atModified)
      c = sign(l->GetModified().ns, r->GetModified().ns);
    // Every item gets its own index below, so this last key leaves no two items equal and the
    // expected order is fully fixed.
    if (c == 0) c = sign(l->GetIndex(), r->GetIndex());
    // Descending negates the whole chain, tie-breakers included, not just the column's own
    // comparison.
    return (descending ? -c : c) < 0;
  });
  return files;
}

TEST(SortKeys, TextColumnsSortAsPairwiseComparisonsDo) {
  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(0);
  const char* const folders[] = {"/data/b/",     "/data/B/",     "/data/a/",
                                 "/data/Äpfel/", "/data/äpfel/", "/data/_x/",
                                 "/data/x10/",   "/data/x9/",    "/data/\xff\xfe/"};
  // Twelve names in nine folders give 108 items with case pairs, umlauts, bytes that are not
  // UTF-8, an empty name and digit runs such as x9 and x10.
  const char* const names[] = {"b.txt", "B.txt", "a.txt",  "Ärger.txt", "ärger.txt", "_x.txt",
                               "x10",   "x9",    "\xff.b", "",          "a b",       "a-b"};
  auto group = std::make_shared<TGroup>();
  group->SetGroupNo(1);
  int index = 0;
  for (const char* folder : folders) {
    auto shared = std::make_shared<TLocalFolder>(folder);
    for (const char* name : names) {
      TLocalEntryInfo entry;
      entry.name = name;
      // Sizes repeat every 3 items and times every 5, so many items tie on those values and the
      // later tie-breakers decide the order.
      entry.size = 10 + index % 3;
      entry.modified = TDateTime::FromSeconds(1000 + index % 5);
      auto item = shared->MakeItem<TLocalFile>(entry);
      item->SetIndex(index++);
      group->Add(item);
    }
  }
  engine.SetResults({group});
  // The unsorted list is taken once, and every expected order starts from it, while the engine
  // sorts its already sorted results again.
  const std::vector<IFileInfoPtr> all = engine.GetFiles();
  for (auto attr : {TSupportedAttribute::atPath, TSupportedAttribute::atName}) {
    for (bool descending : {false, true}) {
      engine.SortResults(attr, descending ? TSortOrder::soDesc : TSortOrder::soAsc);
      EXPECT_EQ(engine.GetFiles(), PairwiseOrder(all, *engine.GetScanner(), attr, descending))
          << static_cast<int>(attr) << (descending ? " descending" : " ascending");
    }
  }
}

}  // namespace
}  // namespace nrv
