// The window's content: the list of status lines (CQuorvaneView) and the
// document that feeds it from the screen-line pipe (CMessageDoc,
// CQuorvaneDoc).
//
//   CQuorvaneDoc doc;
//   doc.SetView(view);
//   doc.SetPipe(&pipe);          // lines posted anywhere reach the list
//   pipe.Post("Transferring...");
//
// A line posted on the GUI thread is added at once; one posted on another
// thread waits in the pipe until the GUI thread takes the queue, in order,
// whole (one queued call at a time however many lines arrive). Lines are
// appended at once and never removed; the list scrolls to its last line and
// repaints at most every 50 ms, so that thousands of lines a second cost the
// transfer nothing.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zov::quorvane {

class ScreenMessagePipe;

// The lines, one column headed "Status". Appended lines are kept at once
// and reach the view (as rows) when Publish says: every insertion makes the
// view lay itself out and repaint.
class StatusLineModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Append(std::vector<QString> lines);
  // Makes every appended line a row.
  void Publish();
  int LineCount() const { return static_cast<int>(lines_.size()); }
  const QString& Line(int index) const { return lines_[index]; }

 private:
  std::vector<QString> lines_;
  int rows_ = 0;  // the lines the view knows of
};

// A one-column report list of status lines.
class CQuorvaneView : public QTreeView {
 public:
  explicit CQuorvaneView(QWidget* parent = nullptr);

  // The column "Status", 1024 pixels wide until the view's size sets it.
  void OnInitialUpdate();
  // Appends the lines at the bottom; the rows, the scroll and the repaint
  // follow within 50 ms.
  void AddLines(std::vector<QString> lines);
  int LineCount() const { return model_.LineCount(); }
  QString Line(int row) const;
  // What a double-click on the list does besides (the wait's end).
  void SetDoubleClickHandler(std::function<void()> handler) { onDoubleClick_ = std::move(handler); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ShowLastLine();

  StatusLineModel model_;
  QTimer repaintTimer_;
  QElapsedTimer sinceRepaint_;
  std::function<void()> onDoubleClick_;
};

// The document: holds no data, reads the screen-line pipe into its view.
class CMessageDoc {
 public:
  CMessageDoc();
  // Stops the pipe from delivering here.
  virtual ~CMessageDoc();
  CMessageDoc(const CMessageDoc&) = delete;
  CMessageDoc& operator=(const CMessageDoc&) = delete;

  void SetView(CQuorvaneView* view) { view_ = view; }
  // Reads this pipe from now on (null: reads none).
  void SetPipe(ScreenMessagePipe* pipe);

  // One line to the view; nothing without a view.
  virtual void AddLine(const std::string& text);
  virtual void AddLineToList(CQuorvaneView* list, const std::string& text);

 private:
  struct Link;
  // Takes every queued line of the pipe to the view (GUI thread).
  void TakePipeLines();

  CQuorvaneView* view_ = nullptr;
  ScreenMessagePipe* pipe_ = nullptr;
  std::shared_ptr<Link> link_;
};

class CQuorvaneDoc : public CMessageDoc {};

}  // namespace zov::quorvane
