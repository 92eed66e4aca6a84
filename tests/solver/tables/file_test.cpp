// Table files (tables/file.h): what is written reads back; truncated, corrupted, foreign and
// mismatched files are refused with their reason, and anything but a regular file is neither
// read nor replaced; an unusable directory is named; the checksum sees every byte.
#include "src/solver/tables/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "src/solver/options.h"
#include "tests/solver/tables/temp_dir.h"

namespace korvane::solver::tables {
namespace {

namespace fs = std::filesystem;

const Header kHeader{"test kind", 4, 1000, 8};

std::vector<std::uint8_t> payload() {
  std::vector<std::uint8_t> p(kHeader.payload_bytes());
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return p;
}

void write(const std::string& path, const Header& header, const std::vector<std::uint8_t>& p) {
  const std::span<const std::uint8_t> part(p);
  write_file(path, header, std::span<const std::span<const std::uint8_t>>(&part, 1));
}

using TableFile = TempDir;

TEST_F(TableFile, RoundTripsInTheNestedDirectoryItCreates) {
  const std::string path = (dir_ / "a" / "b" / "t.tbl").string();
  write(path, kHeader, payload());
  std::vector<std::uint8_t> back;
  EXPECT_EQ(read_file(path, kHeader, back), "");
  EXPECT_EQ(back, payload());
  for (const auto& entry : fs::directory_iterator(dir_ / "a" / "b")) {
    EXPECT_EQ(entry.path().filename(), "t.tbl") << "temporary file left behind";
  }
}

TEST_F(TableFile, SeveralPartsReadBackAsOnePayload) {
  const std::string path = (dir_ / "parts.tbl").string();
  const auto whole = payload();
  const std::span<const std::uint8_t> parts[] = {{whole.data(), 300}, {whole.data() + 300, 700}};
  write_file(path, kHeader, parts);
  std::vector<std::uint8_t> back;
  EXPECT_EQ(read_file(path, kHeader, back), "");
  EXPECT_EQ(back, whole);
}

struct Damage {
  const char* name;
  void (*apply)(const std::string& path);
  const char* expected;  // the start of the reason
};

const Damage kDamages[] = {
    {"missing", [](const std::string& p) { fs::remove(p); }, "no such file"},
    {"truncated payload", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 1); },
     "truncated"},
    {"truncated header", [](const std::string& p) { fs::resize_file(p, 40); }, "truncated"},
    {"grown", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) + 8); }, "oversized"},
    {"flipped payload byte", [](const std::string& p) { rewrite_byte(p, kHeaderBytes + 500, 4); },
     "checksum mismatch"},
    {"flipped header byte", [](const std::string& p) { rewrite_byte(p, 20, 1); },
     "header checksum mismatch"},
    {"foreign magic", [](const std::string& p) { rewrite_byte(p, 0, 0x20); }, "not a table file"},
};

TEST_F(TableFile, DamagedFilesAreRefusedWithTheirReason) {
  const std::string path = (dir_ / "t.tbl").string();
  for (const Damage& damage : kDamages) {
    write(path, kHeader, payload());
    damage.apply(path);
    std::vector<std::uint8_t> back;
    const std::string why = read_file(path, kHeader, back);
    EXPECT_EQ(why.rfind(damage.expected, 0), 0u) << damage.name << ": " << why;
  }
}

TEST_F(TableFile, AFileOfAnotherTableIsRefused) {
  const std::string path = (dir_ / "t.tbl").string();
  write(path, kHeader, payload());
  std::vector<std::uint8_t> back;
  Header other = kHeader;
  other.kind = "other kind";
  EXPECT_NE(read_file(path, other, back), "");
  other = kHeader;
  other.side = 5;
  EXPECT_NE(read_file(path, other, back), "");
  other = kHeader;
  other.entry_count = 999;
  EXPECT_NE(read_file(path, other, back), "");
}

TEST_F(TableFile, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
  const Hang guard;
  fs::create_directories(dir_);
  const std::vector<std::uint8_t> bytes = payload();
  const std::span<const std::uint8_t> part(bytes);
  for (const Occupant& occupant : kOccupants) {
    SCOPED_TRACE(occupant.name);
    const std::string path = (dir_ / "t.tbl").string();
    occupant.make(path);
    const fs::file_type type = fs::symlink_status(path).type();
    std::vector<std::uint8_t> back;
    EXPECT_EQ(read_file(path, kHeader, back), occupant.why);
    EXPECT_EQ(entry_at(path), Entry::other);
    try {
      write_file(path, kHeader, std::span<const std::span<const std::uint8_t>>(&part, 1));
      ADD_FAILURE() << "replaced";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, occupant.error);
      EXPECT_EQ(e.path, path);
      EXPECT_EQ(e.what(), "cannot replace " + path + ": " + occupant.why);
    }
    EXPECT_EQ(fs::symlink_status(path).type(), type);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "temporary file left behind";
    fs::remove_all(path);
  }
}

TEST_F(TableFile, AnUnusableDirectoryIsNamedBeforeAnythingIsWritten) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "";
  const std::pair<fs::path, fs::path> cases[] = {
      {dir_ / "file" / "cache", dir_ / "file" / "cache"},
      {dir_ / "file", dir_ / "file"},
      {dir_ / "file" / "a" / "b", dir_ / "file" / "a"},
  };
  for (const auto& [cache, named] : cases) {
    try {
      check_writable((cache / "t.tbl").string());
      ADD_FAILURE() << cache << " taken";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, ENOTDIR);
      EXPECT_EQ(e.path, named.string());
    }
  }
  check_writable((dir_ / "new" / "t.tbl").string());
  EXPECT_TRUE(fs::is_directory(dir_ / "new"));
}

TEST(TableChecksum, SeesEveryByteAndItsPlace) {
  std::vector<std::uint8_t> bytes(200, 0);
  const std::uint64_t base = checksum(bytes);
  for (const std::size_t at : {0u, 7u, 31u, 32u, 100u, 191u, 192u, 199u}) {
    bytes[at] = 1;
    EXPECT_NE(checksum(bytes), base) << at;
    bytes[at] = 0;
  }
  std::vector<std::uint8_t> swapped(200, 0);
  swapped[3] = 1;
  std::vector<std::uint8_t> other(200, 0);
  other[35] = 1;
  EXPECT_NE(checksum(swapped), checksum(other));
  EXPECT_NE(checksum(std::span<const std::uint8_t>(bytes.data(), 199)), base);
}

}  // namespace
}  // namespace korvane::solver::tables
