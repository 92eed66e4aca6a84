// The fast solver's letters: handed to the sink in pieces, a letter undoing the last one dropped.
#include "src/solver/fast/emitter.h"

namespace korvane::solver::fast {
namespace {

char inverse(char letter) {
  switch (letter) {
    case 'U':
      return 'D';
    case 'D':
      return 'U';
    case 'L':
      return 'R';
    default:
      return 'L';
  }
}

}  // namespace

void Emitter::flush(std::size_t keep) {
  // Guards the unsigned subtraction: 100 letters with keep 64 make 36 ready, 50 make none.
  const std::size_t ready = len_ > keep ? len_ - keep : 0;
  std::size_t off = 0;
  while (off < ready) {
    const std::size_t piece = std::min(chunk_, ready - off);
    poll();
    if (!sink_(std::string_view(buf_.data() + off, piece))) {
      // The refused piece still counts as emitted, since the sink has already seen it.
      emitted_ += piece;
      throw SinkDone{};
    }
    emitted_ += piece;
    off += piece;
  }
  // The kept tail may overlap its new place, hence memmove.
  std::memmove(buf_.data(), buf_.data() + off, len_ - off);
  len_ -= off;
}

void Emitter::undo_into(const Macro& m) {
  // Later letters can cancel too: after U L, the macro R D removes both.
  for (std::uint32_t i = 0; i < m.length; ++i) put_letter(m.text[i]);
}

void Emitter::put_letter(char letter) {
  if (len_ > 0 && buf_[len_ - 1] == inverse(letter)) {
    --len_;
    return;
  }
  if (len_ >= limit_) flush(kKeep);
  buf_[len_++] = letter;
}

}  // namespace korvane::solver::fast
