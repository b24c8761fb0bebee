/*
 * Holds the linked lists and buffers hanging off an XbiHeaderInfo. Records are appended at the
 * tail of singly linked lists, the auxiliary and map-info buffers are filled chunk by chunk, and
 * everything is freed again. One remembered tail per list kind is kept at file level and shared by
 * all headers. It is used only while its recorded head equals the list being appended to;
 * otherwise the list is walked from its head. Locater entries live in a file-level pending chain
 * that the header only points to. ReleaseHeaderLists frees that chain with the other lists and
 * resets every tail.
 */
#include "doralex/container/header_lists.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace dlx {
namespace {

// Remembered tails, so that appending stays constant-time however many
// records a header holds. A tail counts only while its list head is the
// one it was found for.
template <typename Element>
struct Tail {
  Element* head = nullptr;
  Element* tail = nullptr;

  // The `!tail` test covers a tail cleared by a reset. With a different head, such as another
  // header's list, the chain is walked once, and later appends reuse the found tail.
  void append(Element*& listHead, Element* element) {
    if (!listHead) {
      listHead = element;
    } else {
      if (head != listHead || !tail) {
        tail = listHead;
        while (tail->next) tail = tail->next;
      }
      tail->next = element;
    }
    head = listHead;
    tail = element;
  }
};

// Each element is deleted in turn, and the head ends up null.
template <typename Element>
void freeList(Element*& head) {
  while (head) {
    Element* next = head->next;
    delete head;
    head = next;
  }
}

Tail<SplitElement> splitTail;
Tail<EraseArea> eraseAreaTail;
Tail<EraseInfoElement> eraseInfoTail;
Tail<LocaterEntry> locaterTail;
// Owned here: locater_list only shares this chain.
LocaterEntry* pendingLocaters = nullptr;
// The bytes actually allocated for aux_data, which may be fewer than aux_data_capacity.
uint32_t auxAllocated = 0;

}  // namespace

int SplitElementInsert(XbiHeaderInfo* info, const SplitElement& element) {
  // On a failed allocation the list stays unchanged and 1 is returned.
  auto* copy = new (std::nothrow) SplitElement(element);
  if (!copy) return 1;
  copy->next = nullptr;
  splitTail.append(info->split_list, copy);
  return 0;
}

SplitElement* LastSplitElement(XbiHeaderInfo* info) {
  if (!info->split_list) return nullptr;
  // The walk below is needed only when the remembered tail belongs to another list.
  if (splitTail.head == info->split_list && splitTail.tail) return splitTail.tail;
  SplitElement* last = info->split_list;
  while (last->next) last = last->next;
  return last;
}

int AppendEraseArea(XbiHeaderInfo* info, uint32_t start, uint32_t end) {
  auto* area = new (std::nothrow) EraseArea{start, end, nullptr};
  if (!area) return 1;
  eraseAreaTail.append(info->erase_area_list, area);
  return 0;
}

EraseInfoElement* AppendEraseInfoElement(XbiHeaderInfo* info) {
  auto* element = new (std::nothrow) EraseInfoElement{};
  if (element) eraseInfoTail.append(info->erase_info_list, element);
  return element;
}

bool AppendLocaterEntry(const uint32_t values[4]) {
  auto* entry = new (std::nothrow) LocaterEntry{{values[0], values[1], values[2], values[3]}, nullptr};
  if (!entry) return false;
  locaterTail.append(pendingLocaters, entry);
  return true;
}

void AttachLocaterList(XbiHeaderInfo* info) { info->locater_list = pendingLocaters; }

// For capacity 1000 with 600 bytes available, 600 bytes are allocated and capacity reads 1000. A
// zero size still allocates one byte so the pointer is not null. A failed allocation sets both the
// capacity and auxAllocated to 0.
void CreateAuxBuffer(XbiHeaderInfo* info, uint32_t capacity, uint32_t bytesAvailable) {
  std::free(info->aux_data);
  uint32_t size = capacity < bytesAvailable ? capacity : bytesAvailable;
  info->aux_data = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  auxAllocated = info->aux_data ? size : 0;
  info->aux_data_capacity = info->aux_data ? capacity : 0;
}

void AppendAuxChunk(XbiHeaderInfo* info, const uint8_t* chunk, uint32_t length) {
  // The sum is taken in 64 bits so it cannot wrap. With 590 bytes filled, a 20-byte chunk gives
  // 610, which exceeds an allocation of 600, so the whole chunk is dropped.
  uint64_t filled = uint64_t{info->aux_data_filled} + length;
  if (filled > info->aux_data_capacity || filled > auxAllocated || length == 0) return;
  std::memcpy(info->aux_data + info->aux_data_filled, chunk, length);
  info->aux_data_filled = static_cast<uint32_t>(filled);
}

bool CreateMapInfo(XbiHeaderInfo* info, uint16_t size) {
  std::free(info->map_info);
  info->map_info = nullptr;
  info->map_info_size = size;
  info->map_info_received = 0;
  // With size 0 the buffer stays null, and AppendMapInfo then accepts only empty chunks.
  if (size == 0) return true;
  info->map_info = static_cast<uint8_t*>(std::calloc(size, 1));
  return info->map_info != nullptr;
}

bool AppendMapInfo(XbiHeaderInfo* info, const uint8_t* chunk, uint32_t length) {
  // The size check comes first, so an empty chunk is accepted even without a buffer.
  if (uint64_t{info->map_info_received} + length > info->map_info_size) return false;
  if (length == 0) return true;
  if (!info->map_info) return false;
  std::memcpy(info->map_info + info->map_info_received, chunk, length);
  info->map_info_received += length;
  return true;
}

void ReleaseHeaderLists(XbiHeaderInfo* info) {
  std::free(info->aux_data);
  info->aux_data = nullptr;
  info->aux_data_capacity = 0;
  info->aux_data_filled = 0;
  auxAllocated = 0;
  std::free(info->map_info);
  info->map_info = nullptr;
  info->map_info_received = 0;
  freeList(info->erase_area_list);
  freeList(info->erase_info_list);
  freeList(info->split_list);
  // locater_list is the pending list (or empty): free that chain once.
  info->locater_list = nullptr;
  freeList(pendingLocaters);
  // The tails are reset together with the freed lists, so none of them still points at deleted
  // elements.
  splitTail = {};
  eraseAreaTail = {};
  eraseInfoTail = {};
  locaterTail = {};
}

}  // namespace dlx
