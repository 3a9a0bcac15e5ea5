#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

extern char** environ;

namespace {

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A lost display must not end the test program through the X library's default handler.
int QuietIoError(Display*) { return 0; }
int QuietError(Display*, XErrorEvent*) { return 0; }

// The pixels of the shots that ended, for the next captures: as many as the shots a test holds
// at once (the last, the one before, a reference, a copy), of a window of 128 x 128 and more.
constexpr size_t kKeptPixels = 8;
constexpr size_t kKeptSize = 128 * 128;

struct KeptPixels {
  std::mutex lock;
  std::vector<std::vector<uint32_t>> kept;  // the latest last
};

// Never destroyed: a shot may end after the static objects, and what is kept stays reachable
// for the leak check.
KeptPixels& Kept() {
  static KeptPixels& kept = *new KeptPixels;
  return kept;
}

// Pixels of room for `size`: kept ones of that room where there are, with what they held (a
// capture overwrites them whole), else new and empty.
std::vector<uint32_t> TakePixels(size_t size) {
  std::vector<uint32_t> px;
  if (size >= kKeptSize) {
    KeptPixels& k = Kept();
    std::lock_guard<std::mutex> hold(k.lock);
    for (size_t i = k.kept.size(); i-- > 0;) {
      if (k.kept[i].capacity() != size) continue;
      px = std::move(k.kept[i]);
      k.kept.erase(k.kept.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  px.reserve(size);
  return px;
}

// Copies n pixels, made opaque, outside the sanitizers' checks: the window tests capture many
// times a second, and the checks of each pixel (which also kept the loop from going several
// pixels at a time) took as long as the rest of a capture. The caller has sized both rows.
__attribute__((no_sanitize("address", "undefined")))
void CopyOpaque(uint32_t* __restrict to, const uint32_t* __restrict from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i] | 0xFF000000u;
}

}  // namespace

Shot::~Shot() {
  if (px.capacity() < kKeptSize) return;
  KeptPixels& k = Kept();
  std::lock_guard<std::mutex> hold(k.lock);
  if (k.kept.size() == kKeptPixels) k.kept.erase(k.kept.begin());
  k.kept.push_back(std::move(px));
}

// A segment of shared memory as large as the screen, attached by the server, which XShmGetImage
// fills: a capture without its megabytes passing through the connection and a fresh block.
struct XDisplay::SharedImage {
  XShmSegmentInfo info{};
  size_t bytes = 0;
};

XDisplay::SharedImage* XDisplay::Shared() const {
  if (sharedTried_ || !dpy_) return shared_.get();
  sharedTried_ = true;
  if (!XShmQueryExtension(dpy_)) return nullptr;
  Screen* screen = DefaultScreenOfDisplay(dpy_);
  auto shared = std::make_unique<SharedImage>();
  shared->bytes = static_cast<size_t>(WidthOfScreen(screen)) * HeightOfScreen(screen) * 4;
  shared->info.shmid = shmget(IPC_PRIVATE, shared->bytes, IPC_CREAT | 0600);
  if (shared->info.shmid < 0) return nullptr;
  void* at = shmat(shared->info.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(shared->info.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  shared->info.shmaddr = static_cast<char*>(at);
  shared->info.readOnly = False;
  const bool attached = XShmAttach(dpy_, &shared->info);
  XSync(dpy_, False);
  // Gone with the last process that has it attached (the server ends, or this one).
  shmctl(shared->info.shmid, IPC_RMID, nullptr);
  // A server that cannot attach it (another host's) refuses the first read.
  bool works = false;
  if (attached) {
    XImage* probe = XShmCreateImage(dpy_, DefaultVisualOfScreen(screen), static_cast<unsigned>(DefaultDepthOfScreen(screen)),
                                    ZPixmap, shared->info.shmaddr, &shared->info, 1, 1);
    if (probe) {
      works = XShmGetImage(dpy_, DefaultRootWindow(dpy_), probe, 0, 0, AllPlanes);
      XDestroyImage(probe);
    }
  }
  if (!works) {
    if (attached) XShmDetach(dpy_, &shared->info);
    XSync(dpy_, False);
    shmdt(shared->info.shmaddr);
    return nullptr;
  }
  shared_ = std::move(shared);
  return shared_.get();
}

bool ProgramInstalled(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string file = all.substr(start, end - start) + "/" + name;
    if (end > start && access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

XDisplay::XDisplay() = default;

XDisplay::~XDisplay() { Kill(); }

bool XDisplay::Start(std::string* error, int ms, int displayNumber) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "pipe failed";
    return false;
  }
  const std::string fd = std::to_string(fds[1]);
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    // Xvfb's own messages are of no use to the tests.
    if (FILE* null = std::fopen("/dev/null", "w")) {
      dup2(fileno(null), 2);
      dup2(fileno(null), 1);
    }
    if (displayNumber < 0) {
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    } else {
      const std::string name = ":" + std::to_string(displayNumber);
      execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-nolisten", "local", static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(fds[1]);
  if (server_ < 0) {
    close(fds[0]);
    *error = "fork failed";
    return false;
  }
  // The server writes its display number and a line feed once it listens.
  std::string number;
  const long long end = NowMs() + ms;
  while (NowMs() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    *error = "Xvfb did not report a display number";
    Kill();
    return false;
  }
  name_ = ":" + number;
  XSetIOErrorHandler(&QuietIoError);
  XSetErrorHandler(&QuietError);
  dpy_ = XOpenDisplay(name_.c_str());
  if (!dpy_) {
    *error = "cannot connect to " + name_;
    Kill();
    return false;
  }
  // A key held by a test never repeats: on a loaded machine the time between xdotool's key down
  // and key up can pass the server's repeat delay, and a list would move on by itself.
  XAutoRepeatOff(dpy_);
  XSync(dpy_, False);
  return true;
}

bool XDisplay::Attach(const std::string& name) {
  name_ = name;
  XSetErrorHandler(&QuietError);
  dpy_ = XOpenDisplay(name_.c_str());
  return dpy_ != nullptr;
}

void XDisplay::Kill() {
  if (dpy_) {
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }
  if (shared_) {
    shmdt(shared_->info.shmaddr);
    shared_.reset();
  }
  sharedTried_ = false;
  if (server_ > 0) {
    kill(server_, SIGTERM);
    int status = 0;
    waitpid(server_, &status, 0);
    server_ = -1;
  }
}

std::vector<unsigned long> XDisplay::WindowsOf(pid_t pid) const {
  std::vector<unsigned long> found;
  if (!dpy_) return found;
  XSync(dpy_, False);
  const Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy_, children[i], &attr) || attr.map_state != IsViewable) continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      if (items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
        found.push_back(children[i]);
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

unsigned long XDisplay::WaitWindow(pid_t pid, const std::vector<unsigned long>& except, int ms) const {
  const long long end = NowMs() + ms;
  do {
    for (unsigned long w : WindowsOf(pid)) {
      bool known = false;
      for (unsigned long e : except) known = known || e == w;
      if (!known) return w;
    }
    usleep(20000);
  } while (NowMs() < end);
  return 0;
}

unsigned long XDisplay::WaitWindowNamed(const std::string& title, int ms) const {
  const long long end = NowMs() + ms;
  do {
    XSync(dpy_, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(dpy_, children[i], &attr) || attr.map_state != IsViewable) continue;
        if (WindowName(children[i]) == title) found = children[i];
      }
      if (children) XFree(children);
    }
    if (found) return found;
    usleep(20000);
  } while (NowMs() < end);
  return 0;
}

bool XDisplay::WaitWindowGone(unsigned long window, int ms) const {
  const long long end = NowMs() + ms;
  do {
    XSync(dpy_, False);
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy_, window, &attr) || attr.map_state != IsViewable) return true;
    usleep(20000);
  } while (NowMs() < end);
  return false;
}

std::string XDisplay::WindowName(unsigned long window) const {
  std::string name;
  const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
  const Atom netName = XInternAtom(dpy_, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  // A window that gives only WM_NAME (in the locale's encoding, UTF-8 here).
  char* plain = nullptr;
  if (name.empty() && XFetchName(dpy_, window, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

void XDisplay::Focus(unsigned long window) const {
  XRaiseWindow(dpy_, window);
  XSetInputFocus(dpy_, window, RevertToParent, CurrentTime);
  XSync(dpy_, False);
}

unsigned long XDisplay::FocusedWindow() const {
  if (!dpy_) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

unsigned long XDisplay::OpenFocusedWindow() {
  if (!dpy_) return 0;
  const Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 64, 64, 0, 0, 0);
  if (!w) return 0;
  // Without a window manager the window is viewable once the server has mapped it, which it has
  // done when the sync returns: only then can it take the focus.
  XMapRaised(dpy_, w);
  XSync(dpy_, False);
  XWarpPointer(dpy_, None, w, 0, 0, 0, 0, 32, 32);
  Focus(w);
  return w;
}

unsigned long XDisplay::Cover(unsigned long window, uint32_t rgb) {
  if (!dpy_) return 0;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy_, window, &attr)) return 0;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  // The screen's 24-bit visual takes the colour as its pixel value.
  const Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(attr.width / 3),
                                       static_cast<unsigned>(attr.height / 3), 0, 0, rgb);
  if (!w) return 0;
  // Mapped and filled with its background once the sync returns.
  XMapRaised(dpy_, w);
  XSync(dpy_, False);
  return w;
}

void XDisplay::Uncover(unsigned long cover) {
  if (!dpy_ || !cover) return;
  XDestroyWindow(dpy_, cover);
  XSync(dpy_, False);
}

bool XDisplay::Capture(unsigned long window, Shot* out) const {
  if (!dpy_) return false;
  const Window w = window ? window : DefaultRootWindow(dpy_);
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy_, w, &attr)) return false;
  return CaptureArea(w, 0, 0, attr.width, attr.height, out);
}

bool XDisplay::CaptureOnScreen(unsigned long window, Shot* out) const {
  if (!dpy_ || !window) return false;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy_, window, &attr)) return false;
  int x = 0, y = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(dpy_);
  if (!XTranslateCoordinates(dpy_, window, root, 0, 0, &x, &y, &child)) return false;
  return CaptureArea(root, x, y, attr.width, attr.height, out);
}

bool XDisplay::CaptureArea(unsigned long drawable, int x, int y, int width, int height, Shot* out) const {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy_, drawable, &attr)) return false;
  XImage* image = nullptr;
  SharedImage* shared = Shared();
  if (shared && static_cast<size_t>(width) * height * 4 <= shared->bytes) {
    image = XShmCreateImage(dpy_, attr.visual, static_cast<unsigned>(attr.depth), ZPixmap, shared->info.shmaddr,
                            &shared->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image && !XShmGetImage(dpy_, drawable, image, x, y, AllPlanes)) {
      // Refused as XGetImage refuses it (a window not wholly on the screen, or gone).
      XDestroyImage(image);
      return false;
    }
  }
  if (!image) {
    image = XGetImage(dpy_, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                      ZPixmap);
  }
  if (!image) return false;
  out->w = width;
  out->h = height;
  const size_t pixels = static_cast<size_t>(out->w) * out->h;
  if (out->px.capacity() < pixels) out->px = TakePixels(pixels);
  if (image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
      image->blue_mask == 0xFF && image->byte_order == LSBFirst) {
    // The usual 24-bit visual in 32-bit pixels of this machine's order: the rows copied made
    // opaque, over what the pixels held (the window tests capture many times a second: pixels
    // of the same size are not cleared first, which took a fifth of a capture).
    out->px.resize(pixels);
    uint32_t* px = out->px.data();
    for (int y = 0; y < out->h; ++y) {
      CopyOpaque(px + static_cast<size_t>(y) * out->w,
                 reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line),
                 static_cast<size_t>(out->w));
    }
  } else {
    out->px.assign(pixels, 0);
    // Any other visual: each channel through its mask, brought to 8 bits.
    struct Channel {
      unsigned long mask = 0, bits = 0;
      int shift = 0;
      explicit Channel(unsigned long m) : mask(m) {
        if (!mask) return;
        while (!((mask >> shift) & 1)) ++shift;
        bits = mask >> shift;
      }
      uint32_t operator()(unsigned long pixel) const {
        return mask ? static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / bits) : 0;
      }
    };
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    for (int y = 0; y < out->h; ++y)
      for (int x = 0; x < out->w; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        out->px[static_cast<size_t>(y) * out->w + x] = 0xFF000000u | red(p) << 16 | green(p) << 8 | blue(p);
      }
  }
  XDestroyImage(image);
  return true;
}

void XDisplay::RequestClose(unsigned long window) const {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, window, False, NoEventMask, &ev);
  XSync(dpy_, False);
}

int XDisplay::Xdotool(const std::vector<std::string>& args) const {
  // Spawned without copying the test program (a fork of a large sanitizer build takes long on
  // a loaded machine): what the keys' timing sees is xdotool's own.
  const std::string display = "DISPLAY=" + name_;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) envp.push_back(*e);
  envp.push_back(const_cast<char*>(display.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("xdotool"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
