// The settings menu's "Control Bindings" tab.

#include "sys/Telvo3SettingsMenuLocal.h"

namespace Telvo3Settings {

void InitBindingEntries() {}

void DrawBindingsMenu() {}

} // namespace Telvo3Settings
