// Ports, off-screen worlds, graphics devices, the pen, colours, clipping and rectangles.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "runtime/mantlet/graphics/gfx.h"
#include "runtime/mantlet/graphics/picture_rec.h"

namespace mantlet::gfx {

namespace {

// Keeps the table of ports and the list of screens, and holds the drawing state that calls read
// and change through the current port. Ports and devices are known by number and looked up on each
// call, so an unknown number gives a null pointer and the call does nothing or returns a default.
// A screen's pixels belong to a port made on first use, and ports opened on the main screen borrow
// that buffer. Coordinates are local: subtracting the origin gives the buffer position, and adding
// the global position to that gives the global one. Changing the origin or the buffer must be
// followed by refreshMap.
struct Device {
  GraphicsDevice id;
  IRect bounds;
  int16_t depth;
  DrawingPort screen = 0;  // the port over its pixels, made on first use
};

// Ports sit behind unique_ptr, so a Port pointer stays valid when the table grows. Numbers only
// count up, so a closed port's number is not handed to the next one opened.
struct State {
  std::unordered_map<uint32_t, std::unique_ptr<Port>> ports;
  uint32_t nextPort = 0x50000001;
  std::vector<Device> devices;
  uint32_t nextDevice = 0x47000001;
  DrawingPort current = 0;
  GraphicsDevice currentDevice = 0;
};

State& state() {
  // Runs once, on first use, and gives a main screen 1024 wide and 768 high, since IRect takes
  // top, left, bottom, right.
  static State* s = [] {
    auto* st = new State;  // never destroyed: ports may be closed during shutdown
    st->devices.push_back(Device{st->nextDevice++, IRect{0, 0, 768, 1024}, 32});
    return st;
  }();
  return *s;
}

// The pointer goes into the vector, so it must not be kept across SetGraphicsDevices, which
// rebuilds the list.
Device* device(GraphicsDevice id) {
  for (Device& d : state().devices)
    if (d.id == id) return &d;
  return nullptr;
}

// An owning port starts filled with opaque white. A borrowing one gets no buffer or size here, so
// the caller must set them. Either way the caller sets the origin and then calls refreshMap.
Port* makePort(int32_t width, int32_t height, bool own) {
  State& s = state();
  auto p = std::make_unique<Port>();
  p->id = s.nextPort++;
  p->ownsPixels = own;
  if (own) {
    p->own.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
    p->pixels = p->own.data();
    p->width = width;
    p->height = height;
    p->stride = width;
  }
  Port* raw = p.get();
  s.ports[raw->id] = std::move(p);
  return raw;
}

// The stored number is checked against the table before reuse. The origin is set to the screen's
// corner, so local and global coordinates agree on this port.
DrawingPort screenPort(Device& d) {
  if (d.screen && port(d.screen)) return d.screen;
  int32_t w = d.bounds.right - d.bounds.left, h = d.bounds.bottom - d.bounds.top;
  Port* p = makePort(w, h, true);
  p->deviceScreen = true;
  p->originH = d.bounds.left;
  p->originV = d.bounds.top;
  p->globalH = d.bounds.left;
  p->globalV = d.bounds.top;
  p->portRect = d.bounds;
  p->depth = d.depth;
  p->device = d.id;
  p->refreshMap();
  d.screen = p->id;
  return d.screen;
}

// The new port has its own pen, clip and colours but draws into the screen's buffer, so it must
// not outlive the screen port. It also becomes current. A depth of 0 takes the device's; any other
// value is only recorded, as the buffer stays 32-bit.
DrawingPort openOnMainScreen(int16_t depth) {
  State& s = state();
  Device& d = s.devices.front();
  Port* screen = port(screenPort(d));
  Port* p = makePort(0, 0, false);
  p->pixels = screen->pixels;
  p->width = screen->width;
  p->height = screen->height;
  p->stride = screen->stride;
  p->originH = d.bounds.left;
  p->originV = d.bounds.top;
  p->globalH = d.bounds.left;
  p->globalV = d.bounds.top;
  p->portRect = d.bounds;
  p->depth = depth ? depth : d.depth;
  p->device = d.id;
  p->refreshMap();
  s.current = p->id;
  s.currentDevice = d.id;
  return p->id;
}

// Screen ports are refused because other ports borrow their pixels. Closing the current port
// leaves none current.
void closePort(DrawingPort id) {
  State& s = state();
  auto it = s.ports.find(id);
  if (it == s.ports.end() || it->second->deviceScreen) return;
  if (s.current == id) s.current = 0;
  s.ports.erase(it);
}

int32_t clampCoord(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }

}  // namespace

Port::~Port() = default;

// Copies the buffer address, size and origin into the public map, so it has to run again after any
// of them changes. The stride is in pixels: 1024 gives 4096 bytes a row. The far edges are
// clamped, so an origin of 30000 with a height of 5000 ends at 32767.
void Port::refreshMap() {
  map.baseAddress = pixels;
  map.rowBytes = stride * 4;
  map.bounds = ShortRect{int16_t(originV), int16_t(originH), int16_t(clampCoord(originV + height)),
                         int16_t(clampCoord(originH + width))};
  map.pixelSize = 32;
  map.componentSize = 8;
  map.componentCount = 3;
  map.colors = nullptr;
}

Port* port(DrawingPort id) {
  State& s = state();
  auto it = s.ports.find(id);
  return it == s.ports.end() ? nullptr : it->second.get();
}

Port* current() { return port(state().current); }

// Matches by address, so only a pointer obtained from a port's own map is found; a copy of the map
// is not.
Port* portOfMap(const PixelMap* m) {
  if (!m) return nullptr;
  for (auto& [id, p] : state().ports)
    if (&p->map == m) return p.get();
  return nullptr;
}

// Keeps the high byte of each channel, so red 0xDD6B becomes 0xDD, and sets the top byte to 0xFF.
uint32_t pixelOf(const RGBColor& c) {
  return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | (c.blue >> 8);
}

// Multiplying by 257 repeats the byte, so 0xDD becomes 0xDDDD and 0xFF reaches the full 0xFFFF.
// pixelOf turns the result back into the same red, green and blue.
RGBColor rgbOf(uint32_t px) {
  return RGBColor{uint16_t(((px >> 16) & 0xFF) * 257), uint16_t(((px >> 8) & 0xFF) * 257),
                  uint16_t((px & 0xFF) * 257)};
}

// Drawing may touch only what lies in the buffer, the port rectangle, the clip, the visible region
// and, if given, the extra region, all in local coordinates. An empty clip or visible region means
// nothing is drawn, not that there is no limit.
Clip effectiveClip(const Port& p, const Rgn* extra) {
  Clip c;
  IRect buffer{p.originV, p.originH, p.originV + p.height, p.originH + p.width};
  IRect box = intersect(buffer, p.portRect);
  if (!extra && (p.clip.isRect() || p.clip.empty()) && (p.vis.isRect() || p.vis.empty())) {
    // The common case: rectangles all through, no region arithmetic.
    if (!p.clip.empty()) box = intersect(box, p.clip.bounds());
    else box = IRect{};
    if (!p.vis.empty()) box = intersect(box, p.vis.bounds());
    else box = IRect{};
    c.rect = true;
    c.box = box;
    c.rgn = Rgn::fromRect(box);
    return c;
  }
  Rgn r = Rgn::fromRect(box);
  r = combine(r, p.clip, Op::Intersect);
  r = combine(r, p.vis, Op::Intersect);
  if (extra) r = combine(r, *extra, Op::Intersect);
  // An empty result also counts as a rectangle, with an empty box, so callers can take the simple
  // path for it.
  c.rect = r.isRect() || r.empty();
  c.box = r.empty() ? IRect{} : r.bounds();
  c.rgn = std::move(r);
  return c;
}

}  // namespace mantlet::gfx

using namespace mantlet::gfx;

namespace {
const Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

void logRect(const char* name, const ShortRect* r) {
  if (logging() && r)
    logCall(std::string(name) + " " + std::to_string(r->top) + " " + std::to_string(r->left) +
            " " + std::to_string(r->bottom) + " " + std::to_string(r->right));
}
}  // namespace

extern "C" {

// ---- rectangles -----------------------------------------------------------------------------

void AssignRect(ShortRect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  // The arguments run left, top, right, bottom, while the struct is filled top, left, bottom,
  // right.
  if (r) *r = ShortRect{top, left, bottom, right};
}

bool RectsEqual(const ShortRect* a, const ShortRect* b) {
  return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
         a->right == b->right;
}

// A null rectangle counts as empty, which lets callers check both at once. Right and bottom edges
// are exclusive.
bool RectIsEmpty(const ShortRect* r) { return !r || r->bottom <= r->top || r->right <= r->left; }

void ShiftRect(ShortRect* r, int16_t dh, int16_t dv) {
  if (!r) return;
  r->left = int16_t(r->left + dh);
  r->right = int16_t(r->right + dh);
  r->top = int16_t(r->top + dv);
  r->bottom = int16_t(r->bottom + dv);
}

// Negative amounts grow the rectangle. One that closes up is set to all zeros: a width of 10 inset
// by 5 leaves left equal to right.
void InsetRectBy(ShortRect* r, int16_t dh, int16_t dv) {
  if (!r) return;
  r->left = int16_t(r->left + dh);
  r->right = int16_t(r->right - dh);
  r->top = int16_t(r->top + dv);
  r->bottom = int16_t(r->bottom - dv);
  if (RectIsEmpty(r)) *r = ShortRect{0, 0, 0, 0};
}

bool IntersectRects(const ShortRect* a, const ShortRect* b, ShortRect* out) {
  if (!a || !b || !out) return false;
  IRect r = intersect(fromShort(*a), fromShort(*b));
  *out = toShort(r);
  return !r.empty();
}

// The result is built aside first, so out may be one of the inputs. Empty inputs get no special
// treatment: a rectangle of zeros still stretches the union to 0, 0.
void UnionRects(const ShortRect* a, const ShortRect* b, ShortRect* out) {
  if (!a || !b || !out) return;
  ShortRect r{std::min(a->top, b->top), std::min(a->left, b->left),
              std::max(a->bottom, b->bottom), std::max(a->right, b->right)};
  *out = r;
}

bool PointInRect(ShortPoint p, const ShortRect* r) {
  return r && p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom;
}

// Gives 16.16 fixed point, so 1 over 2 is 0x8000, and division cuts toward zero. A zero
// denominator gives the largest value, or the smallest for a negative numerator.
int32_t FixedFromRatio(int16_t numerator, int16_t denominator) {
  if (denominator == 0) return numerator >= 0 ? INT32_MAX : INT32_MIN;
  return int32_t((int64_t(numerator) << 16) / denominator);
}

// The product needs 64 bits before the shift: 1.5 times 2 is 0x18000 times 0x20000, shifted to
// 0x30000. Results out of range stick at the limits.
int32_t MultiplyFixed(int32_t a, int32_t b) {
  int64_t r = (int64_t(a) * b) >> 16;
  return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// Halves round upward: 2.5 gives 3 and -2.5 gives -2. The sum is done in 64 bits so that adding
// the half cannot overflow.
int16_t RoundFixed(int32_t f) { return int16_t((int64_t(f) + 0x8000) >> 16); }

// ---- devices --------------------------------------------------------------------------------

GraphicsDevice FirstGraphicsDevice(void) { return state().devices.front().id; }

// Returns 0 after the last device and for an unknown one, which ends a walk begun with
// FirstGraphicsDevice.
GraphicsDevice NextGraphicsDevice(GraphicsDevice d) {
  auto& v = state().devices;
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i].id == d) return v[i + 1].id;
  return 0;
}

GraphicsDevice MainGraphicsDevice(void) { return state().devices.front().id; }

bool DeviceHasAttribute(GraphicsDevice d, int16_t attribute) {
  Device* dev = device(d);
  if (!dev) return false;
  switch (attribute) {
    // The main device is simply the first in the list.
    case kDeviceIsMain: return dev == &state().devices.front();
    case kDeviceIsScreen:
    case kDeviceIsActive: return true;
    default: return false;
  }
}

LayerError GetDeviceBounds(GraphicsDevice d, ShortRect* bounds) {
  Device* dev = device(d);
  if (!dev || !bounds) return kErrParam;
  *bounds = toShort(dev->bounds);
  return kNoErr;
}

int16_t GetDevicePixelDepth(GraphicsDevice d) {
  Device* dev = device(d);
  return dev ? dev->depth : 0;
}

// A null rectangle considers every device. On equal depths the earlier device wins, and a
// rectangle that touches none gives the main device.
GraphicsDevice DeepestDeviceForRect(const ShortRect* r) {
  GraphicsDevice best = 0;
  int16_t depth = -1;
  for (Device& d : state().devices) {
    if (r && intersect(d.bounds, fromShort(*r)).empty()) continue;
    if (d.depth > depth) {
      depth = d.depth;
      best = d.id;
    }
  }
  return best ? best : MainGraphicsDevice();
}

int16_t MenuBarHeight(void) { return 20; }

void GetDesktopRegion(RegionHandle out) {
  Rgn r;
  bool first = true;
  for (Device& d : state().devices) {
    IRect b = d.bounds;
    // Only the main screen carries the menu bar, so the starting screen contributes rows 20 to
    // 767.
    if (first) b.top += MenuBarHeight();
    first = false;
    r = combine(r, Rgn::fromRect(b), Op::Union);
  }
  writeRgn(out, r);
}

// Averages each channel, so black and white give 0x7FFF. Returns false and leaves gray alone on a
// device of less than 4 bits.
bool GetIntermediateGray(GraphicsDevice d, const RGBColor* back, const RGBColor* fore,
                         RGBColor* gray) {
  Device* dev = device(d);
  if (!dev || dev->depth < 4 || !back || !fore || !gray) return false;
  *gray = RGBColor{uint16_t((back->red + fore->red) / 2), uint16_t((back->green + fore->green) / 2),
                   uint16_t((back->blue + fore->blue) / 2)};
  return true;
}

// All rectangles are checked before anything changes, so a bad one leaves the old setup whole.
// Afterwards the devices have new numbers and the old ones no longer resolve. Off-screen worlds
// stay open, since they own their pixels.
LayerError SetGraphicsDevices(int16_t count, const ShortRect* bounds, const int16_t* depths) {
  if (count < 1 || !bounds || !depths) return kErrParam;
  for (int16_t i = 0; i < count; ++i)
    if (RectIsEmpty(&bounds[i])) return kErrParam;
  State& s = state();
  // Ports drawing on the old screens lose their pixels: close them.
  std::vector<DrawingPort> gone;
  // Numbers are gathered first because erasing inside this loop would invalidate its iterator.
  for (auto& [id, p] : s.ports)
    if (!p->ownsPixels || p->deviceScreen) gone.push_back(id);
  for (DrawingPort id : gone) {
    if (s.current == id) s.current = 0;
    s.ports.erase(id);
  }
  s.devices.clear();
  for (int16_t i = 0; i < count; ++i)
    s.devices.push_back(Device{s.nextDevice++, fromShort(bounds[i]), depths[i]});
  s.currentDevice = s.devices.front().id;
  return kNoErr;
}

DrawingPort DevicePort(GraphicsDevice d) {
  Device* dev = device(d);
  return dev ? screenPort(*dev) : 0;
}

// ---- ports ----------------------------------------------------------------------------------

DrawingPort OpenColorDrawingPort(void) { return openOnMainScreen(0); }
void CloseColorDrawingPort(DrawingPort p) { closePort(p); }
// Differs from the colour version only in the recorded depth of 1; both draw into the same 32-bit
// buffer.
DrawingPort OpenDrawingPort(void) { return openOnMainScreen(1); }
void CloseDrawingPort(DrawingPort p) { closePort(p); }
DrawingPort GetCurrentDrawingPort(void) { return state().current; }

// An unknown number, 0 included, leaves the current port as it was. Otherwise the current device
// follows the port's own.
void SetCurrentDrawingPort(DrawingPort p) {
  Port* x = port(p);
  if (!x) return;
  state().current = p;
  if (x->device) state().currentDevice = x->device;
}

bool IsValidDrawingPort(DrawingPort p) { return port(p) != nullptr; }

// Every world keeps 32-bit pixels, so a colour table and the flags change nothing here.
LayerError NewOffscreenWorld(OffscreenWorld* world, int16_t depth, const ShortRect* bounds,
                             const ColorTable* /*colors*/, GraphicsDevice dev, int32_t /*flags*/) {
  if (!world || !bounds || RectIsEmpty(bounds)) return kErrParam;
  // A depth of 0 asks for that of the deepest screen.
  if (depth == 0) depth = GetDevicePixelDepth(DeepestDeviceForRect(nullptr));
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
    return kErrParam;
  int32_t w = bounds->right - bounds->left, h = bounds->bottom - bounds->top;
  // The limit is 2^26 pixels, or 256 MiB at four bytes each, so 8192 by 8192 just fits. The
  // product is taken in 64 bits because two 16-bit spans can overflow 32.
  if (int64_t(w) * h > (int64_t(1) << 26)) return kErrMemory;
  Port* p = makePort(w, h, true);
  p->originH = bounds->left;
  p->originV = bounds->top;
  p->globalH = bounds->left;  // a world is on no screen: its coordinates are its own
  p->globalV = bounds->top;
  p->portRect = fromShort(*bounds);
  p->depth = depth;
  p->device = device(dev) ? dev : MainGraphicsDevice();
  p->refreshMap();
  *world = p->id;
  return kNoErr;
}

// Frees only ports that own their pixels and are not screens; a port opened on the main screen is
// ignored here and needs CloseDrawingPort or CloseColorDrawingPort.
void FreeOffscreenWorld(OffscreenWorld world) {
  Port* p = port(world);
  if (!p || !p->ownsPixels || p->deviceScreen) return;
  closePort(world);
}

void GetCurrentDrawingWorld(DrawingPort* p, GraphicsDevice* d) {
  if (p) *p = state().current;
  if (d) *d = state().currentDevice;
}

void SetCurrentDrawingWorld(DrawingPort p, GraphicsDevice d) {
  // The port goes first because selecting it also sets the device; a valid device given here then
  // overrides that.
  SetCurrentDrawingPort(p);
  if (device(d)) state().currentDevice = d;
}

// Locks nest as a plain count and do not move the pixels; an extra unlock stops at 0.
bool LockPixelImage(OffscreenWorld world) {
  Port* p = port(world);
  if (!p) return false;
  ++p->locks;
  return true;
}

void UnlockPixelImage(OffscreenWorld world) {
  Port* p = port(world);
  if (p && p->locks > 0) --p->locks;
}

// The map lives inside the port, so the pointer lasts until the port is closed, and later origin
// changes show through it.
const PixelMap* GetPortPixelMap(DrawingPort id) {
  Port* p = port(id);
  return p ? &p->map : nullptr;
}

int16_t GetPortPixelDepth(DrawingPort id) {
  Port* p = port(id);
  return p ? p->depth : 0;
}

void GetPortRect(DrawingPort id, ShortRect* r) {
  Port* p = port(id);
  if (!r) return;
  *r = p ? toShort(p->portRect) : ShortRect{0, 0, 0, 0};
}

// Moves neither the pixels nor the origin, so the map needs no refresh. A rectangle larger than
// the buffer is cut down in effectiveClip.
void SetPortRect(DrawingPort id, const ShortRect* r) {
  Port* p = port(id);
  if (p && r) p->portRect = fromShort(*r);
}

// Renumbers the coordinates without moving pixels. Going from 0 to 100, the pixel at h = 5 is now
// at 105, and 105 - 100 still finds column 5. The visible region shifts along to stay on the same
// pixels; the clip keeps its numbers and so covers different ones.
void SetPortOrigin(int16_t h, int16_t v) {
  Port* p = current();
  if (!p) return;
  int32_t dh = h - p->portRect.left, dv = v - p->portRect.top;
  if (!dh && !dv) return;
  // Called before the fields below change, so it sees the port with its old origin.
  recOrigin(*p, dh, dv);
  p->portRect.left += dh;
  p->portRect.right += dh;
  p->portRect.top += dv;
  p->portRect.bottom += dv;
  p->originH += dh;
  p->originV += dv;
  p->vis.offset(dh, dv);
  p->refreshMap();
}

void SetPortVisibleRegion(DrawingPort id, RegionHandle rgn) {
  Port* p = port(id);
  // Read into a temporary, so a region that cannot be read leaves the visible region unchanged.
  Rgn r;
  if (p && readRgn(rgn, &r)) p->vis = r;
}

void LocalPointToGlobal(ShortPoint* pt) {
  Port* p = current();
  if (!p || !pt) return;
  // With originH 100 and globalH 40, h = 130 becomes 70; GlobalPointToLocal turns 70 back into 130
  // unless clamping cut the value.
  pt->h = int16_t(clampCoord(pt->h - p->originH + p->globalH));
  pt->v = int16_t(clampCoord(pt->v - p->originV + p->globalV));
}

void GlobalPointToLocal(ShortPoint* pt) {
  Port* p = current();
  if (!p || !pt) return;
  pt->h = int16_t(clampCoord(pt->h - p->globalH + p->originH));
  pt->v = int16_t(clampCoord(pt->v - p->globalV + p->originV));
}

// Changes only the numbers used to convert between local and global points; the pixels and the map
// stay put.
void SetPortGlobalPosition(DrawingPort id, int16_t h, int16_t v) {
  Port* p = port(id);
  if (!p) return;
  p->globalH = h;
  p->globalV = v;
}

// The rectangle is copied in local coordinates and may reach past the port, since effectiveClip
// cuts it down later.
void SetClipRect(const ShortRect* r) {
  Port* p = current();
  if (p && r) p->clip = Rgn::fromRect(fromShort(*r));
}

void SetClipRegion(RegionHandle rgn) {
  Port* p = current();
  Rgn r;
  if (p && readRgn(rgn, &r)) p->clip = r;
}

void GetClipRegion(RegionHandle out) {
  Port* p = current();
  if (p) writeRgn(out, p->clip);
}

// ---- pen and colours ------------------------------------------------------------------------

void MovePenTo(int16_t h, int16_t v) {
  Port* p = current();
  if (!p) return;
  p->penH = h;
  p->penV = v;
  // While a polygon is being collected, each move also adds a point to it. ShortPoint takes v
  // first.
  if (p->polygon) p->polygon->push_back(ShortPoint{v, h});
}

// Goes through MovePenTo, so a relative move also adds its end point to an open polygon.
void MovePenBy(int16_t dh, int16_t dv) {
  Port* p = current();
  if (p) MovePenTo(int16_t(p->penH + dh), int16_t(p->penV + dv));
}

void GetPenLocation(ShortPoint* pt) {
  Port* p = current();
  if (pt) *pt = p ? ShortPoint{int16_t(p->penV), int16_t(p->penH)} : ShortPoint{0, 0};
}

void SetPenSize(int16_t width, int16_t height) {
  Port* p = current();
  if (!p) return;
  // Negative sizes become 0.
  p->penWidth = std::max<int16_t>(width, 0);
  p->penHeight = std::max<int16_t>(height, 0);
}

void SetPenMode(int16_t mode) {
  Port* p = current();
  if (p) p->penMode = mode;
}

void SetPenPattern(const Pattern* pat) {
  Port* p = current();
  if (p && pat) p->penPat = *pat;
}

void SetBackPattern(const Pattern* pat) {
  Port* p = current();
  if (p && pat) p->backPat = *pat;
}

// The pen's location, the colours and the back pattern are left as they are.
void ResetPen(void) {
  Port* p = current();
  if (!p) return;
  p->penWidth = p->penHeight = 1;
  p->penMode = kModePatCopy;
  p->penPat = kBlack;
}

void SavePenState(PenState* s) {
  Port* p = current();
  if (!p || !s) return;
  s->location = ShortPoint{int16_t(p->penV), int16_t(p->penH)};
  // The size is stored as a point: height in v and width in h. RestorePenState reads it back the
  // same way.
  s->size = ShortPoint{p->penHeight, p->penWidth};
  s->mode = p->penMode;
  s->pattern = p->penPat;
}

// Sets the location directly rather than through MovePenTo, so restoring adds no point to an open
// polygon.
void RestorePenState(const PenState* s) {
  Port* p = current();
  if (!p || !s) return;
  p->penH = s->location.h;
  p->penV = s->location.v;
  p->penWidth = s->size.h;
  p->penHeight = s->size.v;
  p->penMode = s->mode;
  p->penPat = s->pattern;
}

void GetStandardPattern(int16_t which, Pattern* out) {
  static const Pattern kPatterns[5] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}},
      {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},  // light gray
      {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},  // gray
      {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},  // dark gray
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // Numbers outside 0 to 4 take the nearest end, so 7 gives the solid pattern.
  if (out) *out = kPatterns[std::clamp<int16_t>(which, 0, 4)];
}

void SetForeColorRGB(const RGBColor* c) {
  Port* p = current();
  if (p && c) p->fore = *c;
}

void SetBackColorRGB(const RGBColor* c) {
  Port* p = current();
  if (p && c) p->back = *c;
}

void GetForeColorRGB(RGBColor* c) {
  Port* p = current();
  // With no current port the answer is black, and the matching background call answers white.
  if (c) *c = p ? p->fore : RGBColor{0, 0, 0};
}

void GetBackColorRGB(RGBColor* c) {
  Port* p = current();
  if (c) *c = p ? p->back : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

}  // extern "C"

namespace {
// An unknown number returns false and leaves the colour unset, so the callers below must check
// before using it.
bool basicColor(int32_t n, RGBColor* c) {
  switch (n) {
    case kBasicBlack: *c = {0, 0, 0}; return true;
    case kBasicWhite: *c = {0xFFFF, 0xFFFF, 0xFFFF}; return true;
    case kBasicRed: *c = {0xDD6B, 0x08C2, 0x06A2}; return true;
    case kBasicGreen: *c = {0x0000, 0x8000, 0x11B0}; return true;
    case kBasicBlue: *c = {0x0000, 0x0000, 0xD400}; return true;
    case kBasicCyan: *c = {0x0241, 0xAB54, 0xEAFF}; return true;
    case kBasicMagenta: *c = {0xF2D7, 0x0856, 0x84EC}; return true;
    case kBasicYellow: *c = {0xFC00, 0xF37D, 0x052F}; return true;
    default: return false;
  }
}

}  // namespace

extern "C" {

// An unknown colour number keeps the present colour.
void SetForeColorNumber(int32_t n) {
  RGBColor c;
  if (basicColor(n, &c)) SetForeColorRGB(&c);
}

void SetBackColorNumber(int32_t n) {
  RGBColor c;
  if (basicColor(n, &c)) SetBackColorRGB(&c);
}

void SetOperationColor(const RGBColor* c) {
  Port* p = current();
  if (p && c) p->opColor = *c;
}

}  // extern "C"

namespace mantlet::gfx {
// Gives other source files a way to reach logRect, which is local to this one; it logs nothing
// when logging is off or the rectangle is null.
void logRectCall(const char* name, const ShortRect* r) { logRect(name, r); }
}  // namespace mantlet::gfx
