// The 4x4 pattern sets: their partitions of the tiles, their tables laid end to end, their spec.
#include "src/solver/small/pattern_set.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "src/solver/small/pattern_builder.h"
#include "src/solver/small/pattern_entry.h"
#include "src/solver/small/placement.h"

namespace korvane::solver::small {

// Defines how tiles 1..15 split into tables and derives sizes, in-memory sets and store specs from
// that split. make_pattern_set cuts one flat byte buffer into tables in partition order, so
// changing the order of tables or of tiles within one changes what stored bytes mean. table_spec
// wraps both ways to get a set, from a payload or by building, behind shared pointers.
std::vector<std::vector<std::uint8_t>> pattern_partition(Heuristic kind) {
  switch (kind) {
    case Heuristic::pdb_555:
      return {{1, 5, 6, 9, 13}, {2, 3, 4, 7, 8}, {10, 11, 12, 14, 15}};
    case Heuristic::pdb_663:
      return {{1, 5, 6, 9, 10, 13}, {7, 8, 11, 12, 14, 15}, {2, 3, 4}};
    case Heuristic::pdb_78:
      return {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15}};
    default:
      throw std::invalid_argument("not a 4x4 pattern set");
  }
}

// With 3 tiles there are 3360 entries of 16 bits, so 6720 bytes; 7 or 8 tiles take 12 bits an
// entry.
std::uint64_t pattern_table_bytes(unsigned k) {
  return table_bytes(placement_count(k), entry_width(k));
}

// The sum is in bytes, not placements: pdb_555 gives 3 x 1048320 = 3144960.
std::uint64_t pattern_set_entries(Heuristic kind) {
  std::uint64_t n = 0;
  for (const auto& tiles : pattern_partition(kind)) {
    n += pattern_table_bytes(static_cast<unsigned>(tiles.size()));
  }
  return n;
}

PatternSet make_pattern_set(Heuristic kind, std::vector<std::uint8_t> storage) {
  if (storage.size() != pattern_set_entries(kind)) {
    throw std::invalid_argument("pattern tables of the wrong size");
  }
  PatternSet set;
  set.kind = kind;
  // The buffer must be in place before the spans below are taken from it; moving the set later
  // keeps the same heap buffer, so they stay valid.
  set.storage = std::move(storage);
  std::size_t offset = 0;
  for (auto& tiles : pattern_partition(kind)) {
    const std::size_t n = pattern_table_bytes(static_cast<unsigned>(tiles.size()));
    // Runs before the push_back, while size() is still this table's index and tiles has not been
    // moved from.
    for (const std::uint8_t t : tiles)
      set.table_of[t] = static_cast<std::uint8_t>(set.tables.size());
    set.tables.push_back({std::move(tiles), {set.storage.data() + offset, n}});
    offset += n;
  }
  return set;
}

const tables::SetSpec& table_spec(Heuristic kind) {
  static const auto make = [](Heuristic h) {
    tables::SetSpec spec;
    spec.side = 4;
    spec.heuristic = std::string(heuristic_name(h));
    spec.entries = pattern_set_entries(h);
    if (h == Heuristic::pdb_78) {
      spec.first_use = tables::FirstUse::never;
      spec.build_bytes = 2'800'000'000ULL;
      spec.build_what = "the pdb_78 tables";
      spec.build_size = "2.8 GB";
    }
    // The kind is captured by value because the callback outlives this call.
    spec.from_payload = [h](std::vector<std::uint8_t> payload) {
      return std::make_shared<const PatternSet>(make_pattern_set(h, std::move(payload)));
    };
    spec.build = [h](const BuildControl& control) {
      return std::make_shared<const PatternSet>(build_pattern_set(h, control));
    };
    return spec;
  };
  // Built once, on the first call, so the returned references stay valid afterwards.
  static const tables::SetSpec specs[] = {make(Heuristic::pdb_555), make(Heuristic::pdb_663),
                                          make(Heuristic::pdb_78)};
  switch (kind) {
    case Heuristic::pdb_555:
      return specs[0];
    case Heuristic::pdb_663:
      return specs[1];
    case Heuristic::pdb_78:
      return specs[2];
    default:
      throw std::invalid_argument("not a 4x4 pattern set");
  }
}

}  // namespace korvane::solver::small
