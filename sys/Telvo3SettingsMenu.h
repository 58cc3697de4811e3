#ifndef NORV_SYS_TELVO3SETTINGSMENU_H
#define NORV_SYS_TELVO3SETTINGSMENU_H

// The settings menu, an ImGui window over the game: control bindings, control, video, audio
// and game options. The dedicated server has the command only, which says why nothing opens.

class zxCmdArgs;

// "telvo3Settings": opens the menu, closes it while an ImGui window has the focus, and
// otherwise brings it to the front.
void Com_Telvo3Settings_f(const zxCmdArgs &args);
// Called as the menu's window bit is set or cleared: pauses the game outside multiplayer.
void Com_OpenCloseTelvo3SettingsMenu(bool open);
// Draws the menu for one ImGui frame.
void Com_DrawTelvo3SettingsMenu();

#endif
