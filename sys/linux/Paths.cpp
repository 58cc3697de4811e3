// Where the program lives and where it writes: the executable's path, the per-user save
// and config folders, and the base folder with the game data.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "sys/posix/Posix.h"
#include "zxlib/Str.h"

static const char *const INSTALLED_BASE_PATH = "/usr/local/share/games/norv06";

static char exe_path[4096];
static char argv_path[4096];
static char save_path[4096];

// An XDG folder variable counts only when set and not empty, as the XDG rules have it.
static const char *EnvFolder(const char *name) {
	const char *value = getenv(name);
	return value && value[0] ? value : nullptr;
}

// HOME, else the home folder of the user's account; null when neither is known.
static const char *HomeFolder() {
	if (const char *home = EnvFolder("HOME")) {
		return home;
	}
	static char pwHome[4096];
	struct passwd pw;
	struct passwd *found = nullptr;
	char buf[4096];
	if (getpwuid_r(getuid(), &pw, buf, sizeof(buf), &found) == 0 && found && found->pw_dir && found->pw_dir[0]) {
		zxStr::Copynz(pwHome, found->pw_dir, sizeof(pwHome));
		return pwHome;
	}
	return nullptr;
}

void Posix_InitPaths(int argc, char **argv) {
	argv_path[0] = '\0';
	if (argc >= 1 && argv && argv[0] && !realpath(argv[0], argv_path)) {
		argv_path[0] = '\0';
	}

	char link[64];
	snprintf(link, sizeof(link), "/proc/%d/exe", (int)getpid());
	ssize_t len = readlink(link, exe_path, sizeof(exe_path) - 1);
	exe_path[len < 1 ? 0 : len] = '\0';
	if (!exe_path[0]) {
		zxStr::Copynz(exe_path, argv_path, sizeof(exe_path));
	}

	save_path[0] = '\0';
	if (const char *dataHome = EnvFolder("XDG_DATA_HOME")) {
		snprintf(save_path, sizeof(save_path), "%s/norv06", dataHome);
	} else if (const char *home = HomeFolder()) {
		snprintf(save_path, sizeof(save_path), "%s/.local/share/norv06", home);
	}
}

void Posix_StartProgram(int argc, char **argv) {
	Sys_KeepLargeBlocks();
	Posix_OpenStandardDescriptors();
	Posix_InitPaths(argc, argv);
	setenv("LC_ALL", "C", 1);
	Posix_InitSignalHandlers();
}

const char *Posix_GetSavePath() {
	return save_path;
}

const char *Posix_GetExePath() {
	return exe_path;
}

bool Sys_GetPath(sysPath_t type, zxStr &path) {
	path.Empty();
	switch (type) {
	case PATH_BASE: {
		if (Sys_IsDirectory(INSTALLED_BASE_PATH)) {
			path = INSTALLED_BASE_PATH;
			return true;
		}
		common->Warning("base path '%s' does not exist", INSTALLED_BASE_PATH);
		if (!exe_path[0]) {
			return false;
		}
		char dir[4096];
		zxStr::Copynz(dir, exe_path, sizeof(dir));
		if (char *slash = strrchr(dir, '/')) {
			*slash = '\0';
		}
		char base[4096 + 8];
		snprintf(base, sizeof(base), "%s/base", dir);
		if (Sys_IsDirectory(base)) {
			path = dir;
			return true;
		}
		path.Empty();
		return false;
	}
	case PATH_CONFIG: {
		// Built as a string so a long home folder is never cut.
		if (const char *configHome = EnvFolder("XDG_CONFIG_HOME")) {
			path = configHome;
			path += "/norv06";
		} else if (const char *home = HomeFolder()) {
			path = home;
			path += "/.config/norv06";
		} else {
			// No home at all: a made-up folder would land files somewhere unexpected.
			return false;
		}
		return true;
	}
	case PATH_SAVE:
		if (!save_path[0]) {
			return false;
		}
		path = save_path;
		return true;
	case PATH_EXE:
		if (!exe_path[0]) {
			return false;
		}
		path = exe_path;
		return true;
	}
	return false;
}

bool Posix_CreatePathRecursive(char *path) {
	struct stat st;
	if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
		return true;
	}
	char *slash = strrchr(path, '/');
	if (!slash) {
		return false;
	}
	*slash = '\0';
	bool parentMade = Posix_CreatePathRecursive(path);
	*slash = '/';
	if (!parentMade) {
		return false;
	}
	return mkdir(path, 0755) == 0;
}
