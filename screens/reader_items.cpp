#include "screens/reader_items.h"

#include <algorithm>

namespace screens {

std::string readerName(const ReaderItem& item) {
  return item.rightToLeft ? "\xE2\x80\x8F" + item.name : item.name;
}

bool readsTheSame(const std::vector<ReaderItem>& before, const std::vector<ReaderItem>& after) {
  return std::equal(before.begin(), before.end(), after.begin(), after.end(), [](const ReaderItem& a, const ReaderItem& b) {
    return a.id == b.id && a.name == b.name && a.kind == b.kind && a.enabled == b.enabled;
  });
}

std::vector<ReaderEvent> readerChanges(const std::vector<ReaderItem>& before, const std::vector<ReaderItem>& after) {
  std::vector<ReaderEvent> events;
  bool reordered = before.size() != after.size();
  for (size_t i = 0; i < after.size(); ++i) {
    const ReaderItem& now = after[i];
    const bool alert = now.kind == ReaderItem::Kind::Alert;
    const auto was = std::find_if(before.begin(), before.end(), [&](const ReaderItem& b) { return b.id == now.id; });
    if (was == before.end()) {
      reordered = true;
      events.push_back({alert ? ReaderEvent::Type::Alert : ReaderEvent::Type::Shown, now.id});
      continue;
    }
    if (i >= before.size() || before[i].id != now.id) reordered = true;
    if (was->name != now.name || was->kind != now.kind) {
      events.push_back({alert ? ReaderEvent::Type::Alert : ReaderEvent::Type::NameChanged, now.id});
    }
    if (was->enabled != now.enabled) events.push_back({ReaderEvent::Type::EnabledChanged, now.id});
  }
  if (reordered) events.push_back({ReaderEvent::Type::Reordered, kReaderWindowId});
  return events;
}

}  // namespace screens
