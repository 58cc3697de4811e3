#ifndef NORV_TOOLS_COMPILERS_MATBUILD_MATBUILD_H
#define NORV_TOOLS_COMPILERS_MATBUILD_MATBUILD_H

// The "MatbuildDir" command: one lit material per diffuse texture of textures/<folder>,
// written to materials/<folder>.mtr below the save path.

#include <string>

#include "zxlib/containers/StrList.h"

class zxCmdArgs;

// The file's text for the names listed in the folder, in their order.
std::string MatBuild_MaterialText(const char *folder, const char *extension, const zxStrList &names);

void MatBuildDir_f(const zxCmdArgs &args);

#endif
