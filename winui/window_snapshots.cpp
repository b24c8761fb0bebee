#include "winui/window_snapshots.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "host/host_timings.h"

namespace winui {
namespace {

// Long enough for the controls to paint after their parent.
constexpr UINT kSettleMs = 50;

struct Pending {
  HWND root = nullptr;
  std::string name;
};

struct Snapshots {
  std::string folder;
  std::map<UINT_PTR, Pending> pending;
  std::map<std::string, std::vector<unsigned char>> last;
};

Snapshots* snapshots() {
  static Snapshots* kept = []() -> Snapshots* {
    const char* folder = std::getenv("UPDATETOOL_WINDOW_SNAPSHOTS");
    if (!testTimingsInstalled() || folder == nullptr || *folder == '\0') return nullptr;
    auto* made = new Snapshots;
    made->folder = folder;
    return made;
  }();
  return kept;
}

void put32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// The client area of `root` as it stands on the screen, as 24-bit rows bottom-up.
bool capture(HWND root, BITMAPINFOHEADER* header, std::vector<unsigned char>* pixels) {
  RECT client{};
  if (!::GetClientRect(root, &client) || client.right <= 0 || client.bottom <= 0) return false;
  HDC screen = ::GetDC(root);
  HDC copy = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ before = ::SelectObject(copy, bitmap);
  ::BitBlt(copy, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  ::SelectObject(copy, before);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const size_t stride = (static_cast<size_t>(client.right) * 3 + 3) / 4 * 4;
  pixels->assign(stride * static_cast<size_t>(client.bottom), 0);
  const int rows = ::GetDIBits(copy, bitmap, 0, static_cast<UINT>(client.bottom), pixels->data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(copy);
  ::ReleaseDC(root, screen);
  *header = info.bmiHeader;
  return rows > 0;
}

void write(const Snapshots& kept, const std::string& name, const BITMAPINFOHEADER& header,
           const std::vector<unsigned char>& pixels) {
  std::vector<unsigned char> file = {'B', 'M'};
  put32(file, static_cast<uint32_t>(14 + 40 + pixels.size()));
  put32(file, 0);
  put32(file, 14 + 40);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&header);
  file.insert(file.end(), bytes, bytes + 40);
  file.insert(file.end(), pixels.begin(), pixels.end());
  // Written beside and renamed into place: a reader never sees half a picture.
  const std::string path = kept.folder + "\\" + name + ".bmp";
  const std::string part = path + ".part";
  FILE* out = std::fopen(part.c_str(), "wb");
  if (out == nullptr) return;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) == 0 && written) {
    ::MoveFileExW(Wide(part).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

// Takes the pending picture of `timer`; `onlyFirst`: only when none of its
// name was written yet (the screen is already changing).
void take(Snapshots& kept, UINT_PTR timer, bool onlyFirst) {
  ::KillTimer(nullptr, timer);
  const auto found = kept.pending.find(timer);
  if (found == kept.pending.end()) return;
  const Pending pending = found->second;
  kept.pending.erase(found);
  if (!::IsWindow(pending.root) || !::IsWindowVisible(pending.root)) return;
  if (onlyFirst && kept.last.count(pending.name) != 0) return;
  BITMAPINFOHEADER header{};
  std::vector<unsigned char> pixels;
  if (!capture(pending.root, &header, &pixels)) return;
  std::vector<unsigned char>& last = kept.last[pending.name];
  if (last == pixels) return;
  last = pixels;
  write(kept, pending.name, header, pixels);
}

void CALLBACK onSettled(HWND, UINT, UINT_PTR timer, DWORD) {
  if (Snapshots* kept = snapshots()) take(*kept, timer, false);
}

// The timer of the picture pending for `root`, or 0.
UINT_PTR pendingFor(const Snapshots& kept, HWND root) {
  for (const auto& [timer, pending] : kept.pending) {
    if (pending.root == root) return timer;
  }
  return 0;
}

}  // namespace

void scheduleSnapshot(HWND window, const std::string& name) {
  Snapshots* kept = snapshots();
  if (kept == nullptr) return;
  HWND root = ::GetAncestor(window, GA_ROOT);
  // One picture at a time per window: a window that repaints all the time
  // (the progress) is still taken.
  if (const UINT_PTR timer = pendingFor(*kept, root)) {
    if (kept->pending[timer].name == name) return;
    // The screen changes before its picture was due: what shows is still it.
    take(*kept, timer, true);
  }
  const UINT_PTR timer = ::SetTimer(nullptr, 0, kSettleMs, onSettled);
  if (timer != 0) kept->pending[timer] = Pending{root, name};
}

void takeSnapshotNow(HWND window) {
  Snapshots* kept = snapshots();
  if (kept == nullptr) return;
  HWND root = ::GetAncestor(window, GA_ROOT);
  ::UpdateWindow(root);
  if (const UINT_PTR timer = pendingFor(*kept, root)) take(*kept, timer, false);
}

}  // namespace winui
