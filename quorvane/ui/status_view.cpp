// The status list, its model and the document between it and the pipe.
#include "quorvane/ui/status_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <atomic>
#include <mutex>

#include "quorvane/engine/screen_pipe.h"
#include "quorvane/engine/string_table.h"

namespace zov::quorvane {

namespace {

constexpr int kInitialColumnWidth = 1024;
constexpr int kRepaintMilliseconds = 50;

bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

}  // namespace

// ---- The model ------------------------------------------------------------------

int StatusLineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant StatusLineModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
  return lines_[index.row()];
}

QVariant StatusLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return QString::fromUtf8(LoadStringId(kIdsStatusHeading));
  return {};
}

void StatusLineModel::Append(std::vector<QString> lines) {
  lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

void StatusLineModel::Publish() {
  const int count = LineCount();
  if (count == rows_) return;
  beginInsertRows(QModelIndex(), rows_, count - 1);
  rows_ = count;
  endInsertRows();
}

// ---- The view -------------------------------------------------------------------

CQuorvaneView::CQuorvaneView(QWidget* parent) : QTreeView(parent) {
  setModel(&model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::StyledPanel);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  repaintTimer_.setSingleShot(true);
  QObject::connect(&repaintTimer_, &QTimer::timeout, this, [this] { ShowLastLine(); });
  sinceRepaint_.start();
}

void CQuorvaneView::OnInitialUpdate() { setColumnWidth(0, kInitialColumnWidth); }

QString CQuorvaneView::Line(int row) const { return row >= 0 && row < LineCount() ? model_.Line(row) : QString(); }

void CQuorvaneView::AddLines(std::vector<QString> lines) {
  model_.Append(std::move(lines));
  if (repaintTimer_.isActive()) return;
  const qint64 since = sinceRepaint_.elapsed();
  repaintTimer_.start(since >= kRepaintMilliseconds ? 0 : static_cast<int>(kRepaintMilliseconds - since));
}

void CQuorvaneView::ShowLastLine() {
  model_.Publish();
  scrollToBottom();
  viewport()->update();
  sinceRepaint_.restart();
}

void CQuorvaneView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  setColumnWidth(0, viewport()->width());
}

void CQuorvaneView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (onDoubleClick_) onDoubleClick_();
  QTreeView::mouseDoubleClickEvent(event);
}

// ---- The document ---------------------------------------------------------------

// What the pipe's reader holds: it may be called on any thread, also while
// the document goes away on the GUI thread.
struct CMessageDoc::Link {
  std::mutex mutex;
  CMessageDoc* doc = nullptr;
  std::atomic<bool> queued{false};
};

CMessageDoc::CMessageDoc() : link_(std::make_shared<Link>()) { link_->doc = this; }

CMessageDoc::~CMessageDoc() {
  {
    std::lock_guard<std::mutex> guard(link_->mutex);
    link_->doc = nullptr;
  }
  if (pipe_) pipe_->ClearReader();
}

void CMessageDoc::SetPipe(ScreenMessagePipe* pipe) {
  if (pipe_) pipe_->ClearReader();
  pipe_ = pipe;
  if (!pipe_) return;
  std::shared_ptr<Link> link = link_;
  pipe_->SetReader([link] {
    // On the GUI thread the line goes to the list at once (with any that
    // other threads queued before it).
    if (OnGuiThread()) {
      if (link->doc) link->doc->TakePipeLines();
      return;
    }
    std::lock_guard<std::mutex> guard(link->mutex);
    if (!link->doc || link->queued.exchange(true)) return;
    QMetaObject::invokeMethod(
        qApp,
        [link] {
          link->queued = false;
          if (link->doc) link->doc->TakePipeLines();
        },
        Qt::QueuedConnection);
  });
}

void CMessageDoc::TakePipeLines() {
  if (!pipe_) return;
  std::vector<std::string> taken = pipe_->TakeLines();
  if (!view_ || taken.empty()) return;
  std::vector<QString> lines;
  lines.reserve(taken.size());
  for (const std::string& text : taken) lines.push_back(QString::fromStdString(text));
  view_->AddLines(std::move(lines));
}

void CMessageDoc::AddLine(const std::string& text) {
  if (view_) AddLineToList(view_, text);
}

void CMessageDoc::AddLineToList(CQuorvaneView* list, const std::string& text) {
  list->AddLines({QString::fromStdString(text)});
}

}  // namespace zov::quorvane
