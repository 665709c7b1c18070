/*
 * Keeps rows packed in a chain of byte blocks, with one block-and-offset place per row in rows_. A
 * row is a header of 32-bit value ends, one per column with the top bit marking NULL, followed by
 * the values' bytes back to back. Replace writes a fresh copy and Erase drops only the place, so
 * old bytes stay in their blocks until Clear; valueBytes_ counts live value bytes, HeldBytes the
 * allocated room.
 */
#include "db/row_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ferrox {

namespace {

// A row starts with the end of each of its values (counted from the first value's byte) as a
// 32-bit number; the top bit marks NULL.
constexpr uint32_t kNullBit = 0x80000000u;
constexpr size_t kEndBytes = sizeof(uint32_t);
// Blocks grow from small (a result of a few rows stays small) to this size.
constexpr size_t kFirstBlockBytes = 4096;
constexpr size_t kLargestBlockBytes = 1 << 20;

// Rows lie back to back without padding, so a header word may be unaligned and is copied out
// rather than read in place.
uint32_t EndAt(const char* row, size_t column) {
  uint32_t end;
  std::memcpy(&end, row + column * kEndBytes, kEndBytes);
  return end;
}

// A NULL adds only its header word. Example: "ab", NULL, "xyz" need 3 × 4 + 5 = 17 bytes.
size_t RowBytes(std::span<const TValueView> values) {
  size_t bytes = values.size() * kEndBytes;
  for (const auto& value : values) {
    if (value) bytes += value->size();
  }
  return bytes;
}

std::vector<TValueView> Views(const TResultRow& row) {
  std::vector<TValueView> views;
  views.reserve(row.size());
  for (const auto& value : row) {
    views.push_back(value ? TValueView(*value) : std::nullopt);
  }
  return views;
}

}  // namespace

uint64_t TRowStore::HeldBytes() const {
  uint64_t bytes = rows_.capacity() * sizeof(TRowPlace);
  for (const auto& block : blocks_) bytes += block.Capacity;
  return bytes;
}

TRowStore::TRowPlace TRowStore::Reserve(size_t bytes) {
  // Ends must stay below the NULL bit, so a row of 2^31 bytes or more is refused.
  if (bytes >= kNullBit) throw std::length_error("A row of 2 GB or more cannot be held.");
  if (blocks_.empty() || blocks_.back().Capacity - blocks_.back().Used < bytes) {
    // Capacities double from 4096 up to 1 MiB, but a larger row gets a block of exactly its size;
    // any room left in the old block is not used again.
    const size_t previous = blocks_.empty() ? kFirstBlockBytes / 2 : blocks_.back().Capacity;
    TBlock block;
    block.Capacity = std::max(bytes, std::min(previous * 2, kLargestBlockBytes));
    block.Data = std::make_unique<char[]>(block.Capacity);
    blocks_.push_back(std::move(block));
  }
  TBlock& block = blocks_.back();
  const TRowPlace place{static_cast<uint32_t>(blocks_.size() - 1),
                        static_cast<uint32_t>(block.Used)};
  block.Used += bytes;
  return place;
}

void TRowStore::Write(TRowPlace place, std::span<const TValueView> values) {
  char* row = blocks_[place.Block].Data.get() + place.Offset;
  char* bytes = row + values.size() * kEndBytes;
  uint32_t end = 0;
  for (size_t column = 0; column < values.size(); ++column) {
    // A NULL keeps the running end, so it has zero length. Example: "ab", NULL, "xyz" store ends
    // 2, 2 with the NULL bit, and 5.
    uint32_t mark = kNullBit;
    if (values[column]) {
      std::memcpy(bytes + end, values[column]->data(), values[column]->size());
      end += static_cast<uint32_t>(values[column]->size());
      valueBytes_ += values[column]->size();
      mark = 0;
    }
    const uint32_t stored = end | mark;
    std::memcpy(row + column * kEndBytes, &stored, kEndBytes);
  }
}

void TRowStore::Append(std::span<const TValueView> values) {
  if (values.size() != columns_) throw std::invalid_argument("The row has the wrong column count.");
  const TRowPlace place = Reserve(RowBytes(values));
  Write(place, values);
  rows_.push_back(place);
}

void TRowStore::Append(const TResultRow& row) { Append(Views(row)); }

const char* TRowStore::RowStart(size_t row) const {
  const TRowPlace place = rows_.at(row);
  return blocks_[place.Block].Data.get() + place.Offset;
}

TValueView TRowStore::Value(size_t row, size_t column) const {
  if (column >= columns_) throw std::out_of_range("No such column.");
  const char* start = RowStart(row);
  const uint32_t end = EndAt(start, column);
  if (end & kNullBit) return std::nullopt;
  // The previous end with its NULL bit cleared is where this value begins; for column 2 above that
  // is 2, giving 3 bytes.
  const uint32_t begin = column == 0 ? 0 : EndAt(start, column - 1) & ~kNullBit;
  return std::string_view(start + columns_ * kEndBytes + begin, end - begin);
}

TResultRow TRowStore::Row(size_t row) const {
  TResultRow values(columns_);
  for (size_t column = 0; column < columns_; ++column) {
    if (const TValueView value = Value(row, column)) values[column] = std::string(*value);
  }
  return values;
}

void TRowStore::Replace(size_t row, const TResultRow& values) {
  if (row >= rows_.size()) throw std::out_of_range("No such row.");
  const auto views = Views(values);
  if (views.size() != columns_) throw std::invalid_argument("The row has the wrong column count.");
  for (size_t column = 0; column < columns_; ++column) {
    // Only the live byte count drops; the old bytes stay in their block.
    if (const TValueView old = Value(row, column)) valueBytes_ -= old->size();
  }
  const TRowPlace place = Reserve(RowBytes(views));
  Write(place, views);
  rows_[row] = place;
}

void TRowStore::Erase(size_t row) {
  if (row >= rows_.size()) throw std::out_of_range("No such row.");
  for (size_t column = 0; column < columns_; ++column) {
    if (const TValueView old = Value(row, column)) valueBytes_ -= old->size();
  }
  // Later rows move down one place; the row's bytes are not freed.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
}

void TRowStore::Clear(size_t columns) {
  columns_ = columns;
  blocks_.clear();
  rows_.clear();
  // Releasing the place vector's room lowers HeldBytes as well.
  rows_.shrink_to_fit();
  valueBytes_ = 0;
}

void TRowStore::Absorb(TRowStore&& other) {
  if (other.Empty()) return;
  if (other.columns_ != columns_)
    throw std::invalid_argument("The rows have another column count.");
  // Absorbed blocks go after this store's, so their block numbers shift by this count.
  const auto first = static_cast<uint32_t>(blocks_.size());
  for (auto& block : other.blocks_) {
    // Only the last block has room to speak of (a block is filled until a row does not fit).
    if (&block == &other.blocks_.back() && block.Used < block.Capacity) {
      auto data = std::make_unique<char[]>(block.Used);
      std::memcpy(data.get(), block.Data.get(), block.Used);
      block.Data = std::move(data);
      block.Capacity = block.Used;
    }
    blocks_.push_back(std::move(block));
  }
  rows_.reserve(rows_.size() + other.rows_.size());
  for (const TRowPlace place : other.rows_) rows_.push_back({place.Block + first, place.Offset});
  valueBytes_ += other.valueBytes_;
  other.Clear(other.columns_);
}

}  // namespace ferrox
