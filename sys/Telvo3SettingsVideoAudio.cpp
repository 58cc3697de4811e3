// The settings menu's "Video Options" and "Audio Options" tabs.

#include "sys/Telvo3SettingsMenuLocal.h"

namespace Telvo3Settings {

float audioMenuItemOffset = 0.0f;

void InitVideoOptionsMenu() {}

void DrawVideoOptionsMenu() {}

void InitAudioOptionsMenu() {}

void DrawAudioOptionsMenu() {}

} // namespace Telvo3Settings
