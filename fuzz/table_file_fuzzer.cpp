// Coverage-guided fuzzing of the table-file reader: any bytes written to a file are either
// refused with the reason this harness predicts from the documented layout, or accepted when
// they are a table of the expected kind, side, count and width, with both checksums right; the
// payload read back is then the file's own. Files that write_file writes are checked
// against the layout encoded here, byte for byte.
//
// Input layout: byte 0 holds flags (see the k* constants below), bytes 1-5 the expected header
// (kind, width, count, side). In raw mode the rest is the file. Otherwise the rest fills the
// payload of a valid file, which a list of edits then damages (offset, operation), and the
// checksums and the size field are recomputed on request, so that the fuzzer reaches the checks
// behind them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/solver/tables/file.h"

namespace {

using korvane::solver::tables::Header;
using korvane::solver::tables::kHeaderBytes;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::vector<std::uint8_t> rest() {
    std::vector<std::uint8_t> out(data_ + std::min(pos_, size_), data_ + size_);
    pos_ = size_;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

constexpr std::uint8_t kBuilt = 0x01;          // start from a valid file, then edit it
constexpr std::uint8_t kFixHeaderSum = 0x02;   // recompute the header checksum after the edits
constexpr std::uint8_t kFixPayloadSum = 0x04;  // recompute the payload checksum
constexpr std::uint8_t kFixSizeField = 0x08;   // set the size field to the bytes after the header
constexpr std::uint8_t kWriteThrough = 0x10;   // write the valid file with write_file
constexpr std::uint8_t kNoFile = 0x20 | 0x40;  // both bits: read a path that does not exist

// Where the files go: a directory of this process's own, on tmpfs when there is one (the writer
// syncs every file). Never destroyed: the exit handler still needs it.
const std::string& scratch() {
  static const std::string* const dir = [] {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string templ = std::string(base) + "/korvane-table-fuzz-XXXXXX";
      if (::mkdtemp(templ.data()) != nullptr) return new std::string(templ);
    }
    fail("no scratch directory");
  }();
  return *dir;
}

void cleanup() {
  ::unlink((scratch() + "/t.tbl").c_str());
  ::unlink((scratch() + "/w.tbl").c_str());
  ::rmdir(scratch().c_str());
}

void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t get(const std::vector<std::uint8_t>& in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | in[at + i];
  return v;
}

std::uint64_t checksum(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
  return korvane::solver::tables::checksum(std::span<const std::uint8_t>(bytes.data() + from, n));
}

// The documented layout, encoded here.
std::vector<std::uint8_t> encode(const Header& h, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out(kHeaderBytes, 0);
  std::memcpy(out.data(), "KVTABLE", 8);
  put(out, 8, korvane::solver::tables::kFormatVersion, 4);
  put(out, 12, h.entry_bits, 4);
  put(out, 16, h.side, 8);
  put(out, 24, h.entry_count, 8);
  put(out, 32, h.payload_bytes(), 8);
  std::memcpy(out.data() + 40, h.kind.data(), h.kind.size());
  put(out, 72, checksum(payload, 0, payload.size()), 8);
  put(out, 80, checksum(out, 0, 80), 8);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Header expected_header(Input& in) {
  static const char* const kKinds[] = {"test kind", "4x4 pdb_78", "",
                                       "0123456789abcdefghijklmnopqrstu"};
  static constexpr std::uint32_t kBits[] = {1, 2, 3, 4, 5, 7, 8, 12, 16, 32, 64, 0};
  Header h;
  h.kind = kKinds[in.byte() % 4];
  h.entry_bits = kBits[in.byte() % 12];
  h.entry_count = (std::uint64_t{in.byte()} << 8 | in.byte()) % 1024;
  h.side = in.byte() % 8;
  return h;
}

// Damages the file: each edit is an operation byte and an offset byte, biased to the header.
void apply_edits(Input& in, std::vector<std::uint8_t>& file) {
  for (std::uint8_t count = in.byte() % 5; count > 0; --count) {
    const std::uint8_t op = in.byte();
    const std::size_t at = op & 0x80 ? in.byte() : in.byte() % kHeaderBytes;
    switch (op % 6) {
      case 0:  // flip bits
        if (at < file.size()) file[at] ^= static_cast<std::uint8_t>(1 + in.byte());
        break;
      case 1:  // cut the file short
        file.resize(std::min(file.size(), at));
        break;
      case 2:  // grow it
        file.resize(file.size() + 1 + at % 16, in.byte());
        break;
      case 3:  // overwrite a header field with a small number or an extreme one
        if (at + 8 <= file.size()) {
          const std::uint8_t v = in.byte();
          put(file, at - at % 4, v & 0x80 ? ~static_cast<std::uint64_t>(v & 0x7F) : v,
              v & 0x40 ? 8 : 4);
        }
        break;
      case 4:  // another version
        if (file.size() >= 12) put(file, 8, in.byte() % 4, 4);
        break;
      default:  // another kind, possibly filling all 32 bytes
        if (file.size() < 72) break;
        for (std::size_t i = 0; i < 32; ++i) file[40 + i] = i < at % 34 ? 'k' : 0;
        break;
    }
  }
}

// What read_file must answer for this file, in the order of its checks.
std::string predicted(const std::vector<std::uint8_t>& file, const Header& expected) {
  const std::uint64_t size = file.size();
  if (size < kHeaderBytes) {
    return "truncated: " + std::to_string(size) + " bytes, shorter than a header";
  }
  if (std::memcmp(file.data(), "KVTABLE", 8) != 0) return "not a table file";
  if (get(file, 80, 8) != checksum(file, 0, 80)) return "header checksum mismatch";
  const std::uint64_t version = get(file, 8, 4);
  if (version != 1) return "format version " + std::to_string(version) + ", expected 1";
  std::string kind;
  for (std::size_t i = 40; i < 72 && file[i] != 0; ++i) kind.push_back(static_cast<char>(file[i]));
  const std::uint64_t side = get(file, 16, 8), count = get(file, 24, 8), bits = get(file, 12, 4);
  if (kind != expected.kind || side != expected.side || count != expected.entry_count ||
      bits != expected.entry_bits) {
    return "holds '" + kind + "' (side " + std::to_string(side) + ", " + std::to_string(count) +
           " entries of " + std::to_string(bits) + " bits), not '" + expected.kind + "'";
  }
  const std::uint64_t bytes = get(file, 32, 8);
  if (bytes != expected.payload_bytes()) return "payload size field mismatch";
  if (size != kHeaderBytes + bytes) {
    return (size < kHeaderBytes + bytes ? "truncated: " : "oversized: ") + std::to_string(size) +
           " bytes, expected " + std::to_string(kHeaderBytes + bytes);
  }
  if (get(file, 72, 8) != checksum(file, kHeaderBytes, bytes)) return "checksum mismatch";
  return "";
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  expect(fd >= 0, "cannot create the scratch file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    expect(put > 0, "cannot write the scratch file");
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::vector<std::uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  expect(f != nullptr, "cannot read back a written table");
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    out.insert(out.end(), buffer, buffer + got);
  }
  std::fclose(f);
  return out;
}

// write_file with the payload in up to three parts: the file is the layout encoded here;
// a wrong total is refused before anything is written.
void check_writer(Input& in, const Header& header, const std::vector<std::uint8_t>& payload,
                  const std::vector<std::uint8_t>& file) {
  const std::string path = scratch() + "/w.tbl";
  const std::size_t a = payload.empty() ? 0 : in.byte() % (payload.size() + 1);
  const std::size_t b = a + (payload.size() == a ? 0 : in.byte() % (payload.size() - a + 1));
  const std::span<const std::uint8_t> all(payload);
  const std::span<const std::uint8_t> parts[] = {all.subspan(0, a), all.subspan(a, b - a),
                                                 all.subspan(b)};
  const std::size_t used = 1 + in.byte() % 3;
  const std::span<const std::span<const std::uint8_t>> given(parts + 3 - used, used);
  std::size_t total = 0;
  for (const auto& part : given) total += part.size();
  ::unlink(path.c_str());
  try {
    korvane::solver::tables::write_file(path, header, given);
  } catch (const std::invalid_argument&) {
    expect(total != payload.size(), "write_file refused a right payload");
    expect(::access(path.c_str(), F_OK) != 0, "a refused write left a file");
    return;
  }
  expect(total == payload.size(), "write_file took a payload of the wrong size");
  expect(read_file(path) == file, "write_file's file differs from the layout");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = std::atexit(cleanup) == 0;
  (void)registered;
  Input in(data, size);
  const std::uint8_t flags = in.byte();
  const Header expected = expected_header(in);
  const std::string path = scratch() + "/t.tbl";

  std::vector<std::uint8_t> file;
  if (flags & kBuilt) {
    // The payload: the input's bytes over and over (zeros when there are none).
    const std::vector<std::uint8_t> seed = in.rest();
    std::vector<std::uint8_t> payload(expected.payload_bytes());
    for (std::size_t i = 0; i < payload.size(); ++i) {
      payload[i] = seed.empty() ? 0 : seed[i % seed.size()];
    }
    file = encode(expected, payload);
    Input edits(seed.data(), seed.size());
    if (flags & kWriteThrough) check_writer(edits, expected, payload, file);
    apply_edits(edits, file);
    if (flags & kFixSizeField && file.size() >= kHeaderBytes) {
      put(file, 32, file.size() - kHeaderBytes, 8);
    }
    if (flags & kFixPayloadSum && file.size() >= kHeaderBytes) {
      put(file, 72, checksum(file, kHeaderBytes, file.size() - kHeaderBytes), 8);
    }
    if (flags & kFixHeaderSum && file.size() >= kHeaderBytes) {
      put(file, 80, checksum(file, 0, 80), 8);
    }
  } else {
    file = in.rest();
  }

  std::vector<std::uint8_t> payload = {1, 2, 3};
  if ((flags & kNoFile) == kNoFile) {
    ::unlink(path.c_str());
    expect(korvane::solver::tables::read_file(path, expected, payload) == "no such file",
           "a missing file not called missing");
    return 0;
  }
  write_file(path, file);
  const std::string why = korvane::solver::tables::read_file(path, expected, payload);
  expect(why == predicted(file, expected), "read_file's verdict or reason differs");
  if (why.empty()) {
    expect(payload.size() == expected.payload_bytes(), "accepted payload of the wrong size");
    expect(std::equal(payload.begin(), payload.end(), file.begin() + kHeaderBytes),
           "accepted payload differs from the file's");
  }
  return 0;
}
