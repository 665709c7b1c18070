#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>

#include "engine/progress_controls.h"

namespace ferrox {

/// The progress controls the core drives, over Qt widgets. They may be called from the thread
/// that runs a copy: every change reaches the widget through a queued call on the UI thread.
class TQtProgressBarControl : public TProgressBarControl {
 public:
  explicit TQtProgressBarControl(QProgressBar* bar) : bar_(bar) {}
  void SetMax(long long max) override;
  void SetPosition(long long position) override;
  long long Max() const override { return max_; }
  long long Position() const override { return position_; }

 private:
  QPointer<QProgressBar> bar_;
  std::atomic<long long> max_{0};
  std::atomic<long long> position_{0};
};

class TQtLabelControl : public TLabelControl {
 public:
  explicit TQtLabelControl(QLabel* label) : label_(label) {}
  void SetText(const std::string& text) override;
  void SetHint(const std::string& hint) override;
  std::string Text() const override;

 private:
  QPointer<QLabel> label_;
  mutable std::mutex mutex_;
  std::string text_;
};

class TQtMemoControl : public TMemoControl {
 public:
  explicit TQtMemoControl(QPlainTextEdit* memo) : memo_(memo) {}
  void Clear() override;
  void AddLine(const std::string& line) override;

 private:
  QPointer<QPlainTextEdit> memo_;
};

}  // namespace ferrox
