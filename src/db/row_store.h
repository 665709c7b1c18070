#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ferrox {

/// One value of a result row; nothing for NULL.
using TResultValue = std::optional<std::string>;
using TResultRow = std::vector<TResultValue>;
/// A value seen where it lies (valid while its owner holds it); nothing for NULL.
using TValueView = std::optional<std::string_view>;

/// The rows of a result held compactly: every row is one run of bytes inside large blocks (the
/// end of each value, then the values' bytes), so a million short rows cost little more than
/// their text, without an allocation per value or per row. Rows are appended, replaced (the new
/// bytes are appended and the row points at them) and erased; blocks of another store are taken
/// over without copying the rows.
class TRowStore {
 public:
  explicit TRowStore(size_t columns = 0) : columns_(columns) {}
  TRowStore(TRowStore&&) noexcept = default;
  TRowStore& operator=(TRowStore&&) noexcept = default;
  TRowStore(const TRowStore&) = delete;
  TRowStore& operator=(const TRowStore&) = delete;

  size_t Columns() const { return columns_; }
  size_t Size() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }
  /// The bytes of the values appended so far (what the window's memory cap counts).
  uint64_t ValueBytes() const { return valueBytes_; }
  /// The bytes held in blocks, replaced rows included.
  uint64_t HeldBytes() const;

  /// Appends a row of Columns() values.
  void Append(std::span<const TValueView> values);
  void Append(const TResultRow& row);
  /// The value of a row's column, valid until the store changes.
  TValueView Value(size_t row, size_t column) const;
  TResultRow Row(size_t row) const;
  /// Gives a row new values (the old bytes stay unused until the store is cleared).
  void Replace(size_t row, const TResultRow& values);
  void Erase(size_t row);
  /// Empties the store for rows of that many columns.
  void Clear(size_t columns);
  /// Moves the other store's rows (of as many columns) after these rows, taking over its
  /// blocks; its last block is cut to what it holds first.
  void Absorb(TRowStore&& other);

 private:
  struct TBlock {
    std::unique_ptr<char[]> Data;
    size_t Used = 0;
    size_t Capacity = 0;
  };
  struct TRowPlace {
    uint32_t Block;
    uint32_t Offset;
  };

  /// Room for a row of that many bytes; returns where it goes.
  TRowPlace Reserve(size_t bytes);
  void Write(TRowPlace place, std::span<const TValueView> values);
  const char* RowStart(size_t row) const;

  size_t columns_;
  std::vector<TBlock> blocks_;
  std::vector<TRowPlace> rows_;
  uint64_t valueBytes_ = 0;
};

}  // namespace ferrox
