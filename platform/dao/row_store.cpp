// Compact row copies: cells and text in pooled blocks.
#include "platform/dao/row_store.h"

#include <sqlite3.h>

static_assert(SQLITE_TEXT == 3 && SQLITE_BLOB == 4);

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zov::dao {

std::unique_ptr<char[]> BlockPool::Take() {
  if (free_.empty()) return std::unique_ptr<char[]>(new char[kBlockBytes]);
  std::unique_ptr<char[]> block = std::move(free_.back());
  free_.pop_back();
  return block;
}

void BlockPool::Give(std::unique_ptr<char[]> block) {
  if (free_.size() < keep_) free_.push_back(std::move(block));
}

void RowStore::Release() {
  for (size_t i = 0; i < cellBlocks_.size(); ++i)
    if (pool_ && rowsPerBlock_ * columns_ * sizeof(Cell) <= BlockPool::kBlockBytes) pool_->Give(std::move(cellBlocks_[i]));
  for (size_t i = 0; i < textBlocks_.size(); ++i)
    if (pool_ && textSizes_[i] == BlockPool::kBlockBytes) pool_->Give(std::move(textBlocks_[i]));
  cellBlocks_.clear();
  textBlocks_.clear();
  textSizes_.clear();
  textUsed_ = 0;
  rows_ = 0;
  rowsInLastBlock_ = 0;
  bytes_ = 0;
  lastBlock_ = 0;
  lastFirstRow_ = 0;
  pool_ = nullptr;
}

void RowStore::Reset(size_t columns, BlockPool* pool) {
  Release();
  pool_ = pool;
  columns_ = columns;
  // Rows never straddle two blocks; a row wider than a block has one of its own.
  rowsPerBlock_ = columns ? std::max<size_t>(1, BlockPool::kBlockBytes / (columns * sizeof(Cell))) : 0;
}

std::unique_ptr<char[]> RowStore::NewBlock(size_t bytes) {
  bytes_ += bytes;
  if (pool_ && bytes == BlockPool::kBlockBytes) return pool_->Take();
  return std::unique_ptr<char[]>(new char[bytes]);
}

RowStore::Cell* RowStore::NextRow() {
  if (rowsInLastBlock_ == rowsPerBlock_ || cellBlocks_.empty()) {
    cellBlocks_.push_back(NewBlock(std::max(BlockPool::kBlockBytes, columns_ * sizeof(Cell))));
    rowsInLastBlock_ = 0;
  }
  // A block's cells are left unset until written: each is written before it is read.
  Cell* cells = reinterpret_cast<Cell*>(cellBlocks_.back().get());
  ++rows_;
  return cells + (rowsInLastBlock_++) * columns_;
}

void RowStore::NewTextBlock(size_t bytes) {
  const size_t size = std::max(bytes, BlockPool::kBlockBytes);
  textBlocks_.push_back(NewBlock(size));
  textSizes_.push_back(size);
  textUsed_ = 0;
}

size_t RowStore::Append(sqlite3_stmt* stmt, int first) {
  const size_t row = rows_;
  Cell* cells = NextRow();
  for (size_t c = 0; c < columns_; ++c) {
    // The column's value object: one call per column, then cheap reads.
    sqlite3_value* value = sqlite3_column_value(stmt, first + static_cast<int>(c));
    Cell& cell = cells[c];
    cell.storage = static_cast<uint32_t>(sqlite3_value_type(value));
    cell.bytes = 0;
    switch (cell.storage) {
      case SQLITE_INTEGER:
        cell.integer = sqlite3_value_int64(value);
        break;
      case SQLITE_FLOAT:
        cell.real = sqlite3_value_double(value);
        break;
      case kText:
      case kBlob: {
        const void* data = cell.storage == kText ? static_cast<const void*>(sqlite3_value_text(value))
                                                       : sqlite3_value_blob(value);
        const int bytes = sqlite3_value_bytes(value);
        cell.bytes = static_cast<uint32_t>(bytes);
        if (cell.bytes <= kInlineBytes) {
          cell.integer = 0;
          if (bytes > 0) std::memcpy(cell.inlined, data, static_cast<size_t>(bytes));
        } else {
          cell.data = KeepBytes(data, static_cast<size_t>(bytes));
        }
        break;
      }
      default:
        cell.integer = 0;
        break;
    }
  }
  return row;
}

}  // namespace zov::dao
