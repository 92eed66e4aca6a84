// Table files: the header encoded and checked, written atomically, read back checked in full.
#include "src/solver/tables/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "src/common/system.h"
#include "src/solver/options.h"

namespace korvane::solver::tables {
namespace {

// The closing '\0' is spelled out so the array is exactly eight bytes, the length that
// encode_header() copies and read_file() compares.
constexpr char kMagic[8] = {'K', 'V', 'T', 'A', 'B', 'L', 'E', '\0'};
// The name field runs from offset 40 to 72, where the payload checksum starts. write_file()
// refuses names of 32 bytes or more, so a stored name keeps at least one zero behind it.
constexpr std::size_t kKindBytes = 32;

// r must lie in 1..63: with 0 the right shift would be by 64, which is undefined.
inline std::uint64_t rotl(std::uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

// Changing any of these changes the checksums, so files already written would be refused and built
// again.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL, kP2 = 0xC2B2AE3D27D4EB4FULL,
                        kP3 = 0x165667B19E3779F9ULL;

// Goes from p[7] down to p[0], so the result is little-endian whatever the host's byte order, and
// p needs no alignment.
inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The inverse of load64(): 0x0102 is stored as 02 01 followed by six zero bytes.
void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t load32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, p[3] << 24 could reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The system's error (errno) on `path`: "cannot write PATH: No space left on device".
[[noreturn]] void fail(const std::string& what, const std::string& path) {
  // Saved first, because building the message may itself change errno.
  const int code = errno;
  throw FileError(code, path, what + " " + path + ": " + std::strerror(code));
}

// The directory a file's path names: "." for a bare name, "/" for a file at the root.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Creates each prefix in turn, parents first: "/a/b" gives "/a", then "/a/b". The search starts at
// pos + 1, so a leading slash does not yield an empty name.
void make_directories(const std::string& dir) {
  if (dir.empty()) return;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty()) continue;
    // EEXIST is accepted for a directory made earlier or by another process meanwhile. It also
    // covers a non-directory of that name, which check_writable() detects afterwards with stat().
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
      fail("cannot create directory", partial);
    }
  }
}

// The order matters: the buffer is zeroed first so that the name's padding and the reserved bytes
// are fixed, and the header checksum comes last because it covers bytes 0..79, the payload
// checksum included.
void encode_header(const Header& h, std::uint64_t payload_sum, std::uint8_t* out) {
  std::memset(out, 0, kHeaderBytes);
  std::memcpy(out, kMagic, 8);
  put32(out + 8, kFormatVersion);
  put32(out + 12, h.entry_bits);
  put64(out + 16, h.side);
  put64(out + 24, h.entry_count);
  put64(out + 32, h.payload_bytes());
  std::memcpy(out + 40, h.kind.data(), std::min(h.kind.size(), kKindBytes - 1));
  put64(out + 72, payload_sum);
  put64(out + 80, checksum({out, 80}));
}

// Reads exactly n bytes or reports how many arrived.
bool read_all(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    // One call may deliver less than asked, and requests are capped at 1 GiB, so larger payloads
    // take several rounds.
    const ssize_t got = ::read(fd, p, n > (1u << 30) ? (1u << 30) : n);
    if (got < 0 && errno == EINTR) continue;
    // 0 is the end of the file, a negative value an error; the caller sees false for both.
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

void write_all(int fd, const std::uint8_t* p, std::size_t n, const std::string& path) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n > (1u << 30) ? (1u << 30) : n);
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes also counts as failure, so the loop cannot spin without progress.
    if (put <= 0) fail("cannot write", path);
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

// "" for a regular file, else what the mode names and that it is no table: "a named pipe, not a
// table file".
std::string not_a_file(mode_t mode) {
  if (S_ISREG(mode)) return "";
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a named pipe"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "a special file";
  return std::string(kind) + ", not a table file";
}

// Why the last system call on a file failed: "no such file" or the system's text.
std::string system_why() {
  // find_held() in store.cpp compares with exactly "no such file": a missing file is not
  // remembered as failed and is looked for again next time. Keep the two texts the same.
  return errno == ENOENT ? "no such file" : std::strerror(errno);
}

// Owns a descriptor and closes it on every way out, exceptions included; -1 means there is nothing
// to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Full 32-byte blocks feed the four lanes, then whole words and single bytes go into the folded
// value. The 80 header bytes take two blocks and two words; 45 bytes take one block, one word and
// five single bytes. Unsigned arithmetic wraps modulo 2^64, which the mixing relies on.
std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  while (n >= 32) {
    for (int i = 0; i < 4; ++i) lane[i] = rotl(lane[i] + load64(p + 8 * i) * kP2, 31) * kP1;
    p += 32;
    n -= 32;
  }
  std::uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
  // The full length, not the remaining n. Inputs under 32 bytes get here with the lanes still at
  // their starting values.
  h += static_cast<std::uint64_t>(bytes.size());
  while (n >= 8) {
    h = rotl(h ^ (rotl(load64(p) * kP2, 31) * kP1), 27) * kP1 + kP3;
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    h = rotl(h ^ (*p * kP3), 11) * kP1;
    ++p;
    --n;
  }
  // Multiplication carries only upwards, so these shifts bring the high bits back down into the
  // low ones.
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

void write_file(const std::string& path, const Header& header,
                std::span<const std::span<const std::uint8_t>> parts) {
  std::uint64_t total = 0;
  for (const auto& part : parts) total += part.size();
  // Both argument checks come before the disk is touched; read_file() would refuse a file whose
  // size disagrees with its header.
  if (total != header.payload_bytes()) throw std::invalid_argument("table payload size mismatch");
  if (header.kind.size() >= kKindBytes) throw std::invalid_argument("table kind name too long");

  // Several parts are joined into one buffer for the checksum; a single part is hashed in place.
  std::vector<std::uint8_t> joined;
  std::uint64_t sum;
  if (parts.size() == 1) {
    sum = checksum(parts[0]);
  } else {
    joined.reserve(total);
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    sum = checksum(joined);
  }
  std::uint8_t head[kHeaderBytes];
  encode_header(header, sum, head);

  // Outside the try block: its errors pass on unchanged, and there is no temporary file to remove
  // yet.
  check_writable(path);
  const std::string dir = directory_of(path);
  static std::atomic<unsigned> serial{0};
  // The process id separates processes and the counter separates calls within one, as in
  // "x.tbl.tmp.812.0". Being next to the target keeps the rename within one directory.
  const std::string temp =
      path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
  try {
    Fd out;
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out.fd < 0) fail("cannot create", temp);
    write_all(out.fd, head, sizeof head, temp);
    // Empty for a single part, or when several parts hold no bytes at all; writing the parts
    // directly is right in both cases.
    if (joined.empty()) {
      for (const auto& part : parts) write_all(out.fd, part.data(), part.size(), temp);
    } else {
      write_all(out.fd, joined.data(), joined.size(), temp);
    }
    // Must precede the rename, or a crash could leave the final name on a file whose data never
    // reached the disk.
    if (::fsync(out.fd) != 0) fail("cannot sync", temp);
    const int fd = out.fd;
    // Ownership is given up before close(), so its error can be checked without the destructor
    // closing the same number again.
    out.fd = -1;
    if (::close(fd) != 0) fail("cannot close", temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      fail("cannot rename to", path);
    }
  } catch (const FileError& e) {
    ::unlink(temp.c_str());
    throw FileError(e.code, path, e.what());  // the file the caller named, not the temporary one
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  Fd d;
  // The rename is a change to the directory, so the file's own fsync() does not cover it.
  d.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d.fd >= 0) ::fsync(d.fd);  // best effort: some file systems refuse a directory sync
}

// `payload` is left alone until the header and file size have passed, and its contents count only
// when "" is returned.
std::string read_file(const std::string& path, const Header& expected,
                      std::vector<std::uint8_t>& payload) {
  // Anything but a regular file is refused unopened (opening a named pipe waits for a writer),
  // and the open does not block should the path change in between.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return system_why();
  if (std::string why = not_a_file(st.st_mode); !why.empty()) return why;
  Fd in;
  in.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in.fd < 0) return system_why();
  if (::fstat(in.fd, &st) != 0) return system_why();
  if (std::string why = not_a_file(st.st_mode); !why.empty()) return why;
  // Back to blocking for the reads, since read_all() would take EAGAIN for a failure.
  const int flags = ::fcntl(in.fd, F_GETFL);
  if (flags < 0 || ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return system_why();
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  std::uint8_t head[kHeaderBytes];
  if (size < kHeaderBytes || !read_all(in.fd, head, sizeof head)) {
    return "truncated: " + std::to_string(size) + " bytes, shorter than a header";
  }
  // The magic comes first, so a foreign file is named as such and not as a damaged table; the
  // header checksum is verified before any field is used.
  if (std::memcmp(head, kMagic, 8) != 0) return "not a table file";
  if (load64(head + 80) != checksum({head, 80})) return "header checksum mismatch";
  const std::uint32_t version = load32(head + 8);
  if (version != kFormatVersion) {
    return "format version " + std::to_string(version) + ", expected " +
           std::to_string(kFormatVersion);
  }
  // The extra byte keeps the name terminated even if all 32 stored bytes are nonzero.
  char kind[kKindBytes + 1] = {};
  std::memcpy(kind, head + 40, kKindBytes);
  const Header found{kind, load64(head + 16), load64(head + 24), load32(head + 12)};
  if (found.kind != expected.kind || found.side != expected.side ||
      found.entry_count != expected.entry_count || found.entry_bits != expected.entry_bits) {
    return "holds '" + found.kind + "' (side " + std::to_string(found.side) + ", " +
           std::to_string(found.entry_count) + " entries of " + std::to_string(found.entry_bits) +
           " bits), not '" + expected.kind + "'";
  }
  const std::uint64_t bytes = load64(head + 32);
  // From here the size equals the caller's own figure, so the allocation below does not depend on
  // what the file claims.
  if (bytes != expected.payload_bytes()) return "payload size field mismatch";
  // The match must be exact: a 1000-byte payload needs a file of 1096 bytes, and trailing bytes
  // are refused too.
  if (size != kHeaderBytes + bytes) {
    return (size < kHeaderBytes + bytes ? "truncated: " : "oversized: ") + std::to_string(size) +
           " bytes, expected " + std::to_string(kHeaderBytes + bytes);
  }
  payload.clear();
  common::reserve_huge(payload, bytes);
  payload.resize(bytes);
  if (!read_all(in.fd, payload.data(), payload.size())) return "truncated while reading";
  if (checksum(payload) != load64(head + 72)) {
    payload.clear();
    return "checksum mismatch";
  }
  return "";
}

void check_writable(const std::string& path) {
  const std::string dir = directory_of(path);
  make_directories(dir);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) fail("cannot use directory", dir);
  if (!S_ISDIR(st.st_mode)) {
    // Set by hand because stat() succeeded and fail() takes its cause from errno.
    errno = ENOTDIR;  // a file of that name is there: mkdir() met it and let it be
    fail("cannot create directory", dir);
  }
  // Root may write anywhere but on a read-only file system, which this finds too.
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    fail("cannot write to directory", dir);
  }
  if (::stat(path.c_str(), &st) != 0) return;  // nothing there to replace
  if (const std::string why = not_a_file(st.st_mode); !why.empty()) {
    throw FileError(S_ISDIR(st.st_mode) ? EISDIR : EEXIST, path,
                    "cannot replace " + path + ": " + why);
  }
}

Entry entry_at(const std::string& path) {
  struct stat st;
  // stat() follows links: a link to a regular file counts as one, a dangling link as none.
  if (::stat(path.c_str(), &st) != 0) return Entry::none;
  return S_ISREG(st.st_mode) ? Entry::regular_file : Entry::other;
}

}  // namespace korvane::solver::tables
