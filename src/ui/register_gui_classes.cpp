#include "ui/register_gui_classes.h"

namespace ferrox {

void RegisterGuiClasses() {}

}  // namespace ferrox
