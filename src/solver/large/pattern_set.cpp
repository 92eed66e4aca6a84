// The large sides' pattern sets: the 5x5 partitions, their tables laid end to end, their specs.
#include "src/solver/large/pattern_set.h"

#include <stdexcept>
#include <string>

#include "src/solver/large/pattern_builder.h"
#include "src/solver/large/placement.h"

namespace korvane::solver::large {
namespace {

// The 5x5 goal and its patterns: compact blocks, none the transposition of another, so the
// transposed lookup sees a different split of the tiles. The small set (5-5-5-5-4, 25.8 MB) is
// built in seconds at first use; the large one (6-6-6-6, 510 MB) takes minutes and is built by
// prepare only.
//    1  2  3  4  5      A A A B B      A A A B B
//    6  7  8  9 10      A A B B B      A A A B B
//   11 12 13 14 15      C C D D D      C C D B B
//   16 17 18 19 20      C C E D D      C C D D D
//   21 22 23 24  .      C E E E .      C C D D .
const std::vector<std::vector<std::uint8_t>> kSmall5 = {{1, 2, 3, 6, 7},
                                                        {4, 5, 8, 9, 10},
                                                        {11, 12, 16, 17, 21},
                                                        {13, 14, 15, 19, 20},
                                                        {18, 22, 23, 24}};
const std::vector<std::vector<std::uint8_t>> kLarge5 = {
    {1, 2, 3, 6, 7, 8}, {4, 5, 9, 10, 14, 15}, {11, 12, 16, 17, 21, 22}, {13, 18, 19, 20, 23, 24}};

// Building the large set holds its 510 MB and, per table, 127.5 M bytes of distances and three
// 32-bit words per placement.
constexpr std::uint64_t kLargeBuildBytes = 2400ull << 20;

std::string set_name(std::size_t side) {
  return std::to_string(side) + "x" + std::to_string(side);
}

std::string split_name(std::size_t side, SetSize size) {
  std::string split;
  for (const auto& p : pattern_partition(side, size)) split += std::to_string(p.size());
  return split;
}

std::shared_ptr<PatternSet> empty_set(std::size_t side, SetSize size) {
  auto set = std::make_shared<PatternSet>();
  set->side = side;
  set->size = size;
  set->tiles = pattern_partition(side, size);
  for (std::size_t p = 0; p < set->tiles.size(); ++p) {
    for (std::uint8_t t : set->tiles[p]) set->pattern_of[t] = static_cast<std::uint8_t>(p);
  }
  return set;
}

void set_offsets(PatternSet& set) {
  const unsigned cells = static_cast<unsigned>(set.side * set.side);
  std::uint64_t at = 0;
  set.offset.clear();
  for (const auto& tiles : set.tiles) {
    set.offset.push_back(at);
    at += placement_count(cells, static_cast<unsigned>(tiles.size()));
  }
}

tables::SetSpec make_spec(std::size_t side, SetSize size) {
  tables::SetSpec spec;
  spec.side = side;
  spec.heuristic = "pdb_" + set_name(side);
  spec.split = split_name(side, size);
  spec.entries = pattern_set_entries(side, size);
  if (size == SetSize::large) {
    spec.first_use = tables::FirstUse::never;
    spec.build_bytes = kLargeBuildBytes;
    spec.build_what = "the large " + set_name(side) + " pattern tables";
    spec.build_size = "2.4 GB";
  } else {
    spec.first_use = tables::FirstUse::build_and_write;
  }
  spec.from_payload = [side, size](std::vector<std::uint8_t> payload) {
    return std::shared_ptr<const tables::TableSet>(
        make_pattern_set(side, size, std::move(payload)));
  };
  spec.build = [side, size](const BuildControl& control) {
    return std::shared_ptr<const tables::TableSet>(build_pattern_set(side, size, control));
  };
  return spec;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> pattern_partition(std::size_t side, SetSize size) {
  if (side == 5) return size == SetSize::large ? kLarge5 : kSmall5;
  return {};
}

bool has_pattern_set(std::size_t side) {
  return !pattern_partition(side, SetSize::small).empty();
}

std::uint64_t pattern_set_entries(std::size_t side, SetSize size) {
  std::uint64_t sum = 0;
  if (side > kLargestSide) return 0;
  for (const auto& p : pattern_partition(side, size)) {
    sum += placement_count(static_cast<unsigned>(side * side), static_cast<unsigned>(p.size()));
  }
  return sum;
}

std::shared_ptr<PatternSet> make_pattern_set(std::size_t side, SetSize size,
                                             std::vector<std::uint8_t> storage) {
  if (storage.size() != pattern_set_entries(side, size)) {
    throw std::invalid_argument("pattern tables of the wrong size");
  }
  std::shared_ptr<PatternSet> set = empty_set(side, size);
  set->storage = std::move(storage);
  set_offsets(*set);
  return set;
}

const tables::SetSpec& table_spec(std::size_t side, SetSize size) {
  if (side != 5) throw std::invalid_argument("only 5x5 has pattern-table sets");
  static const tables::SetSpec specs[] = {make_spec(5, SetSize::small),
                                          make_spec(5, SetSize::large)};
  return specs[size == SetSize::large];
}

}  // namespace korvane::solver::large
