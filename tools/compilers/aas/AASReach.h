#ifndef NORV_TOOLS_COMPILERS_AAS_AASREACH_H
#define NORV_TOOLS_COMPILERS_AAS_AASREACH_H

// The links between the areas of a compiled file and the clusters that group them.
// STAND-IN until the reachability and cluster builders: the reachability builder only deletes
// the file's reachabilities, the cluster builder only leaves the zero portal and cluster.

class zxAASFileLocal;
class zxMapFile;

class zxAASReach {
public:
	bool Build(const zxMapFile *mapFile, zxAASFileLocal *file);
};

class zxAASCluster {
public:
	bool Build(zxAASFileLocal *file);
};

#endif
