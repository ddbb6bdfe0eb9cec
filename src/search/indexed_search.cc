#include "search/indexed_search.h"

#include <algorithm>
#include <cstring>

#include "shell/context.h"

namespace librix {
namespace {

constexpr size_t kDateColumn = 45;
constexpr size_t kDateWidth = 9;

void PutSlot(CatalogRecord& record, int slot, std::string_view line) {
  std::string& target = record.Slot(slot);
  const size_t n = std::min<size_t>(line.size(), kSlotWidth);
  std::memcpy(target.data(), line.data(), n);
  std::memset(target.data() + n, ' ', kSlotWidth - n);
}

}  // namespace

void ReadEntryText(Context& ctx, InputFile& catalog, const IndexEntry& entry,
                   const std::array<std::string, 2>& kept, CatalogRecord& record) {
  // The index may be damaged or older than the catalog: an entry that does not
  // lie inside the file is an error, never a read of someone else's bytes.
  const int64_t offset = entry.entryOffset;
  DosError err = offset < 0 || offset > catalog.Size() ? dos::kInputPastEnd : catalog.Seek(offset);
  if (!CheckStep(ctx, 8, err)) return;
  const int64_t want = int64_t{entry.entryLength} - 2;
  std::string text;
  if (want < 0 || offset + want > catalog.Size()) {
    err = dos::kInputPastEnd;
  } else {
    text.resize(static_cast<size_t>(want));
    size_t got = 0;
    err = catalog.Read(text.data(), text.size(), got);
    if (err == dos::kOk && got < text.size()) err = dos::kInputPastEnd;
  }
  if (!CheckStep(ctx, 9, err)) return;

  // Lines end in CR LF, or in LF or CR alone, as the line reader takes them.
  int slot = 1;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    PutSlot(record, slot, std::string_view(text).substr(start, end - start));
    if (slot < kEntrySlots) ++slot;
    if (end == text.size()) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }

  const std::string date = record.Slot(2).substr(kDateColumn - 1, kDateWidth);
  record.Slot(1) = kept[0];
  record.Slot(2) = kept[1];
  record.Slot(2).replace(kDateColumn - 1, kDateWidth, date);
  record.dateText = date;
}

}  // namespace librix
