#pragma once

namespace ferrox {

/// Makes the wizard's pages, areas and controllers creatable by name.
void RegisterWizardClasses();

}  // namespace ferrox
