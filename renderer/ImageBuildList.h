#ifndef NORV_RENDERER_IMAGEBUILDLIST_H
#define NORV_RENDERER_IMAGEBUILDLIST_H

// The image manager's list of offline compression commands for a build, as the framework's
// "startBuild" and "finishBuild" reach it: through imageBuildList (the manager behind
// globalImages), without the manager's class and so without linking the renderer. Null in
// programs without the renderer.
class zxImageBuildList {
public:
	// Empties the list of images recorded for a build.
	virtual void StartBuild() = 0;
	// Completes the list started by StartBuild.
	virtual void FinishBuild(bool removeDups = false) = 0;

protected:
	~zxImageBuildList() = default;
};

extern zxImageBuildList *imageBuildList;

#endif
