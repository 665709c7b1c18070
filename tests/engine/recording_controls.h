#pragma once

#include <string>
#include <vector>

#include "engine/progress_controls.h"

namespace ferrox::testing {

/// A progress bar that keeps its values and every position it was given.
class TRecordingProgressBar : public TProgressBarControl {
 public:
  void SetMax(long long max) override { max_ = max; }
  void SetPosition(long long position) override {
    position_ = position;
    positions.push_back(position);
  }
  long long Max() const override { return max_; }
  long long Position() const override { return position_; }

  std::vector<long long> positions;

 private:
  long long max_ = 100;
  long long position_ = 0;
};

/// A label that keeps its text, its hint and how often its text was set.
class TRecordingLabel : public TLabelControl {
 public:
  void SetText(const std::string& text) override {
    text_ = text;
    ++textChanges;
  }
  void SetHint(const std::string& hint) override { this->hint = hint; }
  std::string Text() const override { return text_; }

  std::string hint;
  int textChanges = 0;

 private:
  std::string text_;
};

/// A memo that keeps its lines.
class TRecordingMemo : public TMemoControl {
 public:
  void Clear() override { lines.clear(); }
  void AddLine(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;
};

}  // namespace ferrox::testing
