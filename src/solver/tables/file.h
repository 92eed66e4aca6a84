// Files of precomputed tables (pattern databases and the like) kept in a cache directory:
// written atomically, checked in full when read, so a truncated, corrupt or foreign file is
// refused (and rebuilt by the caller), never trusted.
//
// Layout (all integers little-endian), 96 bytes of header then the payload:
//   0  magic "KVTABLE\0"        8 bytes
//   8  format version (1)       u32
//  12  entry width in bits      u32
//  16  board shape              u64   a square's side; rows x 2^32 + columns otherwise
//  24  entry count              u64
//  32  payload size in bytes    u64   = ceil(entry count x width / 8)
//  40  kind                     32 bytes, the table's name, zero-padded ("4x4 pdb_78", ...)
//  72  payload checksum         u64   checksum() of the payload
//  80  header checksum          u64   checksum() of bytes 0..79
//  88  reserved, zero           8 bytes
//  96  payload
//
// Contract:
// - Only a regular file (or a link to one) is a table file: anything else at its path (a
//   directory, a named pipe, a socket, a device) is never read and never replaced. read_file()
//   looks at the path before opening it, and opens it non-blocking and checks it again should
//   it change in between, so a named pipe cannot block it.
// - write_file() creates the directory if needed, writes a temporary file next to the
//   target, fsyncs it, renames it over the target and fsyncs the directory; on failure it
//   removes the temporary file and throws FileError (options.h) naming the path and the cause.
//   It throws check_writable()'s FileError before writing anything.
// - check_writable() creates the path's directory if needed and throws FileError when no table
//   file may be written at `path`: the directory cannot be made, is not one or cannot be written
//   (the system's error, naming the directory: ENOTDIR, EACCES, EROFS, ...), or something other
//   than a regular file is there (EISDIR for a directory, EEXIST for anything else).
// - read_file() returns "" and fills `payload` when the file matches `expected` (kind,
//   side, count, width) and both checksums; otherwise it returns why not ("no such file",
//   "truncated: ...", "checksum mismatch", "not a table file", "holds ... not ...", "a named
//   pipe, not a table file", "a directory, not a table file", ...).
//   std::bad_alloc propagates. All are safe to call from several threads for different paths.
#ifndef KORVANE_SOLVER_TABLES_FILE_H_
#define KORVANE_SOLVER_TABLES_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane::solver::tables {

struct Header {
  std::string kind;  // at most 31 bytes
  std::uint64_t side = 0;
  std::uint64_t entry_count = 0;
  std::uint32_t entry_bits = 8;

  std::uint64_t payload_bytes() const { return (entry_count * entry_bits + 7) / 8; }
};

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderBytes = 96;

// A 64-bit checksum of our own: four interleaved multiply-rotate lanes over 8-byte words,
// folded with the length; fast enough for a checked read of a few hundred megabytes.
std::uint64_t checksum(std::span<const std::uint8_t> bytes);

// The payload is the concatenation of `parts` (their total size must be payload_bytes()).
void write_file(const std::string& path, const Header& header,
                std::span<const std::span<const std::uint8_t>> parts);

std::string read_file(const std::string& path, const Header& expected,
                      std::vector<std::uint8_t>& payload);

void check_writable(const std::string& path);

// What a path names, links followed: nothing (or nothing that can be looked up), a regular
// file, or something else (which write_file() never replaces).
enum class Entry : std::uint8_t { none, regular_file, other };
Entry entry_at(const std::string& path);

}  // namespace korvane::solver::tables

#endif  // KORVANE_SOLVER_TABLES_FILE_H_
