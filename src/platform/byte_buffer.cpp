#include "platform/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TW_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TW_POISON(p, n) ((void)(p), (void)(n))
#define TW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace gfx {

namespace {

#if defined(TW_PLAIN_PIXEL_BLOCKS) && TW_PLAIN_PIXEL_BLOCKS
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Whether a block of n bytes (or of that capacity) comes from the store.
bool StoreBlock(size_t n) { return kPooled && n >= ByteBuffer::kLargeBlockBytes; }

size_t PageRound(size_t n) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// The large blocks let go, kept for the next block of their size so that the system is not
// asked to map them again:
//   - warm: reused blocks, with their pages and their old bytes, up to kIdleBlockBytes;
//   - clean: fresh blocks, whose pages are handed back to the system (so that they read as
//     zero again and hold no memory) but whose addresses are kept, up to kCleanBlockBytes.
// The oldest go back to the system first. Under the address sanitizer an idle block, and the
// bytes of a block past its size, read as out of bounds.
class BlockStore {
 public:
  static BlockStore& Get() {
    static BlockStore* const store = new BlockStore;  // lives on past the buffers of static objects
    return *store;
  }

  // A block of `length` bytes (a multiple of the page size) for n bytes: a warm one of that
  // length when `reuse` and there is one, else a clean one, else new pages; *zero tells
  // whether it holds zeros.
  uint8_t* Take(size_t length, size_t n, bool reuse, bool* zero) {
    uint8_t* p = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (reuse) p = warm_.Take(length);
      *zero = p == nullptr;
      if (!p) p = clean_.Take(length);
    }
    if (!p) {
      void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) throw std::bad_alloc();
      p = static_cast<uint8_t*>(m);
      TW_POISON(p, length);
    }
    TW_UNPOISON(p, n);
    return p;
  }

  // Lets go of a block: kept warm when `warm`, else clean. It takes no memory of its own (it runs
  // in destructors, also where memory has run out): a block the store cannot keep goes back to
  // the system.
  void Give(uint8_t* p, size_t length, bool warm) noexcept {
    TW_POISON(p, length);
    if (!warm && madvise(p, length, MADV_DONTNEED) != 0) {
      Unmap({p, length});
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!(warm ? warm_ : clean_).Add({p, length}, warm ? ByteBuffer::kIdleBlockBytes : kCleanBlockBytes)) {
      Unmap({p, length});
    }
  }

  size_t IdleBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return warm_.bytes;
  }

 private:
  // The most address space clean blocks may keep: they hold no memory.
  static constexpr size_t kCleanBlockBytes = size_t{512} << 20;

  struct Block {
    uint8_t* data;
    size_t length;
  };
  static void Unmap(const Block& b) noexcept {
    TW_UNPOISON(b.data, b.length);
    munmap(b.data, b.length);
  }
  struct List {
    std::vector<Block> blocks;  // oldest first
    size_t bytes = 0;

    // The most recent block of the length (the warmest), taken out; null when there is none.
    uint8_t* Take(size_t length) {
      for (size_t i = blocks.size(); i-- > 0;) {
        if (blocks[i].length == length) {
          uint8_t* p = blocks[i].data;
          blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
          bytes -= length;
          return p;
        }
      }
      return nullptr;
    }
    // Adds a block, and gives the oldest over the limit back to the system; false (nothing
    // changed) when the block is over the limit itself or the list cannot grow for it.
    bool Add(Block b, size_t limit) noexcept {
      if (b.length > limit) return false;
      try {
        blocks.push_back(b);
      } catch (const std::bad_alloc&) {
        return false;
      }
      bytes += b.length;
      size_t n = 0;
      for (; bytes > limit; ++n) {
        bytes -= blocks[n].length;
        Unmap(blocks[n]);
      }
      blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(n));
      return true;
    }
  };

  std::mutex mutex_;
  List warm_, clean_;
};

}  // namespace

ByteBuffer::ByteBuffer(const ByteBuffer& other) { assign(other.begin(), other.end()); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      reused_(std::exchange(other.reused_, false)) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) assign(other.begin(), other.end());
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    swap(other);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { clear(); }

void ByteBuffer::clear() {
  if (StoreBlock(capacity_)) {
    BlockStore::Get().Give(data_, capacity_, reused_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  reused_ = false;
}

void ByteBuffer::swap(ByteBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(reused_, other.reused_);
}

bool ByteBuffer::Take(size_t n, bool zeroed, Pages pages) {
  if (StoreBlock(n)) {
    capacity_ = PageRound(n);
    reused_ = pages == Pages::kReused;
    bool zero = false;
    data_ = BlockStore::Get().Take(capacity_, n, reused_, &zero);
    size_ = n;
    return zero;
  }
  void* p = zeroed ? std::calloc(n, 1) : std::malloc(n);
  if (!p) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
  size_ = capacity_ = n;
  return zeroed;
}

void ByteBuffer::assign(size_t n, uint8_t value, Pages pages) {
  clear();
  if (n == 0) return;
  const bool zero = Take(n, value == 0, pages);
  if (!zero || value != 0) std::memset(data_, value, n);
}

void ByteBuffer::Renew() {
  const size_t n = size_;
  if (!StoreBlock(n) || reused_) return;
  clear();
  Take(n, false, Pages::kReused);
}

void ByteBuffer::assign(const uint8_t* first, const uint8_t* last) {
  const size_t n = static_cast<size_t>(last - first);
  if (n > capacity_) {
    clear();
    Take(n, false, Pages::kReused);
  } else if (StoreBlock(capacity_)) {
    TW_POISON(data_, capacity_);
    TW_UNPOISON(data_, n);
  }
  size_ = n;
  if (n) std::memcpy(data_, first, n);
}

size_t ByteBuffer::IdleBytes() { return kPooled ? BlockStore::Get().IdleBytes() : 0; }

bool ByteBuffer::Pooled() { return kPooled; }

}  // namespace gfx
