// The render world's render-demo records: the writers of map loads, views, entity and light
// definitions and portal states, and the player of every render command, the render
// system's own (crops, captures, 2D pictures and frame ends) included.

#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DeclSkin.h"
#include "framework/DemoFile.h"
#include "framework/Session.h"
#include "framework/StandIns.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "zxlib/Heap.h"
#include "zxlib/geometry/JointTransform.h"

namespace {

const int JOINT_FLOATS = 12;

// The demo being written when this world is the session's render world, else null.
zxDemoFile *SessionDemo(const zxRenderWorldLocal *world) {
	// The writers, portal states apart, get their file from this test, so calling them while
	// nothing is recorded, or on another world, does nothing.
	if (session == nullptr || session->writeDemo == nullptr || session->rw != world) {
		return nullptr;
	}
	return session->writeDemo;
}

void WriteFloats(zxDemoFile *f, const float *v, int count) {
	for (int i = 0; i < count; i++) {
		f->WriteFloat(v[i]);
	}
}

void ReadFloats(zxDemoFile *f, float *v, int count) {
	for (int i = 0; i < count; i++) {
		f->ReadFloat(v[i]);
	}
}

int SoundIndex(zxSoundEmitter *emitter) {
	return emitter != nullptr ? emitter->Index() : 0;
}

// A record's fixed fields in the demo file's little-endian layout, for one write.
struct recordBuffer_t {
	// Fields are packed back to back as memory holds them, without padding, so the layout relies
	// on a little-endian machine. The adders just advance used; whoever fills a record must keep
	// it within the 512 bytes.
	byte data[512];
	int used = 0;
	void Int(int v) {
		memcpy(data + used, &v, 4);
		used += 4;
	}
	void Floats(const float *v, int count) {
		memcpy(data + used, v, 4 * static_cast<size_t>(count));
		used += 4 * count;
	}
	// One byte, unlike the presence flags, which go through Int and take four. The reader must use
	// the matching width for each.
	void Bool(bool v) { data[used++] = v ? 1 : 0; }
};

// A delete record, and its trace line when asked.
void WriteFree(zxDemoFile *f, int command, qhandle_t handle, const char *trace) {
	// The null test sits here so that WriteFreeEntity and WriteFreeLight can pass SessionDemo's
	// result straight on.
	if (f == nullptr) {
		return;
	}
	// Records open with the DS_RENDER tag and then the command. ProcessDemoCommand starts at the
	// command, so whoever calls it must have consumed the tag already.
	f->WriteInt(DS_RENDER);
	f->WriteInt(command);
	f->WriteInt(handle);
	if (r_showDemo.GetBool()) {
		common->Printf(trace, handle);
	}
}

zxSoundEmitter *EmitterForIndex(int index) {
	// Recorded sounds are indices into the current sound world; without one the reference becomes
	// null. The session itself must exist during playback.
	return session->sw != nullptr ? session->sw->EmitterForIndex(index) : nullptr;
}

} // namespace

// [SECTION] Writing

void zxRenderWorldLocal::StartWritingDemo(zxDemoFile *demo) {
	// The map record goes first because playing it calls InitFromMap, and the portal states after
	// it apply to that map. The file comes from the session and not from the parameter, so
	// session->writeDemo must be set before this call.
	WriteLoadMap();
	for (int i = 0; i < numInterAreaPortals; i++) {
		// Portals that block nothing are left out, as a freshly loaded map is expected to have
		// them that way. Portal handles count from one: doublePortals[0] is written as portal 1.
		if (doublePortals[i].blockingBits != 0) {
			WritePortalState(i + 1, doublePortals[i].blockingBits);
		}
	}
	// Clearing the flags makes WriteVisibleDefs record each light and entity again when it next
	// comes into view, so the new demo does not depend on what an earlier one held.
	for (zxRenderLightLocal *light : lightDefs) {
		if (light != nullptr) {
			light->archived = false;
		}
	}
	for (zxRenderEntityLocal *def : entityDefs) {
		if (def != nullptr) {
			def->archived = false;
		}
	}
}

void zxRenderWorldLocal::StopWritingDemo() {}

void zxRenderWorldLocal::WriteLoadMap() {
	zxDemoFile *f = SessionDemo(this);
	if (f == nullptr) {
		return;
	}
	f->WriteInt(DS_RENDER);
	f->WriteInt(DC_LOADMAP);
	f->WriteInt(LOADMAP_RECORD_VERSION);
	// The player reads both structure sizes to get past them but does not compare them; the
	// version number alone decides whether the demo is accepted.
	f->WriteInt(static_cast<int>(sizeof(renderEntity_t)));
	f->WriteInt(static_cast<int>(sizeof(renderLight_t)));
	// The name field has a fixed width. Zeroing the buffer first gives a short name defined bytes
	// up to the end, and copying one byte less than the field leaves room for the terminator.
	char name[LOADMAP_NAME_BYTES] = {};
	zxStr::Copynz(name, mapName.c_str(), LOADMAP_NAME_BYTES - 1);
	f->Write(name, LOADMAP_NAME_BYTES);
}

void zxRenderWorldLocal::WriteRenderView(const renderView_t *renderView) {
	zxDemoFile *f = SessionDemo(this);
	if (f == nullptr) {
		return;
	}
	f->WriteInt(DS_RENDER);
	f->WriteInt(DC_RENDERVIEW);
	f->WriteInt(renderView->viewID);
	f->WriteInt(renderView->x);
	f->WriteInt(renderView->y);
	f->WriteInt(renderView->width);
	f->WriteInt(renderView->height);
	f->WriteFloat(renderView->fov_x);
	f->WriteFloat(renderView->fov_y);
	f->WriteVec3(renderView->vieworg);
	f->WriteMat3(renderView->viewaxis);
	f->WriteBool(renderView->cramZNear);
	f->WriteBool(renderView->forceUpdate);
	// These two bytes and the closing zero integer carry no data, but ProcessDemoCommand reads
	// them, so dropping them on one side alone would shift everything that follows in the stream.
	f->WriteUnsignedChar(0);
	f->WriteUnsignedChar(0);
	f->WriteInt(renderView->time);
	WriteFloats(f, renderView->shaderParms, MAX_GLOBAL_SHADER_PARMS);
	f->WriteInt(0);
	if (r_showDemo.GetBool()) {
		common->Printf("write DC_RENDERVIEW: %i\n", renderView->time);
	}
}

void zxRenderWorldLocal::WriteVisibleDefs(const viewDef_t *viewDef) {
	// Tested before the walk, not just in the writers: otherwise definitions would be marked
	// archived although nothing had been written, and would then be missing from a later demo.
	if (SessionDemo(this) == nullptr) {
		return;
	}
	for (const viewEntity_t *ve = viewDef->viewEntitys; ve != nullptr; ve = ve->next) {
		// Views may hold entities without a definition; they have no handle to record and are
		// passed over.
		zxRenderEntityLocal *def = ve->entityDef;
		if (def == nullptr || def->archived) {
			continue;
		}
		WriteRenderEntity(def->index, &def->parms);
		// Once marked, the definition is skipped in later views until something clears the flag,
		// as StartWritingDemo does.
		def->archived = true;
	}
	for (const viewLight_t *vl = viewDef->viewLights; vl != nullptr; vl = vl->next) {
		zxRenderLightLocal *light = vl->lightDef;
		if (light == nullptr || light->archived) {
			continue;
		}
		WriteRenderLight(light->index, &light->parms);
		light->archived = true;
	}
}

void zxRenderWorldLocal::WriteRenderEntity(qhandle_t handle, const renderEntity_t *re) {
	zxDemoFile *f = SessionDemo(this);
	if (f == nullptr) {
		return;
	}
	// The fixed part goes out in one write: a demo records every visible entity.
	recordBuffer_t b;
	b.Int(DS_RENDER);
	b.Int(DC_UPDATE_ENTITYDEF);
	b.Int(handle);
	// Pointers mean nothing in a file, so just their presence is written as 0 or 1. The names
	// follow after the fixed part, and ReadRenderEntity looks them up again.
	b.Int(re->hModel != nullptr);
	b.Int(re->entityNum);
	b.Int(re->bodyId);
	b.Floats(re->bounds[0].ToFloatPtr(), 3);
	b.Floats(re->bounds[1].ToFloatPtr(), 3);
	// Zeros written directly are placeholders that ReadRenderEntity reads into a scratch variable;
	// they must stay for the later fields to line up.
	b.Int(0);
	b.Int(0);
	b.Int(re->suppressSurfaceInViewID);
	b.Int(re->suppressShadowInViewID);
	b.Int(re->suppressShadowInLightID);
	b.Int(re->allowSurfaceInViewID);
	b.Floats(re->origin.ToFloatPtr(), 3);
	b.Floats(re->axis.ToFloatPtr(), 9);
	b.Int(re->customShader != nullptr);
	b.Int(re->referenceShader != nullptr);
	b.Int(re->customSkin != nullptr);
	b.Int(re->referenceSound != nullptr);
	b.Floats(re->shaderParms, MAX_ENTITY_SHADER_PARMS);
	for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
		// Nothing of a gui but its presence is recorded; playback allocates a new one for each
		// slot flagged here.
		b.Int(re->gui[i] != nullptr);
	}
	b.Int(0);
	// No joints without their matrices.
	const int numJoints = re->joints != nullptr ? re->numJoints : 0;
	b.Int(numJoints);
	b.Int(0);
	b.Floats(&re->modelDepthHack, 1);
	b.Bool(re->noSelfShadow);
	b.Bool(re->noShadow);
	b.Bool(re->noDynamicInteractions);
	b.Bool(re->weaponDepthHack);
	b.Bool(re->forceUpdate);
	// The fixed part is 157 bytes plus four for each shader parm and each gui slot. Check that sum
	// against the buffer's 512 bytes before adding a field or raising either limit.
	f->Write(b.data, b.used);
	// The names go out in the order custom shader, skin, model, reference shader, sound, which is
	// not the order of their flags. ReadRenderEntity depends on this exact order.
	if (re->customShader != nullptr) {
		f->WriteHashString(re->customShader->GetName());
	}
	if (re->customSkin != nullptr) {
		f->WriteHashString(re->customSkin->GetName());
	}
	if (re->hModel != nullptr) {
		f->WriteHashString(re->hModel->Name());
	}
	if (re->referenceShader != nullptr) {
		f->WriteHashString(re->referenceShader->GetName());
	}
	if (re->referenceSound != nullptr) {
		f->WriteInt(SoundIndex(re->referenceSound));
	}
	// A joint in one write, and the two last fields in another, as the fixed part above.
	for (int i = 0; i < numJoints; i++) {
		// Twelve floats of four bytes make 48 bytes for a joint.
		f->Write(re->joints[i].ToFloatPtr(), JOINT_FLOATS * static_cast<int>(sizeof(float)));
	}
	recordBuffer_t tail;
	// These two fields come after the joints, and the reader expects them only from a
	// renderdemoVersion of 2 or more.
	tail.Int(re->timeGroup);
	tail.Int(re->xrayIndex);
	f->Write(tail.data, tail.used);
	if (r_showDemo.GetBool()) {
		common->Printf("write DC_UPDATE_ENTITYDEF: %i = %s\n", handle, re->hModel ? re->hModel->Name() : "NULL");
	}
}

void zxRenderWorldLocal::WriteRenderLight(qhandle_t handle, const renderLight_t *light) {
	zxDemoFile *f = SessionDemo(this);
	if (f == nullptr) {
		return;
	}
	f->WriteInt(DS_RENDER);
	f->WriteInt(DC_UPDATE_LIGHTDEF);
	f->WriteInt(handle);
	f->WriteMat3(light->axis);
	f->WriteVec3(light->origin);
	f->WriteInt(light->suppressLightInViewID);
	f->WriteInt(light->allowLightInViewID);
	f->WriteBool(light->noShadows);
	f->WriteBool(light->noSpecular);
	f->WriteBool(light->pointLight);
	f->WriteBool(light->parallel);
	f->WriteVec3(light->lightRadius);
	f->WriteVec3(light->lightCenter);
	f->WriteVec3(light->target);
	f->WriteVec3(light->right);
	f->WriteVec3(light->up);
	f->WriteVec3(light->start);
	f->WriteVec3(light->end);
	// The three presence flags are spread among the last fixed fields; the strings and the sound
	// index they announce follow in the same order once those fields are done.
	f->WriteInt(light->prelightModel != nullptr);
	f->WriteInt(light->lightId);
	f->WriteInt(light->shader != nullptr);
	WriteFloats(f, light->shaderParms, MAX_ENTITY_SHADER_PARMS);
	f->WriteInt(light->referenceSound != nullptr);
	if (light->prelightModel != nullptr) {
		f->WriteHashString(light->prelightModel->Name());
	}
	if (light->shader != nullptr) {
		f->WriteHashString(light->shader->GetName());
	}
	if (light->referenceSound != nullptr) {
		f->WriteInt(SoundIndex(light->referenceSound));
	}
	if (r_showDemo.GetBool()) {
		common->Printf("write DC_UPDATE_LIGHTDEF: %i\n", handle);
	}
}

void zxRenderWorldLocal::WriteFreeEntity(qhandle_t handle) {
	WriteFree(SessionDemo(this), DC_DELETE_ENTITYDEF, handle, "write DC_DELETE_ENTITYDEF: %i\n");
}

void zxRenderWorldLocal::WriteFreeLight(qhandle_t handle) {
	WriteFree(SessionDemo(this), DC_DELETE_LIGHTDEF, handle, "write DC_DELETE_LIGHTDEF: %i\n");
}

// Any world's portal changes are recorded: the game's doors move in the session's world
// whatever world a tool renders.
void zxRenderWorldLocal::WritePortalState(qhandle_t portal, int blockingBits) {
	zxDemoFile *f = session != nullptr ? session->writeDemo : nullptr;
	if (f == nullptr) {
		return;
	}
	f->WriteInt(DS_RENDER);
	f->WriteInt(DC_SET_PORTAL_STATE);
	f->WriteInt(portal);
	f->WriteInt(blockingBits);
}

// [SECTION] Reading

void zxRenderWorldLocal::FreeDemoJoints(qhandle_t handle) {
	// Handles outside the list or without joints are accepted and ignored, so callers need not
	// check first. Clearing the slot keeps a second call from freeing the same block.
	if (handle >= 0 && handle < demoJoints.Num() && demoJoints[handle] != nullptr) {
		Mem_Free16(demoJoints[handle]);
		demoJoints[handle] = nullptr;
	}
}

// Reads what WriteRenderEntity writes, from the handle onward, field by field; any change to order
// or width must be made in both.
void zxRenderWorldLocal::ReadRenderEntity(zxDemoFile *f) {
	renderEntity_t ent;
	// References the record does not flag stay null because of this, and fields missing from older
	// demos stay zero.
	memset(&ent, 0, sizeof(ent));
	int index = 0;
	int i = 0;
	f->ReadInt(index);
	if (index < 0) {
		common->Error("ReadRenderEntity: index < 0");
	}
	int hasModel = 0;
	f->ReadInt(hasModel);
	f->ReadInt(ent.entityNum);
	f->ReadInt(ent.bodyId);
	f->ReadVec3(ent.bounds[0]);
	f->ReadVec3(ent.bounds[1]);
	f->ReadInt(i);
	f->ReadInt(i);
	f->ReadInt(ent.suppressSurfaceInViewID);
	f->ReadInt(ent.suppressShadowInViewID);
	f->ReadInt(ent.suppressShadowInLightID);
	f->ReadInt(ent.allowSurfaceInViewID);
	f->ReadVec3(ent.origin);
	f->ReadMat3(ent.axis);
	int hasCustomShader = 0;
	int hasReferenceShader = 0;
	int hasCustomSkin = 0;
	int hasReferenceSound = 0;
	f->ReadInt(hasCustomShader);
	f->ReadInt(hasReferenceShader);
	f->ReadInt(hasCustomSkin);
	f->ReadInt(hasReferenceSound);
	ReadFloats(f, ent.shaderParms, MAX_ENTITY_SHADER_PARMS);
	int hasGui[MAX_RENDERENTITY_GUI] = {};
	for (int g = 0; g < MAX_RENDERENTITY_GUI; g++) {
		f->ReadInt(hasGui[g]);
	}
	f->ReadInt(i);
	f->ReadInt(ent.numJoints);
	f->ReadInt(i);
	f->ReadFloat(ent.modelDepthHack);
	f->ReadBool(ent.noSelfShadow);
	f->ReadBool(ent.noShadow);
	f->ReadBool(ent.noDynamicInteractions);
	f->ReadBool(ent.weaponDepthHack);
	f->ReadBool(ent.forceUpdate);
	if (hasCustomShader) {
		ent.customShader = declManager->FindMaterial(f->ReadHashString());
	}
	if (hasCustomSkin) {
		ent.customSkin = declManager->FindSkin(f->ReadHashString());
	}
	if (hasModel) {
		ent.hModel = renderModelManager->FindModel(f->ReadHashString());
	}
	if (hasReferenceShader) {
		ent.referenceShader = declManager->FindMaterial(f->ReadHashString());
	}
	if (hasReferenceSound) {
		int soundIndex = 0;
		f->ReadInt(soundIndex);
		ent.referenceSound = EmitterForIndex(soundIndex);
	}
	for (int g = 0; g < MAX_RENDERENTITY_GUI; g++) {
		// A flagged slot stays null when there is no gui manager, so a flag in the record does not
		// guarantee a gui.
		ent.gui[g] = hasGui[g] && uiManager != nullptr ? uiManager->Alloc() : nullptr;
	}

	if (ent.numJoints < 0) {
		common->Error("ReadRenderEntity: %i joints", ent.numJoints);
	}
	// The count is the stream's: the matrices are read before anything is allocated for
	// them, so a count the stream cannot hold ends the playback instead of allocating.
	std::vector<float> jointFloats;
	for (int j = 0; j < ent.numJoints; j++) {
		float m[JOINT_FLOATS];
		for (float &v : m) {
			// The length test is what bounds the loop: a huge count stops at the first missing
			// float, and the vector never holds more than the stream delivered plus the usual
			// growth room.
			if (f->ReadFloat(v) != static_cast<int>(sizeof(v))) {
				common->Error("ReadRenderEntity: the stream ends in joint %i of %i", j, ent.numJoints);
			}
		}
		jointFloats.insert(jointFloats.end(), m, m + JOINT_FLOATS);
	}
	// Reading these from an older demo would swallow the start of the next record.
	if (session->renderdemoVersion >= 2) {
		f->ReadInt(ent.timeGroup);
		f->ReadInt(ent.xrayIndex);
	}
	// Must come before the joint list is touched, since the loop below grows that list up to the
	// index.
	if (index > LUDICROUS_INDEX) {
		common->Error("ReadRenderEntity: index = %i", index);
	}

	// Runs even when the new record has no joints, so an entity that has lost its skeleton does
	// not keep the old block.
	FreeDemoJoints(index);
	if (ent.numJoints > 0) {
		// The block belongs to demoJoints, which FreeDemoJoints releases with the matching
		// Mem_Free16; the entity merely points at it. It has to outlive this function because the
		// definition refers to it.
		ent.joints = static_cast<zxJointMat *>(Mem_Alloc16(ent.numJoints * static_cast<int>(sizeof(zxJointMat))));
		for (int j = 0; j < ent.numJoints; j++) {
			memcpy(ent.joints[j].ToFloatPtr(), &jointFloats[j * JOINT_FLOATS], JOINT_FLOATS * sizeof(float));
		}
		// Appends null slots until the index exists: with 2 slots and index 5, four are added,
		// making 6.
		while (demoJoints.Num() <= index) {
			demoJoints.Append(nullptr);
		}
		demoJoints[index] = ent.joints;
	}

	UpdateEntityDef(index, &ent);
	if (r_showDemo.GetBool()) {
		common->Printf("DC_UPDATE_ENTITYDEF: %i = %s\n", index, ent.hModel ? ent.hModel->Name() : "NULL");
	}
}

// The counterpart of WriteRenderLight, bound to the same order. Names are resolved after the fixed
// fields, because that is where the writer put them.
void zxRenderWorldLocal::ReadRenderLight(zxDemoFile *f) {
	renderLight_t light;
	memset(&light, 0, sizeof(light));
	int index = 0;
	f->ReadInt(index);
	if (index < 0) {
		common->Error("ReadRenderLight: index < 0 ");
	}
	f->ReadMat3(light.axis);
	f->ReadVec3(light.origin);
	f->ReadInt(light.suppressLightInViewID);
	f->ReadInt(light.allowLightInViewID);
	f->ReadBool(light.noShadows);
	f->ReadBool(light.noSpecular);
	f->ReadBool(light.pointLight);
	f->ReadBool(light.parallel);
	f->ReadVec3(light.lightRadius);
	f->ReadVec3(light.lightCenter);
	f->ReadVec3(light.target);
	f->ReadVec3(light.right);
	f->ReadVec3(light.up);
	f->ReadVec3(light.start);
	f->ReadVec3(light.end);
	int hasPrelight = 0;
	int hasShader = 0;
	int hasSound = 0;
	f->ReadInt(hasPrelight);
	f->ReadInt(light.lightId);
	f->ReadInt(hasShader);
	ReadFloats(f, light.shaderParms, MAX_ENTITY_SHADER_PARMS);
	f->ReadInt(hasSound);
	if (hasPrelight) {
		light.prelightModel = renderModelManager->FindModel(f->ReadHashString());
	}
	if (hasShader) {
		light.shader = declManager->FindMaterial(f->ReadHashString());
	}
	if (hasSound) {
		int soundIndex = 0;
		f->ReadInt(soundIndex);
		light.referenceSound = EmitterForIndex(soundIndex);
	}
	UpdateLightDef(index, &light);
	if (r_showDemo.GetBool()) {
		common->Printf("DC_UPDATE_LIGHTDEF: %i\n", index);
	}
}

// Plays one command. True comes back just for the end of a frame; false covers ordinary commands
// as well as a null demo or a stream that has run out, so the result does not tell those apart.
bool zxRenderWorldLocal::ProcessDemoCommand(zxDemoFile *readDemo, renderView_t *renderView, int *demoTimeOffset) {
	if (readDemo == nullptr) {
		return false;
	}
	int dc = 0;
	if (readDemo->ReadInt(dc) != static_cast<int>(sizeof(dc))) {
		return false;
	}
	const bool show = r_showDemo.GetBool();
	switch (dc) {
	case DC_LOADMAP: {
		int version = 0;
		int entitySize = 0;
		int lightSize = 0;
		readDemo->ReadInt(version);
		readDemo->ReadInt(entitySize);
		readDemo->ReadInt(lightSize);
		char name[LOADMAP_NAME_BYTES + 1] = {};
		readDemo->Read(name, LOADMAP_NAME_BYTES);
		// Set whatever the stream held, so a name field without a terminator still ends inside the
		// buffer.
		name[LOADMAP_NAME_BYTES - 1] = '\0';
		if (version != LOADMAP_RECORD_VERSION) {
			common->Error("Demo version mismatch.\n");
		}
		if (show) {
			common->Printf("DC_LOADMAP: %s\n", name);
		}
		InitFromMap(name);
		return false;
	}
	case DC_RENDERVIEW: {
		int i = 0;
		unsigned char pad = 0;
		readDemo->ReadInt(renderView->viewID);
		readDemo->ReadInt(renderView->x);
		readDemo->ReadInt(renderView->y);
		readDemo->ReadInt(renderView->width);
		readDemo->ReadInt(renderView->height);
		readDemo->ReadFloat(renderView->fov_x);
		readDemo->ReadFloat(renderView->fov_y);
		readDemo->ReadVec3(renderView->vieworg);
		readDemo->ReadMat3(renderView->viewaxis);
		readDemo->ReadBool(renderView->cramZNear);
		readDemo->ReadBool(renderView->forceUpdate);
		readDemo->ReadUnsignedChar(pad);
		readDemo->ReadUnsignedChar(pad);
		readDemo->ReadInt(renderView->time);
		ReadFloats(readDemo, renderView->shaderParms, MAX_GLOBAL_SHADER_PARMS);
		// The placeholder is the record's last value, so a short read here shows that the view was
		// cut off. The caller's view has been partly overwritten by then.
		if (readDemo->ReadInt(i) != static_cast<int>(sizeof(i))) {
			return false;
		}
		// The material is a pointer that the record does not carry, so one left over from the
		// caller must not be used with this view.
		renderView->globalMaterial = nullptr;
		if (show) {
			common->Printf("DC_RENDERVIEW: %i\n", renderView->time);
		}
		return false;
	}
	case DC_UPDATE_ENTITYDEF:
		ReadRenderEntity(readDemo);
		return false;
	case DC_DELETE_ENTITYDEF:
	case DC_DELETE_LIGHTDEF: {
		const bool entity = dc == DC_DELETE_ENTITYDEF;
		int h = 0;
		if (readDemo->ReadInt(h) != static_cast<int>(sizeof(h))) {
			return false;
		}
		if (show) {
			common->Printf(entity ? "DC_DELETE_ENTITYDEF: %i\n" : "DC_DELETE_LIGHTDEF: %i\n", h);
		}
		if (entity) {
			// Joints are kept by entity handle. Lights have handles of their own, so deleting
			// light 7 must not release the joints of entity 7.
			FreeDemoJoints(h);
			FreeEntityDef(h);
		} else {
			FreeLightDef(h);
		}
		return false;
	}
	case DC_UPDATE_LIGHTDEF:
		ReadRenderLight(readDemo);
		return false;
	case DC_CAPTURE_RENDER: {
		// The name is copied: the demo's string table may grow while the image loads.
		const zxStr name = readDemo->ReadHashString();
		if (show) {
			common->Printf("DC_CAPTURE_RENDER\n");
		}
		renderSystem->CaptureRenderToImage(name.c_str());
		return false;
	}
	case DC_CROP_RENDER: {
		int width = 0;
		int height = 0;
		int makePowerOfTwo = 0;
		readDemo->ReadInt(width);
		readDemo->ReadInt(height);
		readDemo->ReadInt(makePowerOfTwo);
		if (show) {
			common->Printf("DC_CROP_RENDER\n");
		}
		renderSystem->CropRenderSize(width, height, makePowerOfTwo != 0, false);
		return false;
	}
	case DC_UNCROP_RENDER:
		// This command has no data after it; the call below depends on the crop made by an earlier
		// DC_CROP_RENDER.
		if (show) {
			common->Printf("DC_UNCROP\n");
		}
		renderSystem->UnCrop();
		return false;
	case DC_GUI_MODEL:
		if (show) {
			common->Printf("DC_GUI_MODEL\n");
		}
		tr.demoGuiModel->ReadFromDemo(readDemo);
		return false;
	case DC_DEFINE_MODEL: {
		zxRenderModel *model = renderModelManager->AllocModel();
		// Until the read succeeds the model is in neither the manager's list nor localModels, so
		// nothing else would release it. It is freed here and the error passed on.
		try {
			model->ReadFromDemoFile(readDemo);
		} catch (...) {
			renderModelManager->FreeModel(model);
			throw;
		}
		renderModelManager->AddModel(model);
		localModels.Append(model);
		if (show) {
			common->Printf("DC_DEFINE_MODEL\n");
		}
		return false;
	}
	case DC_SET_PORTAL_STATE: {
		int data[2] = {};
		readDemo->ReadInt(data[0]);
		readDemo->ReadInt(data[1]);
		// Takes the one-based portal handle exactly as WritePortalState wrote it, with no
		// adjustment.
		SetPortalState(data[0], data[1]);
		if (show) {
			common->Printf("DC_SET_PORTAL_STATE: %i %i\n", data[0], data[1]);
		}
		return false;
	}
	case DC_END_FRAME:
		return true;
	default:
		// Records carry no length, so an unknown command cannot be skipped: where the next one
		// starts is not known.
		common->Error("Bad token in demo stream");
	}
	return false;
}
