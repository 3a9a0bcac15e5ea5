// A block of bytes for pixel storage.
//
// Surfaces of several megabytes are made and let go again at every change of screen, most of
// them empty (all zero) and many never drawn. A large block (kLargeBlockBytes and more) is
// mapped from the system itself, in one of two ways:
//   - fresh: pages the system has cleared. Nothing writes them until something draws, so a
//     surface that stays mostly undrawn costs only the pages drawn into. When let go, its pages
//     go back to the system; the block's addresses are kept for the next fresh block.
//   - reused: a block of the same size let go before, whose pages are still in place. On this
//     system finding, clearing and mapping a page on its first touch costs far more than
//     writing it, so a buffer about to be written whole (a render target that is cleared, a
//     texture filled from a picture, a copy) takes such a block. Kept with its pages for the
//     next reused block of its size when let go, up to kIdleBlockBytes in all; the oldest go
//     back to the system first.
// Small blocks come from calloc and malloc. Copies and range assignments are one memcpy, into
// a block that keeps its capacity for the next copy of the same size.
//
// The zeros of a fresh block rest on two guarantees of the Linux kernel, not on anything this
// code writes: a private anonymous mapping (mmap with MAP_PRIVATE | MAP_ANONYMOUS) starts as
// zero-filled pages, and madvise(MADV_DONTNEED) on such a mapping drops its pages so that the
// next touch of each maps a new zero-filled page (Linux's own advice, stronger than POSIX's
// posix_madvise, which may keep the bytes). A block whose madvise fails is unmapped instead.
//
// Built with the CMake option TW_PLAIN_PIXEL_BLOCKS, every block comes from calloc and malloc
// and is freed when let go: no mapping, no blocks kept (Pooled() is false, IdleBytes() 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

class ByteBuffer {
 public:
  // The size from which a block is mapped from the system.
  static constexpr size_t kLargeBlockBytes = size_t{128} << 10;
  // The most bytes that reused blocks let go may hold.
  static constexpr size_t kIdleBlockBytes = size_t{96} << 20;

  // Where a large block comes from (see above).
  enum class Pages : uint8_t { kFresh, kReused };

  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

  // Lets go of the bytes.
  void clear();
  void swap(ByteBuffer& other) noexcept;
  // n bytes of the value, in a new block.
  void assign(size_t n, uint8_t value, Pages pages = Pages::kFresh);
  // Keeps the size, in a reused block: the bytes are unspecified until the caller, which is
  // about to write every one of them, has written them. Pointers into the old block go bad.
  void Renew();
  // A copy of the bytes [first, last), which must not lie in this buffer; the block is kept
  // when it is large enough.
  void assign(const uint8_t* first, const uint8_t* last);

  // The bytes that reused blocks let go hold now.
  static size_t IdleBytes();
  // Whether large blocks come from the store above (false under TW_PLAIN_PIXEL_BLOCKS).
  static bool Pooled();

 private:
  // A new block for n bytes (none is held); true when it holds zeros.
  bool Take(size_t n, bool zeroed, Pages pages);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // a large block's mapped length, else the bytes of the small block
  bool reused_ = false;  // a large block that goes back to the idle blocks when let go
};

inline void swap(ByteBuffer& a, ByteBuffer& b) noexcept { a.swap(b); }

}  // namespace gfx
