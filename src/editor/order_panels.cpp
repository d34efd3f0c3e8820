// The order-command panels (slots 36 to 46). Until they are built, the order commands show the
// picture that names them below the route list.
#include "editor/command_panel.h"

void CreateOrderPanels(ScreenBase*[kScreenSlots]) {}
