#pragma once
// Results for the export and saved-scan tests: a real scan of real files, and
// large generated result sets of the local scanner's own items.
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/group.h"
#include "engine/scan_engine.h"
#include "scan_test_support.h"
#include "scanners/local_file.h"
#include "scanners/local_folder.h"

namespace nrv::testing {

using platform::testing::Present;
using platform::testing::ReadAll;

// Text of UTF-16LE bytes (after a byte-order mark, which is dropped).
inline std::string FromUtf16Le(const std::string& bytes) {
  std::u16string units;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::string out;
  icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
  return out;
}

// `count` items of the local scanner in groups of two (group n in folder
// /gen/dir<n % 100>/), every other one checked, set as the engine's results.
inline void SetGeneratedResults(TScanEngine& engine, size_t count) {
  std::vector<TLocalFolderPtr> folders;
  for (int i = 0; i < 100; ++i) {
    folders.push_back(std::make_shared<TLocalFolder>("/gen/dir" + std::to_string(i) + "/"));
  }
  std::vector<TGroupPtr> groups;
  for (size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      groups.push_back(std::make_shared<TGroup>());
      groups.back()->SetGroupNo(static_cast<int32_t>(groups.size()));
    }
    TLocalEntryInfo e;
    e.name = "file" + std::to_string(i) + ".dat";
    e.size = static_cast<int64_t>(1000 + i / 2);
    e.modified = TDateTime::FromSeconds(1'700'000'000 + static_cast<int64_t>(i));
    e.mode = S_IFREG | 0644;
    auto item = folders[(i / 2) % folders.size()]->MakeItem<TLocalFile>(e);
    item->SetChecked(i % 2 == 1);
    groups.back()->Add(item);
  }
  engine.SetResults(std::move(groups));
}

}  // namespace nrv::testing
