#ifndef NORV_FRAMEWORK_MATBUILDTOOLS_H
#define NORV_FRAMEWORK_MATBUILDTOOLS_H

// The flat bump-map baker and the folder material builder as the framework reaches them:
// the handlers of their console commands, which only the client program registers. Both
// pointers are defined in framework/Services.cpp, null until a composition root calls the
// install function beside each tool.

class zxCmdArgs;

class zxMatBuilder {
public:
	virtual ~zxMatBuilder() {}
	// "MatbuildDir <folder> [editorImageExtension]": a material file for a texture folder.
	virtual void MatBuildDir_f(const zxCmdArgs &args) = 0;
};

class zxFlatBumpBaker {
public:
	virtual ~zxFlatBumpBaker() {}
	// "renderbumpFlat [-size width height] model": bakes a normal and a colour map.
	virtual void RenderBumpFlat_f(const zxCmdArgs &args) = 0;
};

extern zxMatBuilder *matBuilder;
extern zxFlatBumpBaker *flatBumpBaker;

// Point matBuilder (tools/compilers/matbuild) and flatBumpBaker
// (tools/compilers/renderbumpflat) at the tools.
void MatBuild_InstallServices();
void RenderBumpFlat_InstallServices();

#endif
