// The large search's pattern sets: the 5x5 and rectangles' partitions, their tables laid end to
// end, their specs.
#include "src/solver/large/pattern_set.h"

#include <algorithm>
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

// The rectangles with a set, each with its transpose: built in a second or less. Smaller ones
// (2x3, 2x4) go without: linear conflicts solve them in microseconds, and a table would only
// add a build and a file.
constexpr common::Shape kRectangles[] = {{2, 5}, {2, 6}, {2, 7}, {2, 8}, {3, 4}, {3, 5}, {4, 5}};
// Every shape with a set, as the refusal of heuristic pdb names them.
constexpr const char* kShapesWithSets =
    "5x5 boards and the rectangles 2x5 to 2x8, 3x4, 3x5 and 4x5, either way round";
// A rectangle's patterns hold the most tiles whose table stays within this many entries.
constexpr std::uint64_t kRectangleTableEntries = std::uint64_t{1} << 23;

bool is_rectangle_with_set(common::Shape shape) {
  for (const common::Shape r : kRectangles) {
    if (shape == r || shape == common::Shape{r.cols, r.rows}) return true;
  }
  return false;
}

// Rectangles of this many cells and more get a second partition (smaller ones solve in well
// under a millisecond with one).
constexpr std::size_t kTwoSplitCells = 14;

// `order` cut into patterns of k tiles, the first of `first`.
void cut(const std::vector<std::uint8_t>& order, std::size_t first, std::size_t k,
         std::vector<std::vector<std::uint8_t>>& parts) {
  for (std::size_t i = 0; i < order.size(); i = (i == 0 ? first : i + k)) {
    const std::size_t end = std::min(order.size(), i == 0 ? first : i + k);
    parts.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                       order.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

// The tiles across the short side, line after line (on 3x4: 1 5 9, 2 6 10, ...), in patterns
// of the most tiles a table of kRectangleTableEntries holds, the remainder first (the far end
// from the blank's goal: measured a little faster than last on 2x7 and 2x8). From
// kTwoSplitCells on, the same order cut again half a pattern later (3-6-6 and 6-6-3 on 2x8), so
// that tiles split apart by one partition share a pattern in the other.
std::vector<std::vector<std::uint8_t>> rectangle_partition(common::Shape shape) {
  const std::size_t rows = shape.rows, cols = shape.cols, cells = shape.cells();
  unsigned k = 1;
  while (k < kMaxPatternTiles &&
         placement_count(static_cast<unsigned>(cells), k + 1) <= kRectangleTableEntries) {
    ++k;
  }
  std::vector<std::uint8_t> order;
  const bool by_column = rows <= cols;
  for (std::size_t a = 0; a < (by_column ? cols : rows); ++a) {
    for (std::size_t b = 0; b < (by_column ? rows : cols); ++b) {
      const std::size_t cell = by_column ? b * cols + a : a * cols + b;
      if (cell + 1 < cells) order.push_back(static_cast<std::uint8_t>(cell + 1));
    }
  }
  std::vector<std::vector<std::uint8_t>> parts;
  const std::size_t first = order.size() % k == 0 ? k : order.size() % k;
  cut(order, first, k, parts);
  if (cells >= kTwoSplitCells) {
    const std::size_t later = first + k / 2;
    cut(order, later > k ? later - k : later, k, parts);
  }
  return parts;
}

// Patterns of a rectangle's first partition: those up to the one holding the last tile in order.
std::size_t rectangle_split_at(const std::vector<std::vector<std::uint8_t>>& parts,
                               std::size_t tiles) {
  std::size_t held = 0, p = 0;
  while (p < parts.size() && held < tiles) held += parts[p++].size();
  return p;
}

bool is_5x5(common::Shape shape) {
  return shape == common::Shape{5, 5};
}

std::string shape_name(common::Shape shape) {
  return std::to_string(shape.rows) + "x" + std::to_string(shape.cols);
}

// The pattern sizes, the two partitions' joined by '+' ("366+663").
std::string split_name(common::Shape shape, SetSize size) {
  const auto parts = pattern_partition(shape, size);
  const std::size_t at = first_split_patterns(shape, size);
  std::string split;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (p == at) split += '+';
    split += std::to_string(parts[p].size());
  }
  return split;
}

std::shared_ptr<PatternSet> empty_set(common::Shape shape, SetSize size) {
  auto set = std::make_shared<PatternSet>();
  set->shape = shape;
  set->size = size;
  set->tiles = pattern_partition(shape, size);
  set->split_at = first_split_patterns(shape, size);
  set->index_patterns();
  return set;
}

void set_offsets(PatternSet& set) {
  const unsigned cells = static_cast<unsigned>(set.shape.cells());
  std::uint64_t at = 0;
  set.offset.clear();
  for (const auto& tiles : set.tiles) {
    set.offset.push_back(at);
    at += placement_count(cells, static_cast<unsigned>(tiles.size()));
  }
}

tables::SetSpec make_spec(common::Shape shape, SetSize size) {
  tables::SetSpec spec;
  spec.side = shape.rows;
  if (!shape.square()) spec.cols = shape.cols;
  spec.heuristic = is_5x5(shape) ? "pdb_" + shape_name(shape) : "pdb";
  spec.split = split_name(shape, size);
  spec.entries = pattern_set_entries(shape, size);
  if (size == SetSize::large) {
    spec.first_use = tables::FirstUse::never;
    spec.build_bytes = kLargeBuildBytes;
    spec.build_what = "the large " + shape_name(shape) + " pattern tables";
    spec.build_size = "2.4 GB";
  } else {
    spec.first_use = tables::FirstUse::build_and_write;
  }
  spec.from_payload = [shape, size](std::vector<std::uint8_t> payload) {
    return std::shared_ptr<const tables::TableSet>(
        make_pattern_set(shape, size, std::move(payload)));
  };
  spec.build = [shape, size](const BuildControl& control) {
    return std::shared_ptr<const tables::TableSet>(build_pattern_set(shape, size, control));
  };
  return spec;
}

struct ShapeSpec {
  common::Shape shape;
  SetSize size;
  tables::SetSpec spec;
};

// Every set's spec, made once.
std::vector<ShapeSpec> make_specs() {
  std::vector<ShapeSpec> all;
  for (const SetSize size : {SetSize::small, SetSize::large}) {
    all.push_back({{5, 5}, size, make_spec({5, 5}, size)});
  }
  for (const common::Shape r : kRectangles) {
    for (const common::Shape shape : {r, common::Shape{r.cols, r.rows}}) {
      all.push_back({shape, SetSize::small, make_spec(shape, SetSize::small)});
    }
  }
  return all;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> pattern_partition(common::Shape shape, SetSize size) {
  if (is_5x5(shape)) return size == SetSize::large ? kLarge5 : kSmall5;
  if (size == SetSize::small && is_rectangle_with_set(shape)) return rectangle_partition(shape);
  return {};
}

std::size_t first_split_patterns(common::Shape shape, SetSize size) {
  const auto parts = pattern_partition(shape, size);
  if (is_5x5(shape)) return parts.size();
  return rectangle_split_at(parts, shape.cells() - 1);
}

bool has_pattern_set(common::Shape shape) {
  return !pattern_partition(shape, SetSize::small).empty();
}

std::string pattern_refusal_text(common::Shape shape, bool standard_goal) {
  const std::string text = "heuristic pdb is for ";
  if (has_pattern_set(shape) && !standard_goal) return text + "goals with the blank in a corner";
  return text + kShapesWithSets;
}

std::uint64_t pattern_set_entries(common::Shape shape, SetSize size) {
  std::uint64_t sum = 0;
  if (shape.cells() > kMaxCells) return 0;
  for (const auto& p : pattern_partition(shape, size)) {
    sum += placement_count(static_cast<unsigned>(shape.cells()), static_cast<unsigned>(p.size()));
  }
  return sum;
}

std::shared_ptr<PatternSet> make_pattern_set(common::Shape shape, SetSize size,
                                             std::vector<std::uint8_t> storage) {
  if (storage.size() != pattern_set_entries(shape, size)) {
    throw std::invalid_argument("pattern tables of the wrong size");
  }
  std::shared_ptr<PatternSet> set = empty_set(shape, size);
  set->storage = std::move(storage);
  set_offsets(*set);
  return set;
}

const tables::SetSpec& table_spec(common::Shape shape, SetSize size) {
  static const std::vector<ShapeSpec> specs = make_specs();
  // A shape with no large set answers its small one.
  if (pattern_partition(shape, size).empty()) size = SetSize::small;
  for (const ShapeSpec& s : specs) {
    if (s.shape == shape && s.size == size) return s.spec;
  }
  throw std::invalid_argument("no pattern-table sets for a " + shape_name(shape) + " board");
}

}  // namespace korvane::solver::large
