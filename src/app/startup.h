#pragma once

#include <string>

namespace ferrox {

class TMemoryLogAppender;
class TSettingsStore;

/// What the process does once before the application object exists: the debug log on the
/// "Global" logger, the per-user "config.ini", the start-dialog setting and the registration
/// of the core's classes with the class registry.
void InitializeProcess();

/// Registers every class of the core that is created by name. Safe to call more than once.
void RegisterCoreClasses();

/// The debug log of TDebugHelper: a memory log of everything on "Global", read by the error
/// report.
TMemoryLogAppender& DebugLog();

/// Whether the start dialog is shown: the negation of "NotShowLaunch" under the product's
/// registry key. A missing value is created empty and counts as "show".
bool ReadShowStartDialog(TSettingsStore& store);
/// Ticking "Do not show on start" stores "NotShowLaunch" = "-1"; clearing it stores "0".
void WriteShowStartDialog(TSettingsStore& store, bool show);

}  // namespace ferrox
