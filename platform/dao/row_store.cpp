// Compact row copies: cells and text in pooled blocks.
#include "platform/dao/row_store.h"

#include <sqlite3.h>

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
  const size_t block = rows_ / rowsPerBlock_;
  if (block == cellBlocks_.size())
    cellBlocks_.push_back(NewBlock(std::max(BlockPool::kBlockBytes, columns_ * sizeof(Cell))));
  // A block's cells are left unset until written: each is written before it is read.
  Cell* cells = reinterpret_cast<Cell*>(cellBlocks_[block].get());
  return cells + (rows_++ % rowsPerBlock_) * columns_;
}

const char* RowStore::KeepBytes(const void* data, size_t bytes) {
  if (textBlocks_.empty() || bytes > textSizes_.back() - textUsed_) {
    const size_t size = std::max(bytes, BlockPool::kBlockBytes);
    textBlocks_.push_back(NewBlock(size));
    textSizes_.push_back(size);
    textUsed_ = 0;
  }
  char* out = textBlocks_.back().get() + textUsed_;
  std::memcpy(out, data, bytes);
  textUsed_ += bytes;
  return out;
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
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        const void* data = cell.storage == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                                       : sqlite3_value_blob(value);
        const int bytes = sqlite3_value_bytes(value);
        cell.bytes = static_cast<uint32_t>(bytes);
        cell.data = bytes > 0 ? KeepBytes(data, static_cast<size_t>(bytes)) : "";
        break;
      }
      default:
        cell.integer = 0;
        break;
    }
  }
  return row;
}

StoredValue RowStore::Get(size_t row, size_t column) const {
  assert(row < rows_ && column < columns_);
  if (row - lastFirstRow_ >= rowsPerBlock_) {
    lastBlock_ = row / rowsPerBlock_;
    lastFirstRow_ = lastBlock_ * rowsPerBlock_;
  }
  const Cell& cell =
      reinterpret_cast<const Cell*>(cellBlocks_[lastBlock_].get())[(row - lastFirstRow_) * columns_ + column];
  StoredValue value;
  value.storage = static_cast<int>(cell.storage);
  switch (cell.storage) {
    case SQLITE_INTEGER:
      value.integer = cell.integer;
      break;
    case SQLITE_FLOAT:
      value.real = cell.real;
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
      value.data = cell.data;
      value.bytes = cell.bytes;
      break;
    default:
      break;
  }
  return value;
}

}  // namespace zov::dao
