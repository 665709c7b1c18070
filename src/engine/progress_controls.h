#pragma once

#include <string>

namespace ferrox {

/// A progress bar the core drives; the GUI adapts its widget to it, so the core needs no GUI.
class TProgressBarControl {
 public:
  virtual ~TProgressBarControl() = default;
  virtual void SetMax(long long max) = 0;
  virtual void SetPosition(long long position) = 0;
  virtual long long Max() const = 0;
  virtual long long Position() const = 0;
};

/// A one-line text with a hint (shown when the pointer rests on it).
class TLabelControl {
 public:
  virtual ~TLabelControl() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetHint(const std::string& hint) = 0;
  virtual std::string Text() const = 0;
};

/// A growing list of output lines.
class TMemoControl {
 public:
  virtual ~TMemoControl() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& line) = 0;
};

}  // namespace ferrox
