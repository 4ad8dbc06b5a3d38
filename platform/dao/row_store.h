// Inside the database layer: compact copies of rows read from a statement.
// A snapshot keeps its rows here, and a dynaset the values its key walk read
// (see recordset.h). Each value is kept as SQLite gave it (integer, real,
// UTF-8 text, blob or null) in a 16-byte cell, texts and blobs of more than
// eight bytes in blocks of their own; a VARIANT is made only when a field is read, so copying a row
// costs little more than stepping the statement does. Storage grows by
// blocks that never move, taken from the connection's BlockPool and given
// back to it, so record sets opened one after another reuse the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/dao/column_type.h"
#include "platform/dao/values.h"

struct sqlite3_stmt;

namespace zov::dao {

// Blocks of kBlockBytes kept for reuse, up to a bound; one per connection.
class BlockPool {
 public:
  static constexpr size_t kBlockBytes = 128 * 1024;
  explicit BlockPool(size_t keepBytes) : keep_(keepBytes / kBlockBytes) {}
  std::unique_ptr<char[]> Take();
  void Give(std::unique_ptr<char[]> block);

 private:
  size_t keep_;
  std::vector<std::unique_ptr<char[]>> free_;
};

class RowStore {
 public:
  RowStore() = default;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;
  ~RowStore() { Release(); }

  // Drops every row and sets the number of values per row; blocks come from
  // pool (null: plain allocations).
  void Reset(size_t columns, BlockPool* pool);
  // Drops every row, gives the blocks back, and forgets the pool.
  void Release();
  size_t Rows() const { return rows_; }
  // Bytes held, for the callers' memory bounds.
  size_t Bytes() const { return bytes_; }

  // Copies columns first .. first + columns - 1 of the statement's current
  // row as a new row; returns its number.
  size_t Append(sqlite3_stmt* stmt, int first);

  StoredValue Get(size_t row, size_t column) const {
    if (row - lastFirstRow_ >= rowsPerBlock_) {
      lastBlock_ = row / rowsPerBlock_;
      lastFirstRow_ = lastBlock_ * rowsPerBlock_;
    }
    const Cell& cell =
        reinterpret_cast<const Cell*>(cellBlocks_[lastBlock_].get())[(row - lastFirstRow_) * columns_ + column];
    StoredValue value;
    value.storage = static_cast<int>(cell.storage);
    if (cell.storage == kText || cell.storage == kBlob) {
      value.data = cell.bytes <= kInlineBytes ? cell.inlined : cell.data;
      value.bytes = cell.bytes;
    } else {
      value.integer = cell.integer;  // also the bits of a real; the reader takes the member of its storage
      std::memcpy(&value.real, &cell.real, sizeof value.real);
    }
    return value;
  }
  Variant Value(size_t row, size_t column, const JetColumnType& type) const {
    return ValueFromStorage(Get(row, column), type);
  }

 private:
  struct Cell {
    uint32_t storage;
    uint32_t bytes;  // text and blob length
    union {
      long long integer;
      double real;
      const char* data;  // text and blob bytes, in a text block
      char inlined[8];   // text and blob of at most 8 bytes, kept in the cell itself
    };
  };
  static constexpr uint32_t kInlineBytes = 8;
  static_assert(sizeof(Cell) == 16);
  // SQLite's storage classes, as cells keep them.
  static constexpr uint32_t kText = 3;
  static constexpr uint32_t kBlob = 4;

  std::unique_ptr<char[]> NewBlock(size_t bytes);
  Cell* NextRow();
  const char* KeepBytes(const void* data, size_t bytes) {
    if (textBlocks_.empty() || bytes > textSizes_.back() - textUsed_) NewTextBlock(bytes);
    char* out = textBlocks_.back().get() + textUsed_;
    if (bytes <= 16) {
      for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<const char*>(data)[i];
    } else {
      std::memcpy(out, data, bytes);
    }
    textUsed_ += bytes;
    return out;
  }
  void NewTextBlock(size_t bytes);

  BlockPool* pool_ = nullptr;
  // The block of the row last read: walks read rows in order, so most reads
  // find their row there without a division.
  mutable size_t lastBlock_ = 0;
  mutable size_t lastFirstRow_ = 0;
  size_t columns_ = 0;
  size_t rowsPerBlock_ = 0;
  size_t rows_ = 0;
  size_t rowsInLastBlock_ = 0;
  size_t bytes_ = 0;
  std::vector<std::unique_ptr<char[]>> cellBlocks_;  // rowsPerBlock_ rows each
  std::vector<std::unique_ptr<char[]>> textBlocks_;
  std::vector<size_t> textSizes_;  // of each text block
  size_t textUsed_ = 0;            // bytes used of the last text block
};

}  // namespace zov::dao
