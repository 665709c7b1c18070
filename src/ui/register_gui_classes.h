#pragma once

namespace ferrox {

/// Registers every class of the window that the core creates by name (the logon forms, and
/// later the wizard's pages, UI packages and controllers). Safe to call more than once.
void RegisterGuiClasses();

}  // namespace ferrox
