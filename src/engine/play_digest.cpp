#include "engine/play_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "platform/random.h"

namespace {

// Where the writer's bytes go: into a text, or straight into the FNV-1a hash.

// Into a text whose storage is kept from call to call (it grows only while the text is longer
// than any before); numbers are written in place, into room the sink gives (Room), then kept
// with their length (Take).
class cBufferSink {
 public:
  explicit cBufferSink(std::string& text) : m_Text(text) {
    m_Text.resize(std::max<size_t>(m_Text.capacity(), 4096));
    m_pAt = m_Text.data();
    m_pEnd = m_pAt + m_Text.size();
  }
  ~cBufferSink() { m_Text.resize(static_cast<size_t>(m_pAt - m_Text.data())); }
  cBufferSink(const cBufferSink&) = delete;
  cBufferSink& operator=(const cBufferSink&) = delete;

  [[gnu::always_inline]] void Byte(char c) {
    *Room(1) = c;
    Take(1);
  }
  template <size_t N>
  [[gnu::always_inline]] void Literal(const char* s) {
    std::memcpy(Room(N), s, N);
    Take(N);
  }
  void Bytes(const char* s, size_t n) {
    std::memcpy(Room(n), s, n);
    Take(n);
  }
  // At least n bytes to write into; Take(k) keeps the first k of them.
  [[gnu::always_inline]] char* Room(size_t n) {
    if (static_cast<size_t>(m_pEnd - m_pAt) < n) [[unlikely]]
      Grow(n);
    return m_pAt;
  }
  [[gnu::always_inline]] void Take(size_t k) { m_pAt += k; }

 private:
  [[gnu::noinline]] void Grow(size_t n) {
    const size_t used = static_cast<size_t>(m_pAt - m_Text.data());
    m_Text.resize(std::max(m_Text.size() * 2, used + n));
    m_pAt = m_Text.data() + used;
    m_pEnd = m_Text.data() + m_Text.size();
  }

  std::string& m_Text;
  char* m_pAt;
  char* m_pEnd;
};

// Into the hash, byte by byte as they are made: the hash's steps each wait for the one before,
// and the making of the next bytes overlaps with them.
class cHashSink {
 public:
  void Byte(char c) { m_nHash = Fnv1a64Byte(m_nHash, static_cast<unsigned char>(c)); }
  // A literal's bytes, each a constant of the code.
  template <size_t N>
  void Literal(const char* s) {
    [&]<size_t... I>(std::index_sequence<I...>) { (Byte(s[I]), ...); }(std::make_index_sequence<N>{});
  }
  void Bytes(const char* s, size_t n) { m_nHash = Fnv1a64(m_nHash, s, n); }
  uint64_t Hash() const { return m_nHash; }

 private:
  uint64_t m_nHash = kDigestBasis;
};

// Whether a sink takes numbers written in place.
template <class Sink>
concept InPlaceSink = requires(Sink& sink) {
  sink.Room(size_t{1});
  sink.Take(size_t{1});
};

// The one writer of the state, over either sink: the digest is the hash of the text by
// construction, and a frame's digest builds no text. Numbers are written as printf writes them
// ("%d", "%zu", "%08x", and "%a" as the C library of the platform writes it), so the text reads
// as before and the digests of recorded runs hold.
template <class Sink>
class cStateWriter {
 public:
  explicit cStateWriter(Sink& sink) : m_Sink(sink) {}
  cStateWriter(const cStateWriter&) = delete;
  cStateWriter& operator=(const cStateWriter&) = delete;

  template <size_t N>
  cStateWriter& operator<<(const char (&literal)[N]) {
    m_Sink.template Literal<N - 1>(literal);
    return *this;
  }
  cStateWriter& Text(const char* s) {
    m_Sink.Bytes(s, std::strlen(s));
    return *this;
  }
  cStateWriter& Int(int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
      m_Sink.Byte('-');
      u = 0 - u;
    }
    Decimal(u);
    return *this;
  }
  cStateWriter& Size(size_t v) {
    Decimal(v);
    return *this;
  }
  // Eight hexadecimal digits, lower case, with leading zeros.
  cStateWriter& Hex8(uint32_t v) {
    for (int shift = 28; shift >= 0; shift -= 4) m_Sink.Byte(kDigits[(v >> shift) & 15]);
    return *this;
  }
  // Exactly, in hexadecimal floating point: "[-]0x1.<fraction>p<exponent>" for a normal number
  // (the fraction without trailing zeros, and without the point when it is 0),
  // "[-]0x0.<fraction>p-1022" below the normal range, "[-]0x0p+0", "[-]inf" and "[-]nan".
  cStateWriter& Double(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if (bits == 0) return *this << "0x0p+0";
    if (bits >> 63) m_Sink.Byte('-');
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) return fraction ? *this << "nan" : *this << "inf";
    if (biased == 0)
      *this << "0x0";
    else
      *this << "0x1";
    if (fraction) {
      // The point and the digits down to the last one that is not 0.
      if constexpr (InPlaceSink<Sink>) {
        char* out = m_Sink.Room(17);
        out[0] = '.';
        HexDigits(fraction << 12, out + 1);
        m_Sink.Take(static_cast<size_t>(1 + 13 - std::countr_zero(fraction) / 4));
      } else {
        m_Sink.Byte('.');
        const int last = std::countr_zero(fraction) / 4 * 4;
        for (int shift = 48; shift >= last; shift -= 4) m_Sink.Byte(kDigits[(fraction >> shift) & 15]);
      }
    }
    const int exponent = biased == 0 ? (fraction ? -1022 : 0) : biased - 1023;
    if (exponent < 0) {
      *this << "p-";
      Decimal(static_cast<uint64_t>(-exponent));
    } else {
      *this << "p+";
      Decimal(static_cast<uint64_t>(exponent));
    }
    return *this;
  }

 private:
  static constexpr char kDigits[] = "0123456789abcdef";
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

  // The 16 hexadecimal digits of v, highest first, lower case: each half's nibbles spread into
  // the bytes of a word and made characters all at once.
  static void HexDigits(uint64_t v, char* out) {
    for (int half = 0; half < 2; ++half) {
      uint64_t t = half == 0 ? v >> 32 : v & 0xFFFFFFFFu;
      t = (t | t << 16) & 0x0000FFFF0000FFFFull;
      t = (t | t << 8) & 0x00FF00FF00FF00FFull;
      t = (t | t << 4) & 0x0F0F0F0F0F0F0F0Full;
      // Byte k holds nibble k from the lowest; a nibble of 10 and above becomes a letter.
      const uint64_t letters = ((t + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
      t += 0x3030303030303030ull + letters * ('a' - '0' - 10);
      for (int k = 0; k < 8; ++k) out[half * 8 + k] = static_cast<char>(t >> (56 - 8 * k));
    }
  }

  void Decimal(uint64_t u) {
    if (u < 10) {
      m_Sink.Byte(static_cast<char>('0' + u));
      return;
    }
    if constexpr (InPlaceSink<Sink>) {
      // Written from its last digit back, two digits a division.
      int n = 2;
      for (uint64_t rest = u / 100; rest != 0; rest /= 10) ++n;
      char* const out = m_Sink.Room(20);
      char* first = out + n;
      while (u >= 100) {
        const unsigned pair = static_cast<unsigned>(u % 100);
        u /= 100;
        *--first = kPairs[2 * pair + 1];
        *--first = kPairs[2 * pair];
      }
      if (u >= 10) {
        *--first = kPairs[2 * u + 1];
        *--first = kPairs[2 * u];
      } else {
        *--first = static_cast<char>('0' + u);
      }
      m_Sink.Take(static_cast<size_t>(n));
      return;
    }
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (n > 0) m_Sink.Byte(digits[--n]);
  }

  Sink& m_Sink;
};

int IdOf(const cChara* c) { return c ? c->m_nId : -1; }

// The flow runs of a character: one line per run, with the remaining ticks of each command.
template <class W>
void WriteFlowRuns(W& w, const cChara& c) {
  for (const cFlowRun& r : c.m_vFlowRun) {
    w << "  run ";
    w.Int(r.m_nIndex) << "/";
    w.Int(r.m_nRunId) << " running=";
    w.Int(r.m_bRunning) << " paused=";
    w.Int(r.m_bPaused) << " forever=";
    w.Int(r.m_bStopForever) << " delete=";
    w.Int(r.m_bDelete) << " current=";
    w.Int(r.m_nCurrent) << " ticks=";
    w.Int(r.m_nTicks) << " left=";
    for (const cCmdState& s : r.m_vCmdState) {
      w.Int(s.m_nRemaining);
      if (s.m_bDone)
        w << "d ";
      else
        w << " ";
    }
    w << "\n";
  }
}

template <class W>
void WriteChara(W& w, const char* what, const cChara& c) {
  w.Text(what) << " id=";
  w.Int(c.m_nId) << " removed=";
  w.Int(c.m_bRemoved) << " dead=";
  w.Int(c.m_bDead) << " active=";
  w.Int(c.m_bActive) << " x=";
  w.Double(c.m_dX) << " y=";
  w.Double(c.m_dY) << " fx=";
  w.Double(c.m_dFarX) << " fy=";
  w.Double(c.m_dFarY) << " vx=";
  w.Double(c.m_dVX) << " vy=";
  w.Double(c.m_dVY) << " ax=";
  w.Double(c.m_dAX) << " ay=";
  w.Double(c.m_dAY) << " kx=";
  w.Double(c.m_dKnockX) << " ky=";
  w.Double(c.m_dKnockY) << " hp=";
  w.Int(c.m_nHp) << " sp=";
  w.Int(c.m_nSp) << " dir=";
  w.Int(c.m_nDir) << " press=";
  w.Int(c.m_bPressLeft).Int(c.m_bPressRight).Int(c.m_bPressTop).Int(c.m_bPressBottom) << " air=";
  w.Int(c.m_bAirborne) << "/";
  w.Int(c.m_nAirCount) << " jump=";
  w.Int(c.m_bJumpStartA).Int(c.m_bJumpStartB).Int(c.m_bJumping) << " wall=";
  w.Int(c.m_nWallSide) << " pause=";
  w.Int(c.m_nPause) << " life=";
  w.Int(c.m_nLife) << " targets=";
  w.Int(IdOf(c.m_vTarget[0])) << ",";
  w.Int(IdOf(c.m_vTarget[1])) << ",";
  w.Int(IdOf(c.m_vTarget[2])) << ",";
  w.Int(IdOf(c.m_vTarget[3])) << " summoner=";
  w.Int(IdOf(c.m_lpSummoner)) << " backrefs=";
  w.Size(c.m_vBackRef.size()) << " shots=";
  w.Size(c.m_vShotLink.size()) << " effect=";
  w.Int(c.m_Effect.m_sEffect) << "/";
  w.Double(c.m_Effect.m_dCurrent) << "\n";
  WriteFlowRuns(w, c);
}

template <class W>
void WriteAxis(W& w, const char* what, const cScroll& s) {
  w.Text(what) << " pos=";
  w.Double(s.m_dPos) << " pinned=";
  w.Int(s.m_bPinned) << " auto=";
  w.Int(s.m_bAuto) << " speed=";
  w.Double(s.m_dAutoSpeed) << "\n";
}

template <class W>
void WriteShot(W& w, const cShot& s) {
  w << "shot id=";
  w.Int(s.m_nId) << " owner=";
  w.Int(s.m_nOwnerId) << " removed=";
  w.Int(s.m_bRemoved) << " active=";
  w.Int(s.m_bActive) << " x=";
  w.Double(s.m_dX) << " y=";
  w.Double(s.m_dY) << " vx=";
  w.Double(s.m_dVX) << " vy=";
  w.Double(s.m_dVY) << " ax=";
  w.Double(s.m_dAX) << " ay=";
  w.Double(s.m_dAY) << " life=";
  w.Int(s.m_nLife) << "\n";
}

template <class W>
void WriteItem(W& w, const cItem& item) {
  w << "item id=";
  w.Int(item.m_nId) << " active=";
  w.Int(item.m_bActive) << " x=";
  w.Double(item.m_dX) << " y=";
  w.Double(item.m_dY) << " vx=";
  w.Double(item.m_dVX) << " vy=";
  w.Double(item.m_dVY) << " life=";
  w.Int(item.m_nLife) << "\n";
}

// The state in three parts: the heroes and the characters stored before position `split` of the
// character list; the characters from there on; the rest. Only the last reads this thread's own
// state (the random generator), and none changes anything.
template <class W>
void WriteHead(W& w, const cPlayObjects& objects, size_t split) {
  for (const cPlayer& p : objects.m_vPlayer) WriteChara(w, "hero", p);
  objects.m_lChara.ReadRange(0, split, [&](const cStageChara& c) { WriteChara(w, "chara", c); });
}

template <class W>
void WriteMiddle(W& w, const cPlayObjects& objects, size_t split) {
  objects.m_lChara.ReadRange(split, objects.m_lChara.Stored(),
                             [&](const cStageChara& c) { WriteChara(w, "chara", c); });
}

template <class W>
void WriteTail(W& w, const cPlayScene& scene) {
  cPlayObjects& objects = scene.Objects();
  // The removed characters not yet swept.
  w << "removed awaiting sweep=";
  w.Size(objects.m_lChara.Stored() - objects.m_lChara.Count()) << "\n";
  objects.m_lItem.ForEach([&](cItem& item) { WriteItem(w, item); });
  objects.m_lShot.ForEach([&](cShot& s) { WriteShot(w, s); });
  for (size_t layer = 0; layer < objects.m_vDrawList.size(); ++layer) {
    w << "layer ";
    w.Size(layer) << ":";
    for (const cChara* c : objects.m_vDrawList[layer]) {
      if (c->m_bRemoved) continue;
      w << " ";
      w.Int(c->m_nId);
    }
    w << "\n";
  }
  WriteAxis(w, "scroll x", scene.m_ScrollX);
  WriteAxis(w, "scroll y", scene.m_ScrollY);
  w << "time=";
  w.Int(scene.m_nTime) << " stop=";
  w.Int(scene.m_bTimeStop) << " frames=";
  w.Int(scene.m_nPlayFrames) << " play=";
  w.Int(scene.m_nPlayTime) << " result=";
  w.Int(scene.m_nStageResult) << " effects=";
  w.Size(scene.m_lEffect.size()) << " state=";
  w.Int(scene.m_nState) << " frame=";
  w.Int(scene.m_nFrame) << " substeps=";
  w.Int(scene.m_nSubStepCount) << " nextid=";
  w.Int(scene.m_nNextId) << "\n";
  w << "random=";
  w.Hex8(CrtRandState()) << "\n";
}

template <class W>
void WritePlayState(W& w, const cPlayScene& scene) {
  const cPlayObjects& objects = scene.Objects();
  WriteHead(w, objects, objects.m_lChara.Stored());
  WriteTail(w, scene);
}

template <void (*Write)(cStateWriter<cBufferSink>&, const cPlayObjects&, size_t)>
void WritePart(std::string& text, const cPlayScene& scene, size_t split) {
  cBufferSink sink(text);
  cStateWriter<cBufferSink> w(sink);
  Write(w, scene.Objects(), split);
}

}  // namespace

std::string DescribePlayState(const cPlayScene& scene) {
  std::string out;
  cBufferSink sink(out);
  cStateWriter<cBufferSink> w(sink);
  WritePlayState(w, scene);
  return out;
}

size_t StoredCharaCount(const cPlayScene& scene) { return scene.Objects().m_lChara.Stored(); }

void WritePlayStateHead(std::string& text, const cPlayScene& scene, size_t split) {
  WritePart<WriteHead<cStateWriter<cBufferSink>>>(text, scene, split);
}

void WritePlayStateMiddle(std::string& text, const cPlayScene& scene, size_t split) {
  WritePart<WriteMiddle<cStateWriter<cBufferSink>>>(text, scene, split);
}

void WritePlayStateTail(std::string& text, const cPlayScene& scene) {
  cBufferSink sink(text);
  cStateWriter<cBufferSink> w(sink);
  WriteTail(w, scene);
}

uint64_t PlayStateDigest(const cPlayScene& scene) {
  cHashSink sink;
  cStateWriter<cHashSink> w(sink);
  WritePlayState(w, scene);
  return sink.Hash();
}
